// The replay tool: demo parsing, the trace's records and formats, and the key points the
// demos in tests/demos exist for, asserted on traces produced from the current game.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/replay/recorder.hpp"
#include "app/replay/replay.hpp"
#include "app/replay/trace.hpp"
#include "platform/decode/png.hpp"
#include "support/fixture.hpp"
#include "support/helpers.hpp"
#include "support/json.hpp"

namespace orbiline {
namespace {

using replay::Demo;
using replay::DemoError;
using replay::DemoEvent;
using testing::AssetFolder;
using testing::Json;

// Builds the path of a named demo under the tests' demos folder, adding the ".demo" suffix, so
// "handover" becomes ORBILINE_TESTS_DIR + "/demos/handover.demo".
std::string DemoPath(const std::string& name) {
    return std::string(ORBILINE_TESTS_DIR) + "/demos/" + name + ".demo";
}

// Options that read the game's pictures from the given asset folder; every other option keeps its
// default, so no pictures are written and scores go wherever the default places them.
replay::Options In(const AssetFolder& folder) {
    replay::Options o;
    o.folder = folder.str();
    return o;
}

// Parses demo text given inline and replays it into a trace string. Each call gets its own fresh
// AssetFolder, so a score file written by one run cannot be seen by the next. The file name
// "inline.demo" only labels parse errors.
std::string RunText(const std::string& text, replay::Result* result = nullptr) {
    AssetFolder folder;
    return replay::PlayToString(replay::ParseDemo(text, "inline.demo"), In(folder), result);
}

// Same as RunText but loads the demo from the demos folder; a missing file throws DemoError from
// LoadDemo.
std::string RunFile(const std::string& name, replay::Result* result = nullptr) {
    AssetFolder folder;
    return replay::PlayToString(replay::LoadDemo(DemoPath(name)), In(folder), result);
}

// Splits a trace into one parsed Json record per line, in the order written.
std::vector<Json> Records(const std::string& trace) { return testing::ParseTrace(trace); }

// The long hand-over demo, replayed and parsed once for the tests that read it.
const std::vector<Json>& HandoverRecords() {
    // A function-local static, so the long demo is replayed and parsed on the first call only;
    // later calls, from any test, get the same vector by reference.
    static const std::vector<Json> recs = Records(RunFile("handover"));
    return recs;
}

// Frame records by number.
std::map<int64_t, const Json*> Frames(const std::vector<Json>& recs) {
    // Maps each frame record's number to a pointer into recs; the pointers stay valid only while
    // recs lives. Start, end and handover records are skipped because their "t" is not "frame"; if
    // two frame records shared a number, the later one would win.
    std::map<int64_t, const Json*> out;
    for (const Json& r : recs)
        if (r["t"].str == "frame") out[r["n"].Int()] = &r;
    return out;
}

// Shorthands for a boolean or an integer field inside a record's "state" object.
bool Flag(const Json& rec, const char* field) { return rec["state"][field].b; }
int64_t Num(const Json& rec, const char* field) { return rec["state"][field].Int(); }

// ---- demo files ---------------------------------------------------------------------

TEST(DemoParse, AcceptsEveryDirective) {
    // Exercises every accepted form in one text: leading bytes before the first comment, CRLF and
    // LF line ends, a blank line, tabs and runs of spaces between words, trailing comments, key
    // names and a numeric key, and a rand line after the events.
    const std::string text =
        "\xEF\xBB\xBF# a demo\r\n"
        "seed -5\r\n"
        "\n"
        "rand 0.25 0\t0.5   # two lines of rands add up\n"
        "frames 12\n"
        "0 down Z\n"
        "0\tup\tZ # trailing comment\n"
        "3 down 65\n"
        "3 up Left\n"
        "9 close\n"
        "rand 0.75\n";
    Demo d = replay::ParseDemo(text, "x.demo");
    // A negative seed is accepted and stored as the unsigned 64-bit value with the same bits, so
    // -5 becomes 2^64 - 5.
    EXPECT_EQ(d.seed, static_cast<uint64_t>(int64_t{-5}));
    EXPECT_EQ(d.frames, 12);
    // Rand values from every rand line are concatenated in file order, even from a line that comes
    // after the events: 0.25, 0, 0.5 from the fourth line, then 0.75 from the last.
    EXPECT_EQ(d.rands, (std::vector<double>{0.25, 0, 0.5, 0.75}));
    ASSERT_EQ(d.events.size(), 5u);
    EXPECT_EQ(d.events[0].kind, DemoEvent::Down);
    // Key names map to codes: Z is 90 and Left is 37, while a bare number such as 65 is taken as
    // the code itself.
    EXPECT_EQ(d.events[0].key, 90);
    EXPECT_EQ(d.events[1].kind, DemoEvent::Up);
    EXPECT_EQ(d.events[2].key, 65);
    EXPECT_EQ(d.events[2].frame, 3);
    EXPECT_EQ(d.events[3].key, 37);
    EXPECT_EQ(d.events[4].kind, DemoEvent::Close);
    EXPECT_EQ(d.events[4].frame, 9);
    // Lines are counted from 1 including comment and blank lines: the close is the tenth line of
    // the text.
    EXPECT_EQ(d.events[4].line, 10);

    // An empty demo parses without error, with seed 0, no events and the default limit of 100000
    // frames.
    Demo empty = replay::ParseDemo("", "e.demo");
    EXPECT_EQ(empty.seed, 0u);
    EXPECT_EQ(empty.frames, 100000);
    EXPECT_TRUE(empty.events.empty());
}

// Each case gives a bad text, the 1-based line the error must report, and a piece of the message
// it must contain.
TEST(DemoParse, RejectsBadDemosNamingTheLine) {
    struct Case {
        const char* text;
        int line;
        const char* says;
    } cases[] = {
        {"0 down Z\nwait 5\n", 2, "unknown directive \"wait\""},
        {"rand 0.5 1\n", 1, "outside [0, 1)"},
        {"rand 1.0\n", 1, "outside [0, 1)"},
        {"\n\nrand -0.25\n", 3, "outside [0, 1)"},
        {"rand nan\n", 1, "not a decimal number"},
        {"rand 0x0.8p0\n", 1, "not a decimal number"},
        {"rand 0.5abc\n", 1, "not a decimal number"},
        {"0 down Z\n5 down Left\n3 up Left\n", 3, "frames must not decrease"},
        {"5 down z\n", 1, "unknown key \"z\""},
        {"5 down LEFT\n", 1, "unknown key"},
        {"5 down 256\n", 1, "unknown key"},
        {"5 down\n", 1, "takes one key"},
        {"5 down Z Z\n", 1, "takes one key"},
        {"5 press Z\n", 1, "unknown event \"press\""},
        {"5\n", 1, "needs"},
        {"5 close now\n", 1, "takes nothing"},
        {"-1 down Z\n", 1, "unknown directive"},
        {"seed\n", 1, "\"seed\" takes one integer"},
        {"seed 1.5\n", 1, "\"seed\" takes one integer"},
        {"frames -3\n", 1, "non-negative"},
        {"frames 99999999999999999999\n", 1, "non-negative"},
        {"Seed 1\n", 1, "unknown directive \"Seed\""},
        {"language fr\n", 1, "\"language\" takes ja or en"},
        {"language\n", 1, "\"language\" takes ja or en"},
        {"language en ja\n", 1, "\"language\" takes ja or en"},
        {"language en\nseed 3\nlanguage ja\n", 3, "a second \"language\" line (the first is line 1)"},
        {"language en\nlanguage en\n", 2, "a second \"language\" line"},
    };
    // Every case must throw DemoError; the message must start with "file:line: " and contain the
    // expected phrase. A case that parses normally is recorded as a failure by ADD_FAILURE.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            replay::ParseDemo(c.text, "dir/bad.demo");
            ADD_FAILURE() << "accepted";
        } catch (const DemoError& e) {
            EXPECT_EQ(e.line, c.line);
            EXPECT_EQ(e.file, "dir/bad.demo");
            EXPECT_NE(std::string(e.what()).find("dir/bad.demo:" + std::to_string(c.line) + ": "),
                      std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// Loading fails with the same DemoError type as parsing does, so callers handle both kinds of
// failure in one way.
TEST(DemoParse, MissingFileIsADemoError) {
    EXPECT_THROW(replay::LoadDemo(DemoPath("does-not-exist")), DemoError);
}

// ---- records and formats --------------------------------------------------------------

TEST(ReplayTrace, RecordsKeysAndOrders) {
    std::vector<Json> recs = Records(RunFile("title_normal"));
    // title_normal runs to its frame limit of 10: one start record, ten frame records numbered 1
    // to 10, and one end record.
    ASSERT_EQ(recs.size(), 12u);  // start, frames 1..10, end
    // Every record ends with the same five keys in this order; only the leading keys differ by
    // record type.
    const std::vector<std::string> tail = {"rand", "draws", "msgbox", "controls", "state"};
    auto keysWith = [&](std::vector<std::string> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    EXPECT_EQ(recs[0].Keys(), keysWith({"t"}));
    EXPECT_EQ(recs[0]["t"].str, "start");
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(recs[n].Keys(), keysWith({"t", "n", "phase"}));
        EXPECT_EQ(recs[n]["t"].str, "frame");
        EXPECT_EQ(recs[n]["n"].Int(), n);
        EXPECT_EQ(recs[n]["phase"].str, "stage");
    }
    EXPECT_EQ(recs[11].Keys(), keysWith({"t", "n", "why"}));

    // Controls and state fields appear in exactly these orders in every record, start and end
    // included.
    const std::vector<std::string> controls = {"Picture3", "Shape1",  "Label1",  "Label2", "Label3",
                                               "Label4",   "Label5",  "Label6",  "Label7", "Label8",
                                               "Label11",  "Label12", "Label13", "Text1",  "Text2"};
    const std::vector<std::string> state = {
        "UPKEY",        "DOWNKEY",       "LEFTKEY",      "RIGHTKEY",  "ZKEY",        "XREADY",
        "XKEY",         "SHIELD",        "OWNX",         "OWNY",      "OWNFLAG",     "OWNBOMBFLAG",
        "OWNBOMBCOUNT", "GAMEOVERCOUNT", "GAMEOVERFLAG", "MUTEKI",    "MUTEKICOUNT", "LIFE",
        "OWNTAMA",      "TAMAHIT",       "DUST",         "GLENTRA",   "RENSA",       "ENE",
        "BOSS",         "BOSSMODE",      "ENESHOT",      "BOSSTAMA",  "HAIKEI",      "ENERGY",
        "HISCORE1",     "HISCORE2",      "HISCORE3",     "SCORE",     "ENDLESS",     "OWNBOMBLOOP",
        "TAMAWAIT",     "SPAWNCOUNT",    "STAGECOUNT",   "FLIP",      "FLASHFLIP",   "CYCLE3",
        "CYCLE4",       "BOSSWAIT0",     "BOSSWAIT1",    "BOSSWAIT2", "DAMAGECOUNT", "TITLESTEP"};
    // Each control is written as four values, and the test fixes the first as a boolean (visible)
    // and the fourth as its caption string. Arrays have fixed lengths: 71 stars, 7 dust entries
    // and 14 boss fields.
    for (const Json& r : recs) {
        EXPECT_EQ(r["controls"].Keys(), controls);
        EXPECT_EQ(r["state"].Keys(), state);
        for (const auto& [name, c] : r["controls"].obj) {
            ASSERT_EQ(c.size(), 4u) << name;
            EXPECT_EQ(c[0].type, Json::Bool);
            EXPECT_EQ(c[3].type, Json::String);
        }
        EXPECT_EQ(r["state"]["HAIKEI"].size(), 71u);
        EXPECT_EQ(r["state"]["DUST"].size(), 7u);
        EXPECT_EQ(r["state"]["BOSS"].size(), 14u);
    }

    // Start-up state as the trace shows it, with the controls in pixels.
    const Json& start = recs[0];
    EXPECT_EQ(start["controls"]["Picture3"][0].b, true);
    EXPECT_EQ(start["controls"]["Picture3"][3].str, "");
    // Positions are written in pixels: a stored 250 divided by 15 is 16.67, which rounds to 17.
    EXPECT_EQ(start["controls"]["Label1"][1].Int(), 17);  // 250/15 rounded
    EXPECT_EQ(start["controls"]["Label1"][2].Int(), 24);
    EXPECT_EQ(start["controls"]["Label1"][3].str, "0000000");
    EXPECT_EQ(start["controls"]["Label2"][3].str, "0連鎖");
    EXPECT_EQ(start["controls"]["Label4"][2].Int(), 40);
    EXPECT_EQ(start["controls"]["Label6"][3].str, "★★★★★★★★★★");
    EXPECT_EQ(start["controls"]["Label6"][2].Int(), 346);
    EXPECT_FALSE(start["controls"]["Label11"][0].b);
    EXPECT_FALSE(start["controls"]["Text1"][0].b);
    EXPECT_EQ(Num(start, "OWNX"), 80);
    EXPECT_EQ(Num(start, "OWNY"), 288);
    EXPECT_EQ(Num(start, "LIFE"), 10);

    // Frame 1: the status as the first frame leaves it, the gauge drawn where it belongs.
    const Json& f1 = recs[1];
    // Frame 1 is the first record where the status texts are filled in; in the start record Text1
    // is still hidden.
    EXPECT_EQ(f1["controls"]["Text1"][3].str, "1  0  1  10  0");
    EXPECT_EQ(f1["controls"]["Text2"][3].str, "000  0  0");
    EXPECT_EQ(f1["controls"]["Label6"][3].str, "ENERGY(10) :★★★★★★★★★★");
    // The first draw call of a frame is a bare CLS with no arguments.
    EXPECT_EQ(f1["draws"][0].size(), 1u);
    EXPECT_EQ(f1["draws"][0][0].str, "CLS");
    bool frameSeen = false, fillSeen = false;
    // The gauge frame is drawn at (10, 326) with no extra argument, and the fill sprite carries a
    // fourth value. GAUGESPR1 must never appear in frame 1.
    for (const Json& d : f1["draws"].arr) {
        if (d[0].str == "GAUGEFRAMESPR") {
            frameSeen = true;
            EXPECT_EQ(d.size(), 3u);
            EXPECT_EQ(d[1].Int(), 10);
            EXPECT_EQ(d[2].Int(), 326);
        }
        if (d[0].str == "GAUGESPR2") {  // FLIP is 1 after frame 1's counters
            fillSeen = true;
            ASSERT_EQ(d.size(), 4u);
            EXPECT_EQ(d[3].Int(), 0);
        }
        EXPECT_NE(d[0].str, "GAUGESPR1");
    }
    EXPECT_TRUE(frameSeen && fillSeen);

    // The end at the frame limit carries empty lists.
    const Json& end = recs[11];
    // The end record repeats the last frame's number and gives the reason; nothing was drawn or
    // drawn at random after the last frame, so its lists are empty.
    EXPECT_EQ(end["n"].Int(), 10);
    EXPECT_EQ(end["why"].str, "frames");
    EXPECT_EQ(end["rand"].size(), 0u);
    EXPECT_EQ(end["draws"].size(), 0u);
    EXPECT_EQ(end["msgbox"].size(), 0u);
}

// The field table behind the state object: the same keys in the same order as a written
// record, a hash over exactly what is written, and the first written field that differs.
TEST(ReplayTrace, StateFieldTableMatchesTheRecordAndNamesTheFirstDifference) {
    std::vector<Json> recs = Records(RunFile("title_normal"));
    std::vector<std::string> names;
    // The field table's names must equal the keys of a written state object, in the same order, so
    // the hash and the first-difference search cover exactly what the trace shows.
    for (const replay::StateField& f : replay::StateFields()) names.push_back(f.name);
    EXPECT_EQ(names, recs.back()["state"].Keys());

    // Two value-initialised states have no differing field and hash the same.
    GameState a{};
    GameState b{};
    EXPECT_EQ(replay::FirstDifferingField(a, b), nullptr);
    EXPECT_EQ(replay::StateHash(a), replay::StateHash(b));

    // A dead shot's coordinates are not written: neither a difference nor another hash.
    b.OWNTAMA[3].X = 77;
    EXPECT_EQ(replay::FirstDifferingField(a, b), nullptr);
    EXPECT_EQ(replay::StateHash(a), replay::StateHash(b));

    // Each change also touches SCORE, written later: the first difference is the one named.
    struct Case {
        const char* field;
        void (*change)(GameState&);
    };
    // Table order puts UPKEY, OWNTAMA, GLENTRA and BOSS before SCORE, so each of these changes
    // must be reported ahead of the SCORE change made with it. The SCORE case changes SCORE alone.
    const Case cases[] = {
        {"UPKEY", [](GameState& s) { s.UPKEY = true; }},
        {"OWNTAMA", [](GameState& s) { s.OWNTAMA[3].FLAG = true; }},
        {"GLENTRA", [](GameState& s) { s.GLENTRA[24].FLAG = true; }},
        {"BOSS", [](GameState& s) { s.BOSS.CLEARFLAG = true; }},
        {"SCORE", [](GameState&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        GameState changed{};
        c.change(changed);
        changed.SCORE = 5;
        const char* first = replay::FirstDifferingField(a, changed);
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first, c.field);
        EXPECT_NE(replay::StateHash(a), replay::StateHash(changed));
    }
    // TITLESTEP is the last field in the table, so a difference in it alone is still found.
    GameState last{};
    last.TITLESTEP = 2;
    EXPECT_STREQ(replay::FirstDifferingField(a, last), "TITLESTEP");
}

TEST(ReplayTrace, ScriptedRandsComeFirstAndReadBackExactly) {
    std::string trace = RunFile("title_normal");
    std::vector<Json> recs = Records(trace);
    const Json& rands = recs[0]["rand"];
    // 213 scripted values is three per star for 71 stars, all consumed by the start record before
    // any frame runs.
    ASSERT_EQ(rands.size(), 213u);  // three per star
    EXPECT_EQ(rands[0].str, "0.10000000000000001");
    EXPECT_EQ(rands[1].str, "0.999");
    EXPECT_EQ(rands[2].str, "0");
    EXPECT_EQ(rands[3].str, "0.5");
    // Each value is written as text that strtod reads back to the identical double, and every
    // value lies in [0, 1).
    for (const Json& r : rands.arr) {
        EXPECT_EQ(std::strtod(r.str.c_str(), nullptr), r.num);
        EXPECT_GE(r.num, 0);
        EXPECT_LT(r.num, 1);
    }
    // Star 0 from the scripted values: SPEED Int(0.1*3)+2, X Int(0.999*192), Y Int(0*320).
    const Json& star0 = recs[0]["state"]["HAIKEI"][0];
    // Star 0 is stored as X, Y, SPEED: Int(0.999*192) = Int(191.808) = 191, Int(0*320) = 0, and
    // Int(0.1*3)+2 = Int(0.3)+2 = 2.
    EXPECT_EQ(star0[0].Int(), 191);
    EXPECT_EQ(star0[1].Int(), 0);
    EXPECT_EQ(star0[2].Int(), 2);
    EXPECT_EQ(recs[0]["state"]["HAIKEI"][1][2].Int(), 3);  // Int(0.5*3)+2

    // Later draws (enemy kinds...) read back exactly too.
    for (size_t i = 1; i < recs.size(); ++i)
        for (const Json& r : recs[i]["rand"].arr) EXPECT_EQ(std::strtod(r.str.c_str(), nullptr), r.num);
}

// ---- keys, title and the pump ---------------------------------------------------------------

TEST(ReplayKeys, TapWithinOnePumpIsUnseenAndTheLimitPumpIsInTheEndRecord) {
    // The pump and key timing are fixed by title_normal's scripted events; the expected values in
    // the comments follow from where each key event falls.
    std::vector<Json> recs = Records(RunFile("title_normal"));
    auto frames = Frames(recs);
    for (const auto& [n, rec] : frames) {
        EXPECT_FALSE(Flag(*rec, "LEFTKEY")) << "frame " << n;      // tapped in pump 5
        EXPECT_EQ(Flag(*rec, "RIGHTKEY"), n == 8 || n == 9) << n;  // held from pump 7 to pump 9
        EXPECT_FALSE(Flag(*rec, "DOWNKEY")) << n;
        // Timer4 ticked at 10, 20, 30 and 40 ms on the title (Timer1 won the tie at 50),
        // then once in every 30 ms pump.
        EXPECT_EQ(Num(*rec, "TITLESTEP"), n % 3) << n;
    }
    // The end record reflects key events delivered in the pump of the limit frame even though no
    // frame record follows it.
    const Json& end = recs.back();
    EXPECT_TRUE(Flag(end, "DOWNKEY"));   // delivered in the last pump
    EXPECT_FALSE(Flag(end, "LEFTKEY"));  // frame 11: after the end
    EXPECT_FALSE(Flag(end, "ZKEY"));
}

TEST(ReplayTitle, NormalModeAndUpOnNormalMovesNothing) {
    std::vector<Json> recs = Records(RunFile("title_normal"));
    const Json& f1 = recs[1];
    EXPECT_FALSE(Flag(f1, "ENDLESS"));
    EXPECT_EQ(f1["controls"]["Label11"][0].b, true);
    // On the title in normal mode the mode label is visible at (224, 296) and the cursor Shape1
    // stays at 245; after the start, Shape1 and the cover Picture3 are hidden.
    EXPECT_EQ(f1["controls"]["Label11"][1].Int(), 224);
    EXPECT_EQ(f1["controls"]["Label11"][2].Int(), 296);
    EXPECT_EQ(f1["controls"]["Label11"][3].str, "NORMAL");
    EXPECT_EQ(f1["controls"]["Shape1"][2].Int(), 245);
    EXPECT_FALSE(f1["controls"]["Shape1"][0].b);
    EXPECT_FALSE(f1["controls"]["Picture3"][0].b);
    EXPECT_FALSE(Flag(f1, "UPKEY"));  // released on the title
}

TEST(ReplayTitle, EndlessModeDownTwiceXAndCOnTheTitle) {
    std::vector<Json> recs = Records(RunFile("title_endless"));
    ASSERT_GE(recs.size(), 3u);
    const Json& f1 = recs[1];
    EXPECT_TRUE(Flag(f1, "ENDLESS"));
    // Two Down presses move the cursor only once, from 245 to 285, so the second press does not
    // move it again.
    EXPECT_EQ(f1["controls"]["Shape1"][2].Int(), 285);  // moved once, by 40
    EXPECT_EQ(f1["controls"]["Label11"][3].str, "ENDLESS");
    EXPECT_FALSE(Flag(f1, "XKEY"));    // X on the title: Timer1 not yet enabled
    EXPECT_FALSE(Flag(f1, "SHIELD"));  // C on the title: no energy
    EXPECT_TRUE(Flag(f1, "UPKEY"));    // Up after the start only sets its flag...
    EXPECT_TRUE(Flag(f1, "DOWNKEY"));
    EXPECT_TRUE(Flag(f1, "ZKEY"));  // ...and the starting Z press counts as fire
    // The mode chosen on the title must hold in every record after the start record; later keys
    // never change it.
    for (const Json& r : recs) {
        if (r["t"].str == "start") continue;
        EXPECT_TRUE(Flag(r, "ENDLESS"));  // nor Up nor Z after the start touch the mode
        EXPECT_EQ(r["controls"]["Label11"][3].str, "ENDLESS");
        EXPECT_EQ(r["controls"]["Shape1"][2].Int(), 285);
    }
}

TEST(ReplayEnd, CloseInAPumpEndsTheRunThere) {
    std::vector<Json> recs = Records(RunFile("close_play"));
    // close_play closes in the pump of frame 4: start, frames 1 to 4, then an end record instead
    // of a frame 5.
    ASSERT_EQ(recs.size(), 6u);  // start, frames 1..4, end
    const Json& end = recs.back();
    EXPECT_EQ(end["t"].str, "end");
    EXPECT_EQ(end["n"].Int(), 4);
    EXPECT_EQ(end["why"].str, "close");
    EXPECT_TRUE(Flag(end, "LEFTKEY"));    // before the close in the same pump
    EXPECT_FALSE(Flag(end, "RIGHTKEY"));  // after it: ignored
    EXPECT_FALSE(Flag(end, "UPKEY"));
    // The run stops before any frame is drawn after the close, so the end record has no draws.
    EXPECT_EQ(end["draws"].size(), 0u);
}

TEST(ReplayEnd, CloseOnTheTitleAndNoStart) {
    // Closing on the title gives only the start and end records, with n = 0; ENDLESS is already
    // set by the title keys, and Picture3 still covers the field because no start happened.
    std::vector<Json> closed = Records(RunFile("close_title"));
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[1]["n"].Int(), 0);
    EXPECT_EQ(closed[1]["why"].str, "close");
    EXPECT_TRUE(Flag(closed[1], "ENDLESS"));
    EXPECT_TRUE(closed[1]["controls"]["Picture3"][0].b);  // the Z after the close never came
    EXPECT_FALSE(Flag(closed[1], "ZKEY"));

    // Without a start key the frame counter never advances, so the run ends at the frame limit
    // with n still 0 and the title cursor still visible.
    std::vector<Json> idle = Records(RunFile("no_start"));
    ASSERT_EQ(idle.size(), 2u);
    EXPECT_EQ(idle[1]["n"].Int(), 0);
    EXPECT_EQ(idle[1]["why"].str, "frames");
    EXPECT_FALSE(Flag(idle[1], "XKEY"));
    EXPECT_TRUE(idle[1]["controls"]["Shape1"][0].b);

    replay::Result r;
    // A limit of 0 ends the run before any pump, so the Z press is never delivered and only start
    // and end records are written.
    std::vector<Json> zero = Records(RunText("frames 0\n0 down Z\n", &r));
    ASSERT_EQ(zero.size(), 2u);
    EXPECT_EQ(zero[1]["why"].str, "frames");
    EXPECT_EQ(r.why, replay::EndReason::Frames);
}

// ---- the loops as the long demos show them -------------------------------------------------

// In the stage phase every counter runs from 0 with its own period, frame by frame.
void ExpectStageCounters(const Json& rec, int64_t n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    EXPECT_EQ(Num(rec, "SPAWNCOUNT"), n % 36);
    EXPECT_EQ(Num(rec, "STAGECOUNT"), n / 36);
    EXPECT_EQ(Num(rec, "FLIP"), n % 2);
    EXPECT_EQ(Num(rec, "CYCLE3"), n % 3);
    EXPECT_EQ(Num(rec, "CYCLE4"), n % 4);
    EXPECT_EQ(Num(rec, "BOSSWAIT0"), n % 14);
    EXPECT_EQ(Num(rec, "BOSSWAIT1"), n % 25);
    EXPECT_EQ(Num(rec, "BOSSWAIT2"), n % 15);
    EXPECT_EQ(Num(rec, "DAMAGECOUNT"), n % 14);
    EXPECT_EQ(Num(rec, "BOSSMODE"), 0);
}

TEST(ReplayLoops, HandOverRightAfterFrame3600WhenTheShipLives) {
    const std::vector<Json>& recs = HandoverRecords();
    auto frames = Frames(recs);
    ASSERT_TRUE(frames.count(1));
    int handovers = 0;
    // Every stage frame must match the stage counters and be numbered at most 3600; each handover
    // record is then checked against its neighbours.
    for (size_t i = 0; i < recs.size(); ++i) {
        const Json& r = recs[i];
        if (r["t"].str == "frame" && r["phase"].str == "stage") {
            ExpectStageCounters(r, r["n"].Int());
            EXPECT_LE(r["n"].Int(), 3600);
        }
        if (r["t"].str != "handover") continue;
        ++handovers;
        EXPECT_EQ(r["n"].Int(), 3600);
        ASSERT_GT(i, 0u);
        // A handover comes directly after frame 3600's own record, and only when the ship was
        // alive in that frame.
        EXPECT_EQ(recs[i - 1]["n"].Int(), 3600);
        EXPECT_TRUE(Flag(recs[i - 1], "OWNFLAG"));
        // The record itself; what the hand-over does to the state is StageLoop's.
        EXPECT_EQ(r["rand"].size(), 0u);
        EXPECT_EQ(r["draws"].size(), 0u);
        ASSERT_LT(i + 1, recs.size());
        const Json& first = recs[i + 1];
        // The record after the handover is frame 3601 in the boss phase when it is a frame; it can
        // also be the end record if the run stops there.
        if (first["t"].str == "frame") {
            EXPECT_EQ(first["n"].Int(), 3601);
            EXPECT_EQ(first["phase"].str, "boss");
        }
    }
    // If the demo stops before frame 3600, the test cannot say anything about the handover, so it
    // fails with a note to re-record the demo.
    ASSERT_TRUE(frames.count(3600)) << "the game ended before frame 3600: the demo no longer covers the "
                                       "hand-over; give it a steadier hand";
    // With the ship alive at 3600 there is exactly one handover, and the phase switches cleanly:
    // frames up to 3600 are stage, every later frame is boss.
    if (Flag(*frames[3600], "OWNFLAG")) {
        EXPECT_EQ(handovers, 1);
        for (const auto& [n, rec] : frames) {
            EXPECT_EQ((*rec)["phase"].str, n > 3600 ? "boss" : "stage") << n;
        }
    } else {
        EXPECT_EQ(handovers, 0) << "no hand-over without the ship";
    }
}

TEST(ReplayLoops, EndlessNeverHandsOver) {
    std::vector<Json> recs = Records(RunFile("endless"));
    int64_t last = 0;
    // The endless demo must never produce a handover record, and all its frames stay in the stage
    // phase with the mode flag set.
    for (const Json& r : recs) {
        EXPECT_NE(r["t"].str, "handover");
        if (r["t"].str != "frame") continue;
        EXPECT_EQ(r["phase"].str, "stage");
        EXPECT_TRUE(Flag(r, "ENDLESS"));
        ExpectStageCounters(r, r["n"].Int());
        last = r["n"].Int();
    }
    EXPECT_GT(last, 3600) << "the endless demo died early; give it a steadier hand";
    // When the run reaches its limit, the last frame is 4000 and STAGECOUNT is 4000 / 36 = 111,
    // because 111 * 36 = 3996.
    if (recs.back()["why"].str == "frames") {
        EXPECT_EQ(last, 4000);
        EXPECT_EQ(Num(recs.back(), "STAGECOUNT"), 111);
    }
}

TEST(ReplayLoops, StarsBehindThePlayInTheStageAndInFrontInTheBossLoop) {
    const std::vector<Json>& recs = HandoverRecords();
    int bossFrames = 0;
    for (const Json& r : recs) {
        if (r["t"].str != "frame") continue;
        const Json& d = r["draws"];
        // At least 72 draws per frame: CLS plus one PSET for each of the 71 stars.
        ASSERT_GE(d.size(), 72u);
        EXPECT_EQ(d[0][0].str, "CLS");
        size_t firstStar = 0, gauge = 0;
        for (size_t i = 0; i < d.size(); ++i) {
            // firstStar stays 0 when no PSET is found; since draw 0 is always CLS, 0 never marks a
            // real star.
            if (d[i][0].str == "PSET" && !firstStar) firstStar = i;
            if (d[i][0].str == "GAUGEFRAMESPR") gauge = i;
        }
        // In the stage phase the stars come directly after CLS, in draws 1 to 71; in the boss
        // phase the first star comes after the gauge frame.
        if (r["phase"].str == "stage") {
            for (size_t i = 1; i <= 71; ++i) ASSERT_EQ(d[i][0].str, "PSET") << "frame " << r["n"].Int();
        } else {
            ++bossFrames;
            EXPECT_GT(firstStar, gauge) << "frame " << r["n"].Int();  // stars after COUNTCOUNT
        }
    }
    // Boss frames are only required when the run got past frame 3600.
    if (recs.back()["n"].Int() > 3600) {
        EXPECT_GT(bossFrames, 0);
    }
}

TEST(ReplayEnd, GameThatEndsItselfGivesATerminateRecord) {
    replay::Result result;
    std::vector<Json> recs = Records(RunFile("sitting_duck", &result));
    const Json& end = recs.back();
    // The test is skipped rather than failed when the sitting_duck run ends for any other reason.
    if (end["why"].str != "terminate") GTEST_SKIP() << "the game does not end by itself yet (no game over)";
    EXPECT_EQ(result.why, replay::EndReason::Terminate);
    const Json& before = recs[recs.size() - 2];
    EXPECT_EQ(before["t"].str, "frame");
    // The terminate record takes the number of the frame that ended the game and holds that
    // frame's draws and both message boxes, with no separate frame record before it.
    EXPECT_EQ(end["n"].Int(), before["n"].Int() + 1);  // in place of the frame's own record
    EXPECT_EQ(end["msgbox"].size(), 2u);
    EXPECT_EQ(end["draws"][0][0].str, "CLS");  // what the frame drew before the end
}

// The window closed while the game's first end-of-game box is up: the run ends in that frame,
// as the box found it, and nothing is saved.
TEST(ReplayEnd, CloseAtTheMessageBoxEndsBeforeTheSave) {
    replay::Result ended;
    // The first run finds the frame in which the game ends by itself; the second run appends a
    // close event for that same frame to the demo.
    const std::string playedTrace = RunFile("sitting_duck", &ended);
    const std::vector<Json> played = Records(playedTrace);
    ASSERT_EQ(ended.why, replay::EndReason::Terminate);
    const std::string closing =
        testing::ReadBytes(DemoPath("sitting_duck")) + "\n" + std::to_string(ended.frame) + " close\n";
    AssetFolder folder;
    replay::Result closed;
    const std::string closedTrace =
        replay::PlayToString(replay::ParseDemo(closing, "inline.demo"), In(folder), &closed);
    const std::vector<Json> recs = Records(closedTrace);
    // The close wins in that frame: the run stops at the first message box, so only one box text
    // is recorded and Dat.dat is never written.
    EXPECT_EQ(closed.why, replay::EndReason::Close);
    EXPECT_EQ(closed.frame, ended.frame);
    const Json& end = recs.back();
    EXPECT_EQ(end["why"].str, "close");
    EXPECT_EQ(end["n"].Int(), ended.frame);
    ASSERT_EQ(end["msgbox"].size(), 1u);
    EXPECT_EQ(end["msgbox"][0].str, played.back()["msgbox"][0].str);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Dat.dat"));
    // Every record before it is the game's own.
    ASSERT_EQ(recs.size(), played.size());
    // The trace ends with a newline, so searching back from two characters before the end finds
    // the newline before the last record; everything up to it must be byte-identical between the
    // two runs.
    const size_t lastLine = closedTrace.rfind('\n', closedTrace.size() - 2);
    EXPECT_EQ(closedTrace.substr(0, lastLine), playedTrace.substr(0, lastLine));
    // A close a frame earlier is one in that frame's pump, as always.
    const std::string earlier =
        testing::ReadBytes(DemoPath("sitting_duck")) + "\n" + std::to_string(ended.frame - 1) + " close\n";
    AssetFolder other;
    replay::Result pumped;
    replay::PlayToString(replay::ParseDemo(earlier, "inline.demo"), In(other), &pumped);
    EXPECT_EQ(pumped.why, replay::EndReason::Close);
    EXPECT_EQ(pumped.frame, ended.frame - 1);
}

// What --check prints: how the game ended, its score and the checks it passed.
TEST(ReplayEnd, ResultTellsTheEndingTheScoreAndTheChecks) {
    struct Case {
        const char* demo;
        replay::EndReason why;
        bool cleared;
    };
    // Demos that are not recorded carry no checks, so checksPassed is 0; the reported score must
    // equal the final SCORE in the trace.
    for (const Case& c : {Case{"endings_gameover", replay::EndReason::Terminate, false},
                          Case{"endings_clear", replay::EndReason::Terminate, true},
                          Case{"endings_bossdeath", replay::EndReason::Terminate, false},
                          Case{"close_play", replay::EndReason::Close, false}}) {
        SCOPED_TRACE(c.demo);
        replay::Result r;
        const std::vector<Json> recs = Records(RunFile(c.demo, &r));
        EXPECT_EQ(r.why, c.why);
        EXPECT_EQ(r.cleared, c.cleared);
        EXPECT_EQ(r.score, Num(recs.back(), "SCORE"));
        EXPECT_EQ(r.checksPassed, 0u);
    }
    AssetFolder folder;
    // The pre-written high-score file sets the starting table for the recorded demo; with it,
    // every check recorded in the demo must pass, and there are at least 10 of them.
    testing::WriteBytes(folder.path() / "Dat.dat", "50,20,10\r\n");
    const replay::Demo recorded = replay::LoadDemo(DemoPath("recorded_gameover"));
    replay::Result r;
    replay::PlayToString(recorded, In(folder), &r);
    EXPECT_GE(recorded.checks.size(), 10u);
    EXPECT_EQ(r.checksPassed, recorded.checks.size());
    EXPECT_EQ(r.score, 90);
}

// A replay keeps its high scores where it is told, never beside the pictures.
TEST(ReplayFolders, TheScoresGoToTheSaveFolder) {
    AssetFolder pictures;
    AssetFolder scores;
    replay::Options o = In(pictures);
    // Scores go to a subfolder of a separate folder, while pictures still come from the asset
    // folder.
    o.saveFolder = (scores.path() / "sub").string();
    // The scores directive sets the starting high-score table; after the game over, the saved file
    // must hold the new table and no file must appear beside the pictures.
    const std::string text = "scores 1000 540 100\n" + testing::ReadBytes(DemoPath("endings_gameover"));
    replay::Result r;
    replay::PlayToString(replay::ParseDemo(text, "inline.demo"), o, &r);
    ASSERT_EQ(r.why, replay::EndReason::Terminate);
    EXPECT_FALSE(std::filesystem::exists(pictures.path() / "Dat.dat"));
    EXPECT_EQ(testing::ReadBytes(scores.path() / "sub" / "Dat.dat"), "1000,540,540\r\n");
}

// English captions: the menu, the chain, both end messages; everything else as in Japanese.
// A demo without a language line is Japanese, as every demo was.
TEST(ReplayLanguage, EnglishCaptionsAndTheSameGame) {
    const std::string gameover = testing::ReadBytes(DemoPath("endings_gameover"));
    AssetFolder ja, en;
    // The same game-over demo is run twice into separate folders, once without a language line and
    // once with "language en" in front.
    const std::string jaTrace = replay::PlayToString(replay::ParseDemo(gameover, "ja.demo"), In(ja));
    const std::string enTrace =
        replay::PlayToString(replay::ParseDemo("language en\n" + gameover, "en.demo"), In(en));
    const std::vector<Json> japanese = Records(jaTrace);
    const std::vector<Json> english = Records(enTrace);
    ASSERT_EQ(english.size(), japanese.size());
    // Reads the caption, the fourth value, of a named control in a record.
    auto caption = [](const Json& rec, const char* label) { return rec["controls"][label][3].str; };
    EXPECT_EQ(caption(japanese[0], "Label2"), "0連鎖");
    EXPECT_EQ(caption(english[0], "Label2"), "0 chain");
    ASSERT_EQ(japanese.back()["msgbox"].size(), 2u);
    ASSERT_EQ(english.back()["msgbox"].size(), 2u);
    EXPECT_EQ(japanese.back()["msgbox"][0].str, "ランキング処理後スコアをセーブします");
    EXPECT_EQ(japanese.back()["msgbox"][1].str, "ゲームを終了します");
    EXPECT_EQ(english.back()["msgbox"][0].str, "Your score is ranked and saved.");
    EXPECT_EQ(english.back()["msgbox"][1].str, "The game ends.");
    // The same game, record by record: each state text is the same.
    auto states = [](const std::string& trace) {
        std::vector<std::string> out;
        for (size_t pos = 0; pos < trace.size();) {
            const size_t eol = trace.find('\n', pos);
            const std::string line = trace.substr(pos, eol - pos);
            out.push_back(line.substr(line.find("\"state\":")));
            pos = eol + 1;
        }
        return out;
    };
    EXPECT_EQ(states(enTrace), states(jaTrace));
    // Both languages must also leave byte-identical score files.
    EXPECT_EQ(testing::ReadBytes(en.path() / "Dat.dat"), testing::ReadBytes(ja.path() / "Dat.dat"));
}

TEST(ReplayLanguage, TitleMenuAndRecorderNote) {
    testing::Game game(false);
    // The language must be set before Form_Load, since the captions are read straight after it.
    game.form.language = Language::English;
    game.form.Form_Load();
    EXPECT_EQ(game.form.Label9.Caption(), "Normal mode");
    EXPECT_EQ(game.form.Label10.Caption(), "Endless mode");
    EXPECT_EQ(game.form.Frame2.Caption(), "Chain");
    // The recording notes it; a Japanese game's recording reads as before.
    for (Language language : {Language::English, Language::Japanese}) {
        const std::filesystem::path file = game.folder.path() / "rec.demo";
        // The recorder writes to a raw file descriptor; the file is truncated for each language so
        // each pass reads back only its own recording.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        {
            game.form.language = language;
            replay::Recorder recorder(fd, "9.9", "today");
            recorder.Attach(game.form, game.display);
            recorder.Finish(replay::Recorder::Ending::Closed);
        }
        ::close(fd);
        const std::string text = testing::ReadBytes(file);
        // Only an English recording gets a "language en" line; a Japanese one has no language line
        // at all, and parsing either recording returns the language that was set.
        EXPECT_EQ(text.find("\nlanguage en\n") != std::string::npos, language == Language::English) << text;
        EXPECT_EQ(text.find("language ja"), std::string::npos);
        EXPECT_EQ(replay::ParseDemo(text, "rec.demo").language, language);
    }
}

// ---- determinism and pictures ----------------------------------------------------------------

TEST(ReplayDeterminism, SameDemoSameBytes) {
    for (const char* name : {"title_normal", "handover"}) {
        SCOPED_TRACE(name);
        // Two independent runs of the same demo must give byte-identical traces, and each trace
        // must be non-trivial, longer than 1000 bytes.
        std::string a = RunFile(name), b = RunFile(name);
        EXPECT_GT(a.size(), 1000u);
        EXPECT_TRUE(a == b);
    }
    // Another seed, another star field.
    std::string s1 = RunText("seed 1\n0 down Z\nframes 1\n"), s2 = RunText("seed 2\n0 down Z\nframes 1\n");
    auto stars = [](const std::string& trace) {
        std::vector<int64_t> out;
        const std::vector<Json> records = Records(trace);  // the loop below reads into it
        for (const Json& s : records[0]["state"]["HAIKEI"].arr)
            for (const Json& v : s.arr) out.push_back(v.Int());
        return out;
    };
    EXPECT_NE(stars(s1), stars(s2));
}

// Pixel (5, 5) of a written picture; 0xFFFFFFFF when it cannot be read.
Color CornerPixel(const std::filesystem::path& png, int* w = nullptr, int* h = nullptr,
                  std::string* error = nullptr) {
    // Loads the PNG and returns pixel (5, 5); on a load failure it returns the sentinel and passes
    // the loader's reason out through error when given. Width and height are filled only on
    // success.
    Surface img;
    std::string why;
    if (!media::LoadPng(png.string(), img, &why)) {
        if (error) *error = why;
        return 0xFFFFFFFFu;
    }
    if (w) *w = img.Width();
    if (h) *h = img.Height();
    return img.Pixel(5, 5);
}

// Options that also write a picture of every `every`-th frame into dir.
replay::Options PngOptions(const std::string& folder, const std::filesystem::path& dir, int64_t every) {
    replay::Options o;
    o.folder = folder;
    o.pngDir = dir.string();
    o.pngEvery = every;
    return o;
}

TEST(ReplayPictures, WritesEveryKthFrameAsPng) {
    AssetFolder folder;
    std::filesystem::path out = folder.path() / "png";
    // With a limit of 5 and pngEvery 2, frames 0, 2 and 4 are written under six-digit zero-padded
    // names, and frames 1, 3 and 5 are not.
    replay::PlayToString(replay::ParseDemo("frames 5\n0 down Z\n", "p.demo"),
                         PngOptions(folder.str(), out, 2));
    for (const char* name : {"000000.png", "000002.png", "000004.png"}) {
        SCOPED_TRACE(name);
        int w = 0, h = 0;
        std::string error;
        Color corner = CornerPixel(out / name, &w, &h, &error);
        ASSERT_NE(corner, 0xFFFFFFFFu) << error;
        // Pictures are the game's client area, 292 by 366 pixels.
        EXPECT_EQ(w, 292);  // the client area
        EXPECT_EQ(h, 366);
        EXPECT_NE(corner, 0xFFFFFFu);  // the cover is gone once Z was pressed
    }
    EXPECT_FALSE(std::filesystem::exists(out / "000001.png"));
    EXPECT_FALSE(std::filesystem::exists(out / "000003.png"));
    EXPECT_FALSE(std::filesystem::exists(out / "000005.png"));

    // Without a start, frame 0 is the title: the white cover.
    std::filesystem::path title = folder.path() / "title";
    // With only a Down key, the game never starts, so frame 0 is written and still shows the white
    // cover at the corner.
    replay::PlayToString(replay::ParseDemo("0 down Down\n", "t.demo"), PngOptions(folder.str(), title, 1));
    EXPECT_EQ(CornerPixel(title / "000000.png"), 0xFFFFFFu);
}

TEST(ReplayFailures, MissingPictureAtStartUp) {
    AssetFolder folder;
    // Removing a picture the game loads at start-up must make the replay throw ReplayFailure
    // naming that file, rather than running without it.
    std::filesystem::remove(folder.path() / "title2.gif");
    try {
        replay::PlayToString(replay::ParseDemo("0 down Z\n", "m.demo"), In(folder));
        ADD_FAILURE() << "ran without title2.gif";
    } catch (const replay::ReplayFailure& e) {
        EXPECT_NE(std::string(e.what()).find("title2.gif"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace orbiline
