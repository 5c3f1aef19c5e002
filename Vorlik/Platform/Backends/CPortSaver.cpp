/*
 * Pairs cairo_save with cairo_restore, and a reference with its release.
 */
#include "Vorlik/Platform/Backends/CPortSaver.h"

CPortSaver::CPortSaver(cairo_t* context)
    : port(context ? cairo_reference(context) : nullptr)
{
    if (port)
        cairo_save(port);
}

CPortSaver::~CPortSaver()
{
    if (!port)
        return;
    if (cairo_status(port) == CAIRO_STATUS_SUCCESS)
        cairo_restore(port);
    // Runs even without a restore, and last: it may free the context.
    cairo_destroy(port);
}
