/*
 * Gives the inherited smudge behaviour a tool id of its own.
 */
#include "Tools/Paint/CPaletteKnifeNew.h"

CPaletteKnifeNew::CPaletteKnifeNew() { toolID = kToolPaletteKnife; }
