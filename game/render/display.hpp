// What the game needs from its platform. The SDL backend (a real window) and the
// headless backend (tests, replay tool) implement it; game code sees only this.
#pragma once
#include <cstdlib>
#include <memory>
#include <string>

#include "game/render/controls.hpp"
#include "game/render/surface.hpp"

namespace orbiline {

// Virtual-key codes the game reacts to.
enum VirtualKey : int {
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_C = 67,
    VK_X = 88,
    VK_Z = 90,
};

// Receives the window's events; Form1 implements it.
class EventHandler {
public:
    virtual ~EventHandler() = default;
    virtual void Form_KeyDown(int keyCode) = 0;
    virtual void Form_KeyUp(int keyCode) = 0;
    virtual void Timer_Tick(int timerIndex) = 0;
};

// What a recording of the game needs from a display that shows it (app/recording.hpp).
class DisplayHooks {
public:
    virtual ~DisplayHooks() = default;
    // The window's events (keys, timer ticks) go to the returned handler instead.
    virtual EventHandler& Route(EventHandler& game) = 0;
    // The user closed the window; the process ends next.
    // `inFrame`: while a message box of the frame being played was up (otherwise between
    // frames, or on the title).
    virtual void Closed(bool inFrame) = 0;
    // A message box of the game comes up (before it is shown).
    virtual void MessageBoxShown() {}
    // The process ends with this status, by the game's own end or after Closed().
    virtual void Ending(int exitStatus) = 0;
};

class Display : public Clock, public TextMeasurer {
public:
    ~Display() override = default;

    // The window model and who receives its events; called once by Form1.
    virtual void Attach(Window& window, EventHandler& handler) = 0;

    // Decodes a GIF. Returns null and sets *error (a readable reason) on failure.
    virtual std::shared_ptr<const Image> LoadPicture(const std::string& path, std::string* error) = 0;

    // Modal message box with one OK button; returns when dismissed.
    virtual void MsgBox(const std::string& text) = 0;
    // Processes pending window events: repaint, keys, timer ticks, close.
    virtual void DoEvents() = 0;
    // Blocks without handling events.
    virtual void Sleep(int ms) = 0;
    // Ends the process at once; nothing after it runs.
    [[noreturn]] void End(int exitStatus) {
        EndProcess(exitStatus);
        std::abort();  // EndProcess never returns
    }
    // Backends end the process here (or unwind to their driver); never returns.
    virtual void EndProcess(int exitStatus) = 0;
    // The program's own folder (its pictures), without a trailing separator.
    virtual std::string AppPath() = 0;
    // The folder of the high-score file; the program's own folder unless the program
    // was told to keep its scores elsewhere.
    virtual std::string SaveFolder() { return AppPath(); }
    // Gives the keyboard focus to the window's own surface (within the application).
    virtual void SetFocusToWindow() = 0;
    // Shows the window after start-up, then handles events until the process ends.
    [[noreturn]] virtual void Run() = 0;
};

}  // namespace orbiline
