#include "platform/sdl/x11_wait.hpp"

#include <SDL2/SDL.h>
#include <poll.h>

#include <algorithm>

// Xlib is optional (CMake's summary says whether it was found): without it the title waits
// in SDL's own loop and a window destroyed by another client ends the game as Xlib does.
#if defined(SDL_VIDEO_DRIVER_X11) && defined(ORBILINE_HAVE_X11)
#define ORBILINE_X11_WAIT 1
#include <SDL2/SDL_syswm.h>
#endif

namespace orbiline {

#ifdef ORBILINE_X11_WAIT
namespace {
// Another client may destroy the window (`xdotool windowclose`, a window manager's kill):
// the next draw into it then fails, and Xlib's default handler would end the process with
// status 1 and leave the recording unfinished. A window gone is a window closed.
// SDL also wakes its own event wait through a second connection (an event queued while it
// waits sends the window a message there); when the window is destroyed before the server
// reads that message, the refusal is reported as SDL closes that connection, after it has
// put back the handler it found at its start. Set before SDL starts, that one is ours.
int (*g_previousHandler)(Display*, XErrorEvent*) = nullptr;
bool g_installed = false;
bool g_windowGone = false;

int OnXError(Display* dpy, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        if (!g_windowGone && SDL_WasInit(SDL_INIT_EVENTS)) {
            g_windowGone = true;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        return 0;
    }
    return g_previousHandler ? g_previousHandler(dpy, error) : 0;
}
}  // namespace
#endif

void GuardAgainstWindowGone() {
#ifdef ORBILINE_X11_WAIT
    if (g_installed) return;
    g_installed = true;
    g_previousHandler = XSetErrorHandler(OnXError);
#endif
}

bool WindowGone() {
#if defined(SDL_VIDEO_DRIVER_X11)
    return g_windowGone;
#else
    return false;
#endif
}

namespace idle {
int BlockMs(int64_t timerDueInMs, int64_t msSincePump) {
    const int64_t untilPump = std::max<int64_t>(0, kPumpEveryMs - msSincePump);
    const int64_t ms = timerDueInMs < 0 ? untilPump : std::min(std::max<int64_t>(0, timerDueInMs), untilPump);
    return static_cast<int>(ms);
}

bool MustPump(bool readable, bool alreadyQueued, int64_t msSincePump) {
    return readable || alreadyQueued || msSincePump >= kPumpEveryMs;
}
}  // namespace idle

std::unique_ptr<X11Wait> X11Wait::For(SDL_Window* window) {
#ifdef ORBILINE_X11_WAIT
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return nullptr;
    GuardAgainstWindowGone();
    return std::unique_ptr<X11Wait>(new X11Wait(info.info.x11.display));
#else
    (void)window;
    return nullptr;
#endif
}

X11Wait::~X11Wait() = default;

void X11Wait::Settle() {
#ifdef ORBILINE_X11_WAIT
    XSync(static_cast<Display*>(display_), False);
#endif
}

void X11Wait::Wait(int64_t timerDueInMs) {
#ifdef ORBILINE_X11_WAIT
    Display* dpy = static_cast<Display*>(display_);
    bool readable = false;
    // Events read along with a reply (the present waits for one) sit in Xlib's queue and
    // would never make the connection readable: look there first (no system call).
    bool queued = XEventsQueued(dpy, QueuedAlready) > 0;
    int64_t sincePump = static_cast<int64_t>(SDL_GetTicks64() - lastPump_);
    if (!queued && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        const int ms = idle::BlockMs(timerDueInMs, sincePump);
        if (unsent_) XFlush(dpy);  // what was asked for reaches the server before we sleep
        unsent_ = false;
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        readable = poll(&fd, 1, ms) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR));
        sincePump = static_cast<int64_t>(SDL_GetTicks64() - lastPump_);
    }
    if (idle::MustPump(readable, queued, sincePump)) {
        SDL_PumpEvents();
        lastPump_ = SDL_GetTicks64();
        unsent_ = true;
    }
#else
    (void)timerDueInMs;
#endif
}

}  // namespace orbiline
