// Starts a program and prints the milliseconds from its start until a
// top-level window with the given title is mapped on the X display, then
// ends the program. Used by tools/startup-bench.sh. With --painted it waits
// on until the window first shows painted content (more than one colour in
// it) and prints both times, mapped and painted (the updater's benchmark).
//
//   hvx_map_timer [--painted] <title> <program> [arguments...]

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kTimeoutMs = 30000;

bool has_title(Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr)
        return false;
    const bool same = title == name;
    XFree(name);
    return same;
}

// A window gets its title after it is created and before it is mapped; a
// mapped window without the title may still be a child of the frame.
bool frame_mapped(Display* display, const XEvent& event, const std::string& title) {
    return event.type == MapNotify && has_title(display, event.xmap.window, title);
}

// Whether the window shows more than one colour (a sample every 4 pixels).
bool painted(Display* display, Window window) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable)
        return false;
    XImage* image = XGetImage(display, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool more = false;
    for (int y = 0; y < a.height && !more; y += 4)
        for (int x = 0; x < a.width && !more; x += 4)
            more = XGetPixel(image, x, y) != first;
    XDestroyImage(image);
    return more;
}

}  // namespace

int main(int argc, char** argv) {
    const bool untilPainted = argc > 1 && std::strcmp(argv[1], "--painted") == 0;
    if (untilPainted) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s [--painted] <title> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror("exec");
        _exit(127);
    }
    int result = 1;
    Window frame = 0;
    double mappedMs = 0;
    auto since_start = [&start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    for (;;) {
        while (frame == 0 && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (frame_mapped(display, event, title)) {
                frame = event.xmap.window;
                mappedMs = since_start();
            }
        }
        if (frame != 0 && !untilPainted) {
            std::printf("%.1f\n", mappedMs);
            result = 0;
            break;
        }
        if (frame != 0 && painted(display, frame)) {
            std::printf("%.1f %.1f\n", mappedMs, since_start());
            result = 0;
            break;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited > std::chrono::milliseconds(kTimeoutMs) || waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "no window \"%s\" appeared\n", title.c_str());
            break;
        }
        poll(&fd, 1, frame != 0 ? 2 : 50);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return result;
}
