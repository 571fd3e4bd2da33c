// A display without a window: a virtual clock, message boxes recorded and dismissed, and the composed client
// image kept for tests.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/render/display.hpp"
#include "platform/compose/compose.hpp"
#include "platform/fonts/text.hpp"

namespace orbiline {

// Thrown by End(): the game asked to end the process.
struct Terminated {
    int status;
};

class HeadlessDisplay : public Display {
public:
    explicit HeadlessDisplay(std::string appPath);

    // Display
    void Attach(Window& window, EventHandler& handler) override;
    std::shared_ptr<const Image> LoadPicture(const std::string& path, std::string* error) override;
    void MsgBox(const std::string& text) override;
    void DoEvents() override;
    void Sleep(int ms) override { AdvanceTo(now_ + ms); }
    // Moves the virtual clock forward to t (never back). A display that shows the game
    // in real time (watching a demo) waits here.
    virtual void AdvanceTo(int64_t t) {
        if (t > now_) now_ = t;
    }
    void EndProcess(int exitStatus) override;
    std::string AppPath() override { return appPath_; }
    std::string SaveFolder() override { return saveFolder_.empty() ? appPath_ : saveFolder_; }
    // Keeps the high scores in `folder` instead of beside the pictures.
    void SetSaveFolder(std::string folder) { saveFolder_ = std::move(folder); }
    void SetFocusToWindow() override {}
    // Idle event handling: advances the virtual clock from timer tick to timer tick.
    // Throws Terminated when the game ends; gives up (returns by exception
    // IdleLimitReached) once the clock passes idleLimitMs.
    [[noreturn]] void Run() override;
    int64_t NowMs() const override { return now_; }
    TextSize MeasureText(const Font& font, const std::string& utf8) override {
        return text_.MeasureText(font, utf8);
    }

    // Scripting
    // Called at the start of every DoEvents, before the timers: deliver key events here.
    std::function<void()> onPump;
    // Called at the end of every DoEvents, after the timers.
    std::function<void()> afterPump;
    // Called by every message box once it is recorded, while it is up.
    std::function<void()> onMsgBox;
    // Message boxes shown since the last call, in order.
    std::vector<std::string> TakeMsgBoxes();
    bool HasNewMsgBoxes() const { return msgboxesTaken_ < msgboxes_.size(); }
    const std::vector<std::string>& MsgBoxes() const { return msgboxes_; }
    int64_t idleLimitMs = INT64_MAX;
    // The demo says when each timer ticks: pumps tick none by themselves.
    bool scriptedTimers = false;
    struct IdleLimitReached {};

    // One pump's timer ticks (game/render/timers.hpp).
    void DeliverDueTimers();
    // The client area as a player would see it now.
    void Compose(Surface& out) { media::Compose(*window_, text_, out); }

    Window* window() { return window_; }
    EventHandler* handler() { return handler_; }

private:
    std::string appPath_;
    std::string saveFolder_;
    int64_t now_ = 0;
    std::vector<std::string> msgboxes_;
    size_t msgboxesTaken_ = 0;
    Window* window_ = nullptr;
    EventHandler* handler_ = nullptr;
    media::TextRenderer text_;
};

}  // namespace orbiline
