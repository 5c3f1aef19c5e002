#include "Vorlik/Platform/Backends/vPrintPageCairo.h"

#include "Vorlik/Platform/Backends/CPortSaver.h"
#include "Vorlik/Platform/vPresentPixels.h"
#include "Vorlik/Platform/vPrintRoom.h"

namespace {

// A cairo image of the pixels in its premultiplied form, or null.
cairo_surface_t* PremultipliedSurface(const u32* pixels, i64 rowPixels, i32 width, i32 height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    u8* data = cairo_image_surface_get_data(surface);
    i64 stride = cairo_image_surface_get_stride(surface);
    for (i32 y = 0; y < height; ++y)
        PremultiplyRow(pixels + i64(y) * rowPixels, reinterpret_cast<u32*>(data + i64(y) * stride), width);
    cairo_surface_mark_dirty(surface);
    return surface;
}

} // namespace

bool vPrintPageCairo::DrawImage(const u32* pixels, i64 rowPixels, i32 width, i32 height, const vPrintRect& target)
{
    if (!pixels || width <= 0 || height <= 0 || rowPixels < width || !(target.width > 0) || !(target.height > 0))
        return false;
    // Measured again here, the print dialog having taken its share since
    // the job was let through: cairo must never meet a page it cannot end.
    if (!vPrintRoom::Fits(width, height))
        return false;
    cairo_surface_t* surface = PremultipliedSurface(pixels, rowPixels, width, height);
    if (!surface)
        return false;
    {
        CPortSaver saved(m_cr);
        cairo_translate(m_cr, target.x, target.y);
        cairo_scale(m_cr, target.width / width, target.height / height);
        cairo_set_source_surface(m_cr, surface, 0, 0);
        // Outside the image is left blank rather than smeared from its edges.
        cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_NONE);
        cairo_rectangle(m_cr, 0, 0, width, height);
        cairo_fill(m_cr);
    }
    bool drawn = cairo_status(m_cr) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return drawn;
}
