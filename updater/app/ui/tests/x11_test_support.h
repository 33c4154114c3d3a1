#pragma once
// What a window manager does to the program's windows, done by hand on a bare
// X server (Xvfb has no window manager): ask a window to close through its
// close box, and read whether the window offers a close box at all.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>
#include <string>

namespace hvx::updater::testing {

class XDisplay {
public:
    XDisplay() : display_(XOpenDisplay(nullptr)) {}
    ~XDisplay() {
        if (display_)
            XCloseDisplay(display_);
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    explicit operator bool() const { return display_ != nullptr; }

    // The top-level window titled `title`, or 0.
    Window FindTopLevel(const std::string& title) {
        Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr, found = 0;
        unsigned count = 0;
        if (!XQueryTree(display_, root, &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(display_, children[i], &name) && name) {
                if (title == name)
                    found = children[i];
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    // What a window manager's close box sends: WM_PROTOCOLS / WM_DELETE_WINDOW.
    void SendDeleteWindow(Window window) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

    // Whether a window manager would give the window a close box: it takes
    // part in WM_DELETE_WINDOW and its Motif hints do not take "close" away.
    bool OffersCloseBox(Window window) {
        Atom* protocols = nullptr;
        int count = 0;
        bool deletable = false;
        Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        if (XGetWMProtocols(display_, window, &protocols, &count)) {
            for (int i = 0; i < count; ++i)
                deletable = deletable || protocols[i] == deleteWindow;
            XFree(protocols);
        }
        Atom hintsAtom = XInternAtom(display_, "_MOTIF_WM_HINTS", False), type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        bool close = true;
        if (XGetWindowProperty(display_, window, hintsAtom, 0, 5, False, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success &&
            data) {
            const auto* hints = reinterpret_cast<const unsigned long*>(data);
            constexpr unsigned long kHintFunctions = 1, kFuncAll = 1, kFuncClose = 32;
            if (format == 32 && items >= 2 && (hints[0] & kHintFunctions)) {
                // With "all" set, the other bits name what is taken away.
                bool all = hints[1] & kFuncAll, named = hints[1] & kFuncClose;
                close = all ? !named : named;
            }
            XFree(data);
        }
        return deletable && close;
    }

private:
    Display* display_;
};

}  // namespace hvx::updater::testing
