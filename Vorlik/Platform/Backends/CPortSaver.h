#pragma once

#include <cairo.h>

// The drawing port of this platform is a cairo context: where drawing goes,
// with its transform, clip, source and operator. The guard keeps one
// context's drawing state for a scope: saved when the guard is made, put
// back when the scope ends by any path, so what is drawn in between cannot
// leave the page or window drawn with a stray transform or clip. A context
// that has failed meanwhile (cairo's error state: it draws nothing more) is
// not restored. The guard holds a reference, so the context outlives it.
class CPortSaver {
public:
    explicit CPortSaver(cairo_t* context);
    ~CPortSaver();
    CPortSaver(const CPortSaver&) = delete;
    CPortSaver& operator=(const CPortSaver&) = delete;

    // Null when the guard was given none.
    cairo_t* port;
};
