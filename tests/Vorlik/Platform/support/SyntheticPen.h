#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "Vorlik/Platform/Backends/vGdkInput.h"

// GDK events with axis values, sent into a real widget through GTK's own
// dispatch, for what xdotool cannot do: a pen's pressure and tilt.

// The device layout the tests give the pointer: a pen (or its eraser end)
// whose events carry x, y, pressure, x tilt and y tilt in that order.
void UsePenLayout(eDeviceKind kind);
// Back to GDK's own description of the device.
void UseGdkLayout();

// The virtual server's pointer device.
GdkDevice* PointerDevice();

// Sends a motion (or button, when `button` is not 0) event at content point
// (x, y) of `widget` with `axes`, as GDK would deliver it.
void SendPointerEvent(GtkWidget* widget, GdkEventType type, double x, double y, const std::vector<double>& axes,
    guint button = 0);
void SendProximityEvent(GtkWidget* widget, bool in);
