/*
 * Narrows each word to its paint cell field: thickness 0x20005 is stored as 5.
 */
#include "Document/Cells/CLoadCell.h"

void CLoadCell::ToPaintCell(CPaintCell& out) const
{
    out.colour = colour;
    out.thickness = u16(thickness);
    out.gloss = u8(gloss);
    out.valueLevel = u8(valueLevel);
}
