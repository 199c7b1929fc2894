/*
 * Turns widget positions into screen coordinates and injects pointer, button and key input through
 * XTEST on GDK's default display. Each call queues its fake requests and flushes them without
 * waiting for the server, so the toolkit sees the resulting events only when its loop next runs.
 * Click combines a move to the widget's centre with a press and a release.
 */
#include "GuiEvents.h"

#include "XvfbDisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace gui_events {

namespace {

Display* XDisplay()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

} // namespace

// Starts from the origin of the GdkWindow the widget draws on. A widget without its own window
// sits inside that window at its allocation, so that offset is added. Example: window origin (100,
// 50), allocation at (10, 20), point (5, 5) gives (115, 75).
RootPoint ToRoot(GtkWidget* widget, int x, int y)
{
    int ox = 0;
    int oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &ox, &oy);
    if (!gtk_widget_get_has_window(widget)) {
        ox += widget->allocation.x;
        oy += widget->allocation.y;
    }
    return {ox + x, oy + y};
}

RootPoint CentreOf(GtkWidget* widget)
{
    // Integer halves: a widget 25 wide gives x 12.
    return ToRoot(widget, widget->allocation.width / 2, widget->allocation.height / 2);
}

void MovePointer(RootPoint to)
{
    // A screen number of -1 means the pointer's current screen.
    XTestFakeMotionEvent(XDisplay(), -1, to.x, to.y, CurrentTime);
    XFlush(XDisplay());
}

void MovePointerTo(GtkWidget* widget, int x, int y)
{
    MovePointer(ToRoot(widget, x, y));
}

void MovePointerAway()
{
    MovePointer({XvfbDisplay::ScreenWidth() - 2, XvfbDisplay::ScreenHeight() - 2});
}

void PressButton(unsigned button)
{
    XTestFakeButtonEvent(XDisplay(), button, True, CurrentTime);
    XFlush(XDisplay());
}

void ReleaseButton(unsigned button)
{
    XTestFakeButtonEvent(XDisplay(), button, False, CurrentTime);
    XFlush(XDisplay());
}

void Click(GtkWidget* widget, unsigned button)
{
    MovePointer(CentreOf(widget));
    PressButton(button);
    ReleaseButton(button);
}

void TapKey(unsigned keyval)
{
    const KeyCode code = XKeysymToKeycode(XDisplay(), keyval);
    // A key value with no keycode in the server's map sends nothing, silently.
    if (code == 0)
        return;
    XTestFakeKeyEvent(XDisplay(), code, True, CurrentTime);
    XTestFakeKeyEvent(XDisplay(), code, False, CurrentTime);
    XFlush(XDisplay());
}

void PressKey(unsigned keyval)
{
    const KeyCode code = XKeysymToKeycode(XDisplay(), keyval);
    if (code == 0)
        return;
    XTestFakeKeyEvent(XDisplay(), code, True, CurrentTime);
    XFlush(XDisplay());
}

void ReleaseKey(unsigned keyval)
{
    const KeyCode code = XKeysymToKeycode(XDisplay(), keyval);
    if (code == 0)
        return;
    XTestFakeKeyEvent(XDisplay(), code, False, CurrentTime);
    XFlush(XDisplay());
}

void Focus(GtkWidget* toplevel)
{
    GdkWindow* window = gtk_widget_get_window(toplevel);
    if (!window)
        return;
    // No window manager runs on the test server: the focus is set directly.
    gdk_error_trap_push();
    XSetInputFocus(XDisplay(), GDK_WINDOW_XID(window), RevertToParent, CurrentTime);
    XSync(XDisplay(), False);
    gdk_error_trap_pop();
}

} // namespace gui_events
