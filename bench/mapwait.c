/* Waits for a top-level window named argv[1] to be mapped on the X display and prints
 * the time of the map (CLOCK_REALTIME, nanoseconds). Prints "ready" once it listens. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static int named(Display* d, Window w, const char* name) {
    char* got = NULL;
    int ok = XFetchName(d, w, &got) && got && strcmp(got, name) == 0;
    if (got) XFree(got);
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify && named(d, e.xmap.window, argv[1])) {
            struct timespec t;
            clock_gettime(CLOCK_REALTIME, &t);
            printf("%lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
            return 0;
        }
    }
}
