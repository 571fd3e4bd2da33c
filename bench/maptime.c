/* For bench/profile.sh start: launches PROGRAM with HOME=DIR and prints, tab-separated,
 * microseconds from the fork to the first MapNotify of a top-level window on the display,
 * then the CPU (user + system, microseconds) and minor page faults the program had used
 * when it was killed right after that map. */
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000L + t.tv_nsec / 1000;
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    const long t0 = now_us();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", argv[2], 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(argv[1], argv[1], (char*)NULL);
        _exit(127);
    }
    long mapped = -1;
    while (mapped < 0) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify) mapped = now_us();
        }
        if (mapped >= 0) break;
        struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
    }
    kill(pid, SIGKILL);
    int status;
    struct rusage ru;
    wait4(pid, &status, 0, &ru);
    if (mapped < 0) return 1;
    printf("%ld\t%ld\t%ld\n", mapped - t0,
           ru.ru_utime.tv_sec * 1000000L + ru.ru_utime.tv_usec + ru.ru_stime.tv_sec * 1000000L +
               ru.ru_stime.tv_usec,
           ru.ru_minflt);
    return 0;
}
