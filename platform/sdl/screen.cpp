#include "platform/sdl/screen.hpp"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/compose/dialog.hpp"
#include "platform/compose/pause_overlay.hpp"
#include "platform/fonts/fonts.hpp"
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

void StopVideo() {
    if (!WindowGone()) SDL_Quit();
}

int64_t TicksMs() { return static_cast<int64_t>(SDL_GetTicks64()); }

std::string LastVideoError() { return SDL_GetError(); }

namespace {
// The main thread's children, as the kernel lists them: SDL's X11 message box runs in one.
char g_childrenPath[64];
void (*g_terminationHandler)(int) = nullptr;

// No process of the game outlives it: the children go first (async-signal-safe calls only).
void EndChildProcesses() {
    if (!g_childrenPath[0]) return;
    const int fd = ::open(g_childrenPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    pid_t pid = 0;
    for (ssize_t i = 0; i <= n; ++i) {
        const char c = i < n ? buf[i] : ' ';
        if (c >= '0' && c <= '9') {
            pid = pid * 10 + (c - '0');
        } else {
            if (pid > 0) ::kill(pid, SIGKILL);
            pid = 0;
        }
    }
}

void OnTerminationSignal(int sig) {
    const int saved = errno;
    EndChildProcesses();
    errno = saved;
    if (g_terminationHandler) g_terminationHandler(sig);
}
}  // namespace

void CatchTerminationSignals(void (*handler)(int)) {
    const int pid = static_cast<int>(::getpid());
    std::snprintf(g_childrenPath, sizeof g_childrenPath, "/proc/%d/task/%d/children", pid, pid);
    g_terminationHandler = handler;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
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
    if (window_ && !WindowGone()) SDL_DestroyWindow(window_);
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

namespace {
Screen::Painter CopyOf(const Surface& image) {
    return [&image](const PixelView& out, const PixelBox& area) {
        const PixelBox& held = out.Held();
        const int x0 = std::max({area.X0, held.X0, 0}), x1 = std::min({area.X1, held.X1, image.Width()});
        const int y0 = std::max({area.Y0, held.Y0, 0}), y1 = std::min({area.Y1, held.Y1, image.Height()});
        for (int y = y0; x0 < x1 && y < y1; ++y)
            std::memcpy(out.At(x0, y), image.Row(y) + x0, static_cast<size_t>(x1 - x0) * sizeof(Color));
    };
}
}  // namespace

Screen::Presented Screen::Present(int w, int h, const std::vector<PixelBox>& areas, bool whole,
                                  const Painter& paint) {
    return Put(w, h, areas, whole, paint, nullptr);
}

Screen::Presented Screen::Present(const Surface& image, const std::vector<PixelBox>& areas, bool whole) {
    return Put(image.Width(), image.Height(), areas, whole, CopyOf(image), &image);
}

Screen::Presented Screen::Put(int cw, int ch, const std::vector<PixelBox>& areas, bool whole,
                              const Painter& paint, const Surface* image) {
    if (!window_) return Presented::Nothing;
    // The window's own surface (the X server's shared image): fetched again each time,
    // since a size change replaces it, and then holds nothing of ours.
    SDL_Surface* out = SDL_GetWindowSurface(window_);
    if (!out) return Presented::Failed;
    const bool fresh = out != surface_ || out->w != surfaceW_ || out->h != surfaceH_;
    surface_ = out;
    surfaceW_ = out->w;
    surfaceH_ = out->h;
    const Placement place = PlaceOn(cw, ch, out->w, out->h);
    // The pause and a message box lie over the whole picture; what they covered is drawn again
    // when they go.
    const bool over = paused_ || dialog_;
    whole = whole || fresh || place != placed_ || over || overlaid_;
    placed_ = place;
    overlaid_ = over;
    const PixelBox all{0, 0, cw, ch};
    // A picture handed over whole (`image`) is taken whole when the caller says so.
    const std::vector<PixelBox> allAreas{all};
    const std::vector<PixelBox>& painted = image && whole ? allAreas : areas;
    if (composed_.Width() != cw || composed_.Height() != ch) {
        composed_.Resize(cw, ch);
        paint(composed_, all);
        whole = true;
    } else if (whole) {
        for (const PixelBox& area : painted) paint(composed_, area);
    }
    // composed_ is what the window shows (under the pause or a box). A changed area is painted
    // a band of rows at a time into a small buffer and compared with it there: only what
    // differs, row by row, goes into composed_ and is enlarged into the window's image; each
    // area's rectangle around it is sent.
    if (whole && (place.x > 0 || place.y > 0 || out->w > place.w || out->h > place.h))
        SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));  // the black bars
    std::vector<SDL_Rect> changed;
    if (whole) {
        const Surface* picture = &composed_;
        if (over) {  // drawn on a copy: composed_ stays the picture under them
            covered_ = composed_;
            const PixelBox field = game_ ? PlayfieldRect(*game_) : all;
            if (paused_) DrawPauseOverlay(covered_, field, text_);
            if (dialog_) media::DrawDialog(covered_, *dialog_, text_);
            picture = &covered_;
        } else if (!covered_.Empty()) {
            covered_ = Surface();
        }
        CopyPlaced(*picture, SDL_Rect{0, 0, cw, ch}, out, place);
    } else {
        constexpr int kBandRows = 16;
        for (const PixelBox& area : painted) {
            const PixelBox in{std::max(area.X0, 0), std::max(area.Y0, 0), std::min(area.X1, cw),
                              std::min(area.Y1, ch)};
            if (in.Empty()) continue;
            const int w = in.X1 - in.X0;
            std::vector<RowSpan> spans;
            for (int y = in.Y0; y < in.Y1; y += kBandRows) {
                const PixelBox band{in.X0, y, in.X1, std::min(y + kBandRows, in.Y1)};
                band_.resize(static_cast<size_t>(w) * (band.Y1 - band.Y0));
                paint(PixelView(band_.data(), w, cw, ch, band), band);
                const ColorRows newRows{band_.data(), w, band.X0, band.Y0};
                for (const RowSpan& s : ChangedSpans(RowsOf(composed_), newRows, band)) {
                    std::memcpy(composed_.Row(s.y) + s.x0, newRows.At(s.x0, s.y),
                                (s.x1 - s.x0) * sizeof(Color));
                    spans.push_back(s);
                }
            }
            const SDL_Rect r = CopyPlaced(composed_, spans, out, place);
            if (r.w > 0) changed.push_back(r);
        }
        if (changed.empty()) return Presented::Nothing;
    }
    // Only the changed rectangles go to the X server (the title's picture changes a
    // hundred times a second, play's field thirty; the rest of the window stays).
    bool sent;
    if (whole)
        sent = SDL_UpdateWindowSurface(window_) == 0;
    else
        sent = !changed.empty() &&
               SDL_UpdateWindowSurfaceRects(window_, changed.data(), static_cast<int>(changed.size())) == 0;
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
    return RunBox(title, text, under->Width(), under->Height(), CopyOf(*under), under, escCloses, stop);
}

Screen::BoxEnd Screen::MessageBox(const std::string& title, const std::string& text, int w, int h,
                                  const Painter& paint) {
    if (!window_ || w <= 0 || h <= 0) return MessageBox(title, text);
    return RunBox(title, text, w, h, paint, nullptr, false, nullptr);
}

Screen::BoxEnd Screen::RunBox(const std::string& title, const std::string& text, int w, int h,
                              const Painter& paint, const Surface* image, bool escCloses,
                              const volatile sig_atomic_t* stop) {
    media::Dialog dialog =
        media::LayOutDialog(title, text, w, h, game_ ? PlayfieldRect(*game_) : PixelBox{0, 0, w, h}, text_);
    // The box is drawn over the picture on every present while it is up, and only then.
    struct Shown {
        const media::Dialog*& dialog;
        ~Shown() { dialog = nullptr; }
    } shown{dialog_};
    auto draw = [&](bool boxed) {
        dialog_ = boxed ? &dialog : nullptr;
        Put(w, h, {}, true, paint, image);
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
            draw(false);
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
