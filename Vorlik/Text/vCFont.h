#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Core/vCDictionary.h"
#include "Vorlik/Core/vCResourceObject.h"

class vCStream;
class vCResourceDirectory;
class vCString;

// One FreeType face at one size, with kerning pairs of its own and (through
// the face) the glyph cache of the text renderer. Fonts come from 'font'
// records (the face reads a copy of the font file held here), from font
// files, or from installed families; every one the toolkit makes lives in the
// application's font pool, where vCFont::GetFont finds it by name.
//
// A pooled font serves every renderer, so a user sets the size it needs
// before each use. Sizes are whole pixels up to kMaxPixels; anything else is
// refused before it reaches FreeType.
class vCFont : public vCResourceObject {
public:
    static constexpr vResourceType kResourceType = MakeOSType('f', 'o', 'n', 't');
    static constexpr f32 kMaxPixels = 1000.0f;

    // A pair of character codes (not glyph indexes) and its value in font
    // units.
    class CKerning : public vCBaseObject {
    public:
        CKerning(u32 leftCode, u32 rightCode, i32 kerning)
            : left(leftCode)
            , right(rightCode)
            , value(kerning)
        {
        }
        virtual ~CKerning() = default;

        u32 left;
        u32 right;
        i32 value;
    };

    FT_Face face { nullptr };
    // The font file of a record font; the face reads from it.
    CMemBlockT<u8> fontData;
    // -1: not set in pixels.
    i32 pixelSize { -1 };
    // -1: not set in points.
    f32 pointSize { -1.0f };
    f32 widthScale { 1.0f };
    vCDictionary<CKerning*> kerningPairs;

    vCFont();
    ~vCFont() override;

    // Loads face 0 of a 'font' record by id or name. No stream, or the
    // application's second resource file, means that file with its
    // directory. The record's failures show their alert: 23 for a byte count
    // that cannot be read or does not fit its record, 5 when the bytes cannot
    // be held, 23 (or the stream's code) when they cannot be read, 24 when
    // FreeType cannot open them. A record that is not there answers the
    // seek's code without an alert. A failure leaves the font cleared.
    virtual eResult GetFromRes(vResourceID id, vCStream* file = nullptr, vCResourceDirectory* directory = nullptr);
    virtual eResult GetFromRes(const vCString& name, vCStream* file = nullptr,
        vCResourceDirectory* directory = nullptr);

    // Closes the face (and its glyph cache), frees the font data, forgets
    // the size and deletes the kerning pairs.
    void Clear();
    void ClearGlyphCache();

    // Sizes the face: one point is one pixel. Setting the size and width
    // scale already set does nothing (the glyph cache stays); a real change
    // drops the cache. 24 without a face, for sizes that are not finite, not
    // above 0 or above kMaxPixels (in either direction), or when FreeType
    // refuses; the stored size is then unchanged.
    eResult SetCharSize(f32 points, f32 scale);
    eResult SetPixelSize(i32 pixels, f32 scale);

    // The font's own pair (left, right) in 26.6 at the face's current
    // horizontal scale, rounded to whole pixels; 1 when the font holds no
    // such pair (whatever kerning the face itself has).
    eResult GetKerning(FT_Face withFace, u32 left, u32 right, i32* out) const;
    eResult GetKerning(u32 left, u32 right, i32* out) const;
    // Adds the pair, or replaces its value; the dictionary's code (5) when a
    // new pair cannot be inserted.
    eResult AddKerning(u32 left, u32 right, i32 value);

    // Opens a face of a font file (UTF-8 path) as this font's face, after
    // clearing the font; 24 when it does not open or the library is not
    // started.
    eResult OpenFileFace(const char* path, i32 faceIndex);

    // The pair order of the dictionary: by left code, then by right code.
    static i32 CompareKerningPairs(CKerning* probe, CKerning* element, void* context);

    // A new font loaded from a record and added to the font pool; the code
    // of the load, or of the pool (6 without an application), with nothing
    // left behind on failure.
    static eResult CreateFromRes(const vCString& name, vCStream* file, vCResourceDirectory* directory);
    static eResult CreateFromRes(vResourceID id, vCStream* file, vCResourceDirectory* directory);
    // A new pooled font from face 0 of a font file (path in the toolkit's
    // text, handed to the kernel as UTF-8): 0, 5, or 24 when the library is
    // not started, the file does not open or the pool refuses the font.
    static eResult CreateFromFile(const vCString& path, const vCString& name, u32 id);
    // A new pooled font from an installed family (see FindSystemFontFile).
    // When the family is not installed, the "Helvetica" record of the
    // second resource file stands in, else fontconfig's substitute for
    // "Helvetica"; the font is pooled under the requested name either way.
    // 24 when nothing opens.
    static eResult CreateFromSystem(const vCString& family, u32 id);
    // The pooled font of that name, made on first use: from the pool, else
    // a record of the second resource file, else an installed family (with
    // the stand-ins above). 24 before InitFontLibrary; 22 or 24 when the
    // font was made but is not found in the pool afterwards.
    static eResult GetFont(vCFont** out, const vCString& name);

private:
    // The library start the face was opened under.
    u32 m_generation { 0 };
    // The face, unless the library it was opened under has been stopped
    // (which closed it).
    FT_Face LiveFace() const;

    template<typename Key>
    eResult LoadRecord(const Key& key, vCStream* file, vCResourceDirectory* directory);
    eResult ReadFace(vCStream* stream);
    void SetIdentity(const vCString& newName, u32 id);
};

// The font file an installed family resolves to as vCFont::CreateFromSystem
// would resolve it (the family, else an installed "Helvetica"), as a path in
// `path`; empty, with 24, when neither is installed or the library is not
// started.
eResult GetSystemFontPath(const vCString& family, vCString& path);
