/*
 * Gives the free button two pictures of its own and copies them unstretched; everything else is
 * inherited.
 */
#include "Interface/Controls/CVL2FreeRound.h"

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageCopy.h"

CVL2FreeRound::CVL2FreeRound()
{
    normalImageID = kNormalRoundPicture;
    highlightImageID = kHighlightRoundPicture;
}

eResult CVL2FreeRound::DrawPicture(CImage* into, CImage* picture) { return CopyImage(into, picture); }
