/*
 * Puts sound in the event and frame paths. Route chains it in front of the game, and Begin makes
 * it the form's frame observer in place of the previous one.
 */
#include "app/game_sound.hpp"

namespace orbiline {

EventHandler& GameSound::Route(EventHandler& game) {
    // next_ must be set here before any key or tick arrives, since the handlers call it unchecked.
    next_ = inner_ ? &inner_->Route(game) : &game;
    return *this;
}

void GameSound::Begin(Form1& form) {
    form_ = &form;
    observer_ = form.observer;
    form.observer = this;
    draws_.reserve(4096);
    form.drawLog = &draws_;
    detector_.Reset(form.gs);
}

void GameSound::Form_KeyDown(int keyCode) {
    next_->Form_KeyDown(keyCode);
    if (form_) audio_.Play(detector_.Title(form_->gs, !form_->Shape1.Visible));  // nothing once play started
}

void GameSound::Timer_Tick(int timerIndex) {
    next_->Timer_Tick(timerIndex);
    audio_.Idle();
}

void GameSound::OnFrame(bool bossPhase) {
    if (observer_) observer_->OnFrame(bossPhase);
    audio_.Play(detector_.Frame(form_->gs, draws_));
    // Cleared each frame so the detector sees only that frame's draw calls.
    draws_.clear();
    audio_.Idle();
}

void GameSound::OnHandover() {
    if (observer_) observer_->OnHandover();
    draws_.clear();
}

}  // namespace orbiline
