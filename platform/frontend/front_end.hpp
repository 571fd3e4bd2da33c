// What the window and the page do alike around the game, written once: the keys and pads
// routed through one combiner, the pause (play's timers moved on by it, the keys that
// changed during it sent on resume), a lost focus pausing play, the mute key's notice for
// a second (hidden under a message box, back after it while its second lasts), the idle
// wait between timer ticks and the frame loops' pump. A display gives it a clock, a wait
// for its events and a present, and draws what Paused() and NoticeNow() say.
#pragma once
#include <cstdint>
#include <set>

#include "game/render/controls.hpp"
#include "game/render/display.hpp"
#include "platform/input/gamepad.hpp"
#include "platform/input/key_bindings.hpp"

namespace orbiline {

class FrontEnd {
public:
    class Backend {
    public:
        // Hands the events there are to the front end. True when the picture must be shown
        // whole.
        virtual bool Poll() = 0;
        // The same after waiting up to `ms` (-1: until something comes) for one.
        virtual bool Wait(int64_t ms) = 0;
        // Shows the picture (all of it again when `whole`); the display draws the pause and
        // the notice over it as the front end says.
        virtual void Present(bool whole) = 0;
        // Whether anything shown may have changed since the last present; asked by the idle
        // loop before it composes.
        virtual bool Changed() = 0;

    protected:
        ~Backend() = default;
    };

    // The keys read as `keys` says (they stay the caller's).
    FrontEnd(const Clock& clock, Backend& backend, const KeyBindings& keys)
        : clock_(clock), backend_(backend), keys_(&keys) {}
    // The keys given by SetKeys before the first input comes.
    FrontEnd(const Clock& clock, Backend& backend) : clock_(clock), backend_(backend) {}
    void SetKeys(const KeyBindings& keys) { keys_ = &keys; }
    // The game's window and who gets its keys and ticks.
    void Attach(Window& window, EventHandler& handler) {
        window_ = &window;
        handler_ = &handler;
    }

    // The idle loop (the title, between frame loops): sleeps until a timer or the end of
    // the notice is due or an event comes, ticks the due timers, presents what changed.
    [[noreturn]] void Idle();
    // One pump of a frame loop (play): the events there are, the whole pause when one
    // began, the due timers, a present.
    void Pump();

    // The player's inputs, keys by the bindings' numbers. True when the picture must be
    // shown again (a pause began or ended).
    bool KeyDown(int32_t key, bool repeat);
    void KeyUp(int32_t key);
    bool PadButton(int device, int button, bool down);
    void PadStick(int device, bool vertical, int value);
    void PadGone(int device);
    bool FocusLost();

    // Only a frame loop pumps (in play): only then do the pause keys pause.
    bool InPlay() const { return inPlay_; }
    // A frame has run: the title is gone for good.
    bool Played() const { return played_; }
    bool Paused() const { return paused_; }

    // The sound was switched: a second's notice of it.
    void ShowMuteNotice(bool muted);
    // A message box is up (true) or gone (false): the notice is not drawn under it.
    void SetBoxShown(bool shown) { boxShown_ = shown; }
    enum class Notice { None, Muted, Unmuted };
    // The notice to draw now; a notice whose second is over ends here.
    Notice NoticeNow();
    // True while a notice lasts, under a box too.
    bool NoticeLasts() const { return noticeUntil_ > 0; }

private:
    void Send(int vk, bool down);
    SendKey Sender();
    // Toggles the pause; true.
    bool SwitchPause();
    // How long a wait may be before the notice must go; -1: no notice.
    int64_t NoticeWaitMs() const;

    const Clock& clock_;
    Backend& backend_;
    const KeyBindings* keys_ = nullptr;
    Window* window_ = nullptr;
    EventHandler* handler_ = nullptr;
    KeyCombiner held_;
    bool inPlay_ = false;
    bool played_ = false;
    bool paused_ = false;
    int64_t pausedAt_ = 0;
    std::set<int> seenAtPause_;
    Notice notice_ = Notice::None;
    int64_t noticeUntil_ = 0;  // NowMs() until which the notice shows; 0: none
    bool boxShown_ = false;
};

}  // namespace orbiline
