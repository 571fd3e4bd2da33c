/*
 * Backs the window-less display: pictures load from files, each message box is recorded and handed
 * to the onMsgBox hook, and DoEvents runs the scripting hooks around one pass of due timers. Run
 * drives the virtual clock from one timer deadline to the next until no timer remains or the next
 * one lies past idleLimitMs.
 */
#include "platform/headless/headless_display.hpp"
#include "platform/decode/pictures.hpp"

#include "game/render/timers.hpp"

namespace orbiline {

HeadlessDisplay::HeadlessDisplay(std::string appPath) : appPath_(std::move(appPath)) {}

void HeadlessDisplay::Attach(Window& window, EventHandler& handler) {
    window_ = &window;
    handler_ = &handler;
}

std::shared_ptr<const Image> HeadlessDisplay::LoadPicture(const std::string& path, std::string* error) {
    return media::LoadPictureFile(path, error);
}

void HeadlessDisplay::MsgBox(const std::string& text) {
    msgboxes_.push_back(text);
    if (onMsgBox) onMsgBox();
}

void HeadlessDisplay::DoEvents() {
    if (onPump) onPump();
    if (!scriptedTimers) DeliverDueTimers();
    if (afterPump) afterPump();
}

void HeadlessDisplay::EndProcess(int exitStatus) { throw Terminated{exitStatus}; }

std::vector<std::string> HeadlessDisplay::TakeMsgBoxes() {
    // Copies only the boxes added since the previous call; the full list stays readable through
    // MsgBoxes.
    std::vector<std::string> out(msgboxes_.begin() + static_cast<long>(msgboxesTaken_), msgboxes_.end());
    msgboxesTaken_ = msgboxes_.size();
    return out;
}

void HeadlessDisplay::DeliverDueTimers() {
    if (window_) TickDueTimers(*window_, *handler_, *this);
}

void HeadlessDisplay::Run() {
    for (;;) {
        int64_t due = 0;
        Timer* next = NextDueTimer(*window_, &due);
        // A missing timer and a deadline past the limit end the loop the same way, by
        // IdleLimitReached.
        if (!next || due > idleLimitMs) throw IdleLimitReached{};
        AdvanceTo(due);
        TickTimer(*next, *handler_, now_);
    }
}

}  // namespace orbiline
