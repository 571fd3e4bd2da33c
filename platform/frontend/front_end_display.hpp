// What the window and the page are alike as displays: the front end driving the game's
// window, the captions measured, the pictures decoded, the changes tracked for presents.
// A display adds its clock, its waits, its present and its message box.
#pragma once
#include <memory>
#include <string>

#include "game/render/display.hpp"
#include "platform/compose/compose.hpp"
#include "platform/fonts/text.hpp"
#include "platform/frontend/front_end.hpp"

namespace orbiline {

class FrontEndDisplay : public Display, protected FrontEnd::Backend {
public:
    void Attach(Window& window, EventHandler& handler) override;
    std::shared_ptr<const Image> LoadPicture(const std::string& path, std::string* error) override;
    // Only the frame loops pump from inside a handler: this is play.
    void DoEvents() override { front_.Pump(); }
    // No child could take the focus: nothing to hand back.
    void SetFocusToWindow() override {}
    TextSize MeasureText(const Font& font, const std::string& utf8) override {
        return text_.MeasureText(font, utf8);
    }

    // Set before Attach; null: none.
    void SetHooks(DisplayHooks* hooks) { hooks_ = hooks; }
    bool Paused() const { return front_.Paused(); }
    // True while the mute notice lasts.
    bool MuteNoticeShown() const { return front_.NoticeLasts(); }

protected:
    // The display hands its keys to front_ (SetKeys) once they are constructed.
    FrontEndDisplay() : front_(*this, *this) {}
    bool Changed() override { return tracker_.Changed(*window_); }

    Window* window_ = nullptr;
    DisplayHooks* hooks_ = nullptr;
    media::TextRenderer text_;
    media::ChangeTracker tracker_;
    FrontEnd front_;
};

}  // namespace orbiline
