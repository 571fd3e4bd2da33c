// The game's sounds in the window and the page: follows the title's key events and every
// frame (as the form's frame observer, in front of the recording's), reads what happened
// with sound::Detector and plays it on the backend's player.
#pragma once
#include <vector>

#include "game/core/form1.hpp"
#include "game/render/display.hpp"
#include "game/sound/detect.hpp"
#include "game/sound/sounds.hpp"

namespace orbiline {

class GameSound : public DisplayHooks, public EventHandler, public FrameObserver {
public:
    // `inner`: the hooks it stands in front of (the recording); null for none.
    GameSound(sound::Player& audio, DisplayHooks* inner) : audio_(audio), inner_(inner) {}
    // After start-up and after the recording began: from here on every frame is heard.
    void Begin(Form1& form);

    // DisplayHooks
    EventHandler& Route(EventHandler& game) override;
    void Closed(bool inFrame) override {
        if (inner_) inner_->Closed(inFrame);
    }
    void MessageBoxShown() override {
        if (inner_) inner_->MessageBoxShown();
    }
    void Ending(int exitStatus) override {
        if (inner_) inner_->Ending(exitStatus);
    }

    // EventHandler: everything goes on to the game (through the recording).
    void Form_KeyDown(int keyCode) override;
    void Form_KeyUp(int keyCode) override { next_->Form_KeyUp(keyCode); }
    void Timer_Tick(int timerIndex) override;

    // FrameObserver
    void OnFrame(bool bossPhase) override;
    void OnHandover() override;

private:
    sound::Player& audio_;
    DisplayHooks* inner_;
    EventHandler* next_ = nullptr;
    Form1* form_ = nullptr;
    FrameObserver* observer_ = nullptr;  // the one it stands in front of
    sound::Detector detector_;
    std::vector<DrawCall> draws_;
};

}  // namespace orbiline
