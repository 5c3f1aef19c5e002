/*
 * Holds the process's single FreeType library and the count of its starts. FreeType allocates
 * through the memory hooks by way of gMemory, and fonts compare the count to learn whether their
 * face outlived its library.
 */
#include "Vorlik/Text/vFontLibrary.h"

#include <freetype/ftmodapi.h>

#include "Vorlik/Core/MemHooks.h"

namespace {

FT_Library gLibrary = nullptr;
u32 gGeneration = 0;

void* AllocateForFreeType(FT_Memory, long bytes)
{
    return MemHookAlloc(size_t(bytes));
}

void FreeForFreeType(FT_Memory, void* block)
{
    MemHookFree(block);
}

void* ReallocateForFreeType(FT_Memory, long, long bytes, void* block)
{
    return MemHookRealloc(block, size_t(bytes));
}

// FreeType keeps the pointer for the library's whole life.
FT_MemoryRec_ gMemory { nullptr, AllocateForFreeType, FreeForFreeType, ReallocateForFreeType };

}

eResult InitFontLibrary()
{
    if (gLibrary)
        return eSuccess;
    FT_Library library = nullptr;
    if (FT_New_Library(&gMemory, &library) != 0)
        return eCreateFailed;
    // FT_New_Library creates a library without modules; until the font drivers are added, no face
    // can be opened.
    FT_Add_Default_Modules(library);
    FT_Set_Default_Properties(library);
    gLibrary = library;
    // A stop leaves the count alone, so each start gets a new number.
    ++gGeneration;
    return eSuccess;
}

void DoneFontLibrary()
{
    if (!gLibrary)
        return;
    FT_Done_Library(gLibrary);
    gLibrary = nullptr;
}

FT_Library GetFontLibrary()
{
    return gLibrary;
}

u32 GetFontLibraryGeneration()
{
    return gGeneration;
}
