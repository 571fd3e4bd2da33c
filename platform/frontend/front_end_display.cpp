/*
 * Connects the display to its front end: Attach sends the game's keys and ticks through the hooks
 * when SetHooks gave some, and pictures are decoded straight from files.
 */
#include "platform/frontend/front_end_display.hpp"

#include "platform/decode/pictures.hpp"

namespace orbiline {

void FrontEndDisplay::Attach(Window& window, EventHandler& handler) {
    window_ = &window;
    front_.Attach(window, hooks_ ? hooks_->Route(handler) : handler);
}

std::shared_ptr<const Image> FrontEndDisplay::LoadPicture(const std::string& path, std::string* error) {
    return media::LoadPictureFile(path, error);
}

}  // namespace orbiline
