#include "Vorlik/Platform/Backends/vHeldElsewhere.h"

#include "Vorlik/Platform/vDialogHeldKeys.h"
#include "Vorlik/Platform/vPlatform.h"

#ifdef GDK_WINDOWING_X11
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>
#endif

namespace {

// The keyboard is read this often while a key noted is down.
constexpr guint kReadEveryMs = 10;

struct Noted {
    vDialogHeldKeys keys;
    guint buttons { 0 };
    // The reading of the keyboard, while it runs.
    guint reading { 0 };
    // The input extension's major opcode once its raw releases are
    // watched, 0 before, -1 where the server has none.
    int inputOpcode { 0 };
};

Noted gNoted;

guint ButtonMask(guint button)
{
    return button >= 1 && button <= 5 ? GDK_BUTTON1_MASK << (button - 1) : 0;
}

#ifdef GDK_WINDOWING_X11
bool ReadKeys(GdkDisplay* display, vDialogHeldKeys::Keyboard& down)
{
    if (!GDK_IS_X11_DISPLAY(display))
        return false;
    char held[32] = {};
    XQueryKeymap(gdk_x11_display_get_xdisplay(display), held);
    for (size_t code = 0; code < vDialogHeldKeys::kCodes; ++code)
        down[code] = (held[code / 8] & (1 << (code % 8))) != 0;
    return true;
}

// The last user event's time: the press that closed the dialog.
guint32 UserTime(GdkDisplay* display)
{
    return GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_user_time(display) : 0;
}

// Raw events come from the keyboard itself, to the root window, whatever
// window has the focus: the release of a key held from a dialog that went
// to the dialog as it closed, or to no window of the program, comes this
// way too, with its time.
GdkFilterReturn OnRawEvent(GdkXEvent* native, GdkEvent*, gpointer)
{
    const XGenericEventCookie& cookie = static_cast<XEvent*>(native)->xcookie;
    if (cookie.type == GenericEvent && cookie.extension == gNoted.inputOpcode && cookie.evtype == XI_RawKeyRelease
        && cookie.data) {
        const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
        gNoted.keys.Released(u32(raw->detail), u32(raw->time));
    }
    return GDK_FILTER_CONTINUE;
}

void WatchRawReleases(GdkDisplay* display, bool watch)
{
    if (!GDK_IS_X11_DISPLAY(display))
        return;
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    if (gNoted.inputOpcode == 0) {
        int opcode = 0;
        int firstEvent = 0;
        int firstError = 0;
        gNoted.inputOpcode = XQueryExtension(xdisplay, "XInputExtension", &opcode, &firstEvent, &firstError)
            ? opcode
            : -1;
        if (gNoted.inputOpcode > 0)
            gdk_window_add_filter(nullptr, OnRawEvent, nullptr);
    }
    if (gNoted.inputOpcode < 0)
        return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (watch)
        XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask { XIAllMasterDevices, int(sizeof bits), bits };
    // A server or a toolkit without the extension's second version refuses
    // the request: the keyboard's readings are left to tell the release.
    gdk_x11_display_error_trap_push(display);
    XISelectEvents(xdisplay, DefaultRootWindow(xdisplay), &mask, 1);
    gdk_x11_display_error_trap_pop_ignored(display);
}
#else
bool ReadKeys(GdkDisplay*, vDialogHeldKeys::Keyboard&) { return false; }
guint32 UserTime(GdkDisplay*) { return 0; }
void WatchRawReleases(GdkDisplay*, bool) { }
#endif

// The release of a key held from a dialog may go to the dialog as it goes,
// or to no window of the program: the keyboard is read until every key
// noted is up. A reading counts only with no event left to handle, so
// that a repeat sent before the key came up is not taken for a new press.
// It runs below the events' priority, once they are handled.
gboolean ReadKeyboard(gpointer)
{
    GdkDisplay* display = gdk_display_get_default();
    vDialogHeldKeys::Keyboard down;
    if (display && ReadKeys(display, down) && !gdk_events_pending())
        gNoted.keys.ReadKeyboard(down);
    if (display && gNoted.keys.AnyHeld())
        return G_SOURCE_CONTINUE;
    if (display)
        WatchRawReleases(display, false);
    gNoted.reading = 0;
    return G_SOURCE_REMOVE;
}

// The raw releases are watched before the keyboard is read, so that no
// release falls between the reading and the watch.
void NoteKeys(GdkDisplay* display)
{
    WatchRawReleases(display, true);
    vDialogHeldKeys::Keyboard down;
    if (ReadKeys(display, down))
        gNoted.keys.NoteHeld(down, UserTime(display));
    if (gNoted.reading)
        return;
    if (!gNoted.keys.AnyHeld()) {
        WatchRawReleases(display, false);
        return;
    }
    gNoted.reading = g_timeout_add_full(G_PRIORITY_DEFAULT_IDLE, kReadEveryMs, ReadKeyboard, nullptr, nullptr);
}

void NoteButtons(GdkDisplay* display)
{
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    GdkWindow* root = gdk_get_default_root_window();
    if (!pointer || !root)
        return;
    GdkModifierType state = GdkModifierType(0);
    gdk_device_get_state(pointer, root, nullptr, &state);
    gNoted.buttons |= guint(state) & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK
                                         | GDK_BUTTON5_MASK);
}

bool DropKey(const GdkEventKey& key)
{
    return gNoted.keys.Drop(key.hardware_keycode, key.type == GDK_KEY_RELEASE, key.time);
}

bool DropButton(const GdkEventButton& button)
{
    const guint mask = ButtonMask(button.button);
    if (!(gNoted.buttons & mask))
        return false;
    gNoted.buttons &= ~mask;
    return button.type == GDK_BUTTON_RELEASE;
}

}

int vHeldElsewhere::RunDialog(GtkDialog* dialog)
{
    int response = GTK_RESPONSE_NONE;
    {
        vPlatform::ModalRun run;
        response = gtk_dialog_run(dialog);
    }
    NoteHeldNow();
    return response;
}

void vHeldElsewhere::NoteHeldNow()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return;
    NoteKeys(display);
    NoteButtons(display);
}

bool vHeldElsewhere::Drop(const GdkEvent* event)
{
    switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
        return DropKey(event->key);
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
        return DropButton(event->button);
    default:
        return false;
    }
}
