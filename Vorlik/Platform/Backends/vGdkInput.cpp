/*
 * Turns GDK events into the program's vInputEvent. TranslateGdkEvent picks a translator by event
 * type; the translator builds the event through the Make functions, then stamps GDK's time on it.
 * Button, motion and proximity events first read the source device's layout, through a replaceable
 * reader, to tell a pen from a mouse or its eraser from its tip. False means the event has no
 * translation, and `out` is then left unwritten.
 */
#include "Vorlik/Platform/Backends/vGdkInput.h"

#include "Vorlik/Platform/vInputMaking.h"

namespace {

// Null means ReadGdkLayout is used.
vDeviceLayoutReader gLayoutReader = nullptr;

eDeviceKind KindOfSource(GdkInputSource source)
{
    switch (source) {
    case GDK_SOURCE_PEN:
        return eDeviceKind::kPen;
    case GDK_SOURCE_ERASER:
        return eDeviceKind::kEraser;
    default:
        return eDeviceKind::kMouse;
    }
}

void ReadGdkLayout(GdkDevice* device, vDeviceLayout& layout)
{
    layout.kind = KindOfSource(gdk_device_get_source(device));
    int count = gdk_device_get_n_axes(device);
    // Axes past kMaxAxes are dropped. The rest keep GDK's order, which FindAxis relies on.
    layout.axisCount = count < vDeviceLayout::kMaxAxes ? count : vDeviceLayout::kMaxAxes;
    for (int i = 0; i < layout.axisCount; ++i)
        layout.axes[i] = gdk_device_get_axis_use(device, guint(i));
}

// A use's place in the layout is also its index into the event's values: with uses X, Y, pressure,
// a search for pressure reads axes[2]. Without a match `value` keeps what the caller put there.
bool FindAxis(const vDeviceLayout& layout, const gdouble* axes, GdkAxisUse use, f64& value)
{
    if (!axes)
        return false;
    for (int i = 0; i < layout.axisCount; ++i) {
        if (layout.axes[i] == use) {
            value = axes[i];
            return true;
        }
    }
    return false;
}

// The eraser end shows either as a device of its own or as a tool.
bool IsEraser(const GdkEvent* event, const vDeviceLayout& layout)
{
    if (layout.kind == eDeviceKind::kEraser)
        return true;
    GdkDeviceTool* tool = gdk_event_get_device_tool(event);
    return tool && gdk_device_tool_get_tool_type(tool) == GDK_DEVICE_TOOL_TYPE_ERASER;
}

GdkDevice* SourceDevice(const GdkEvent* event)
{
    // The event's own device can be the master pointer that several physical devices share, so the
    // physical one is asked for first.
    GdkDevice* device = gdk_event_get_source_device(event);
    return device ? device : gdk_event_get_device(event);
}

vPointerSample PointerOf(const GdkEvent* event, f64 x, f64 y, f64 rootX, f64 rootY, const gdouble* axes)
{
    GdkDevice* device = SourceDevice(event);
    vDeviceLayout layout;
    if (device)
        ReadDeviceLayout(device, layout);
    f64 pressure = 0.0;
    // A pen or eraser layout, or a tool on the event, is not enough: without a pressure value the
    // sample is made as a mouse's.
    bool pen = device && (layout.kind != eDeviceKind::kMouse || gdk_event_get_device_tool(event))
        && FindAxis(layout, axes, GDK_AXIS_PRESSURE, pressure);
    if (!pen)
        return MakeMousePointer(x, y, rootX, rootY);
    // Tilt is optional: an axis the device lacks stays 0.
    f64 tiltX = 0.0;
    f64 tiltY = 0.0;
    FindAxis(layout, axes, GDK_AXIS_XTILT, tiltX);
    FindAxis(layout, axes, GDK_AXIS_YTILT, tiltY);
    return MakePenPointer(x, y, rootX, rootY, pressure, tiltX, tiltY, IsEraser(event, layout));
}

bool TranslateButton(const GdkEventButton& e, const GdkEvent* event, vInputEvent& out)
{
    // GDK sends a double click as an extra event besides the two presses, so passing it on would
    // count a press too many.
    if (e.type != GDK_BUTTON_PRESS && e.type != GDK_BUTTON_RELEASE)
        return false;
    vPointerSample pointer = PointerOf(event, e.x, e.y, e.x_root, e.y_root, e.axes);
    out = MakeButtonEvent(e.type == GDK_BUTTON_PRESS, i32(e.button), ModifiersOfGdkState(e.state), pointer);
    out.time = e.time;
    return true;
}

bool TranslateMotion(const GdkEventMotion& e, const GdkEvent* event, vInputEvent& out)
{
    vPointerSample pointer = PointerOf(event, e.x, e.y, e.x_root, e.y_root, e.axes);
    out = MakeMotionEvent(ModifiersOfGdkState(e.state), pointer);
    out.time = e.time;
    return true;
}

// One event is one step, up and left positive: a scroll to the right gives x = -1, y = 0. Smooth
// scrolling has no such direction and is refused.
bool TranslateScroll(const GdkEventScroll& e, vInputEvent& out)
{
    i32 x = 0;
    i32 y = 0;
    switch (e.direction) {
    case GDK_SCROLL_UP:
        y = 1;
        break;
    case GDK_SCROLL_DOWN:
        y = -1;
        break;
    case GDK_SCROLL_LEFT:
        x = 1;
        break;
    case GDK_SCROLL_RIGHT:
        x = -1;
        break;
    default:
        return false;
    }
    out = MakeWheelEvent(x, y, ModifiersOfGdkState(e.state), MakeMousePointer(e.x, e.y, e.x_root, e.y_root));
    out.time = e.time;
    return true;
}

// The key's value without shift or other levels, for the held-key state.
u32 BaseKeyval(const GdkEventKey& e)
{
    // Translated with no modifiers but in the event's own group: Shift+A has keyval A and base a,
    // so a release after Shift was let go still matches its press.
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(e.window));
    guint keyval = 0;
    if (keymap
        && gdk_keymap_translate_keyboard_state(keymap, e.hardware_keycode, GdkModifierType(0), e.group, &keyval,
            nullptr, nullptr, nullptr))
        return keyval;
    return e.keyval;
}

bool TranslateKey(const GdkEventKey& e, vInputEvent& out)
{
    // Without a window there is no display to take a keymap from, so the event's keyval serves as
    // the base too.
    out = MakeKeyEvent(e.type == GDK_KEY_PRESS, e.keyval, e.window ? BaseKeyval(e) : e.keyval,
        ModifiersOfGdkState(e.state));
    out.time = e.time;
    return true;
}

bool TranslateProximity(const GdkEvent* event, vInputEvent& out)
{
    GdkDevice* device = SourceDevice(event);
    vDeviceLayout layout;
    if (device)
        ReadDeviceLayout(device, layout);
    out = MakeProximityEvent(IsEraser(event, layout));
    out.time = event->proximity.time;
    return true;
}

}

void SetDeviceLayoutReader(vDeviceLayoutReader reader)
{
    // Takes effect with the next layout read, as no layout is kept between events; null brings
    // GDK's reading back.
    gLayoutReader = reader;
}

void ReadDeviceLayout(GdkDevice* device, vDeviceLayout& layout)
{
    (gLayoutReader ? gLayoutReader : ReadGdkLayout)(device, layout);
}

void ReadGdkDeviceLayout(GdkDevice* device, vDeviceLayout& layout)
{
    // Goes past the installed reader, so that such a reader can call this without ending up in
    // itself.
    ReadGdkLayout(device, layout);
}

u32 ModifiersOfGdkState(guint state)
{
    u32 modifiers = 0;
    if (state & GDK_SHIFT_MASK)
        modifiers |= kModShift;
    // Control becomes kModCommand and Super kModControl, so Ctrl+Shift gives kModCommand |
    // kModShift.
    if (state & GDK_CONTROL_MASK)
        modifiers |= kModCommand;
    if (state & GDK_MOD1_MASK)
        modifiers |= kModOption;
    if (state & (GDK_SUPER_MASK | GDK_MOD4_MASK))
        modifiers |= kModControl;
    if (state & GDK_LOCK_MASK)
        modifiers |= kModCapsLock;
    return modifiers;
}

bool TranslateGdkEvent(const GdkEvent* event, vInputEvent& out)
{
    switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
        return TranslateButton(event->button, event, out);
    case GDK_MOTION_NOTIFY:
        return TranslateMotion(event->motion, event, out);
    case GDK_SCROLL:
        return TranslateScroll(event->scroll, out);
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
        return TranslateKey(event->key, out);
    case GDK_PROXIMITY_IN:
    case GDK_PROXIMITY_OUT:
        return TranslateProximity(event, out);
    case GDK_FOCUS_CHANGE:
        // Gaining the focus is not passed on, only losing it.
        if (event->focus_change.in)
            return false;
        out = MakeSimpleEvent(eInputKind::kFocusOut);
        return true;
    default:
        return false;
    }
}
