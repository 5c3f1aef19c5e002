/*
 * Keeps the paint colour and its level as one pair for the getters to return.
 */
#include "ReplayBackbone.h"

void ReplayBackbone::SetColour(const CPixel& value, f32 level)
{
    colour = value;
    colourValue = level;
}
