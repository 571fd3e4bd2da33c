#include "platform/web/web_display.hpp"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "platform/media/pause_overlay.hpp"
#include "platform/web/page.hpp"
#include "render/timers.hpp"

namespace orbiline {

WebDisplay::WebDisplay(std::string pictures, std::string save)
    : pictures_(std::move(pictures)), save_(std::move(save)) {}

void WebDisplay::Attach(Window& window, EventHandler& handler) {
    window_ = &window;
    handler_ = hooks_ ? &hooks_->Route(handler) : &handler;
}

std::shared_ptr<const Surface> WebDisplay::LoadPicture(const std::string& path, std::string* error) {
    return media::LoadPictureFile(path, error);
}

void WebDisplay::MsgBox(const std::string& text) {
    // The game's only boxes in play come at its end, around the high-score save: what the
    // page holds is written before the box, and the save runs under the lock all of this
    // page's tabs share, on the table as the browser holds it now.
    if (inPlay_) orb_store_persist();
    saveLocked_ = false;
    Present(true);
    orb_msgbox(text.c_str());
    if (inPlay_) {
        orb_store_lock("Dat.dat");
        saveLocked_ = true;
    }
}

void WebDisplay::DoEvents() {
    const bool wasInPlay = inPlay_;
    inPlay_ = true;
    bool force = PollAll();
    if (paused_) {
        WaitWhilePaused();
        force = true;
    }
    inPlay_ = wasInPlay;
    DeliverDueTimers();
    Present(force);
}

void WebDisplay::DeliverDueTimers() { TickDueTimers(*window_, *handler_, *this); }

void WebDisplay::Sleep(int ms) {
    if (ms > 0) orb_sleep(ms);
}

void WebDisplay::EndProcess(int exitStatus) {
    if (hooks_) hooks_->Ending(exitStatus);
    orb_store_persist();
    orb_ended(exitStatus);
    // The page starts afresh; nothing of the game runs again meanwhile.
    for (;;) orb_wait(-1);
}

int64_t WebDisplay::NowMs() const { return static_cast<int64_t>(emscripten_get_now()); }

void WebDisplay::Run() {
    Present(true);
    for (;;) {
        orb_wait(static_cast<int>(std::min<int64_t>(MsUntilNextTimer(*window_, NowMs()), 1 << 30)));
        const bool force = PollAll();
        DeliverDueTimers();
        if (force || Signature() != shownSignature_) Present(force);
    }
}

bool WebDisplay::PollAll() {
    bool force = false;
    Event e{};
    while (orb_next_event(&e.type)) force |= Dispatch(e);
    return force;
}

bool WebDisplay::Dispatch(const Event& e) {
    switch (e.type) {
        case kKeyDown: {
            const KeySource src{KeySource::kKeyboard, e.a};
            if (e.b) {  // auto-repeat: another key-down while the keyboard holds it
                if (keys_.HeldBy(src)) Send(e.a, true);
            } else if (keys_.Press(src, e.a)) {
                Send(e.a, true);
            }
            return false;
        }
        case kKeyUp: Send(keys_.Release({KeySource::kKeyboard, e.a}), false); return false;
        case kPauseKey:
            if (inPlay_) paused_ ? EndPause() : BeginPause();
            return true;
        case kFocusLost:
            if (inPlay_ && !paused_) BeginPause();
            return true;
        case kPadButton: {
            const KeySource src{e.a, e.b};
            if (!e.c) {
                Send(keys_.Release(src), false);
            } else if (e.b == pad::kStart) {
                if (inPlay_)
                    paused_ ? EndPause() : BeginPause();
                else if (keys_.Press(src, VK_Z))
                    Send(VK_Z, true);  // starts the game from the title
            } else if (const int vk = pad::ButtonKey(e.b); vk && keys_.Press(src, vk)) {
                Send(vk, true);
            }
            return e.b == pad::kStart;
        }
        case kPadStick:
            if (e.b == 0)
                SetStick(e.a, e.c, pad::kStickLeft, VK_LEFT, pad::kStickRight, VK_RIGHT);
            else
                SetStick(e.a, e.c, pad::kStickUp, VK_UP, pad::kStickDown, VK_DOWN);
            return false;
        case kPadGone:
            for (int vk : keys_.ReleaseDevice(e.a)) Send(vk, false);
            return false;
        default: return false;
    }
}

void WebDisplay::Send(int vk, bool down) {
    if (paused_ || !vk) return;  // resuming sends the difference
    if (down)
        handler_->Form_KeyDown(vk);
    else
        handler_->Form_KeyUp(vk);
}

void WebDisplay::SetStick(int device, int value, int lessInput, int lessKey, int moreInput, int moreKey) {
    const int dir = pad::StickDirection(value);
    if (dir != -1) Send(keys_.Release({device, lessInput}), false);
    if (dir != 1) Send(keys_.Release({device, moreInput}), false);
    if (dir == -1 && keys_.Press({device, lessInput}, lessKey)) Send(lessKey, true);
    if (dir == 1 && keys_.Press({device, moreInput}, moreKey)) Send(moreKey, true);
}

void WebDisplay::BeginPause() {
    paused_ = true;
    pausedAt_ = NowMs();
    seenAtPause_ = keys_.Held();
}

void WebDisplay::EndPause() {
    paused_ = false;
    // The paused time never happened for the timers.
    const int64_t pausedFor = NowMs() - pausedAt_;
    for (Timer* t : window_->Timers) t->LastTick += pausedFor;
    const std::set<int> held = keys_.Held();
    for (int vk : seenAtPause_)
        if (!held.count(vk)) Send(vk, false);
    for (int vk : held)
        if (!seenAtPause_.count(vk)) Send(vk, true);
    seenAtPause_.clear();
}

void WebDisplay::WaitWhilePaused() {
    Present(true);
    while (paused_) {
        orb_wait(-1);
        if (PollAll()) Present(true);
    }
}

void WebDisplay::Present(bool force) {
    if (!window_) return;
    shownSignature_ = Signature();
    const int cw = window_->ClientWidth, ch = window_->ClientHeight;
    std::vector<media::Rect> areas = tracker_.ChangedAreas(*window_);
    if (frame_.Width() != cw || frame_.Height() != ch) {
        frame_.Resize(cw, ch, window_->BackColor);
        frameCurrent_ = false;
    }
    if (!frameCurrent_ || paused_) areas.assign(1, media::Rect{0, 0, cw, ch});
    if (areas.empty() && !force) return;
    for (const media::Rect& area : areas) media::ComposeArea(*window_, text_, frame_, area);
    frameCurrent_ = !paused_;  // the overlay is not part of the composition
    if (paused_) DrawPauseOverlay(frame_, PlayfieldRect(*window_), text_);
    orb_present(frame_.Row(0), cw, ch);
}

namespace {
void Mix(uint64_t& h, uint64_t v) { h = (h ^ v) * 0x100000001B3ull; }

void MixControl(uint64_t& h, const Control& c) {
    Mix(h, c.Revision);
    Mix(h, static_cast<uint32_t>(c.Left));
    Mix(h, static_cast<uint32_t>(c.Top));
    Mix(h, static_cast<uint32_t>(c.Width));
    Mix(h, static_cast<uint32_t>(c.Height));
    Mix(h, (c.Visible ? 1u : 0u) | (c.BackTransparent ? 2u : 0u));
    Mix(h, (static_cast<uint64_t>(c.BackColor) << 32) | c.ForeColor);
    for (const Control* child : c.Children) MixControl(h, *child);
}
}  // namespace

// Idle ticks that changed no control (most focus ticks, every third title tick) cost no
// composing.
uint64_t WebDisplay::Signature() const {
    uint64_t h = 0xCBF29CE484222325ull;
    Mix(h, window_->OwnRevision);
    for (const Control* c : window_->Controls) MixControl(h, *c);
    return h;
}

}  // namespace orbiline
