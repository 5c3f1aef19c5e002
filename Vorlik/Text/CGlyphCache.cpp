/*
 * Hangs a glyph cache on a FreeType face's generic slot, so the face alone finds it and closing
 * the face frees it.
 */
#include "Vorlik/Text/CGlyphCache.h"

#include "Vorlik/Imaging/Images/CImage8.h"

CGlyphCache::~CGlyphCache()
{
    for (CGlyphCacheEntry& entry : entries)
        delete entry.coverage;
}

CGlyphCache* CGlyphCache::Of(FT_Face face)
{
    // The cast is unchecked: nothing else may use the slot.
    return face ? static_cast<CGlyphCache*>(face->generic.data) : nullptr;
}

namespace {

// FreeType closes every face of a library that is stopped first; the cache
// goes with its face then.
void DeleteWithFace(void* object)
{
    // FreeType passes the finalizer the face itself, not the slot's data.
    FT_Face face = static_cast<FT_Face>(object);
    delete static_cast<CGlyphCache*>(face->generic.data);
    face->generic.data = nullptr;
}

}

CGlyphCache* CGlyphCache::Make(FT_Face face)
{
    if (!face)
        return nullptr;
    if (CGlyphCache* cache = Of(face))
        return cache;
    CGlyphCache* cache = new CGlyphCache;
    if (!cache)
        return nullptr;
    // The cache is attached only once its table exists.
    if (cache->entries.SetSize(kEntryCount) != eSuccess) {
        delete cache;
        return nullptr;
    }
    face->generic.data = cache;
    face->generic.finalizer = DeleteWithFace;
    return cache;
}

void CGlyphCache::Drop(FT_Face face)
{
    if (!face)
        return;
    delete Of(face);
    face->generic.data = nullptr;
    // With the finalizer cleared too, closing the face later does not run it on a dropped cache.
    face->generic.finalizer = nullptr;
}
