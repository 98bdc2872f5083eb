/*
 * first_frame: starts a program and says how long it takes until a part of the X screen
 * shows what it should, the same way for any program (brisu, feh, ...).
 *
 *   first_frame [-r X,Y,W,H] [-c RRGGBB] [-d TOLERANCE] [-t TIMEOUT_MS] [-k] -- PROGRAM ARG...
 *
 * The region (default: 32 x 32 pixels at the centre of the screen) is read from the root
 * window every 0.2 ms from just before the program is started. Printed on one line:
 *   changed=MS  the first read that differs from the region before the start (the
 *               program's window, or anything of it, is on the screen), or -1;
 *   shown=MS    the first read whose mean colour is within TOLERANCE (default 6) of
 *               RRGGBB in each channel (the picture the program shows), or -1;
 *   mean=RRGGBB the mean colour of the region at the end (to calibrate -c with).
 * Without -c it waits TIMEOUT_MS (default 5000) and prints the mean colour then. With -k
 * the program is ended (SIGTERM) once the picture is shown, or at the timeout.
 * Build: cc -O2 -o first_frame first_frame.c -lX11
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* The mean of each channel of the region, and whether it equals `previous` (when given). */
static void Mean(Display* display, Window root, int x, int y, int w, int h, double mean[3], unsigned char* pixels,
                 int* same) {
    XImage* image = XGetImage(display, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    double sum[3] = {0, 0, 0};
    int equal = 1;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const unsigned long p = image ? XGetPixel(image, i, j) : 0;
            const unsigned char c[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
            unsigned char* stored = pixels + 3 * (j * w + i);
            for (int k = 0; k < 3; ++k) {
                sum[k] += c[k];
                if (stored[k] != c[k]) equal = 0;
                if (!same) stored[k] = c[k];
            }
        }
    if (image) XDestroyImage(image);
    for (int k = 0; k < 3; ++k) mean[k] = sum[k] / (w * h);
    if (same) *same = equal;
}

int main(int argc, char** argv) {
    int x = -1, y = -1, w = 32, h = 32, kill_it = 0;
    long target = -1;
    double tolerance = 6, timeout = 5000;
    int first = 1;
    for (; first < argc; ++first) {
        if (!strcmp(argv[first], "--")) { ++first; break; }
        if (!strcmp(argv[first], "-r") && first + 1 < argc) sscanf(argv[++first], "%d,%d,%d,%d", &x, &y, &w, &h);
        else if (!strcmp(argv[first], "-c") && first + 1 < argc) target = strtol(argv[++first], NULL, 16);
        else if (!strcmp(argv[first], "-d") && first + 1 < argc) tolerance = atof(argv[++first]);
        else if (!strcmp(argv[first], "-t") && first + 1 < argc) timeout = atof(argv[++first]);
        else if (!strcmp(argv[first], "-k")) kill_it = 1;
        else { fprintf(stderr, "first_frame: unknown option %s\n", argv[first]); return 2; }
    }
    if (first >= argc) { fprintf(stderr, "usage: first_frame [options] -- PROGRAM ARG...\n"); return 2; }
    Display* display = XOpenDisplay(NULL);
    if (!display) { fprintf(stderr, "first_frame: no display\n"); return 2; }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    if (x < 0) x = (DisplayWidth(display, screen) - w) / 2;
    if (y < 0) y = (DisplayHeight(display, screen) - h) / 2;
    unsigned char* before = calloc((size_t)w * h * 3, 1);
    double mean[3];
    Mean(display, root, x, y, w, h, mean, before, NULL);

    const double start = NowMs();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[first], argv + first);
        _exit(127);
    }
    double changed = -1, shown = -1;
    for (;;) {
        int same = 1;
        Mean(display, root, x, y, w, h, mean, before, &same);
        const double at = NowMs() - start;
        if (!same && changed < 0) changed = at;
        if (target >= 0 && shown < 0) {
            const double want[3] = {(double)((target >> 16) & 255), (double)((target >> 8) & 255), (double)(target & 255)};
            int near = 1;
            for (int k = 0; k < 3; ++k)
                if (mean[k] < want[k] - tolerance || mean[k] > want[k] + tolerance) near = 0;
            if (near) shown = at;
        }
        if (shown >= 0 || at > timeout) break;
        int status;
        if (waitpid(child, &status, WNOHANG) == child) break;
        usleep(200);
    }
    printf("changed=%.1f shown=%.1f start=%.1f mean=%02X%02X%02X\n", changed, shown, start, (int)(mean[0] + 0.5), (int)(mean[1] + 0.5),
           (int)(mean[2] + 0.5));
    fflush(stdout);
    if (kill_it) {
        kill(child, SIGTERM);
        const double until = NowMs() + 3000;
        while (waitpid(child, NULL, WNOHANG) == 0) {
            if (NowMs() > until) { kill(child, SIGKILL); waitpid(child, NULL, 0); break; }
            usleep(2000);
        }
    }
    XCloseDisplay(display);
    return shown >= 0 || target < 0 ? 0 : 1;
}
