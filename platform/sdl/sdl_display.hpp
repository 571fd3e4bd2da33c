// The real window: SDL2 shows the composed client image, turns key presses into
// virtual-key codes and delivers the timers' ticks.
#pragma once
#include <cstdint>
#include <random>
#include <string>

#include "platform/media/media.hpp"
#include "render/display.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace orbiline {

class SdlDisplay : public Display {
public:
    // Initialises SDL's video; on failure reports it and ends the process with status 1.
    SdlDisplay();
    ~SdlDisplay() override;
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    void Attach(Window& window, EventHandler& handler) override;
    std::shared_ptr<const Surface> LoadPicture(const std::string& path, std::string* error) override;
    void MsgBox(const std::string& text) override;
    void DoEvents() override;
    void Sleep(int ms) override;
    // Quits SDL and exits with the status; nothing is saved.
    [[noreturn]] void EndProcess(int exitStatus) override;
    std::string AppPath() override;
    static std::string ExeFolder();
    double Rnd() override;
    void Randomize() override;
    // The window has no child that could take the focus: nothing to hand back.
    void SetFocusToWindow() override {}
    [[noreturn]] void Run() override;
    int64_t NowMs() const override;
    TextSize MeasureText(const Font& font, const std::string& utf8) override {
        return text_.MeasureText(font, utf8);
    }

    // Maps an SDL key code to the virtual-key code the game uses; 0 for keys it ignores.
    static int VirtualKeyOf(int32_t sdlKey);

private:
    void CreateWindow();
    // Returns true when the screen must be presented again (exposed, resized).
    bool Dispatch(const SDL_Event& event);
    bool PollAll();
    // Ticks each enabled timer that is due and not running, at most once.
    bool DeliverDueTimers();
    // Composes the client area; presents it if it changed or if `force`.
    void Present(bool force);
    // A cheap digest of every control property the compositor reads; drawing on the
    // playfield or the window's surface only happens in frames, which always present.
    uint64_t Signature() const;
    // Milliseconds until the next enabled, idle timer is due (-1: none).
    int64_t MsUntilNextTimer() const;

    Window* window_ = nullptr;
    EventHandler* handler_ = nullptr;
    SDL_Window* sdlWindow_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureW_ = 0, textureH_ = 0;
    media::TextRenderer text_;
    Surface frame_;
    Surface shown_;  // the last image presented
    std::string appPath_;
    uint64_t shownSignature_ = 0;
    // The renderer draws into the window's surface, so a part of it can be presented.
    bool partialPresent_ = false;
    std::mt19937_64 rng_;
};

}  // namespace orbiline
