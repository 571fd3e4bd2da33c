// Hostile files around the window: the settings, and the recordings every game leaves
// (last.demo, best.demo, the --record file). Whatever stands at a name, the game starts
// promptly, nothing is written through a link, and a good recording is never replaced by
// a broken one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/recording.hpp"
#include "app/replay/demo.hpp"
#include "app/replay/replay.hpp"
#include "app/watch.hpp"
#include "game/core/captions.hpp"
#include "platform/headless/headless_display.hpp"
#include "platform/settings/settings.hpp"
#include "support/fixture.hpp"
#include "support/helpers.hpp"

namespace orbiline {
namespace {

namespace fs = std::filesystem;
using testing::AssetFolder;
using testing::ReadBytes;
using testing::WriteBytes;

void Sparse(const fs::path& p, unsigned long long size) {
    WriteBytes(p, "[window]\n");
    fs::resize_file(p, size);
}

struct HostileSettings {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason;
};

const HostileSettings kSettings[] = {
    {"link_to_dev_zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "device"},
    {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "FIFO"},
    {"sparse_1_gb", [](const fs::path& p) { Sparse(p, 1ull << 30); }, "too large"},
};

void PrintTo(const HostileSettings& c, std::ostream* os) { *os << c.name; }

class HostileSettingsTest : public ::testing::TestWithParam<HostileSettings> {};

TEST_P(HostileSettingsTest, DefaultsPromptlyWithOneLineNamingTheFile) {
    AssetFolder folder;
    const fs::path file = folder.path() / "settings.ini";
    GetParam().make(file);
    std::vector<std::string> warnings;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LoadSettings(file.string(), &warnings), WindowSettings{});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ASSERT_EQ(warnings.size(), 1u);
    const std::string& warning = warnings[0];
    EXPECT_NE(warning.find(file.string()), std::string::npos) << warning;
    EXPECT_NE(warning.find(GetParam().reason), std::string::npos) << warning;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileSettingsTest, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsSave, NeverWritesThroughALinkAtTheOldTemporaryName) {
    AssetFolder folder;
    const fs::path file = folder.path() / "settings.ini";
    const fs::path victim = folder.path() / "victim";
    WriteBytes(victim, "precious");
    fs::create_symlink(victim, file.string() + ".tmp." + std::to_string(::getpid()));
    std::string error;
    ASSERT_TRUE(SaveSettings(file.string(), {2, true}, &error)) << error;
    EXPECT_EQ(ReadBytes(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(file));
    std::vector<std::string> warnings;
    EXPECT_EQ(LoadSettings(file.string(), &warnings), (WindowSettings{2, true}));
}

// One game in the window, as the program sets it up, on the headless display: its
// recording goes to `record` ("" for none) and last.demo/best.demo in `folder`.
struct Player {
    struct Stop {};
    Player(const std::string& folder, uint64_t seed, const std::string& record = "")
        : display(folder), form(display, seed), rec(record, folder, false, "test") {
        rec.Listen(form.random);
        form.Form_Load();
        rec.Begin(form, display);
    }
    // `during` runs once, at pump `at`, while this game plays.
    void Play(int pumps, int at = -1, const std::function<void()>& during = {}) {
        form.Form_KeyDown(VK_Z);
        int n = 0;
        display.onPump = [&] {
            if (++n == at) during();
            if (n >= pumps) throw Stop{};
        };
        try {
            display.Run();
        } catch (const Stop&) {
        }
    }
    // Game over with `score`: the table is saved, then the game ends.
    void GameOver(int score) {
        form.gs.SCORE = score;
        form.SCORESAVE();
        rec.Ending(0);
    }
    HeadlessDisplay display;
    Form1 form;
    GameRecording rec;
};

// The score in a whole recording's last line; -1 when the file is not a whole recording.
int ScoreOf(const fs::path& demo) {
    const std::string text = ReadBytes(demo);
    const size_t at = text.rfind("\n# end: ");
    if (at == std::string::npos || text.back() != '\n') return -1;
    try {
        replay::ParseDemo(text, demo.string());
    } catch (const replay::DemoError&) {
        return -1;
    }
    return std::stoi(text.substr(text.rfind(", score ") + 8));
}

// Once the first box at the end is answered the score is saved: whatever ends the game at
// the second box (a close, a signal) keeps it as finished, a last.demo that replays through
// every check to the saved score, and best.demo beside the table it set.
TEST(Recording, EndedAtTheLastBoxKeepsTheGameThatSavedItsScore) {
    struct Ended {};
    for (const bool signalled : {false, true}) {
        SCOPED_TRACE(signalled ? "SIGTERM at the second box" : "closed at the second box");
        AssetFolder folder;
        HeadlessDisplay display(folder.str());
        Form1 form(display, 7);
        GameRecording rec("", folder.str(), false, "test");
        rec.Listen(form.random);
        form.Form_Load();
        rec.Begin(form, display);
        // Events reach the game through the recording, as the window routes them.
        EventHandler& route = rec.Route(form);
        display.Attach(form.win, route);
        route.Form_KeyDown(VK_Z);
        route.Form_KeyDown(VK_UP);  // into the enemies' fire: the game ends by itself
        display.onMsgBox = [&] {
            rec.MessageBoxShown();  // as the window tells it, before each box
            if (display.MsgBoxes().size() < 2) return;
            if (signalled)
                GameRecording::OnSignal(SIGTERM);
            else
                rec.Closed(true);  // what the window does when closed at a box, before it ends
            throw Ended{};
        };
        ASSERT_THROW(display.Run(), Ended);
        const int32_t score = form.gs.SCORE;
        ASSERT_GT(score, 0);
        EXPECT_EQ(ReadBytes(folder.path() / "Dat.dat"), std::to_string(score) + ",0,0\r\n");

        AssetFolder elsewhere;
        replay::Options options;
        options.folder = elsewhere.str();
        replay::Result result{};
        try {
            replay::PlayToString(replay::LoadDemo((folder.path() / "last.demo").string()), options, &result);
        } catch (const replay::Desync& d) {
            ADD_FAILURE() << "last.demo does not replay: " << d.what();
        }
        EXPECT_EQ(result.score, score);
        EXPECT_EQ(result.why, replay::EndReason::Terminate);
        ASSERT_TRUE(fs::exists(folder.path() / "best.demo"));
        EXPECT_EQ(ReadBytes(folder.path() / "best.demo"), ReadBytes(folder.path() / "last.demo"));
    }
}

// A watch ended by a signal while it checks the demo unseen leaves no scratch folder, and a
// watch removes the folders a killed one left (never one a running watch holds).
TEST(Watch, ScratchFoldersNeverOutliveTheWatch) {
    AssetFolder folder, scratch;
    const fs::path demo = folder.path() / "long.demo";
    struct {
        fs::path p;
        const fs::path& path() const { return p; }
        std::string str() const { return p.string(); }
    } tmp{scratch.path() / "tmp"};
    fs::create_directory(tmp.path());
    WriteBytes(demo, "frames 1000000\n0 down Down\n0 up Down\n0 down Z\n");
    // Left by a killed watch; and one a running watch holds.
    const fs::path left = tmp.path() / "orbiline-watch-a1b2c3", held = tmp.path() / "orbiline-watch-d4e5f6";
    for (const fs::path& p : {left, held}) {
        fs::create_directories(p / "check");
        WriteBytes(p / "lock", "");
    }
    const int holding = ::open((held / "lock").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holding, LOCK_EX), 0);

    const pid_t child = ::fork();
    if (child == 0) {
        ::close(holding);
        setenv("TMPDIR", tmp.str().c_str(), 1);
        _exit(watch::Watch({demo.string(), folder.str(), folder.str()}));
    }
    // Signalled once its own scratch folder is there: the unseen check is under way.
    auto own = [&] {
        for (const auto& e : fs::directory_iterator(tmp.path()))
            if (e.path() != left && e.path() != held) return true;
        return false;
    };
    for (int i = 0; i < 2000 && !own(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(own()) << "no scratch folder appeared";
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ::close(holding);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{held.filename().string()});
}

// A watch never says that it saves a score: the first box of a game's end says what happened.
TEST(Watch, TheBoxesSayNothingIsSaved) {
    for (Language language : {Language::Japanese, Language::English}) {
        const Captions& words = CaptionsFor(language);
        const std::string shown = watch::WatchedBoxText(words.saving);
        EXPECT_NE(shown, words.saving);
        EXPECT_NE(shown.find(language == Language::English ? "saves nothing" : "保存しません"),
                  std::string::npos)
            << shown;
        EXPECT_EQ(watch::WatchedBoxText(words.ending), words.ending);
    }
}

TEST(TwoGamesInOneFolder, OneClosedOnTheTitleLeavesTheOthersGameWhole) {
    AssetFolder folder;
    Player a(folder.str(), 1);
    // Another game starts in the same folder while the first plays, and is closed on its title.
    a.Play(60, 20, [&] {
        Player b(folder.str(), 2);
        b.rec.Closed(false);
    });
    a.GameOver(700);
    EXPECT_EQ(ScoreOf(folder.path() / "last.demo"), 700);
    EXPECT_EQ(ScoreOf(folder.path() / "best.demo"), 700);
}

TEST(TwoGamesInOneFolder, TheLaterWinsLastAndTheBetterWinsBest) {
    for (const bool betterFirst : {true, false}) {
        SCOPED_TRACE(betterFirst ? "the better game ends first" : "the better game ends last");
        AssetFolder folder;
        Player a(folder.str(), 1);
        Player b(folder.str(), 2);
        a.Play(50);
        b.Play(80);
        a.GameOver(betterFirst ? 900 : 300);
        b.GameOver(betterFirst ? 300 : 900);
        EXPECT_EQ(ScoreOf(folder.path() / "last.demo"), betterFirst ? 300 : 900);
        EXPECT_EQ(ScoreOf(folder.path() / "best.demo"), 900);
        EXPECT_EQ(ReadBytes(folder.path() / "Dat.dat"), "900,300,0\r\n");
    }
}

// Names the game once used for last.demo's temporary: a FIFO there must not hang the
// game, a link must not be written through.
TEST(Recording, PlantedNamesAtTheOldTemporaryAreNeitherWaitedOnNorWrittenThrough) {
    AssetFolder folder;
    const fs::path victim = folder.path() / "victim";
    WriteBytes(victim, "precious");
    ASSERT_EQ(::mkfifo((folder.path() / "last.demo.part").c_str(), 0644), 0);
    fs::create_symlink(victim, folder.path() / "last.demo.tmp.XXXXXX");
    const auto start = std::chrono::steady_clock::now();
    {
        Player p(folder.str(), 1);
        p.Play(40);
        p.GameOver(100);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(ScoreOf(folder.path() / "last.demo"), 100);
    EXPECT_EQ(ReadBytes(victim), "precious");
}

TEST(Recording, SpecialFilesAreRefusedAsTargetsBeforeTheGame) {
    AssetFolder folder;
    const fs::path fifo = folder.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        std::string file, said;
    };
    for (const Case& c : std::vector<Case>{{"/dev/null", "device"},
                                           {"/dev/full", "device"},
                                           {fifo.string(), "FIFO"},
                                           {folder.str(), "directory"},
                                           {(folder.path() / "no/such/x.demo").string(), "No such file"}}) {
        const std::string problem = GameRecording::RecordTargetProblem(c.file);
        EXPECT_NE(problem.find("\"" + c.file + "\""), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.said), std::string::npos) << problem;
    }
    EXPECT_EQ(GameRecording::RecordTargetProblem((folder.path() / "new.demo").string()), "");
}

// A disk that fills up while the game is recorded (a file size limit stands in for it):
// the good last.demo and best.demo stay, and the player is told which file was lost.
TEST(Recording, AFailedWriteNeverReplacesAGoodLastOrBestDemo) {
    for (const bool recordFile : {false, true}) {
        SCOPED_TRACE(recordFile ? "with --record" : "last.demo only");
        AssetFolder folder;
        const fs::path record = folder.path() / "mine.demo";
        WriteBytes(folder.path() / "last.demo", "good last");
        WriteBytes(folder.path() / "best.demo", "good best");
        WriteBytes(record, "good record");
        const testing::ChildRun run = testing::RunInChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{400, 400};  // the header fits, the game does not
            ::setrlimit(RLIMIT_FSIZE, &limit);
            Player p(folder.str(), 1, recordFile ? record.string() : "");
            p.Play(60);
            p.GameOver(5000);
        });
        const std::string& err = run.err;
        EXPECT_EQ(run.status, 0) << err;
        EXPECT_EQ(ReadBytes(folder.path() / "last.demo"), "good last");
        EXPECT_EQ(ReadBytes(folder.path() / "best.demo"), "good best");
        EXPECT_EQ(ReadBytes(record), "good record");
        const std::string target = recordFile ? record.string() : (folder.path() / "last.demo").string();
        EXPECT_NE(err.find("\"" + target + "\""), std::string::npos) << err;
        EXPECT_NE(err.find("left as they were"), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace orbiline
