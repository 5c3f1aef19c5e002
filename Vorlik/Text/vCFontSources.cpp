// Where fonts come from: 'font' records, font files and installed families,
// and the font pool through which all of them are found.
#include <type_traits>

#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCResourceDirectory.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Core/vResourceText.h"
#include "Vorlik/Text/vCFont.h"
#include "Vorlik/Text/vFontLibrary.h"
#include "Vorlik/Text/vSystemFonts.h"

namespace {

// Serves both as a family name for fontconfig and as the name of a record in the second resource
// file.
const char* const kFallbackFamily = "Helvetica";

CResourcePool* FontPool()
{
    vCAppServices* app = GetAppServices();
    return app ? app->GetResourcePool(kFontPool) : nullptr;
}

vCFont* FindPooledFont(const vCString& name)
{
    vCAppServices* app = GetAppServices();
    vCResourceObject* object = app ? app->FindResourceByName(kFontPool, name) : nullptr;
    // The type is checked before the cast, so an object of another type under this name counts as
    // not found.
    return object && object->type == vCFont::kResourceType ? static_cast<vCFont*>(object) : nullptr;
}

// Hands a new font to the pool; the font is deleted when the pool cannot
// take it. The pool's code, or 6 without an application.
eResult AddToPool(vCFont* font)
{
    // Ownership passes to this function whatever the outcome: after a failure the font is gone,
    // and the caller must not touch it.
    CResourcePool* pool = FontPool();
    eResult result = pool ? pool->Add(font) : eBadParameter;
    if (result != eSuccess)
        delete font;
    return result;
}

}

// Records

template<typename Key>
eResult vCFont::LoadRecord(const Key& key, vCStream* file, vCResourceDirectory* directory)
{
    // Size, kerning pairs and face of an earlier load go first, so a font can be loaded again
    // without mixing two records.
    Clear();
    // Fonts, alone of all resources, come from the second resource file.
    vCAppServices* app = GetAppServices();
    vCStream* second = app ? app->GetSecondResourceFile() : nullptr;
    // For the second file the caller's directory is ignored and replaced by the application's own,
    // or by null when that one has no entries.
    if (!file || file == second) {
        if (!second)
            return eInvalidFile;
        file = second;
        directory = app->GetSecondResourceDirectory();
        if (directory && directory->entries.count == 0)
            directory = nullptr;
    }
    Source source;
    eResult result;
    // The branch is chosen at compile time, so each instantiation compiles only the lookup that
    // fits its key type.
    if constexpr (std::is_same_v<Key, vCString>)
        result = LocateByName(key, file, directory, source);
    else
        result = LocateByID(key, file, directory, source);
    if (result == eSuccess)
        result = ReadFace(source.stream);
    // A late failure can leave fontData filled, for instance when FreeType rejects the bytes; this
    // releases it.
    if (result != eSuccess)
        Clear();
    return result;
}

// A byte count beyond the record would take in the records after it, or
// ask for memory the file cannot fill: it is refused before anything is
// allocated.
eResult vCFont::ReadFace(vCStream* stream)
{
    // The count itself must lie inside the record.
    i64 start = stream->GetPosition();
    // With recordEnd at 103 and the stream at 100, only three bytes remain and the four-byte count
    // is refused unread.
    if (start < 0 || recordEnd - start < 4) {
        ReportError(eResReadError, "Font load size failed.");
        return eResReadError;
    }
    u32 count = 0;
    eResult result = stream->ReadULong(count);
    if (result != eSuccess) {
        ReportError(eResReadError, "Font load size failed.");
        return result;
    }
    i64 position = stream->GetPosition();
    // The comparison runs in 64 bits, so a huge count cannot turn negative. With recordEnd at 1000
    // and the position at 104, a count of 896 passes and 897 does not. The INT32_MAX limit keeps
    // the i32 casts below in range.
    if (position < 0 || i64(count) > recordEnd - position || count > u32(INT32_MAX)) {
        ReportError(eResReadError, "Font load size failed.");
        return eResReadError;
    }
    if (!fontData.SetSize(i32(count), false)) {
        ReportError(eOutOfMemory, "Not enough memory to load font");
        return eOutOfMemory;
    }
    if (count > 0) {
        i32 got = 0;
        result = stream->Read(fontData.data, i32(count), &got);
        // A stream may report success and still deliver fewer bytes; a short read counts as a
        // failure.
        if (result == eSuccess && got != i32(count))
            result = eResReadError;
        if (result != eSuccess) {
            ReportError(eResReadError, "Font failed to load from resources.");
            return result;
        }
    }
    FT_Library library = GetFontLibrary();
    // An empty record passes the reading steps and is refused here. FreeType does not copy the
    // bytes, so fontData must stay in place and unchanged until the face is closed.
    if (!library || count == 0
        || FT_New_Memory_Face(library, fontData.data, FT_Long(count), 0, &face) != 0) {
        face = nullptr;
        ReportError(eCreateFailed, "Font failed to create from loaded resources.");
        return eCreateFailed;
    }
    // LiveFace compares this with the current count; without it the new face would be taken for
    // one that a stop had closed.
    m_generation = GetFontLibraryGeneration();
    return eSuccess;
}

eResult vCFont::GetFromRes(vResourceID id, vCStream* file, vCResourceDirectory* directory)
{
    return LoadRecord(id, file, directory);
}

eResult vCFont::GetFromRes(const vCString& wanted, vCStream* file, vCResourceDirectory* directory)
{
    return LoadRecord(wanted, file, directory);
}

namespace {

// Shared by both CreateFromRes overloads. A font that fails to load is deleted here; a loaded one
// is handed to AddToPool, which deletes it if the pool refuses.
template<typename Key>
eResult CreateRecordFont(const Key& key, vCStream* file, vCResourceDirectory* directory)
{
    vCFont* font = new vCFont;
    if (!font)
        return eOutOfMemory;
    eResult result = font->GetFromRes(key, file, directory);
    if (result != eSuccess) {
        delete font;
        return result;
    }
    return AddToPool(font);
}

}

eResult vCFont::CreateFromRes(const vCString& wanted, vCStream* file, vCResourceDirectory* directory)
{
    return CreateRecordFont(wanted, file, directory);
}

eResult vCFont::CreateFromRes(vResourceID id, vCStream* file, vCResourceDirectory* directory)
{
    return CreateRecordFont(id, file, directory);
}

// Files and installed families

eResult vCFont::OpenFileFace(const char* path, i32 faceIndex)
{
    // The old face and its kerning pairs are lost even when the new file does not open.
    Clear();
    FT_Library library = GetFontLibrary();
    if (!library || FT_New_Face(library, path, faceIndex, &face) != 0) {
        face = nullptr;
        return eCreateFailed;
    }
    m_generation = GetFontLibraryGeneration();
    return eSuccess;
}

void vCFont::SetIdentity(const vCString& newName, u32 id)
{
    resourceID = id;
    CopyString(name, newName);
}

eResult vCFont::CreateFromFile(const vCString& path, const vCString& wanted, u32 id)
{
    if (!GetFontLibrary())
        return eCreateFailed;
    char* utf8 = path.NewUtf8();
    if (!utf8)
        return eOutOfMemory;
    vCFont* font = new vCFont;
    eResult result = font ? font->OpenFileFace(utf8, 0) : eOutOfMemory;
    MemHookFree(utf8);
    if (result != eSuccess) {
        // When the allocation itself failed, font is null and the delete does nothing.
        delete font;
        return result;
    }
    // The name must be set before pooling, because GetFont looks the font up in the pool by name.
    font->SetIdentity(wanted, id);
    // Any pool code becomes eCreateFailed here, while CreateRecordFont passes it on unchanged.
    return AddToPool(font) == eSuccess ? eSuccess : eCreateFailed;
}

namespace {

// The face of an installed family, else the stand-ins for it.
eResult OpenSystemFace(vCFont& font, const vCString& family)
{
    char path[kFontPathBytes];
    i32 index = 0;
    char* utf8 = family.NewUtf8();
    if (!utf8)
        return eOutOfMemory;
    // Only a failed UTF-8 conversion ends the search early. A candidate that is not found, or is
    // found but does not open, leads to the next one, and each attempt clears the font before it
    // loads.
    eResult result = FindSystemFontFile(utf8, path, &index);
    MemHookFree(utf8);
    if (result == eSuccess && font.OpenFileFace(path, index) == eSuccess)
        return eSuccess;
    if (FindSystemFontFile(kFallbackFamily, path, &index) == eSuccess && font.OpenFileFace(path, index) == eSuccess)
        return eSuccess;
    // No Debian face is called Helvetica: the program's own record stands
    // in, and only without it whatever fontconfig offers in its place.
    if (font.GetFromRes(vCString(kFallbackFamily)) == eSuccess)
        return eSuccess;
    // The substitute search accepts a match of any family, so it has to come last: placed earlier,
    // it would keep the record from being tried.
    if (FindSubstituteFontFile(kFallbackFamily, path, &index) == eSuccess && font.OpenFileFace(path, index) == eSuccess)
        return eSuccess;
    return eCreateFailed;
}

}

eResult vCFont::CreateFromSystem(const vCString& family, u32 id)
{
    if (!GetFontLibrary())
        return eCreateFailed;
    vCFont* font = new vCFont;
    if (!font)
        return eOutOfMemory;
    eResult result = OpenSystemFace(*font, family);
    if (result != eSuccess) {
        delete font;
        return result;
    }
    // Pooled under the requested name, so later look-ups of that name find
    // it whatever stood in for it.
    font->SetIdentity(family, id);
    return AddToPool(font) == eSuccess ? eSuccess : eCreateFailed;
}

eResult vCFont::GetFont(vCFont** out, const vCString& wanted)
{
    if (out)
        *out = nullptr;
    if (!out || !GetFontLibrary())
        return eCreateFailed;
    if ((*out = FindPooledFont(wanted)))
        return eSuccess;
    // The create functions return only a code, so the new font is fetched by a second pool lookup.
    // Any failure here, a damaged record included, moves on to the installed families.
    if (CreateFromRes(wanted, nullptr, nullptr) == eSuccess) {
        *out = FindPooledFont(wanted);
        return *out ? eSuccess : eResNotFound;
    }
    eResult result = CreateFromSystem(wanted, 0);
    if (result != eSuccess)
        return result;
    *out = FindPooledFont(wanted);
    return *out ? eSuccess : eCreateFailed;
}

eResult GetSystemFontPath(const vCString& family, vCString& path)
{
    // Emptied first, so that the early returns below leave no old path behind.
    path.Set("");
    if (!GetFontLibrary())
        return eCreateFailed;
    char file[kFontPathBytes];
    char* utf8 = family.NewUtf8();
    if (!utf8)
        return eOutOfMemory;
    eResult result = FindSystemFontFile(utf8, file);
    MemHookFree(utf8);
    // Only the installed families are tried, since a record has no file path of its own. The face
    // index is not asked for, so a caller cannot tell which face of a collection was matched.
    if (result != eSuccess)
        result = FindSystemFontFile(kFallbackFamily, file);
    if (result != eSuccess)
        return result;
    return path.SetFromUtf8(file);
}
