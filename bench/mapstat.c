/* LD_PRELOAD shim for bench/profile.sh: once the first window is shown, prints what the
 * process has used so far (page faults, CPU, peak and resident memory) to stderr, then exits
 * when MAPSTAT_EXIT is set. Interposes the program's own calls of SDL_ShowWindow, and of
 * SDL_CreateWindow without SDL_WINDOW_HIDDEN (which maps at once). */
#define _GNU_SOURCE
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>
static int done;
static void report(const char* why) {
    if (done) return;
    done = 1;
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    char line[256], out[1024] = "";
    FILE* f = fopen("/proc/self/status", "r");
    while (f && fgets(line, sizeof line, f))
        if (!strncmp(line, "VmHWM", 5) || !strncmp(line, "RssAnon", 7) || !strncmp(line, "RssFile", 7)) {
            line[strcspn(line, "\n")] = 0;
            strcat(out, line);
            strcat(out, " ");
        }
    if (f) fclose(f);
    fprintf(stderr, "MAPSTAT %s minflt=%ld majflt=%ld utime_us=%ld stime_us=%ld nvcsw=%ld %s\n", why,
            ru.ru_minflt, ru.ru_majflt, ru.ru_utime.tv_sec * 1000000L + ru.ru_utime.tv_usec,
            ru.ru_stime.tv_sec * 1000000L + ru.ru_stime.tv_usec, ru.ru_nvcsw, out);
    if (getenv("MAPSTAT_EXIT")) _exit(0);
}
void SDL_ShowWindow(SDL_Window* w) {
    static void (*real)(SDL_Window*);
    if (!real) real = dlsym(RTLD_NEXT, "SDL_ShowWindow");
    real(w);
    report("show");
}
SDL_Window* SDL_CreateWindow(const char* t, int x, int y, int w, int h, Uint32 flags) {
    static SDL_Window* (*real)(const char*, int, int, int, int, Uint32);
    if (!real) real = dlsym(RTLD_NEXT, "SDL_CreateWindow");
    SDL_Window* win = real(t, x, y, w, h, flags);
    if (!(flags & SDL_WINDOW_HIDDEN)) report("create");
    return win;
}
