// Ranked games and their verifier: a ranked game recorded as the window records it replays
// from its ticket alone, and forged recordings are refused, each for its own reason.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/replay/replay.hpp"
#include "app/verify/verify.hpp"
#include "support/demo_run.hpp"
#include "support/fixture.hpp"
#include "support/json.hpp"
#include "support/ranked_play.hpp"

namespace orbiline {
namespace {

using testing::Json;

// The normal-mode ticket every test judges against unless it names another; the recording writes
// its seed as the 16 hex digits 1122334455667788 and its false as the mode word normal.
const RankedTicket kNormal{"0123456789abcdef0123456789abcdef", 0x1122334455667788ull, false};

// A short normal game that ends by game over: the player fires and dodges, then gives up.
const testing::PlayedGame& GameOver() {
    // The game is played on the first call only and then shared, so every test sees the same
    // recording, score and frame count; the picture folder lives only while the game is played.
    static const testing::PlayedGame game = [] {
        testing::AssetFolder pictures;
        // The 5000 here matches the frame bound the verdict tests hand to Judge, so the honest
        // game fits inside that bound.
        return testing::PlayRanked(kNormal, pictures.str(), testing::Dodger(150), 5000);
    }();
    return game;
}

// Only the ticket's seed and mode reach the request, so the id a verdict reports comes from the
// recording. Each call gets new picture and save folders, and a missing maxFrames leaves the bound
// unset.
verify::Verdict Judge(const std::string& recording, const RankedTicket& ticket = kNormal,
                      std::optional<int64_t> maxFrames = std::nullopt) {
    testing::AssetFolder pictures, save;
    verify::Request request;
    request.seed = ticket.seed;
    request.endless = ticket.endless;
    request.maxFrames = maxFrames;
    request.pictures = pictures.str();
    request.saveFolder = save.str();
    return verify::Judge(recording, request);
}

// Replaces the first occurrence only. It throws when the text is absent, so a forged case built on
// a line that is not there fails at once instead of quietly judging the honest recording.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no \"" + from + "\" in the recording");
    return text.replace(at, from.size(), to);
}

// The text from the start of the first line that starts with `prefix` to the end of that line.
std::string LineStarting(const std::string& text, const std::string& prefix) {
    // The prefix must follow a newline, so a match on the very first line of the text is never
    // found.
    const size_t at = text.find("\n" + prefix);
    if (at == std::string::npos) throw std::runtime_error("no line \"" + prefix + "...\"");
    // When the line has no newline after it, find gives npos and the huge length makes substr stop
    // at the end of the text.
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(Ranked, RecordingNamesItsTicketAndReplaysWithoutRandValues) {
    const testing::PlayedGame& game = GameOver();
    ASSERT_TRUE(game.ended);
    ASSERT_GT(game.frames, 300);
    ASSERT_GT(game.score, 0);
    const std::string& text = game.recording;
    EXPECT_EQ(LineStarting(text, "ticket "),
              "ticket 0123456789abcdef0123456789abcdef 1122334455667788 normal");
    // A ranked recording writes no rand values; the replay draws them again from the seed.
    EXPECT_EQ(text.find("\nrand"), std::string::npos);
    const replay::Demo demo = replay::ParseDemo(text, "ranked.demo");
    ASSERT_TRUE(demo.ranked);
    EXPECT_EQ(*demo.ranked, kNormal);
    // There is at least one check per 60 frames; for example, a 301-frame game needs 5 or more.
    EXPECT_GE(demo.checks.size(), static_cast<size_t>(game.frames / 60));

    testing::AssetFolder folder;
    replay::Options options;
    options.folder = folder.str();
    replay::Result r{};
    const auto records = testing::ParseTrace(replay::PlayToString(demo, options, &r));
    // A replay of the ranked demo stops by Terminate on the recorded last frame, with the same
    // score, and passes every check.
    EXPECT_EQ(r.why, replay::EndReason::Terminate);
    EXPECT_EQ(r.frame, game.frames);
    EXPECT_EQ(r.score, game.score);
    EXPECT_EQ(r.checksPassed, demo.checks.size());
    // The trace still lists what was drawn: the star field at start-up, a spawn every frame.
    EXPECT_EQ(records.front()["rand"].size(), 71u * 3);
}

TEST(Ranked, TheSeedDecidesTheGameAndTheMenuKeepsTheTicketsMode) {
    const RankedTicket endless{kNormal.id, kNormal.seed, true};
    const RankedTicket otherSeed{kNormal.id, kNormal.seed + 1, false};
    testing::AssetFolder pictures;
    // Up on the title would choose normal mode, Down endless: a ranked game keeps its ticket's.
    std::vector<bool> endlessSeen;
    // Records the game's ENDLESS flag on every frame of play, so the count below covers the whole
    // game.
    auto watch = [&](const Form1& f, EventHandler&) { endlessSeen.push_back(f.gs.ENDLESS); };
    const auto a = testing::PlayRanked(endless, pictures.str(), watch, 200, {VK_UP});
    EXPECT_EQ(LineStarting(a.recording, "# mode:"), "# mode: ENDLESS");
    ASSERT_FALSE(endlessSeen.empty());
    // Every watched frame must be in endless mode, even though Up was pressed on the title.
    EXPECT_EQ(std::count(endlessSeen.begin(), endlessSeen.end(), true), std::ssize(endlessSeen));
    endlessSeen.clear();
    const auto n = testing::PlayRanked(kNormal, pictures.str(), watch, 200, {VK_DOWN});
    EXPECT_EQ(LineStarting(n.recording, "# mode:"), "# mode: NORMAL");
    EXPECT_EQ(std::count(endlessSeen.begin(), endlessSeen.end(), false), std::ssize(endlessSeen));

    // Same keys, same seed: the same game; another seed: other stars and enemies.
    auto fire = [](const Form1&, EventHandler&) {};
    // b1 and b2 share a seed and must match check for check; c differs only by its seed.
    const auto b1 = testing::PlayRanked(kNormal, pictures.str(), fire, 400);
    const auto b2 = testing::PlayRanked(kNormal, pictures.str(), fire, 400);
    const auto c = testing::PlayRanked(otherSeed, pictures.str(), fire, 400);
    // Joins the check hashes in order, so two strings are equal only when every check matched at
    // the same position.
    auto checks = [](const std::string& text) {
        std::string out;
        for (const replay::StateCheck& ch : replay::ParseDemo(text, "x").checks)
            out += std::to_string(ch.hash) + " ";
        return out;
    };
    EXPECT_EQ(checks(b1.recording), checks(b2.recording));
    EXPECT_NE(checks(b1.recording), checks(c.recording));
}

TEST(Verify, AnHonestGameIsVerifiedWithTheReplaysOwnFigures) {
    const testing::PlayedGame& game = GameOver();
    const verify::Verdict v = Judge(game.recording, kNormal, 5000);
    EXPECT_TRUE(v.Verified()) << v.reason << ": " << v.detail;
    EXPECT_EQ(v.score, game.score);
    EXPECT_EQ(v.frames, game.frames);
    EXPECT_EQ(v.ending, "gameover");
    EXPECT_EQ(v.ticket, kNormal.id);
    const Json j = Json::Parse(verify::VerdictJson(v, "1.0.0+test"));
    // The JSON keys must appear in exactly this order, including the ones that are null for a
    // verified game.
    EXPECT_EQ(j.Keys(), (std::vector<std::string>{"verdict", "reason", "frame", "score", "frames", "ending",
                                                  "ticket", "mode", "inputs", "build"}));
    EXPECT_EQ(j["verdict"].str, "verified");
    EXPECT_EQ(j["reason"].type, Json::Null);
    EXPECT_EQ(j["frame"].type, Json::Null);
    EXPECT_EQ(j["score"].Int(), game.score);
    EXPECT_EQ(j["mode"].str, "normal");
    // The inputs digest is 64 lowercase hex digits.
    EXPECT_TRUE(std::regex_match(j["inputs"].str, std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(j["build"].str, "1.0.0+test");
}

// The draws a ranked game makes at start-up (the star field), as `rand` text.
std::string StartUpDraws(const std::string& recording) {
    // The honest recording is replayed, and the first trace record's draws are written back as one
    // rand line. Placed after the ticket line, it states the seed's own values, which the verifier
    // must accept.
    testing::AssetFolder folder;
    replay::Options options;
    options.folder = folder.str();
    const auto records =
        testing::ParseTrace(replay::PlayToString(replay::ParseDemo(recording, "x"), options));
    std::string line = "rand";
    for (const Json& r : records.front()["rand"].arr) line += " " + r.str;
    return line + "\n";
}

TEST(Verify, ForgedRecordingsAreRefusedEachForItsOwnReason) {
    const std::string honest = GameOver().recording;
    const RankedTicket endless{kNormal.id, kNormal.seed, true};
    // XOR 1 flips the seed's lowest bit, so this seed is the nearest possible one that is still
    // different.
    const RankedTicket otherSeed{kNormal.id, kNormal.seed ^ 1, false};
    const std::string ticketLine = LineStarting(honest, "ticket ");
    // This is the first check, at frame 60; the forged cases that fail report that frame.
    const std::string firstCheck = LineStarting(honest, "check 60 ");
    // This is a separate, shorter game, stopped after 250 frames, so it ends by closing and has no
    // game over.
    const std::string closed =
        testing::PlayRanked(kNormal, testing::AssetFolder().str(), testing::Dodger(100), 250).recording;
    // Keeps everything up to the newline before the frame-180 check, so the footer is lost. If
    // that check were missing, npos + 1 would wrap to 0 and give an empty text.
    const std::string cut = honest.substr(0, honest.find("\ncheck 180 ") + 1);
    // The cut verdict must name the frame the parser reads from the truncated text.
    const int64_t cutAt = replay::ParseDemo(cut, "cut").frames;
    // The string is built below with an explicit length of sizeof minus one, so the embedded zero
    // bytes stay and only the terminator is dropped.
    const char kGarbage[] =
        "\x7f"
        "ELF\x02\x01\x01\0\0\0\xff\xfe garbage\n\x80\x81";
    // An empty reason means verified; frame is the frame the verdict names, and nullopt means
    // none.
    struct Case {
        const char* what;
        std::string recording;
        RankedTicket ticket;
        std::optional<int64_t> maxFrames;
        const char* reason;  // "" verified
        const char* ending;
        std::optional<int64_t> frame;
    };
    // An edited check or high-score table fails at frame 60. Foreign rand values fail at frame 0,
    // but a wrong seed or mode fails without any frame.
    const Case cases[] = {
        {"the footer's score edited: harmless, the replay's score counts",
         std::regex_replace(honest, std::regex("score [0-9]+\n$"), "score 99999999\n"), kNormal, 5000, "",
         "gameover", std::nullopt},
        {"the seed's own draws written out are compared and pass",
         Replace(honest, ticketLine + "\n", ticketLine + "\n" + StartUpDraws(honest)), kNormal, 5000, "",
         "gameover", std::nullopt},
        {"a check edited", Replace(honest, firstCheck, "check 60 0000000000000000"), kNormal, 5000,
         "check_failed", "", 60},
        {"the high-score table edited: the checks see it",
         std::regex_replace(honest, std::regex("\nscores [0-9 ]+\n"), "\nscores 1 2 3\n"), kNormal, 5000,
         "check_failed", "", 60},
        {"rand values that are not the seed's",
         Replace(honest, ticketLine + "\n", ticketLine + "\nrand 0.5\n"), kNormal, 5000, "seed_mismatch", "",
         0},
        {"a seed other than the ticket's", honest, otherSeed, 5000, "seed_mismatch", "", std::nullopt},
        {"the other mode's ticket", honest, endless, 5000, "wrong_mode", "", std::nullopt},
        {"played under the other mode's ticket line",
         Replace(honest, ticketLine, Replace(ticketLine, " normal", " endless")), endless, 5000,
         "check_failed", "", 60},
        {"cut in the middle", cut, kNormal, 5000, "not_finished", "cut", cutAt},
        {"closed before the end", closed, kNormal, 5000, "not_finished", "close", 250},
        {"claims 10^9 frames", honest + "frames 1000000000\n", kNormal, 20000, "too_long", "limit",
         std::nullopt},
        {"longer than the board takes", honest, kNormal, 100, "too_long", "limit", std::nullopt},
        {"not a ranked recording",
         testing::ReadBytes(std::string(ORBILINE_TESTS_DIR) + "/demos/recorded_gameover.demo"), kNormal, 5000,
         "not_ranked", "", std::nullopt},
        {"garbage bytes", std::string(kGarbage, sizeof kGarbage - 1), kNormal, 5000, "bad_recording", "",
         std::nullopt},
        {"a second ticket line", Replace(honest, ticketLine, ticketLine + "\n" + ticketLine), kNormal, 5000,
         "bad_recording", "", std::nullopt},
    };
    for (const Case& c : cases) {
        // Tags every failing expectation with the case's description.
        SCOPED_TRACE(c.what);
        const verify::Verdict v = Judge(c.recording, c.ticket, c.maxFrames);
        EXPECT_EQ(v.reason, c.reason) << v.detail;
        EXPECT_EQ(v.ending, c.ending);
        EXPECT_EQ(v.frame, c.frame);
        // Verified cases must report the replay's score, so the footer's 99999999 is ignored.
        if (v.Verified()) {
            EXPECT_EQ(v.score, GameOver().score);
        }
    }
}

TEST(Verify, TheInputsDigestIsThePlayNotTheFile) {
    const std::string honest = GameOver().recording;
    const std::string ticketLine = LineStarting(honest, "ticket ");
    // The digest of the unedited play, which the variants below are compared against.
    const std::string base = Judge(honest).inputs;
    // Comments, a key the game never reads, the checks left out: the same play.
    const std::string dressed =
        std::regex_replace(Replace(honest, ticketLine + "\n", ticketLine + "\n0 down 65 # A\n0 up 65\n"),
                           std::regex("\n(check|fields) [^\n]*"), "");
    const verify::Verdict same = Judge(dressed);
    EXPECT_TRUE(same.Verified()) << same.reason;
    EXPECT_EQ(same.inputs, base);
    // One key press of the play left out: another play (whatever the verdict).
    std::smatch press;
    // Finds a key press at frame 1 or later whose key has a capitalised name, such as Left.
    ASSERT_TRUE(std::regex_search(honest, press, std::regex("\n[1-9][0-9]* down [A-Z][a-z]*\n")));
    // The press line becomes a bare newline, so the lines on either side stay intact.
    const std::string fewer = Replace(honest, press.str(), "\n");
    EXPECT_NE(Judge(fewer).inputs, base);
}

}  // namespace
}  // namespace orbiline
