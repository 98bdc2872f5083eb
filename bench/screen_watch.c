/* screen_watch: when a part of the X screen changes, seen from outside the program.
 *
 *   screen_watch X Y W H SECONDS
 *
 * Reads the W x H rectangle at (X, Y) of the root window (DISPLAY) again and again for
 * SECONDS (one read of 64 x 64 pixels takes some 0.1-0.3 ms, far below a display frame)
 * and prints one line per change: the monotonic clock in milliseconds and a hash of the
 * pixels. "ready MS" comes first, once the first read is done; "reads N" last, how many
 * reads there were. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double NowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static uint64_t Hash(XImage* image, int w, int h) {
    uint64_t hash = 1469598103934665603ull; /* FNV-1a over the pixels */
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            hash ^= (uint64_t)XGetPixel(image, x, y);
            hash *= 1099511628211ull;
        }
    return hash;
}

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: screen_watch X Y W H SECONDS\n");
        return 2;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
    const double seconds = atof(argv[5]);
    Display* display = XOpenDisplay(NULL);
    if (!display || w < 1 || h < 1) {
        fprintf(stderr, "screen_watch: no display, or an empty rectangle\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    uint64_t last = 0;
    const double start = NowMs();
    int first = 1;
    long reads = 0;
    while (NowMs() - start < seconds * 1e3) {
        XImage* image = XGetImage(display, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
        const double at = NowMs();
        if (!image) return 1;
        const uint64_t hash = Hash(image, w, h);
        XDestroyImage(image);
        ++reads;
        if (first) {
            printf("ready %.3f\n", at);
            fflush(stdout);
            first = 0;
        } else if (hash != last) {
            printf("%.3f %016llx\n", at, (unsigned long long)hash);
            fflush(stdout);
        }
        last = hash;
    }
    printf("reads %ld\n", reads);
    XCloseDisplay(display);
    return 0;
}
