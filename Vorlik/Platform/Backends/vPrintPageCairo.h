#pragma once

#include <cairo.h>

#include "Vorlik/Platform/vPrintHost.h"

// A printed page drawn through a cairo context whose user units are points
// from the paper's top-left corner; both backends print through it.
class vPrintPageCairo final : public vPrintPage {
public:
    vPrintPageCairo(cairo_t* cr, f64 width, f64 height)
        : m_cr(cr)
        , m_width(width)
        , m_height(height)
    {
    }

    f64 GetWidth() const override { return m_width; }
    f64 GetHeight() const override { return m_height; }
    bool DrawImage(const u32* pixels, i64 rowPixels, i32 width, i32 height, const vPrintRect& target) override;

private:
    cairo_t* m_cr;
    f64 m_width;
    f64 m_height;
};
