#include "platform/sdl/screen.hpp"

#include <SDL2/SDL.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/media/dialog.hpp"
#include "platform/media/fonts.hpp"
#include "platform/media/pause_overlay.hpp"
#include "platform/sdl/window_image.hpp"
#include "platform/sdl/window_size.hpp"
#include "platform/sdl/x11_wait.hpp"

namespace orbiline {

bool StartVideo(std::string* error) {
    // The window's surface is the X server's shared image, not a GL texture: one small
    // image a frame costs a fraction of the start-up time and memory of a GL context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const char* noDisplay = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is usable)";
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const bool driverChosen = chosen && *chosen;
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!driverChosen && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        *error = noDisplay;
        return false;
    }
    // Keys are read as keys, never as text, so Xlib's compose table (a few hundred
    // kilobytes parsed when the input method opens) would serve nothing. A table the
    // user chose is left alone.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    GuardAgainstWindowGone();
    // The caption faces are looked up on their own thread while SDL connects to the
    // display (both take milliseconds, much of SDL's spent waiting); nothing sets the
    // environment from here on.
    media::LookUpFacesAhead();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        *error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driverChosen && driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
        SDL_Quit();
        *error = noDisplay;
        return false;
    }
    return true;
}

void StopVideo() { SDL_Quit(); }

int64_t TicksMs() { return static_cast<int64_t>(SDL_GetTicks64()); }

std::string LastVideoError() { return SDL_GetError(); }

void CatchTerminationSignals(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

Screen::~Screen() { Close(); }

bool Screen::Open(const std::string& title, int w, int h, int scale, bool fullscreen, std::string* error) {
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        *error = std::string("cannot create the window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, w, h);
    int index = SDL_GetWindowDisplayIndex(window_);
    if (index < 0) index = 0;
    SDL_Rect usable{0, 0, w, h};
    if (SDL_GetDisplayUsableBounds(index, &usable) != 0) SDL_GetDisplayBounds(index, &usable);
    scale_ = OpeningScale(scale, FittingScale(w, h, usable.w, usable.h));
    const PixelRect r = CentredIn({usable.x, usable.y, usable.w, usable.h}, w * scale_, h * scale_);
    SDL_SetWindowSize(window_, r.W, r.H);
    SDL_SetWindowPosition(window_, r.X, r.Y);
    if (fullscreen) SetFullscreen(true);
    // Keys are read as keys: no text input, no input-method window.
    SDL_StopTextInput();
    return true;
}

void Screen::Show() {
    if (window_) SDL_ShowWindow(window_);
}

void Screen::Close() {
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    surface_ = nullptr;
}

void Screen::SetFullscreen(bool on) {
    if (!window_) return;
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
}

void Screen::SetTitle(const std::string& title) {
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

void Screen::BeginPause() {
    paused_ = true;
    pausedAt_ = TicksMs();
}

int64_t Screen::EndPause() {
    paused_ = false;
    return TicksMs() - pausedAt_;
}

Placement Screen::PlaceOn(int w, int h, int outW, int outH) const {
    const bool fullscreen = window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN);
    return PlaceImage(w, h, outW, outH, fullscreen ? fullscreenFit_ : Fit::Whole);
}

Screen::Presented Screen::Present(const Surface& composed, const std::vector<PixelBox>& areas, bool whole) {
    if (!window_) return Presented::Nothing;
    const Surface* image = &composed;
    const int cw = composed.Width(), ch = composed.Height();
    // The pause picture is drawn on a copy: the composition stays the game's.
    if (paused_) {
        dimmed_ = composed;
        DrawPauseOverlay(dimmed_, game_ ? PlayfieldRect(*game_) : PixelBox{0, 0, cw, ch}, text_);
        image = &dimmed_;
        whole = true;
    } else if (overlaid_) {
        whole = true;
    }
    overlaid_ = paused_;

    // The window's own surface (the X server's shared image): fetched again each time,
    // since a size change replaces it, and then holds nothing of ours.
    SDL_Surface* out = SDL_GetWindowSurface(window_);
    if (!out) return Presented::Failed;
    const bool fresh = out != surface_ || out->w != surfaceW_ || out->h != surfaceH_;
    surface_ = out;
    surfaceW_ = out->w;
    surfaceH_ = out->h;
    const Placement place = PlaceOn(cw, ch, out->w, out->h);
    // Unscaled in our own pixel layout, the surface itself is what was shown; otherwise
    // a copy of the image keeps it.
    const bool inPlace =
        place.Unscaled() && place.x == 0 && place.y == 0 && out->w == cw && out->h == ch && HoldsColors(out);
    whole = whole || fresh || place != placed_;
    placed_ = place;
    if (inPlace) {
        if (!shown_.Empty()) shown_ = Surface();
    } else if (shown_.Width() != cw || shown_.Height() != ch) {
        shown_.Resize(cw, ch);
        whole = true;
    }
    std::vector<SDL_Rect> changed;
    if (whole) {
        changed.push_back(SDL_Rect{0, 0, cw, ch});
    } else {
        for (const PixelBox& area : areas) {
            const SDL_Rect r = ChangedRect(inPlace ? RowsOf(out) : RowsOf(shown_), RowsOf(*image), ch, area);
            if (r.w > 0) changed.push_back(r);
        }
        if (changed.empty()) return Presented::Nothing;
    }
    // Black bars only exist when the window is larger than the enlarged image.
    if (whole && (place.x > 0 || place.y > 0 || out->w > place.w || out->h > place.h))
        SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
    std::vector<SDL_Rect> written;
    for (const SDL_Rect& r : changed) {
        if (!inPlace)
            for (int y = r.y; y < r.y + r.h; ++y)
                std::memcpy(shown_.Row(y) + r.x, image->Row(y) + r.x, r.w * sizeof(Color));
        const SDL_Rect w = CopyPlaced(*image, r, out, place);
        if (w.w > 0) written.push_back(w);
    }
    // Only the changed rectangles go to the X server (the title's picture changes a
    // hundred times a second, play's field thirty; the rest of the window stays).
    bool sent;
    if (whole)
        sent = SDL_UpdateWindowSurface(window_) == 0;
    else
        sent = !written.empty() &&
               SDL_UpdateWindowSurfaceRects(window_, written.data(), static_cast<int>(written.size())) == 0;
    return sent ? Presented::Sent : Presented::Nothing;
}

namespace {
// About 18 pixels a line of the system box's font; the box's margins and button about 150.
std::string SystemBoxLines(const std::string& text) {
    SDL_Rect usable{0, 0, 800, 600};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const int room = std::clamp((usable.h - 150) / 18, 3, 40);
    const std::string wrapped = media::WrapLines(text, 72);
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t end = wrapped.find('\n', start);
        lines.push_back(wrapped.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    media::ElideMiddle(lines, static_cast<size_t>(room));
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}
}  // namespace

Screen::BoxEnd Screen::MessageBox(const std::string& title, const std::string& text, const Surface* under,
                                  bool escCloses, const volatile sig_atomic_t* stop) {
    if (!window_ || !under || under->Empty()) {
        // Before the window is shown (a start-up error): a box of the system's own. SDL's box
        // shows each line as given, as tall as they need; 72 columns of its font stay well
        // inside an 800-pixel screen, and the lines it gets leave room for its button.
        const std::string lines = SystemBoxLines(text);
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), lines.c_str(), nullptr) != 0)
            std::fprintf(stderr, "orbiline: %s (no message box: %s)\n", text.c_str(), SDL_GetError());
        return BoxEnd::Dismissed;
    }
    const int w = under->Width(), h = under->Height();
    media::Dialog dialog =
        media::LayOutDialog(title, text, w, h, game_ ? PlayfieldRect(*game_) : PixelBox{0, 0, w, h}, text_);
    Surface boxed;
    auto draw = [&](bool whole) {
        boxed = *under;
        media::DrawDialog(boxed, dialog, text_);
        Present(boxed, {PixelBox{0, 0, w, h}}, whole);
    };
    draw(true);
    for (;;) {
        SDL_Event event;
        bool redraw = false, dismissed = false;
        if (SDL_WaitEventTimeout(&event, 100)) {
            do {
                switch (event.type) {
                    case SDL_QUIT: return BoxEnd::Closed;
                    case SDL_WINDOWEVENT:
                        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return BoxEnd::Closed;
                        redraw |= event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                  event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
                        break;
                    case SDL_KEYDOWN: {
                        const SDL_Keycode sym = event.key.keysym.sym;
                        if (sym == SDLK_ESCAPE && escCloses) return BoxEnd::Closed;
                        if (!event.key.repeat && !(event.key.keysym.mod & KMOD_ALT) &&
                            (sym == SDLK_RETURN || sym == SDLK_KP_ENTER || sym == SDLK_SPACE))
                            dismissed = true;
                        break;
                    }
                    case SDL_MOUSEBUTTONDOWN:
                    case SDL_MOUSEBUTTONUP: {
                        if (event.button.button != SDL_BUTTON_LEFT) break;
                        // The window's pixels to the image's, as the picture was placed.
                        int x = -1, y = -1;
                        ImagePointAt(PlaceOn(w, h, surfaceW_, surfaceH_), event.button.x, event.button.y, &x,
                                     &y);
                        bool changed = false;
                        if (event.type == SDL_MOUSEBUTTONDOWN)
                            media::DialogMouseDown(dialog, x, y, &changed);
                        else
                            dismissed |= media::DialogMouseUp(dialog, x, y, &changed);
                        redraw |= changed;
                        break;
                    }
                    case SDL_CONTROLLERBUTTONDOWN:
                        dismissed |= event.cbutton.button == SDL_CONTROLLER_BUTTON_A;
                        break;
                    default: break;  // keys and buttons are the box's, not the game's
                }
            } while (!dismissed && SDL_PollEvent(&event));
        }
        if (stop && *stop) return BoxEnd::Closed;
        if (dismissed) {
            // The picture without the box, until the next one.
            Present(*under, {PixelBox{0, 0, w, h}}, true);
            return BoxEnd::Dismissed;
        }
        if (redraw) draw(true);
    }
}

Screen::Viewer Screen::NextViewerEvent(int waitMs, const KeyMap& keys) {
    SDL_Event event;
    if (!(waitMs > 0 ? SDL_WaitEventTimeout(&event, waitMs) : SDL_PollEvent(&event))) return Viewer::None;
    switch (event.type) {
        case SDL_QUIT: return Viewer::Quit;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return Viewer::Quit;
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                return Viewer::Redraw;
            return Viewer::Other;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE) return Viewer::Quit;
            if ((event.key.keysym.sym == SDLK_p || event.key.keysym.sym == SDLK_PAUSE) && !event.key.repeat)
                return Viewer::Pause;
            if (keys.Is(Action::Mute, event.key.keysym.sym) && !event.key.repeat) return Viewer::Mute;
            return Viewer::Other;
        default: return Viewer::Other;
    }
}

}  // namespace orbiline
