// The game in a web page: the composed client image drawn into the page's canvas, keys
// and pads from the page, an in-page message box, and the save folder kept in the
// browser. The frame loops block here as in a window: every wait is a pause of the
// program the page resumes (the build's ASYNCIFY).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/frontend/front_end_display.hpp"
#include "platform/input/gamepad.hpp"
#include "platform/input/page_keys.hpp"
#include "platform/web/page_events.hpp"
#include "platform/web/web_audio.hpp"

namespace orbiline {

class WebDisplay : public FrontEndDisplay {
public:
    // `pictures`: the folder of the game's pictures; `save`: the folder the browser keeps.
    WebDisplay(std::string pictures, std::string save);

    void MsgBox(const std::string& text) override;
    void DoEvents() override;
    void Sleep(int ms) override;
    [[noreturn]] void EndProcess(int exitStatus) override;
    std::string AppPath() override { return pictures_; }
    std::string SaveFolder() override { return save_; }
    [[noreturn]] void Run() override;
    int64_t NowMs() const override;

    // The keys of the player's choosing, by the page's key numbers.
    void SetKeys(const KeyBindings& keys) { keymap_ = keys; }
    // The sound the mute keys and the page's sound button switch; `remember` keeps the
    // choice for the next visit. Without audio they do nothing.
    void SetAudio(WebAudio* audio, std::function<void(bool muted)> remember) {
        audio_ = audio;
        remember_ = std::move(remember);
    }

    // Page events, as the page queues them (platform/web/page_events.hpp).
#define ORB_PAGE_EVENT_ENUM(name, number) k##name = number,
    enum EventType { ORB_PAGE_EVENTS(ORB_PAGE_EVENT_ENUM) };
#undef ORB_PAGE_EVENT_ENUM
    struct Event {
        int type, a, b, c;
    };
    // Handles one event; true when the picture must be shown again.
    bool Dispatch(const Event& e);
    // The page is going away (a reload, the tab closed): the game's recording is completed
    // as a closed window's is, or as the game's own end once its save is done.
    void PageClosing();

private:
    // The front end's (frontend/front_end.hpp).
    bool Poll() override;
    bool Wait(int64_t ms) override;
    void Present(bool whole) override;
    void ToggleMute();

    std::string pictures_, save_;
    Surface frame_;
    bool overlaid_ = false;  // frame_ holds the pause picture over the composition
    bool saveLocked_ = false;
    bool inBox_ = false;       // a message box of the frame being played is up
    bool gameEnding_ = false;  // past the save of the game's end
    KeyBindings keymap_{PageKeyNaming()};
    WebAudio* audio_ = nullptr;
    std::function<void(bool)> remember_;
};

}  // namespace orbiline
