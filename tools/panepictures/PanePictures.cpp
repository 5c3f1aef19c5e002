// Draws the pictures of the panes and their controls, each an 8-bit RGBA
// PNG without a background chunk, written with fixed compressor settings so
// every build draws the same bytes. A picture is one function (Pictures.h)
// and one row of the table below; shapes take their edge coverage from a
// 4 × 4 grid of samples per pixel, colours are straight (not premultiplied).
//
// Pictures that are stretched by three- or nine-slicing are drawn in
// thirds: the ends (corners) hold everything that must keep its size, and
// every column (row) of the middle third is the same, so it tiles without
// seams.
//
//   pane_pictures <folder>     writes the files the table names

#include <cstdio>
#include <string>

#include "common/RgbaPng.h"
#include "panepictures/Pictures.h"

namespace {

struct Entry {
    const char* file;
    Picture (*draw)();
};

const Entry kPictures[] = {
    { "freebutton.png", FreeButton },
    { "freebutton_lit.png", FreeButtonLit },
    { "freeround.png", FreeRound },
    { "freeround_lit.png", FreeRoundLit },
    { "paneframe.png", PaneFrame },
    { "checkbox_empty.png", CheckboxEmpty },
    { "checkbox_ticked.png", CheckboxTicked },
    { "textfield.png", TextField },
    { "slidertrack.png", SliderTrack },
    { "sliderthumb.png", SliderThumb },
    { "sliderthumb_lit.png", SliderThumbLit },
    { "busy_spinner.png", BusySpinner },
    { "progress_frame.png", ProgressFrame },
    { "progress_bar.png", ProgressBar },
    { "about_palette.png", AboutPalette },
    { "about_drop.png", AboutDrop },
    { "about_splash.png", AboutSplash },
    { "updateclose.png", UpdateClose },
    { "updatenotice.png", UpdateNotice },
    { "colour_disc.png", ColourDisc },
    { "colour_slider.png", ColourSlider },
    { "colour_marker.png", ColourMarker },
    { "colour_slider_marker.png", ColourSliderMarker },
    { "menubar_left.png", MenuBarLeft },
    { "menubar_right.png", MenuBarRight },
    { "menubar_handle.png", MenuBarHandlePiece },
    { "menubar_quit.png", GlyphQuit },
    { "menubar_window.png", GlyphWindow },
    { "menubar_minimise.png", GlyphMinimise },
    { "menubar_zoomout.png", GlyphZoomOut },
    { "menubar_zoomin.png", GlyphZoomIn },
    { "menubar_undo.png", GlyphUndo },
    { "menubar_redo.png", GlyphRedo },
    { "floating_palette.png", FloatingPalette },
    { "cleanbrush_base.png", CleanBrushBase },
    { "cleanbrush_tint.png", CleanBrushTint },
    { "cleanbrush_ground.png", CleanBrushGround },
    { "swatch_top.png", SwatchTop },
    { "swatch_bottom.png", SwatchBottom },
    { "swatch_slot.png", SwatchSlot },
    { "tool_oil.png", ToolOil },
    { "tool_pencil.png", ToolPencil },
    { "tool_knife.png", ToolKnife },
    { "tool_tube.png", ToolTube },
    { "tool_chalk.png", ToolChalk },
    { "tool_glitter.png", ToolGlitter },
    { "tool_airbrush.png", ToolAirbrush },
    { "tool_roller.png", ToolRoller },
    { "tool_sampler.png", ToolSampler },
    { "tool_pen.png", ToolPen },
    { "tool_crayon.png", ToolCrayon },
    { "tool_eraser.png", ToolEraser },
    { "tool_preview.png", ToolPreviewMask },
    { "size_up.png", SizeUp },
    { "size_down.png", SizeDown },
    { "toolcontrols_top.png", ToolControlsTop },
    { "toolcontrols_bottom.png", ToolControlsBottom },
    { "canvaspicker_frame.png", CanvasPickerFrame },
    { "canvaspicker_handle.png", CanvasPickerHandle },
    { "canvaspicker_strip.png", CanvasPickerStrip },
};

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pane_pictures <folder>\n");
        return 2;
    }
    for (const Entry& entry : kPictures) {
        Picture picture = entry.draw();
        std::string path = std::string(argv[1]) + "/" + entry.file;
        if (!WriteRgbaPng(path.c_str(), picture.pixels, picture.width, picture.height)) {
            std::fprintf(stderr, "pane_pictures: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
