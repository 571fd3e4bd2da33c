// Hostile files beyond the pictures and the high scores: demos, the save folder, the one
// atomic write and the one bounded read. Whatever stands at a name, the answer is prompt,
// says what is wrong with which file, and nothing is written through a link.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/replay/demo.hpp"
#include "game/fileio/paths.hpp"
#include "game/fileio/replace.hpp"
#include "game/fileio/small_file.hpp"
#include "programs/cli.hpp"
#include "support/fixture.hpp"
#include "support/helpers.hpp"

namespace orbiline {
namespace {

namespace fs = std::filesystem;
using testing::AssetFolder;
using testing::Game;
using testing::ReadBytes;
using testing::WriteBytes;

struct Hostile {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason;
};

void Sparse(const fs::path& p, const std::string& head, unsigned long long size) {
    WriteBytes(p, head);
    fs::resize_file(p, size);
}

const Hostile kDemos[] = {
    {"sparse_100_gb", [](const fs::path& p) { Sparse(p, "seed 1\n", 100ull << 30); }, "too large"},
    {"sparse_3_gb", [](const fs::path& p) { Sparse(p, "seed 1\n", 3ull << 30); }, "too large"},
    {"link_to_dev_zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "device"},
    {"directory", [](const fs::path& p) { fs::create_directory(p); }, "is a directory"},
};

void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

class HostileDemoTest : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileDemoTest, RefusedPromptlyNamingTheFile) {
    AssetFolder folder;
    const fs::path demo = folder.path() / "x.demo";
    GetParam().make(demo);
    const auto start = std::chrono::steady_clock::now();
    try {
        replay::LoadDemo(demo.string());
        ADD_FAILURE() << "loaded";
    } catch (const replay::DemoError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind(demo.string() + ":", 0), 0u) << what;
        EXPECT_NE(what.find(GetParam().reason), std::string::npos) << what;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileDemoTest, ::testing::ValuesIn(kDemos),
                         [](const auto& info) { return std::string(info.param.name); });

// The words of a bad line come back escaped: a terminal is not driven by them, and a NUL
// does not cut the message short.
TEST(DemoErrors, ShowUnprintableBytesEscaped) {
    struct Case {
        std::string text, shown;
    };
    for (const Case& c : std::vector<Case>{
             {std::string("seed 1\nfr\0b 2\n", 14), "unknown directive \"fr\\x00b\""},
             {"seed 1\n\x1b[2J\n", "unknown directive \"\\x1b[2J\""},
             {"seed 1\n5 down \x7f\xff\n", "unknown key \"\\x7f\\xff\""},
             {"seed 1\n5 down Z\x01\n", "unknown key \"Z\\x01\""},
         }) {
        try {
            replay::ParseDemo(c.text, "d.demo");
            ADD_FAILURE() << "parsed: " << c.shown;
        } catch (const replay::DemoError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.shown), std::string::npos) << what;
            for (const char ch : what) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << what;
        }
    }
}

// --save-dir naming a file: the message says so, not that an unreadable table could not
// be moved aside. (A folder the game cannot write in: ScoreSave.ReadOnlyFolder...)
TEST(SaveFolder, AFileIsNamedAsSuch) {
    {
        Game g;
        const fs::path save = g.folder.path();
        fs::remove_all(save);
        WriteBytes(save, "not a folder");
        ::testing::internal::CaptureStderr();
        g.form.SCORELOAD();
        g.gs().SCORE = 10;
        g.form.SCORESAVE();
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(g.display.MsgBoxes().size(), 1u);
        const std::string box = g.display.MsgBoxes()[0];
        EXPECT_NE(box.find("\"" + save.string() + "\" is not a folder"), std::string::npos) << box;
        EXPECT_EQ(box.find("aside"), std::string::npos) << box;
        EXPECT_EQ(err.find("aside"), std::string::npos) << err;
        EXPECT_EQ(ReadBytes(save), "not a folder");
    }
}

// The one atomic write: names planted beside the target are never written through, the
// target's mode is kept, and a link at the target is replaced, not followed.
TEST(AtomicWrite, PlantedNamesAreNeverWrittenThrough) {
    // Flushed or not (a cache), the same safety.
    for (const fileio::Flush flush : {fileio::Flush::Yes, fileio::Flush::No}) {
        SCOPED_TRACE(flush == fileio::Flush::Yes ? "flushed" : "not flushed");
        AssetFolder folder;
        const fs::path target = folder.path() / "t.ini";
        const fs::path victim = folder.path() / "victim";
        WriteBytes(victim, "precious");
        WriteBytes(target, "old");
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const std::string pid = std::to_string(::getpid());
        fs::create_symlink(victim, target.string() + ".tmp." + pid);
        fs::create_hard_link(victim, target.string() + ".tmp.XXXXXX");
        ASSERT_EQ(::mkfifo((target.string() + ".tmp.fifo").c_str(), 0644), 0);
        std::string error;
        ASSERT_TRUE(fileio::ReplaceFileAtomically(target.string(), "new", &error, flush)) << error;
        EXPECT_EQ(ReadBytes(target), "new");
        EXPECT_EQ(ReadBytes(victim), "precious");
        EXPECT_EQ(fs::status(target).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const fs::path linked = folder.path() / "linked";
        fs::create_symlink(victim, linked);
        ASSERT_TRUE(fileio::ReplaceFileAtomically(linked.string(), "mine", &error, flush)) << error;
        EXPECT_FALSE(fs::is_symlink(linked));
        EXPECT_EQ(ReadBytes(victim), "precious");
    }
}

// Out of memory anywhere, even where no one catches it: one line and status 1, no abort.
TEST(OutOfMemory, EndsWithOneLineAndStatusOne) {
    const testing::ChildRun run = testing::RunInChild([] {
        cli::EndCleanlyOnUncaught({"orbiline", "", "", {}});
        std::thread([] { throw std::bad_alloc(); }).join();  // nobody catches it there
    });
    EXPECT_EQ(run.status, 1) << "-1: ended by a signal";
    EXPECT_EQ(run.err, "orbiline: out of memory\n");
}

}  // namespace
}  // namespace orbiline
