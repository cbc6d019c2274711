// Kept apart from the tests: Xlib's headers define macros (None, Bool, Status) that clash with
// JUCE's and GoogleTest's names.
#include "DesktopAtoms.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace vorel::test
{
namespace
{
Display* openDisplay()
{
    // A busy virtual server (many test programs starting at once) can refuse a connection for a
    // moment; only a display that stays unreachable for a few seconds counts as missing.
    if (std::getenv("DISPLAY") == nullptr)
        return nullptr;
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
}

Display* connection()
{
    static Display* const display = openDisplay();
    return display;
}
} // namespace

bool createWindowManagerAtoms()
{
    Display* const display = connection();
    if (display == nullptr)
        return false;

    const char* names[] = { "WM_PROTOCOLS",        "WM_TAKE_FOCUS",  "WM_DELETE_WINDOW",
                            "_NET_WM_PING",        "WM_CHANGE_STATE", "WM_STATE",
                            "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",  "_NET_WM_STATE_HIDDEN",
                            "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_FRAME_EXTENTS" };
    for (const char* name : names)
        XInternAtom(display, name, False);
    XSync(display, False);
    return true;
}

double drawnShareOfScreenArea(int x, int y, int width, int height)
{
    Display* const display = connection();
    if (display == nullptr || width <= 0 || height <= 0)
        return -1.0;
    XSync(display, False);
    // Read from the screen, so that whatever window (of whichever program or library) shows at
    // that place counts, the way a user sees it.
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, (unsigned) width, (unsigned) height,
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1.0;
    long drawn = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            drawn += (XGetPixel(image, column, row) & 0xffffff) != 0 ? 1 : 0;
    XDestroyImage(image);
    return (double) drawn / ((double) width * height);
}

bool clickOnScreen(int x, int y, unsigned button)
{
    Display* const display = connection();
    int event = 0, error = 0, major = 0, minor = 0;
    if (display == nullptr || ! XTestQueryExtension(display, &event, &error, &major, &minor))
        return false;
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, 20);
    XSync(display, False);
    return true;
}
} // namespace vorel::test
