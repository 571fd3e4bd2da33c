// The game in a web page: the composed client image drawn into the page's canvas, keys
// and pads from the page, an in-page message box, and the save folder kept in the
// browser. The frame loops block here as in a window: every wait is a pause of the
// program the page resumes (the build's ASYNCIFY).
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "game/render/display.hpp"
#include "platform/compose/compose.hpp"
#include "platform/fonts/text.hpp"
#include "platform/input/gamepad.hpp"
#include "platform/input/page_keys.hpp"
#include "platform/web/page_events.hpp"
#include "platform/web/web_audio.hpp"

namespace orbiline {

class WebDisplay : public Display {
public:
    // `pictures`: the folder of the game's pictures; `save`: the folder the browser keeps.
    WebDisplay(std::string pictures, std::string save);

    void Attach(Window& window, EventHandler& handler) override;
    std::shared_ptr<const Image> LoadPicture(const std::string& path, std::string* error) override;
    void MsgBox(const std::string& text) override;
    void DoEvents() override;
    void Sleep(int ms) override;
    [[noreturn]] void EndProcess(int exitStatus) override;
    std::string AppPath() override { return pictures_; }
    std::string SaveFolder() override { return save_; }
    void SetFocusToWindow() override {}
    [[noreturn]] void Run() override;
    int64_t NowMs() const override;
    TextSize MeasureText(const Font& font, const std::string& utf8) override {
        return text_.MeasureText(font, utf8);
    }

    void SetHooks(DisplayHooks* hooks) { hooks_ = hooks; }
    bool Paused() const { return paused_; }
    // The keys of the player's choosing, by the page's key numbers.
    void SetKeys(const KeyBindings& keys) { keymap_ = keys; }
    // The sound the mute keys and the page's sound button switch; `remember` keeps the
    // choice for the next visit. Without audio they do nothing.
    void SetAudio(WebAudio* audio, std::function<void(bool muted)> remember) {
        audio_ = audio;
        remember_ = std::move(remember);
    }
    // True while the mute notice is shown.
    bool MuteNoticeShown() const { return muteNoticeUntil_ > 0; }

    // Page events, as the page queues them (platform/web/page_events.hpp).
#define ORB_PAGE_EVENT_ENUM(name, number) k##name = number,
    enum EventType { ORB_PAGE_EVENTS(ORB_PAGE_EVENT_ENUM) };
#undef ORB_PAGE_EVENT_ENUM
    struct Event {
        int type, a, b, c;
    };
    // Handles one event; true when the picture must be shown again. Public for the tests.
    bool Dispatch(const Event& e);
    // The page is going away (a reload, the tab closed): the game's recording is completed
    // as a closed window's is, or as the game's own end once its save is done.
    void PageClosing();
    // Set while a frame loop pumps (in play): only then do pause keys pause.
    void SetInPlay(bool inPlay) { inPlay_ = inPlay; }

private:
    bool PollAll();
    void DeliverDueTimers();
    void Present(bool force);
    void Send(int vk, bool down);
    SendKey Sender();  // Send, for the shared key routing
    void BeginPause();
    void EndPause();
    void WaitWhilePaused();
    void ToggleMute();
    // How long the program may wait before the mute notice must go; -1: no notice.
    int NoticeWaitMs() const;

    std::string pictures_, save_;
    Window* window_ = nullptr;
    EventHandler* handler_ = nullptr;
    DisplayHooks* hooks_ = nullptr;
    media::TextRenderer text_;
    media::ChangeTracker tracker_;
    Surface frame_;
    bool overlaid_ = false;  // frame_ holds the pause picture over the composition
    KeyCombiner keys_;
    bool inPlay_ = false;
    bool paused_ = false;
    int64_t pausedAt_ = 0;
    std::set<int> seenAtPause_;
    bool saveLocked_ = false;
    bool inBox_ = false;       // a message box of the frame being played is up
    bool gameEnding_ = false;  // past the save of the game's end
    KeyBindings keymap_{PageKeyNaming()};
    WebAudio* audio_ = nullptr;
    std::function<void(bool)> remember_;
    int64_t muteNoticeUntil_ = 0;  // NowMs() until which the notice shows; 0: not shown
};

}  // namespace orbiline
