// SPDX-License-Identifier: MIT
// x11_close_window TITLE: asks every top-level window named TITLE to close, as a
// window manager's close button does (WM_DELETE_WINDOW). Exit status 1 when no
// such window exists.
#include <cstdlib>
#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// Windows come and go while the tree is walked (the About box closes on a timer):
// a request about one that is gone fails with BadWindow, which is no error here.
int IgnoreGoneWindows(Display*, XErrorEvent* error)
{
    return error->error_code == BadWindow ? 0 : (std::abort(), 0);
}

int CloseNamed(Display* display, Window window, const char* title, Atom protocols, Atom deleteWindow)
{
    int closed = 0;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name)
    {
        if (std::strcmp(name, title) == 0)
        {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, window, False, NoEventMask, &event);
            ++closed;
        }
        XFree(name);
    }
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count))
    {
        for (unsigned i = 0; i < count; ++i)
            closed += CloseNamed(display, children[i], title, protocols, deleteWindow);
        if (children)
            XFree(children);
    }
    return closed;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    XSetErrorHandler(IgnoreGoneWindows);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    const int closed = CloseNamed(display, DefaultRootWindow(display), argv[1], protocols, deleteWindow);
    XCloseDisplay(display);
    return closed > 0 ? 0 : 1;
}
