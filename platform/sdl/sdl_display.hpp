// The game's display on SDL2: the composed client image shown in the window layer's
// window (screen.hpp), key presses and pads turned into virtual-key codes, the timers' ticks.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/frontend/front_end_display.hpp"
#include "platform/input/gamepad.hpp"
#include "platform/sdl/keymap.hpp"
#include "platform/sdl/screen.hpp"
#include "platform/sdl/x11_wait.hpp"
#include "platform/settings/settings.hpp"

union SDL_Event;

namespace orbiline {

class AudioOut;

// How the window opens; the command line's choices win over the remembered ones.
struct WindowOptions {
    int scale = 0;            // 0: the remembered scale, else the largest that fits
    bool fullscreen = false;  // start fullscreen whatever was remembered
    // Where the player's choices are remembered ("": nowhere).
    std::string settingsPath;
};

class SdlDisplay : public FrontEndDisplay {
public:
    // Initialises SDL's video; on failure reports it and ends the process with status 1.
    explicit SdlDisplay(WindowOptions options = {});
    ~SdlDisplay() override;
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    void Attach(Window& window, EventHandler& handler) override;
    void MsgBox(const std::string& text) override;
    void Sleep(int ms) override;
    // Quits SDL and exits with the status; nothing is saved.
    [[noreturn]] void EndProcess(int exitStatus) override;
    std::string AppPath() override;
    std::string SaveFolder() override { return saveFolder_.empty() ? AppPath() : saveFolder_; }
    // The pictures' and the high scores' folders when they are not the program's own.
    void SetFolders(std::string pictures, std::string save) {
        appPath_ = std::move(pictures);
        saveFolder_ = std::move(save);
    }
    [[noreturn]] void Run() override;
    // Opens the gamepads (once): Run does it when the window is up, since the device scan
    // and the pad mapping table would delay the window; pads plugged in then are announced.
    void OpenPads();
    int64_t NowMs() const override;

    // Maps an SDL key code to the virtual-key code the game uses; 0 for keys it ignores.
    static int VirtualKeyOf(int32_t sdlKey);

    // Handles every pending event as the idle loop does between ticks (on the title);
    // true when the screen must be presented again.
    bool PollAll();
    bool TakeQueued();
    // Called by SIGTERM, SIGINT and SIGHUP before the process ends (async-signal-safe code only).
    static void SetSignalHook(void (*hook)(int signal));
    bool Fullscreen() const { return settings_.fullscreen; }
    // The choices in force: remembered ones, overridden by the options.
    const WindowSettings& Settings() const { return settings_; }
    // The keys in force ([keys] in the settings, else the defaults).
    const KeyMap& Keys() const { return keymap_; }
    // The sound M mutes and unmutes; null: M does nothing.
    void SetAudio(AudioOut* audio) { audio_ = audio; }
    // The line naming the start key, shown over the title until play starts ("": none).
    void SetStartHint(std::string hint) { startHint_ = std::move(hint); }

private:
    void CreateWindow();
    // Returns true when the screen must be presented again (exposed, resized).
    bool Dispatch(const SDL_Event& event);
    // The front end's (frontend/front_end.hpp).
    bool Poll() override { return PollAll(); }
    bool Wait(int64_t ms) override;
    void Present(bool whole) override;
    // Composes the client area; presents it if it changed or if `force`. True when it
    // was sent to the screen.
    bool Draw(bool force);
    // Draws the picture shown inside `area`: the composition, the start hint and the mute
    // notice over it.
    void Paint(const PixelView& out, const PixelBox& area);
    // Pads: opened and closed here, their inputs handed to the front end.
    bool PadEvent(const SDL_Event& event);
    void ToggleFullscreen();
    void ToggleMute();
    // Writes the player's choices when they differ from what the file holds.
    void Remember(const WindowSettings& chosen);

    WindowOptions options_;
    WindowSettings settings_;  // in force
    WindowSettings stored_;    // as the player last chose them (what the file holds)
    KeyMap keymap_;
    AudioOut* audio_ = nullptr;
    std::map<int, void*> pads_;  // instance id -> SDL_GameController
    bool padsOpen_ = false;
    int windowScale_ = 1;

    std::unique_ptr<X11Wait> x11Wait_;  // the idle wait on X; null elsewhere
    Screen screen_{text_};
    std::string startHint_;
    bool hintShown_ = false;                            // the screen shows the start hint
    FrontEnd::Notice notice_ = FrontEnd::Notice::None;  // the mute notice the screen shows
    PixelBox noticeBox_;                                // and where
    std::string appPath_;
    std::string saveFolder_;
};

}  // namespace orbiline
