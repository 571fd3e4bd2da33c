#include "platform/web/web_display.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/compose/pause_overlay.hpp"
#include "platform/web/page.hpp"
#include "platform/web/page_box.hpp"

namespace orbiline {

WebDisplay::WebDisplay(std::string pictures, std::string save)
    : pictures_(std::move(pictures)), save_(std::move(save)) {
    front_.SetKeys(keymap_);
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
    // The frame the box belongs to, without the mute notice: it comes back after the box if
    // its time is not up.
    front_.SetBoxShown(true);
    Present(true);
    const std::vector<web::PageEvent> later =
        web::ShowMessageBox(frame_, PlayfieldRect(*window_), window_->Caption, text, text_);
    front_.SetBoxShown(false);
    for (const web::PageEvent& e : later) Dispatch({e.type, e.a, e.b, e.c});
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
    front_.Pump();
}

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
    front_.Idle();
}

bool WebDisplay::Poll() {
    bool whole = false;
    Event e{};
    while (orb_next_event(&e.type)) whole |= Dispatch(e);
    return whole;
}

bool WebDisplay::Wait(int64_t ms) {
    orb_wait(static_cast<int>(std::min<int64_t>(ms, 1 << 30)));
    return Poll();
}

bool WebDisplay::Dispatch(const Event& e) {
    switch (e.type) {
        // The page has taken the fullscreen keys and Alt+Enter; the mute keys come as kMute.
        case kKeyDown: return front_.KeyDown(e.a, e.b != 0);
        case kKeyUp: front_.KeyUp(e.a); return false;
        case kMute: ToggleMute(); return true;
        case kFocusLost: return front_.FocusLost();
        case kPadButton: return front_.PadButton(e.a, e.b, e.c != 0);
        case kPadStick: front_.PadStick(e.a, e.b != 0, e.c); return false;
        case kPadGone: front_.PadGone(e.a); return false;
        default: return false;
    }
}

void WebDisplay::ToggleMute() {
    if (!audio_) return;
    audio_->SetMuted(!audio_->Muted());
    if (remember_) remember_(audio_->Muted());
    front_.ShowMuteNotice(audio_->Muted());
}

void WebDisplay::Present(bool whole) {
    if (!window_) return;
    const int cw = window_->ClientWidth, ch = window_->ClientHeight;
    // Only what a changed control covers is composed again; the first composition and one
    // at a new size are whole.
    std::vector<PixelBox> areas = tracker_.ChangedAreas(*window_);
    if (frame_.Width() != cw || frame_.Height() != ch) frame_.Resize(cw, ch, window_->BackColor);
    const FrontEnd::Notice notice = front_.NoticeNow();
    const bool paused = front_.Paused();
    // The pause picture and the mute notice are drawn over the composition, so the frame
    // under them and the first after them are composed whole.
    if (overlaid_ || paused || notice != FrontEnd::Notice::None) areas.assign(1, PixelBox{0, 0, cw, ch});
    if (areas.empty() && !whole) return;
    PixelBox changed{cw, ch, 0, 0};
    for (const PixelBox& area : areas) {
        media::ComposeArea(*window_, text_, frame_, area);
        changed = {std::min(changed.X0, area.X0), std::min(changed.Y0, area.Y0),
                   std::max(changed.X1, area.X1), std::max(changed.Y1, area.Y1)};
    }
    overlaid_ = paused || notice != FrontEnd::Notice::None;
    if (paused) DrawPauseOverlay(frame_, PlayfieldRect(*window_), text_);
    if (notice != FrontEnd::Notice::None)
        DrawMuteOverlay(frame_, PlayfieldRect(*window_), text_, notice == FrontEnd::Notice::Muted);
    orb_present(frame_.Row(0), cw, ch, changed.X0, changed.Y0, changed.X1, changed.Y1);
}

}  // namespace orbiline
