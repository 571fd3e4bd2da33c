// Recordings made in the real window (tests/demos/recorded_window.demo: an endless game
// played with xdotool under Xvfb, ended by SIGTERM at frame 595): state checks, cut-off
// files, altered values, and the format header.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/replay/replay.hpp"
#include "app/replay/trace.hpp"
#include "support/demo_run.hpp"
#include "support/fixture.hpp"
#include "support/json.hpp"

namespace orbiline {
namespace {

using replay::DemoError;
using testing::AssetFolder;

const std::string kRecording = std::string(ORBILINE_TESTS_DIR) + "/demos/recorded_window.demo";

std::string Replay(const std::string& text, replay::Result* result = nullptr) {
    AssetFolder folder;
    replay::Options o;
    o.folder = folder.str();
    return replay::PlayToString(replay::ParseDemo(text, "rec.demo"), o, result);
}

// The frame records' state texts, by frame number.
std::map<int64_t, std::string> States(const std::string& trace) {
    std::map<int64_t, std::string> out;
    size_t pos = 0;
    while (pos < trace.size()) {
        const size_t eol = trace.find('\n', pos);
        const std::string line = trace.substr(pos, eol - pos);
        pos = eol + 1;
        if (line.rfind("{\"t\":\"frame\",\"n\":", 0) != 0) continue;
        out[std::stoll(line.substr(17))] = line.substr(line.find("\"state\":"));
    }
    return out;
}

std::string WithoutChecks(const std::string& text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        const std::string line = text.substr(pos, eol - pos + 1);
        if (line.rfind("check ", 0) != 0 && line.rfind("fields ", 0) != 0) out += line;
        pos = eol + 1;
    }
    return out;
}

TEST(Recording, WindowGameReplaysThroughEveryCheck) {
    const std::string text = testing::ReadBytes(kRecording);
    const replay::Demo demo = replay::ParseDemo(text, "rec.demo");
    ASSERT_TRUE(demo.scriptedTimers);
    ASSERT_GE(demo.checks.size(), 9u);
    EXPECT_EQ(demo.recordedBy, "1.0.0");
    replay::Result result{};
    const std::string trace = Replay(text, &result);
    EXPECT_EQ(result.why, replay::EndReason::Frames);
    EXPECT_EQ(result.frame, 595);
    // The score of the footer ("score 90") is the score replayed.
    const auto records = testing::ParseTrace(trace);
    EXPECT_EQ(records.back()["state"]["SCORE"].num, 90);
}

TEST(Recording, ChangedRandomValueStopsAtTheFirstCheckAfterTheStatesPart) {
    const std::string text = testing::ReadBytes(kRecording);
    // Change one value drawn around frame 200.
    size_t at = text.find("\n200 tick");
    ASSERT_NE(at, std::string::npos);
    at = text.find("\nrand ", at) + 6;
    const size_t end = text.find_first_of(" \n", at);
    std::string altered = text.substr(0, at) + "0.5" + text.substr(end);
    ASSERT_NE(altered, text);

    // Where the game first differs, the checks aside.
    const auto good = States(Replay(WithoutChecks(text)));
    const auto bad = States(Replay(WithoutChecks(altered)));
    int64_t firstDiff = -1;
    for (const auto& [n, state] : good)
        if (!bad.count(n) || bad.at(n) != state) {
            firstDiff = n;
            break;
        }
    ASSERT_GT(firstDiff, 0) << "the changed value changed nothing";
    const replay::Demo demo = replay::ParseDemo(altered, "alt.demo");
    int64_t expected = -1;
    for (const auto& c : demo.checks)
        if (c.frame >= firstDiff) {
            expected = c.frame;
            break;
        }
    try {
        Replay(altered);
        FAIL() << "no desync";
    } catch (const replay::Desync& d) {
        EXPECT_EQ(d.frame, expected);
        EXPECT_NE(std::string(d.what()).find("desync at frame " + std::to_string(expected)),
                  std::string::npos);
        EXPECT_NE(std::string(d.what()).find(", first in "), std::string::npos) << d.what();
    }
}

// Cut anywhere (a crash, a power cut): the prefix replays, to its last `frames` line.
TEST(Recording, CutAtAnyByteReplaysWithoutError) {
    const std::string text = testing::ReadBytes(kRecording);
    std::vector<size_t> cuts;
    for (size_t i = 0; i < 200; ++i) cuts.push_back(i);
    for (size_t i = 200; i < text.size(); i += 997) cuts.push_back(i);
    for (size_t cut : cuts) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        const std::string prefix = text.substr(0, cut);
        replay::Result result{};
        ASSERT_NO_THROW(Replay(prefix, &result));
        const replay::Demo demo = replay::ParseDemo(prefix, "cut.demo");
        if (!prefix.empty() && prefix.find('\n') != std::string::npos) {
            EXPECT_LE(result.frame, demo.frames);
        }
    }
}

TEST(Recording, HeaderAndDirectiveErrors) {
    struct Case {
        const char* text;
        const char* message;  // empty: valid
    } cases[] = {
        // Another format, older or newer, is refused naming both (docs/replay.md).
        {"recording 0 0.9.0\n", "recorded in format 0 by orbiline 0.9.0; this program reads format 1"},
        {"recording 2 9.9.9\n", "recorded in format 2 by orbiline 9.9.9; this program reads format 1"},
        {"recording 1\n", "format number"},
        {"check 5 0123\n", "16 hexadecimal digits"},
        {"check 5 0123456789abcdef\ncheck 5 0123456789abcdef\n", "checks must go forward"},
        {"fields 5 01234567\n", "must follow"},
        {"check 5 0123456789abcdef\nfields 5 0123456z\n", "8 hexadecimal digits"},
        {"3 tick 5\n", "timer number 1..4"},
        {"scores 50 20 10\n", ""},
        {"scores 50 20\n", "the three high scores"},
        {"scores 50 20 1x\n", "the three high scores"},
        {"scores 50,20,10\n", "the three high scores"},
        {"scores 50 20 99999999999\n", "the three high scores"},
        {"3 idle\n", "timer number 1..4"},
        // An ordinary demo keeps its last line, complete or not.
        {"frames 3\n0 down Z\n4 dow", "unknown event"},
        // A recording drops a cut last line.
        {"# orbiline recording by orbiline 1.0.0\nrecording 1 1.0.0\nframes 3\n4 dow", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (!*c.message) {
            EXPECT_NO_THROW(replay::ParseDemo(c.text, "x.demo"));
            continue;
        }
        try {
            replay::ParseDemo(c.text, "x.demo");
            FAIL() << "accepted";
        } catch (const DemoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// A game that ends before the recording does is a desync too.
TEST(Recording, GameEndingEarlierThanTheRecordingIsADesync) {
    const std::string text = "0 down Z\n0 idle 1\n5 close\nframes 100\ncheck 60 0123456789abcdef\n";
    try {
        Replay(text);
        FAIL() << "no desync";
    } catch (const replay::Desync& d) {
        EXPECT_EQ(d.frame, 5);
    }
}

}  // namespace
}  // namespace orbiline

namespace orbiline {
namespace {

// An endless game recorded in the window (no --record: kept as last.demo and best.demo)
// until game over, started on the table 50,20,10: the replay passes every check, ends in
// the same frame and saves the same table.
TEST(Recording, GameOverInTheWindowReplaysToTheSameScoresFile) {
    AssetFolder folder;
    testing::WriteBytes(folder.path() / "Dat.dat", "50,20,10\r\n");
    replay::Options o;
    o.folder = folder.str();
    replay::Result result{};
    replay::PlayToString(replay::LoadDemo(std::string(ORBILINE_TESTS_DIR) + "/demos/recorded_gameover.demo"),
                         o, &result);
    EXPECT_EQ(result.why, replay::EndReason::Terminate);
    EXPECT_EQ(result.frame, 669);
    EXPECT_EQ(testing::ReadBytes(folder.path() / "Dat.dat"), "90,50,20\r\n");
}

// The same game with the table it started from in the recording: replayed over another
// table, it still passes every check and saves what the window saved.
TEST(Recording, TheRecordedTableReplacesTheFolders) {
    AssetFolder folder;
    testing::WriteBytes(folder.path() / "Dat.dat", "7000,0,0\r\n");
    replay::Options o;
    o.folder = folder.str();
    replay::Result result{};
    const std::string text =
        testing::ReadBytes(std::string(ORBILINE_TESTS_DIR) + "/demos/recorded_gameover.demo") +
        "scores 50 20 10\n";
    replay::PlayToString(replay::ParseDemo(text, "rec.demo"), o, &result);
    EXPECT_EQ(result.why, replay::EndReason::Terminate);
    EXPECT_EQ(result.frame, 669);
    EXPECT_EQ(testing::ReadBytes(folder.path() / "Dat.dat"), "90,50,20\r\n");
}

}  // namespace
}  // namespace orbiline
