#include "platform/web/web_display.hpp"
#include "platform/decode/pictures.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "game/render/timers.hpp"
#include "platform/compose/pause_overlay.hpp"
#include "platform/web/page.hpp"
#include "platform/web/page_box.hpp"

namespace orbiline {

WebDisplay::WebDisplay(std::string pictures, std::string save)
    : pictures_(std::move(pictures)), save_(std::move(save)) {}

void WebDisplay::Attach(Window& window, EventHandler& handler) {
    window_ = &window;
    handler_ = hooks_ ? &hooks_->Route(handler) : &handler;
}

std::shared_ptr<const Image> WebDisplay::LoadPicture(const std::string& path, std::string* error) {
    return media::LoadPictureFile(path, error);
}

void WebDisplay::MsgBox(const std::string& text) {
    // A box that follows a box of the same frame with no pump between comes at the game's
    // end, after its save: a page closed from here on has only that end left to record.
    gameEnding_ = saveLocked_;
    inBox_ = true;
    // The game's boxes come at its end, around the high-score save, or before it exits: what
    // the page holds is written before each box, and after it the game goes on under the
    // lock all of this page's tabs share, with the table as the browser holds it now. The
    // next box, the end or the next frame writes and lets go.
    orb_store_persist();
    saveLocked_ = false;
    Present(true);
    for (const web::PageEvent& e :
         web::ShowMessageBox(frame_, PlayfieldRect(*window_), window_->Caption, text, text_))
        Dispatch({e.type, e.a, e.b, e.c});
    orb_store_lock("Dat.dat");
    saveLocked_ = true;
    inBox_ = false;
}

void WebDisplay::PageClosing() {
    if (!hooks_) return;
    if (gameEnding_)
        hooks_->Ending(0);
    else
        hooks_->Closed(inBox_);
}

void WebDisplay::DoEvents() {
    if (saveLocked_) {
        orb_store_persist();
        saveLocked_ = false;
    }
    gameEnding_ = false;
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
        int64_t wait = MsUntilNextTimer(*window_, NowMs());
        if (const int notice = NoticeWaitMs(); notice >= 0 && (wait < 0 || notice < wait)) wait = notice;
        orb_wait(static_cast<int>(std::min<int64_t>(wait, 1 << 30)));
        const bool force = PollAll();
        DeliverDueTimers();
        // Idle ticks that changed nothing shown (most focus ticks, every third title tick) cost
        // no composing; the mute notice goes when its time is up.
        if (force || tracker_.Changed(*window_) || NoticeWaitMs() == 0) Present(force);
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
            // The page has taken the fullscreen keys and Alt+Enter; the mute keys come as kMute.
            if (inPlay_ && keymap_.Is(Action::Pause, e.a)) {
                if (e.b) return false;
                paused_ ? EndPause() : BeginPause();
                return true;
            }
            const int vk = keymap_.GameKeyOf(e.a);
            if (!vk) return false;
            const KeySource src{KeySource::kKeyboard, e.a};
            if (e.b) {  // auto-repeat: another key-down while the keyboard holds it
                if (keys_.HeldBy(src)) Send(vk, true);
            } else if (keys_.Press(src, vk)) {
                Send(vk, true);
            }
            return false;
        }
        case kKeyUp: Send(keys_.Release({KeySource::kKeyboard, e.a}), false); return false;
        case kMute: ToggleMute(); return true;
        case kFocusLost:
            if (inPlay_ && !paused_) BeginPause();
            return true;
        case kPadButton:
            if (!e.c)
                Send(keys_.Release({e.a, e.b}), false);
            else if (PressPadButton(keys_, e.a, e.b, inPlay_, Sender()))
                paused_ ? EndPause() : BeginPause();
            return e.b == pad::kStart;
        case kPadStick: MoveStick(keys_, e.a, e.b != 0, e.c, Sender()); return false;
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

SendKey WebDisplay::Sender() {
    return [this](int vk, bool down) { Send(vk, down); };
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
    SendMissedKeys(seenAtPause_, keys_.Held(), Sender());
    seenAtPause_.clear();
}

void WebDisplay::WaitWhilePaused() {
    Present(true);
    while (paused_) {
        orb_wait(NoticeWaitMs());
        if (PollAll() || NoticeWaitMs() == 0) Present(true);
    }
}

void WebDisplay::ToggleMute() {
    if (!audio_) return;
    audio_->SetMuted(!audio_->Muted());
    if (remember_) remember_(audio_->Muted());
    // A second's notice, drawn over the picture only.
    muteNoticeUntil_ = std::max<int64_t>(NowMs() + 1000, 1);
}

int WebDisplay::NoticeWaitMs() const {
    if (!muteNoticeUntil_) return -1;
    return static_cast<int>(std::max<int64_t>(muteNoticeUntil_ - NowMs(), 0));
}

void WebDisplay::Present(bool force) {
    if (!window_) return;
    const int cw = window_->ClientWidth, ch = window_->ClientHeight;
    // Only what a changed control covers is composed again; the first composition and one
    // at a new size are whole.
    std::vector<PixelBox> areas = tracker_.ChangedAreas(*window_);
    if (frame_.Width() != cw || frame_.Height() != ch) frame_.Resize(cw, ch, window_->BackColor);
    if (muteNoticeUntil_ && NowMs() >= muteNoticeUntil_) muteNoticeUntil_ = 0;
    const bool notice = muteNoticeUntil_ && audio_;
    // The pause picture and the mute notice are drawn over the composition, so the frame
    // under them and the first after them are composed whole.
    if (overlaid_ || paused_ || notice) areas.assign(1, PixelBox{0, 0, cw, ch});
    if (areas.empty() && !force) return;
    PixelBox changed{cw, ch, 0, 0};
    for (const PixelBox& area : areas) {
        media::ComposeArea(*window_, text_, frame_, area);
        changed = {std::min(changed.X0, area.X0), std::min(changed.Y0, area.Y0),
                   std::max(changed.X1, area.X1), std::max(changed.Y1, area.Y1)};
    }
    overlaid_ = paused_ || notice;
    if (paused_) DrawPauseOverlay(frame_, PlayfieldRect(*window_), text_);
    if (notice) DrawMuteOverlay(frame_, PlayfieldRect(*window_), text_, audio_->Muted());
    orb_present(frame_.Row(0), cw, ch, changed.X0, changed.Y0, changed.X1, changed.Y1);
}

}  // namespace orbiline
