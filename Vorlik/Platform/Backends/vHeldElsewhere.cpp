#include "Vorlik/Platform/Backends/vHeldElsewhere.h"

#include <array>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace {

// X key codes run from 8 to 255.
constexpr size_t kKeyCodes = 256;
// A held key repeats every few tens of milliseconds after its first
// repeat, which comes well within this: a press of a noted key after a
// longer quiet is a new press whose release went elsewhere.
constexpr guint32 kRepeatQuietMs = 1000;

struct Noted {
    std::array<bool, kKeyCodes> keys {};
    // When each noted key last showed (server milliseconds).
    std::array<guint32, kKeyCodes> lastSeen {};
    guint buttons { 0 };
};

Noted gNoted;

guint ButtonMask(guint button)
{
    return button >= 1 && button <= 5 ? GDK_BUTTON1_MASK << (button - 1) : 0;
}

#ifdef GDK_WINDOWING_X11
void NoteKeys(GdkDisplay* display)
{
    if (!GDK_IS_X11_DISPLAY(display))
        return;
    char held[32] = {};
    XQueryKeymap(gdk_x11_display_get_xdisplay(display), held);
    // The last user event's time: the press that closed the dialog.
    const guint32 now = gdk_x11_display_get_user_time(display);
    for (size_t code = 0; code < kKeyCodes; ++code) {
        if (held[code / 8] & (1 << (code % 8))) {
            gNoted.keys[code] = true;
            gNoted.lastSeen[code] = now;
        }
    }
}
#else
void NoteKeys(GdkDisplay*) { }
#endif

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
    const size_t code = key.hardware_keycode;
    if (code >= kKeyCodes || !gNoted.keys[code])
        return false;
    if (key.type == GDK_KEY_RELEASE) {
        gNoted.keys[code] = false;
        return true;
    }
    // Events queued before the note carry earlier times: they are repeats.
    if (gint32(key.time - gNoted.lastSeen[code]) > gint32(kRepeatQuietMs)) {
        gNoted.keys[code] = false;
        return false;
    }
    gNoted.lastSeen[code] = key.time;
    return true;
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
    const int response = gtk_dialog_run(dialog);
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
