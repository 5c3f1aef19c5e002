#pragma once

#include "Vorlik/Core/eResult.h"
#include "Vorlik/Imaging/Images/CImageBase.h"

// Helpers shared by the operations that take whole images rather than
// navigators. Not part of the toolkit's interface.

// Runs `edit` on the plain pixels of `image`. A compressed image is expanded
// first and compressed again only once the edit has succeeded; an edit that
// fails leaves it expanded and its code is answered. The edit's navigators
// must be gone when it returns, since compressing replaces the pixels.
template<typename Edit>
eResult EditDecompressed(CImageBase* image, Edit edit)
{
    const bool wasCompressed = image->IsCompressed() != 0;
    if (wasCompressed) {
        eResult result = image->Decompress();
        if (result != eSuccess)
            return result;
    }
    eResult result = edit();
    if (result != eSuccess)
        return result;
    return wasCompressed ? image->Compress() : eSuccess;
}

// Runs `body` on navigators of type TNav over the whole of both images;
// 5 when either cannot be locked.
template<typename TNav, typename Body>
eResult WithWholeNavs(CImageBase* dst, CImageBase* src, Body body)
{
    TNav dstNav(dst);
    if (!dstNav.locked)
        return eOutOfMemory;
    TNav srcNav(src);
    if (!srcNav.locked)
        return eOutOfMemory;
    return body(&dstNav, &srcNav);
}
