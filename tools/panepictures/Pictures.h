#pragma once

// Every picture the tool writes, one function each, grouped by the file that
// draws them; main's table names the file each is written to.

#include "panepictures/Drawing.h"

// ControlPictures.cpp: the controls' pictures.
Picture FreeButton();
Picture FreeButtonLit();
Picture FreeRound();
Picture FreeRoundLit();
Picture PaneFrame();
Picture CheckboxEmpty();
Picture CheckboxTicked();
Picture TextField();
Picture SliderTrack();
Picture SliderThumb();
Picture SliderThumbLit();
Picture BusySpinner();
Picture ProgressFrame();
Picture ProgressBar();
Picture ColourDisc();
Picture ColourSlider();
Picture ColourMarker();
Picture FloatingPalette();
Picture SizeUp();
Picture SizeDown();
Picture ColourSliderMarker();

// AboutPictures.cpp: the about, update and clean brush panes.
Picture AboutPalette();
Picture AboutDrop();
Picture AboutSplash();
Picture UpdateClose();
Picture UpdateNotice();
Picture CleanBrushBase();
Picture CleanBrushTint();
Picture CleanBrushGround();

// ToolPictures.cpp: the tools' icons, the swatch pane and the tool controls.
Picture SwatchTop();
Picture SwatchBottom();
Picture SwatchSlot();
Picture ToolOil();
Picture ToolPencil();
Picture ToolKnife();
Picture ToolTube();
Picture ToolChalk();
Picture ToolGlitter();
Picture ToolAirbrush();
Picture ToolRoller();
Picture ToolSampler();
Picture ToolPen();
Picture ToolCrayon();
Picture ToolEraser();
Picture ToolPreviewMask();
Picture ToolControlsTop();
Picture ToolControlsBottom();

// BarPictures.cpp: the menu bar and the canvas picker.
Picture MenuBarLeft();
Picture MenuBarRight();
Picture MenuBarHandlePiece();
Picture GlyphQuit();
Picture GlyphWindow();
Picture GlyphMinimise();
Picture GlyphZoomOut();
Picture GlyphZoomIn();
Picture GlyphUndo();
Picture GlyphRedo();
Picture CanvasPickerFrame();
Picture CanvasPickerHandle();
Picture CanvasPickerStrip();
