// The page's key table against SDL, which reads the same [keys] lines in the window: every
// name the window accepts is either the same key in the page or refused with the window's
// own message for an unknown name, and a settings file means the same keys in both.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <set>
#include <string>
#include <vector>

#include "platform/input/page_keys.hpp"
#include "platform/sdl/keymap.hpp"
#include "platform/sdl/sdl_display.hpp"

namespace orbiline {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

// Names the window knows that the page leaves out, on purpose.
bool RefusedOnPurpose(const std::string& name) {
    // Characters that need Shift on a US keyboard: no key of their own where the page looks.
    if (name.size() == 1) return std::string("!\"#$%&()*+:<>?@^_{|}~").find(name) != std::string::npos;
    // The rarer keypad keys (calculator keypads; browsers give most of them no code).
    if (name.rfind("Keypad ", 0) == 0) return true;
    // Media, system and office keys: the system or the browser takes them first.
    // clang-format off
    static const std::set<std::string> others = {
        "Power", "Execute", "Help", "Menu", "Select", "Stop", "Again", "Undo", "Cut", "Copy", "Paste", "Find",
        "Mute", "VolumeUp", "VolumeDown", "AltErase", "SysReq", "Cancel", "Clear", "Prior", "Separator", "Out",
        "Oper", "Clear / Again", "CrSel", "ExSel", "ThousandsSeparator", "DecimalSeparator", "CurrencyUnit",
        "CurrencySubUnit", "ModeSwitch", "AudioNext", "AudioPrev", "AudioStop", "AudioPlay", "AudioMute",
        "MediaSelect", "WWW", "Mail", "Calculator", "Computer", "AC Search", "AC Home", "AC Back", "AC Forward",
        "AC Stop", "AC Refresh", "AC Bookmarks", "BrightnessDown", "BrightnessUp", "DisplaySwitch",
        "KBDIllumToggle", "KBDIllumDown", "KBDIllumUp", "Eject", "Sleep", "App1", "App2", "AudioRewind",
        "AudioFastForward", "SoftLeft", "SoftRight", "Call", "EndCall"};
    // clang-format on
    return others.count(name) > 0;
}

KeyBindings PageFrom(const Lines& lines, std::vector<std::string>* warnings) {
    return KeyBindings::FromSettings(PageKeyNaming(), lines, warnings);
}

TEST(PageKeys, EveryNameTheWindowAcceptsIsTheSameKeyOrRefused) {
    // What the window accepts: SDL's key names in any case, and any single character.
    std::vector<std::string> names;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
        if (!name.empty() && SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN) names.push_back(name);
    }
    ASSERT_GT(names.size(), 200u);
    for (char c = '!'; c <= '~'; ++c) names.emplace_back(1, c);
    names.insert(names.end(), {"left shift", "KEYPAD 8", "return", "é"});
    int mapped = 0, refused = 0;
    for (const std::string& name : names) {
        const SDL_Keycode sdl = SDL_GetKeyFromName(name.c_str());
        ASSERT_NE(sdl, SDLK_UNKNOWN) << name;
        const int32_t page = PageKeyNumber(name);
        if (page) {
            ++mapped;
            EXPECT_EQ(SDL_GetKeyFromName(PageKeys()[page - 1].name), sdl)
                << name << " is another key in the page";
            continue;
        }
        ++refused;
        EXPECT_TRUE(RefusedOnPurpose(name) || name == "é")
            << "\"" << name << "\": the page has no key for it";
        std::vector<std::string> warnings;
        const KeyBindings keys = PageFrom({{"fire", name}}, &warnings);
        EXPECT_EQ(warnings, std::vector<std::string>{"[keys] fire: no key is called \"" + name +
                                                     "\"; fire keeps its default keys"});
        EXPECT_EQ(keys.Describe(Action::Fire), "Z");
    }
    // The window says the same of a name it does not know.
    std::vector<std::string> warnings;
    KeyMap::FromSettings({{"fire", "Banana"}}, &warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "[keys] fire: no key is called \"Banana\"; fire keeps its default keys"});
    EXPECT_GT(mapped, 100);
    EXPECT_GT(refused, 50);
}

TEST(PageKeys, TableEntriesAreSdlsNamesWithTheWindowsGameKeys) {
    std::set<std::string> codes, names;
    for (int i = 0; i < PageKeyCount(); ++i) {
        const PageKey& k = PageKeys()[i];
        const SDL_Keycode sdl = SDL_GetKeyFromName(k.name);
        ASSERT_NE(sdl, SDLK_UNKNOWN) << k.name;
        EXPECT_STREQ(SDL_GetKeyName(sdl), k.name) << "written as the window writes it";
        EXPECT_EQ(k.vk, SdlDisplay::VirtualKeyOf(sdl)) << k.name;
        EXPECT_TRUE(codes.insert(k.code).second) << k.code << " twice";
        EXPECT_TRUE(names.insert(k.name).second) << k.name << " twice";
        EXPECT_EQ(PageKeyNumber(k.name), i + 1);
    }
}

// The same [keys] lines give the same warnings, the same keys for each action and the same
// game key for every key in both.
TEST(PageKeys, SettingsMeanTheSameInTheWindowAndThePage) {
    const Lines cases[] = {
        {},
        {{"fire", "Space, Return"}},
        {{"up", "W"}, {"left", "a"}, {"down", "S"}, {"right", "D"}, {"fire", "Keypad 5"}},
        {{"fire", "X"}, {"dust", "Z"}},
        {{"shield", "left shift"}, {"dust", "Right Ctrl"}},
        {{"fire", "X"}},
        {{"fire", "Q"}, {"dust", "Q"}},
        {{"mute", "P"}},
        {{"fire", "M"}},       // the mute key: fire keeps Z, M still mutes
        {{"fire", "Escape"}},  // a pause key
        {{"fire", "F11"}},     // the fullscreen key
        {{"pause", "Space"}, {"mute", "F2"}, {"fullscreen", "F10"}},
        {{"fire", "Space, Banana"}},
        {{"dust", " , "}},
        {{"jump", "Space"}},
    };
    for (const Lines& lines : cases) {
        std::vector<std::string> windowSaid, pageSaid;
        const KeyMap window = KeyMap::FromSettings(lines, &windowSaid);
        const KeyBindings page = PageFrom(lines, &pageSaid);
        const std::string what = lines.empty() ? "defaults" : lines[0].first + "=" + lines[0].second;
        EXPECT_EQ(pageSaid, windowSaid) << what;
        for (int a = 0; a < kActionCount; ++a)
            EXPECT_EQ(page.Describe(Action(a)), window.Describe(Action(a)))
                << what << ": " << ActionName(Action(a));
        for (int i = 1; i <= PageKeyCount(); ++i) {
            const SDL_Keycode sdl = SDL_GetKeyFromName(PageKeys()[i - 1].name);
            EXPECT_EQ(page.GameKeyOf(i), window.GameKeyOf(sdl)) << what << ": " << PageKeys()[i - 1].name;
            EXPECT_EQ(page.HeldByGameAction(i), window.HeldByGameAction(sdl)) << what;
        }
    }
}

// What the page's script is told of each key: the keys it takes from the browser, the mute
// and fullscreen keys.
TEST(PageKeys, ScriptFlags) {
    auto flags = [](const std::string& script, const std::string& code) {
        const size_t at = script.find("\n" + code + " ");
        if (at == std::string::npos) return std::string("?");
        const size_t end = script.find('\n', at + 1);
        return script.substr(script.rfind(' ', end) + 1, end - script.rfind(' ', end) - 1);
    };
    std::vector<std::string> warnings;
    const std::string defaults = "\n" + PageKeyScript(KeyBindings(PageKeyNaming()), false);
    const std::string chosen =
        "\n" +
        PageKeyScript(
            PageFrom({{"fire", "Space"}, {"mute", "F2"}, {"fullscreen", "F10"}, {"pause", "P"}}, &warnings),
            false);
    const std::string watching = "\n" + PageKeyScript(PageFrom({{"mute", "F2"}}, &warnings), true);
    ASSERT_TRUE(warnings.empty());
    struct Row {
        const std::string& script;
        const char* code;
        const char* flags;
    };
    for (const Row& r : {Row{defaults, "KeyZ", "g"}, Row{defaults, "ArrowUp", "g"},
                         Row{defaults, "KeyP", "g"}, Row{defaults, "Pause", "g"},
                         Row{defaults, "Escape", "-"}, Row{defaults, "KeyM", "m"}, Row{defaults, "F11", "-"},
                         Row{defaults, "Space", "-"}, Row{defaults, "Enter", "-"}, Row{chosen, "Space", "g"},
                         Row{chosen, "KeyZ", "-"}, Row{chosen, "F2", "m"}, Row{chosen, "KeyM", "-"},
                         Row{chosen, "F10", "f"}, Row{chosen, "Pause", "-"}, Row{watching, "KeyP", "g"},
                         Row{watching, "KeyZ", "-"}, Row{watching, "F2", "m"}, Row{watching, "KeyM", "-"}})
        EXPECT_EQ(flags(r.script, r.code), r.flags) << r.code;
    EXPECT_EQ(std::count(defaults.begin(), defaults.end(), '\n'), PageKeyCount() + 1);
}

}  // namespace
}  // namespace orbiline
