// The drawing port's guard over a cairo context: the transform, clip and
// source a scope set are gone when it ends, by whichever way it ends; nested
// guards put back each other's state; a context its maker lets go of while
// the guard lives stays usable to the guard.
#include <gtest/gtest.h>

#include <cairo.h>

#include "Vorlik/Platform/Backends/CPortSaver.h"

namespace {

struct DrawingState {
    cairo_matrix_t matrix;
    double clip[4];
    double red, green, blue, alpha;
};

DrawingState StateOf(cairo_t* cr)
{
    DrawingState state {};
    cairo_get_matrix(cr, &state.matrix);
    cairo_clip_extents(cr, &state.clip[0], &state.clip[1], &state.clip[2], &state.clip[3]);
    cairo_pattern_get_rgba(cairo_get_source(cr), &state.red, &state.green, &state.blue, &state.alpha);
    return state;
}

bool Same(const DrawingState& a, const DrawingState& b)
{
    return a.matrix.xx == b.matrix.xx && a.matrix.yy == b.matrix.yy && a.matrix.x0 == b.matrix.x0
        && a.matrix.y0 == b.matrix.y0 && a.clip[0] == b.clip[0] && a.clip[1] == b.clip[1] && a.clip[2] == b.clip[2]
        && a.clip[3] == b.clip[3] && a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// Draws in a corner of its own under a guard, leaving early when asked.
void DrawCorner(cairo_t* cr, bool leaveEarly)
{
    CPortSaver saved(cr);
    cairo_translate(cr, 10, 20);
    cairo_scale(cr, 2, 3);
    cairo_rectangle(cr, 0, 0, 5, 5);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
    if (leaveEarly)
        return;
    cairo_paint(cr);
}

class PortSaver : public ::testing::Test {
protected:
    void SetUp() override
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 48);
        cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0, 0, 1);
    }
    void TearDown() override
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    cairo_surface_t* surface { nullptr };
    cairo_t* cr { nullptr };
};

}

TEST_F(PortSaver, EveryWayOutOfTheScopePutsTheStateBack)
{
    const DrawingState before = StateOf(cr);
    for (bool early : { false, true }) {
        SCOPED_TRACE(early);
        DrawCorner(cr, early);
        EXPECT_TRUE(Same(StateOf(cr), before));
        EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    }
    // The corner was drawn, at the place its own transform gave.
    cairo_surface_flush(surface);
    const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    EXPECT_NE(pixels[25 * stride + 15], 0u);
    EXPECT_EQ(pixels[5 * stride + 5], 0u);
}

TEST_F(PortSaver, NestedGuardsPutBackEachOthersState)
{
    const DrawingState outside = StateOf(cr);
    {
        CPortSaver outer(cr);
        cairo_translate(cr, 7, 9);
        const DrawingState moved = StateOf(cr);
        {
            CPortSaver inner(cr);
            cairo_rotate(cr, 0.5);
            cairo_set_source_rgb(cr, 0, 1, 0);
        }
        EXPECT_TRUE(Same(StateOf(cr), moved));
    }
    EXPECT_TRUE(Same(StateOf(cr), outside));
}

// The maker lets go of its context while the guard still lives: the guard's
// own reference keeps it, and the guard's end releases it without a fault.
TEST_F(PortSaver, AContextLetGoOfMeanwhileIsReleasedSafely)
{
    cairo_t* own = cairo_create(surface);
    {
        CPortSaver saved(own);
        EXPECT_EQ(saved.port, own);
        cairo_translate(own, 3, 3);
        cairo_destroy(own);
    }
    CPortSaver none(nullptr);
    EXPECT_EQ(none.port, nullptr);
}
