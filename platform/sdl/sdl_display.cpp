#include "platform/sdl/sdl_display.hpp"

#include "platform/sdl/audio_out.hpp"

#include <SDL2/SDL.h>
#include <unistd.h>

#include "platform/compose/pause_overlay.hpp"
#include "platform/sdl/title_hint.hpp"
#include "platform/sdl/window_size.hpp"
#include "platform/sdl/x11_wait.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "game/fileio/hash.hpp"
#include "game/fileio/program_folder.hpp"

namespace orbiline {

namespace {

// SIGTERM, SIGINT and SIGHUP end the game as closing the window does, in any state (a
// message box or a sleep included): at once, status 0, nothing saved. The high-score save
// holds them back until the file is replaced.
void (*g_signalHook)(int) = nullptr;

void EndOnSignal(int sig) {
    if (g_signalHook) g_signalHook(sig);
    _exit(0);
}

// The pads' buttons are numbered as SDL numbers them.
constexpr bool SameButton(pad::Button ours, SDL_GameControllerButton sdl) {
    return static_cast<int>(ours) == static_cast<int>(sdl);
}
static_assert(SameButton(pad::kSouth, SDL_CONTROLLER_BUTTON_A) &&
              SameButton(pad::kEast, SDL_CONTROLLER_BUTTON_B) &&
              SameButton(pad::kWest, SDL_CONTROLLER_BUTTON_X) &&
              SameButton(pad::kStart, SDL_CONTROLLER_BUTTON_START) &&
              SameButton(pad::kLeftShoulder, SDL_CONTROLLER_BUTTON_LEFTSHOULDER) &&
              SameButton(pad::kRightShoulder, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) &&
              SameButton(pad::kDpadUp, SDL_CONTROLLER_BUTTON_DPAD_UP) &&
              SameButton(pad::kDpadDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN) &&
              SameButton(pad::kDpadLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT) &&
              SameButton(pad::kDpadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT));

}  // namespace

SdlDisplay::SdlDisplay(WindowOptions options) : options_(std::move(options)) {
    front_.SetKeys(keymap_);
    std::vector<std::string> warnings;
    settings_ = stored_ = LoadSettings(options_.settingsPath, &warnings);
    for (const std::string& w : warnings) std::fprintf(stderr, "orbiline: %s\n", w.c_str());
    if (options_.fullscreen) settings_.fullscreen = true;
    {
        std::vector<std::string> warnings;
        keymap_ = KeyMap::FromSettings(settings_.keys, &warnings);
        for (const std::string& w : warnings) std::fprintf(stderr, "orbiline: settings.ini %s\n", w.c_str());
    }
    CatchTerminationSignals(EndOnSignal);
    std::string error;
    if (!StartVideo(&error)) {
        std::fprintf(stderr, "orbiline: %s\n", error.c_str());
        std::exit(1);
    }
}

SdlDisplay::~SdlDisplay() {
    x11Wait_.reset();
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
    screen_.Close();
    if (audio_) audio_->Close();
    SDL_Quit();
}

void SdlDisplay::OpenPads() {
    if (padsOpen_) return;
    padsOpen_ = true;
    // Pads are optional: without them the keyboard is all there is.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        std::fprintf(stderr, "orbiline: no gamepads: %s\n", SDL_GetError());
}

void SdlDisplay::SetSignalHook(void (*hook)(int)) { g_signalHook = hook; }

void SdlDisplay::Attach(Window& window, EventHandler& handler) {
    FrontEndDisplay::Attach(window, handler);
    screen_.ShowsGame(&window);
}

void SdlDisplay::MsgBox(const std::string& text) {
    const std::string title = window_ ? window_->Caption : "Orbiline";
    if (!screen_.IsOpen()) {  // a start-up error, before the window is shown
        screen_.MessageBox(title, text);
        return;
    }
    // The frame the box belongs to goes on the screen first (without the mute notice, which
    // comes back after the box if its time is not up); the box is drawn over it.
    if (hooks_) hooks_->MessageBoxShown();
    front_.SetBoxShown(true);
    Draw(false);
    const Screen::BoxEnd end =
        screen_.MessageBox(title, text, window_->ClientWidth, window_->ClientHeight,
                           [this](const PixelView& out, const PixelBox& area) { Paint(out, area); });
    front_.SetBoxShown(false);
    if (end == Screen::BoxEnd::Closed) {
        if (hooks_) hooks_->Closed(true);  // nothing saved
        End(0);
    }
}

void SdlDisplay::Sleep(int ms) {
    if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
}

void SdlDisplay::EndProcess(int exitStatus) {
    if (hooks_) hooks_->Ending(exitStatus);
    if (WindowGone()) {  // nothing of the window can be taken down: end here
        if (audio_) audio_->Close();
        std::exit(exitStatus);
    }
    screen_.Close();
    // The server's answers to the last requests (a window already destroyed by another
    // client refuses its destruction) arrive while our error handler still stands.
    if (x11Wait_) x11Wait_->Settle();
    x11Wait_.reset();
    if (audio_) audio_->Close();
    SDL_Quit();
    std::exit(exitStatus);
}

// Looked up once: the title asks for it on every picture reload.
std::string SdlDisplay::AppPath() {
    if (appPath_.empty()) appPath_ = fileio::ExecutableFolder();
    return appPath_;
}

int64_t SdlDisplay::NowMs() const { return static_cast<int64_t>(SDL_GetTicks64()); }

int SdlDisplay::VirtualKeyOf(int32_t key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);  // Shift or not
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    switch (key) {
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_UP: return VK_UP;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_SPACE: return 32;
        case SDLK_RETURN: return 13;
        case SDLK_ESCAPE: return 27;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return 16;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return 17;
        default: return 0;
    }
}

void SdlDisplay::CreateWindow() {
    std::string error;
    screen_.SetFullscreenFit(settings_.sharpFit ? Fit::Sharp : Fit::Whole);
    if (!screen_.Open(window_->Caption, window_->ClientWidth, window_->ClientHeight,
                      options_.scale ? options_.scale : settings_.scale, settings_.fullscreen, &error)) {
        std::fprintf(stderr, "orbiline: %s\n", error.c_str());
        EndProcess(1);
    }
    windowScale_ = screen_.Scale();
}

bool SdlDisplay::Dispatch(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:  // the window's close button: end at once, save nothing
            if (hooks_) hooks_->Closed(false);
            End(0);
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    if (hooks_) hooks_->Closed(false);
                    End(0);
                case SDL_WINDOWEVENT_FOCUS_LOST: return front_.FocusLost();
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (screen_.IsOpen() && !(SDL_GetWindowFlags(screen_.Handle()) &
                                              (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED))) {
                        const int shown = ShownScale(window_->ClientWidth, window_->ClientHeight,
                                                     event.window.data1, event.window.data2);
                        if (shown != windowScale_) {
                            windowScale_ = settings_.scale = shown;
                            WindowSettings chosen = stored_;
                            chosen.scale = shown;
                            Remember(chosen);
                        }
                    }
                    return true;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED: return true;
                default: return false;
            }
        case SDL_KEYDOWN: {
            const SDL_Keycode sym = event.key.keysym.sym;
            // Esc and Q leave the title as closing the window does (unless the player gave
            // them to a game action); in play Esc pauses.
            if (!front_.Played() && (sym == SDLK_ESCAPE || sym == SDLK_q) && !event.key.repeat &&
                !keymap_.HeldByGameAction(sym)) {
                if (hooks_) hooks_->Closed(false);
                End(0);
            }
            if (keymap_.Is(Action::Fullscreen, sym) ||
                ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT))) {
                if (event.key.repeat) return false;
                ToggleFullscreen();
                return true;
            }
            if (keymap_.Is(Action::Mute, sym)) {
                if (event.key.repeat) return false;
                ToggleMute();
                return true;
            }
            return front_.KeyDown(sym, event.key.repeat);
        }
        case SDL_KEYUP: front_.KeyUp(event.key.keysym.sym); return false;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION: return PadEvent(event);
        default: return false;
    }
}

bool SdlDisplay::PollAll() {
    bool force = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) force |= Dispatch(event);
    return force;
}

// A wait has just read the X connection: what it queued is taken without reading it again
// (each read costs a round of system calls, a hundred times a second on the title).
bool SdlDisplay::TakeQueued() {
    bool force = false;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        force |= Dispatch(event);
    return force;
}

bool SdlDisplay::Wait(int64_t ms) {
    bool whole = false;
    // Sleeps until an event arrives or `ms` is up; never spins. With a pad open SDL's own
    // wait reads it; on X without pads the connection itself is watched.
    if (x11Wait_ && SDL_NumJoysticks() == 0) {
        x11Wait_->Wait(ms);
    } else {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, ms < 0 ? 1000 : static_cast<int>(std::min<int64_t>(ms, INT_MAX))))
            whole = Dispatch(event);
    }
    return TakeQueued() || whole;
}

void SdlDisplay::Present(bool whole) {
    if (Draw(whole) && x11Wait_) x11Wait_->Sent();
}

bool SdlDisplay::Draw(bool force) {
    if (!screen_.IsOpen()) return false;
    // Only what a changed control covers is drawn again: the screen keeps the rest of the
    // last picture (the title redraws its picture, not the whole window). The first
    // picture and one at a new size are whole.
    std::vector<PixelBox> areas = tracker_.ChangedAreas(*window_);
    const int w = window_->ClientWidth, h = window_->ClientHeight;
    // The start hint and the mute notice lie over the game's picture: drawn with whatever is
    // drawn under them, and their boxes drawn again when they come, change or go.
    const bool hint = !front_.Played() && !startHint_.empty();
    if (hint != hintShown_) areas.push_back(StartHintBox(w, h, text_, startHint_));
    hintShown_ = hint;
    const FrontEnd::Notice notice = front_.NoticeNow();
    const PixelBox noticeBox =
        notice == FrontEnd::Notice::None
            ? PixelBox{}
            : MuteOverlayBox(w, h, PlayfieldRect(*window_), text_, notice == FrontEnd::Notice::Muted);
    if (notice != notice_ || noticeBox.X0 != noticeBox_.X0 || noticeBox.Y0 != noticeBox_.Y0 ||
        noticeBox.X1 != noticeBox_.X1 || noticeBox.Y1 != noticeBox_.Y1) {
        if (!noticeBox_.Empty()) areas.push_back(noticeBox_);
        if (!noticeBox.Empty()) areas.push_back(noticeBox);
    }
    notice_ = notice;
    noticeBox_ = noticeBox;
    if (front_.Paused() != screen_.Paused())
        front_.Paused() ? screen_.BeginPause() : (void)screen_.EndPause();
    switch (screen_.Present(w, h, areas, force,
                            [this](const PixelView& out, const PixelBox& area) { Paint(out, area); })) {
        case Screen::Presented::Sent: return true;
        case Screen::Presented::Nothing: return false;
        case Screen::Presented::Failed: break;
    }
    std::fprintf(stderr, "orbiline: cannot draw into the window: %s\n", SDL_GetError());
    End(1);
}

void SdlDisplay::Paint(const PixelView& out, const PixelBox& area) {
    media::ComposeArea(*window_, text_, out, area);
    const PixelView part = out.Part(area);
    if (hintShown_) DrawStartHint(part, text_, startHint_);
    if (notice_ != FrontEnd::Notice::None)
        DrawMuteOverlay(part, PlayfieldRect(*window_), text_, notice_ == FrontEnd::Notice::Muted);
}

void SdlDisplay::Run() {
    if (!screen_.IsOpen()) CreateWindow();
    screen_.Show();
    Draw(true);
    // What the first picture does not need comes after it: the pads, the sounds.
    OpenPads();
    if (audio_) audio_->Start();
    x11Wait_ = X11Wait::For(screen_.Handle());
    front_.Idle();
}

bool SdlDisplay::PadEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) {
                const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                if (pads_.count(id))
                    SDL_GameControllerClose(pad);  // reported twice: already open
                else
                    pads_[id] = pad;
            }
            return false;
        case SDL_CONTROLLERDEVICEREMOVED: {
            const int id = event.cdevice.which;
            front_.PadGone(id);
            if (auto it = pads_.find(id); it != pads_.end()) {
                SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
                pads_.erase(it);
            }
            return false;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            return front_.PadButton(event.cbutton.which, event.cbutton.button,
                                    event.type == SDL_CONTROLLERBUTTONDOWN);
        case SDL_CONTROLLERAXISMOTION:
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ||
                event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                front_.PadStick(event.caxis.which, event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY,
                                event.caxis.value);
            return false;
        default: return false;
    }
}

void SdlDisplay::ToggleFullscreen() {
    settings_.fullscreen = !settings_.fullscreen;
    screen_.SetFullscreen(settings_.fullscreen);
    WindowSettings chosen = stored_;
    chosen.fullscreen = settings_.fullscreen;
    Remember(chosen);
}

void SdlDisplay::ToggleMute() {
    if (!audio_) return;
    audio_->SetMuted(!audio_->Muted());
    settings_.mute = audio_->Muted();
    front_.ShowMuteNotice(audio_->Muted());
    WindowSettings chosen = stored_;
    chosen.mute = settings_.mute;
    Remember(chosen);
}

void SdlDisplay::Remember(const WindowSettings& chosen) {
    if (chosen == stored_) return;
    stored_ = chosen;
    if (options_.settingsPath.empty()) return;
    std::string error;
    if (!SaveSettings(options_.settingsPath, chosen, &error))
        std::fprintf(stderr, "orbiline: cannot keep the window settings: %s\n", error.c_str());
}

}  // namespace orbiline
