#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCBaseObject.h"

class CImage8;

// The rendered glyphs of one face at its current size, shared by every
// renderer that draws with the face. It hangs on the face's client data
// pointer; the text renderer makes and fills it, the font drops it whenever
// the size changes or the face closes.
struct CGlyphCacheEntry {
    // The coverage, already through the gamma table of its first drawing;
    // null until rendered. Owned.
    CImage8* coverage { nullptr };
    // Offsets of the coverage against the pen's baseline row and column.
    i32 top { 0 };
    i32 left { 0 };
    // 26.6; -1 until measured.
    i32 advance { -1 };
    // The coverage went through the light table; light text and dark text
    // of one face each draw only their own coverage from the cache.
    u32 light { 0 };
};

class CGlyphCache : public vCBaseObject {
public:
    // Character codes 0 to 687 are cached; others never.
    static constexpr i32 kEntryCount = 688;

    vCArray<CGlyphCacheEntry> entries;

    CGlyphCache() = default;
    ~CGlyphCache();
    CGlyphCache(const CGlyphCache&) = delete;
    CGlyphCache& operator=(const CGlyphCache&) = delete;

    // The face's cache, or null.
    static CGlyphCache* Of(FT_Face face);
    // The face's cache, made with every entry empty when there is none yet;
    // null when memory runs out.
    static CGlyphCache* Make(FT_Face face);
    // Deletes the face's cache and clears its client data pointer.
    static void Drop(FT_Face face);
};
