#include "platform/frontend/front_end.hpp"

#include <algorithm>

#include "game/render/timers.hpp"

namespace orbiline {

void FrontEnd::Idle() {
    for (;;) {
        int64_t wait = MsUntilNextTimer(*window_, clock_.NowMs());
        if (const int64_t notice = NoticeWaitMs(); notice >= 0 && (wait < 0 || notice < wait)) wait = notice;
        const bool whole = backend_.Wait(wait);
        TickDueTimers(*window_, *handler_, clock_);
        // Idle ticks that changed nothing shown (most focus ticks, every third title tick)
        // cost no composing; the notice goes when its time is up.
        if (whole || NoticeWaitMs() == 0 || backend_.Changed()) backend_.Present(whole);
    }
}

void FrontEnd::Pump() {
    const bool wasInPlay = inPlay_;
    inPlay_ = played_ = true;
    bool whole = backend_.Poll();
    if (paused_) {
        // Waits on events (no polling) until resumed; the notice still goes in time.
        backend_.Present(true);
        while (paused_)
            if (backend_.Wait(NoticeWaitMs()) || NoticeWaitMs() == 0) backend_.Present(true);
        whole = true;
    }
    inPlay_ = wasInPlay;
    TickDueTimers(*window_, *handler_, clock_);
    backend_.Present(whole);
}

bool FrontEnd::KeyDown(int32_t key, bool repeat) {
    if (inPlay_ && keys_->Is(Action::Pause, key)) return !repeat && SwitchPause();
    const int vk = keys_->GameKeyOf(key);
    if (!vk) return false;
    const KeySource src{KeySource::kKeyboard, key};
    if (repeat) {  // auto-repeat: another key-down, as long as the keyboard holds it
        if (held_.HeldBy(src)) Send(vk, true);
    } else if (held_.Press(src, vk)) {
        Send(vk, true);
    }
    return false;
}

void FrontEnd::KeyUp(int32_t key) { Send(held_.Release({KeySource::kKeyboard, key}), false); }

bool FrontEnd::PadButton(int device, int button, bool down) {
    if (!down) {
        Send(held_.Release({device, button}), false);
        return false;
    }
    return PressPadButton(held_, device, button, inPlay_, Sender()) && SwitchPause();
}

void FrontEnd::PadStick(int device, bool vertical, int value) {
    MoveStick(held_, device, vertical, value, Sender());
}

void FrontEnd::PadGone(int device) {
    for (int vk : held_.ReleaseDevice(device)) Send(vk, false);
}

bool FrontEnd::FocusLost() {
    if (inPlay_ && !paused_) SwitchPause();
    return true;
}

void FrontEnd::Send(int vk, bool down) {
    if (paused_ || !vk) return;  // resuming sends the difference
    if (down)
        handler_->Form_KeyDown(vk);
    else
        handler_->Form_KeyUp(vk);
}

SendKey FrontEnd::Sender() {
    return [this](int vk, bool down) { Send(vk, down); };
}

bool FrontEnd::SwitchPause() {
    if (!paused_) {
        paused_ = true;
        pausedAt_ = clock_.NowMs();
        seenAtPause_ = held_.Held();
        return true;
    }
    paused_ = false;
    // The paused time never happened for the timers: their schedule moves on by it.
    const int64_t pausedFor = clock_.NowMs() - pausedAt_;
    for (Timer* t : window_->Timers) t->LastTick += pausedFor;
    SendMissedKeys(seenAtPause_, held_.Held(), Sender());
    seenAtPause_.clear();
    return true;
}

void FrontEnd::ShowMuteNotice(bool muted) {
    notice_ = muted ? Notice::Muted : Notice::Unmuted;
    noticeUntil_ = std::max<int64_t>(clock_.NowMs() + 1000, 1);
}

FrontEnd::Notice FrontEnd::NoticeNow() {
    if (noticeUntil_ && clock_.NowMs() >= noticeUntil_) noticeUntil_ = 0;
    return !noticeUntil_ || boxShown_ ? Notice::None : notice_;
}

int64_t FrontEnd::NoticeWaitMs() const {
    if (!noticeUntil_) return -1;
    return std::max<int64_t>(noticeUntil_ - clock_.NowMs(), 0);
}

}  // namespace orbiline
