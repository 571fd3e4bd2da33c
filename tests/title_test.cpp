// The title menu, the start of play, the key handlers' conditions and the title animation.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "support/fixture.hpp"

namespace orbiline {
namespace {

using testing::Game;

void Press(Form1& f, char key) {
    const int code = key == 'D' ? VK_DOWN : key == 'U' ? VK_UP : key == 'Z' ? VK_Z : key == 'X' ? VK_X : VK_C;
    f.Form_KeyDown(code);
    f.Form_KeyUp(code);
}

TEST(TitleMenu, KeySequences) {
    struct Case {
        const char* keys;
        bool endless;
        int cursorTop;
        const char* label11;  // nullptr: play not started
    } cases[] = {
        {"", false, 245, nullptr},     {"D", true, 285, nullptr},
        {"DD", true, 285, nullptr},  // Down twice moves once
        {"U", false, 245, nullptr},  // Up on normal moves nothing
        {"DU", false, 245, nullptr},   {"DUUD", true, 285, nullptr},
        {"Z", false, 245, "NORMAL"},   {"DZ", true, 285, "ENDLESS"},
        {"DZU", true, 285, "ENDLESS"},  // after the start Up and Down touch nothing
        {"ZD", false, 245, "NORMAL"},  {"DZZUZ", true, 285, "ENDLESS"},
        {"XCZ", false, 245, "NORMAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("keys: ") + c.keys);
        Game g;
        for (const char* k = c.keys; *k; ++k) Press(g.form, *k);
        EXPECT_EQ(g.gs().ENDLESS, c.endless);
        EXPECT_EQ(g.form.Shape1.Top, c.cursorTop);
        EXPECT_EQ(g.form.Shape1.Left, 55);
        const bool started = c.label11 != nullptr;
        EXPECT_EQ(g.form.Timer1.Enabled(), started);
        EXPECT_EQ(g.form.Shape1.Visible, !started);
        EXPECT_EQ(g.form.Picture3.Visible, !started);
        EXPECT_EQ(g.form.Label11.Visible, started);
        if (started) {
            EXPECT_EQ(g.form.Label11.Caption(), c.label11);
        }
        EXPECT_FALSE(g.form.Timer2.Enabled());
    }
}

TEST(TitleMenu, StartSizesLabel11AndHoldsTheFireKey) {
    Game g;
    EXPECT_EQ(g.form.Label11.Width, 65);  // designed size until the start
    g.form.Form_KeyDown(VK_LEFT);         // held on the title...
    g.form.Form_KeyDown(VK_Z);
    EXPECT_TRUE(g.gs().LEFTKEY);  // ...and still held when play starts
    EXPECT_TRUE(g.gs().ZKEY);     // the starting Z also fires
    EXPECT_TRUE(g.form.Label11.AutoSize());
    EXPECT_GT(g.form.Label11.Width, 0);
    EXPECT_EQ(g.form.Label11.Left, 224);
    EXPECT_EQ(g.form.Label11.Top, 296);
}

TEST(Keys, FlagsFollowPressAndRelease) {
    const int codes[] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_Z};
    Game g;
    Press(g.form, 'Z');  // play: the title no longer interferes
    for (int code : codes) {
        SCOPED_TRACE(code);
        bool* flag = code == VK_LEFT    ? &g.gs().LEFTKEY
                     : code == VK_UP    ? &g.gs().UPKEY
                     : code == VK_RIGHT ? &g.gs().RIGHTKEY
                     : code == VK_DOWN  ? &g.gs().DOWNKEY
                                        : &g.gs().ZKEY;
        g.form.Form_KeyDown(code);
        EXPECT_TRUE(*flag);
        g.form.Form_KeyDown(code);  // auto-repeat changes nothing more
        EXPECT_TRUE(*flag);
        g.form.Form_KeyUp(code);
        EXPECT_FALSE(*flag);
    }
}

TEST(Keys, XOnlyWhileTheStageTimerRuns) {
    Game g;
    g.form.Form_KeyDown(VK_X);
    EXPECT_FALSE(g.gs().XKEY);  // title
    g.form.Form_KeyDown(VK_Z);
    g.form.Form_KeyDown(VK_X);
    EXPECT_TRUE(g.gs().XKEY);  // stage
    // Boss phase: Timer1 off, Timer2 on. A held X stays set until released.
    g.form.Timer1.SetEnabled(false);
    g.form.Timer2.SetEnabled(true);
    g.form.Form_KeyDown(VK_X);
    EXPECT_TRUE(g.gs().XKEY);
    g.form.Form_KeyUp(VK_X);
    EXPECT_FALSE(g.gs().XKEY);
    g.form.Form_KeyDown(VK_X);
    EXPECT_FALSE(g.gs().XKEY);
}

TEST(Keys, ShieldOnlyWithEnergyReleaseAlwaysLowers) {
    struct Case {
        int energy;
        bool raised;
    } cases[] = {{0, false}, {-2, false}, {-3, false}, {1, true}, {540, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.energy);
        Game g;
        g.gs().ENERGY = c.energy;
        g.form.Form_KeyDown(VK_C);
        EXPECT_EQ(g.gs().SHIELD, c.raised);
        g.gs().SHIELD = true;  // whatever it was
        g.form.Form_KeyUp(VK_C);
        EXPECT_FALSE(g.gs().SHIELD);
    }
    // A held C raises the shield again by auto-repeat once there is energy.
    Game g;
    g.form.Form_KeyDown(VK_C);
    EXPECT_FALSE(g.gs().SHIELD);
    g.gs().ENERGY = 6;
    g.form.Form_KeyDown(VK_C);
    EXPECT_TRUE(g.gs().SHIELD);
}

TEST(Keys, OtherKeysAreIgnored) {
    Game g;
    g.gs().ENERGY = 10;
    GameState before = g.gs();
    for (int code : {0, 32, 65, 66, 68, 87, 89, 91, 120, 122, 255}) {
        g.form.Form_KeyDown(code);
        g.form.Form_KeyUp(code);
    }
    EXPECT_EQ(std::memcmp(&before, &g.gs(), sizeof before), 0);
    EXPECT_TRUE(g.form.Shape1.Visible);
}

// ---- Timer4: the title animation ----------------------------------------------------------

TEST(TitleAnimation, CyclesTitle2Title2TitleAndStopsLoadingOnceHidden) {
    Game g;
    namespace fs = std::filesystem;
    // Give title2.gif another size so that the picture shown can be told apart.
    fs::copy_file(g.folder.path() / "wind.gif", g.folder.path() / "title2.gif",
                  fs::copy_options::overwrite_existing);
    const int titleW = g.form.Picture4.Width;
    const int wideW = g.form.Picture1.Width;
    ASSERT_NE(titleW, wideW);

    const uint8_t steps[] = {1, 2, 0, 1, 2, 0};
    const int widths[] = {wideW, wideW, titleW, wideW, wideW, titleW};
    for (int i = 0; i < 6; ++i) {
        g.form.Timer4_Timer();
        EXPECT_EQ(g.gs().TITLESTEP, steps[i]) << i;
        EXPECT_EQ(g.form.Picture4.Width, widths[i]) << i;
        EXPECT_EQ(g.form.Picture4.Left, 18);
        EXPECT_EQ(g.form.Picture4.Top, 30);
    }

    // A reload that fails keeps the picture shown.
    fs::remove(g.folder.path() / "title.gif");
    g.form.Timer4_Timer();
    g.form.Timer4_Timer();
    g.form.Timer4_Timer();  // step 0: title.gif is gone
    EXPECT_EQ(g.gs().TITLESTEP, 0);
    EXPECT_EQ(g.form.Picture4.Width, wideW);

    // After the start TITLESTEP goes on cycling, but nothing is loaded.
    fs::copy_file(g.folder.path() / "title2.gif", g.folder.path() / "title.gif");
    Press(g.form, 'Z');
    auto shown = g.form.Picture4.Picture();
    for (int i = 0; i < 4; ++i) g.form.Timer4_Timer();
    EXPECT_EQ(g.gs().TITLESTEP, 1);
    EXPECT_EQ(g.form.Picture4.Picture(), shown);
}

// Idle time on the title: Timer4 every 10 ms, Timer3 every 100 ms, both from start-up.
TEST(TitleAnimation, TimersTickOnTheVirtualClock) {
    Game g;
    g.display.idleLimitMs = 95;
    try {
        g.display.Run();
    } catch (const HeadlessDisplay::IdleLimitReached&) {
    }
    EXPECT_EQ(g.display.NowMs(), 90);
    EXPECT_EQ(g.gs().TITLESTEP, 9 % 3);  // nine ticks by 90 ms
}

}  // namespace
}  // namespace orbiline
