/*
 * Turns a font name into a file path and face index by asking fontconfig for its best match. A
 * request is parsed into family and style, matched, and then either checked against what was asked
 * or accepted as it is, depending on whether a substitute will do. The path is copied out before
 * the match that owns it is destroyed.
 */
#include "Vorlik/Text/vSystemFonts.h"

#include <cstring>
#include <string>

#include <fontconfig/fontconfig.h>

namespace {

struct FontRequest {
    std::string family;
    bool bold { false };
    bool italic { false };
};

bool EndsWith(const std::string& text, const char* suffix)
{
    size_t n = strlen(suffix);
    // The text must be longer than the suffix, so a name that is nothing but " Bold" keeps it and
    // the family does not become empty.
    return text.size() > n && text.compare(text.size() - n, n, suffix) == 0;
}

// "Family Bold Italic", "Family Bold", "Family Italic" or "Family".
FontRequest ParseRequest(const char* name)
{
    FontRequest request;
    request.family = name;
    // Italic is removed first because it stands last: "Foo Bold Italic" becomes "Foo Bold", then
    // "Foo". "Foo Italic Bold" loses only its Bold and asks for the family "Foo Italic".
    if (EndsWith(request.family, " Italic")) {
        request.italic = true;
        request.family.resize(request.family.size() - strlen(" Italic"));
    }
    if (EndsWith(request.family, " Bold")) {
        request.bold = true;
        request.family.resize(request.family.size() - strlen(" Bold"));
    }
    return request;
}

FcPattern* MatchRequest(const FontRequest& request)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must run before FcFontMatch, which expects a pattern completed by the
    // configuration and the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    // The match is a pattern of its own, and the caller must destroy it.
    return match;
}

bool HasFamily(FcPattern* match, const std::string& family)
{
    FcChar8* name = nullptr;
    // A font can carry several family names, for example in different languages; any of them may
    // match.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
            return true;
    }
    return false;
}

bool HasStyle(FcPattern* match, const FontRequest& request)
{
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    // Only requested styles are checked: demibold is enough for bold, oblique passes as italic,
    // and a plain request accepts any weight. A missing property keeps its regular or roman
    // default and so fails a styled request.
    if (request.bold && weight < FC_WEIGHT_DEMIBOLD)
        return false;
    if (request.italic && slant == FC_SLANT_ROMAN)
        return false;
    return true;
}

// A path that does not fit is refused, not cut: a cut path names another
// file, or none.
eResult CopyMatchFile(FcPattern* match, char* path, i32* faceIndex)
{
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file)
        return eCreateFailed;
    size_t length = strlen(reinterpret_cast<const char*>(file));
    // The longest path accepted is 255 bytes, leaving room for the terminator that the copy
    // includes.
    if (length == 0 || length >= size_t(kFontPathBytes))
        return eCreateFailed;
    memcpy(path, file, length + 1);
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    if (faceIndex)
        *faceIndex = i32(index);
    return eSuccess;
}

eResult FindFont(const FontRequest& request, bool anyFamily, char* path, i32* faceIndex)
{
    if (request.family.empty())
        return eCreateFailed;
    FcPattern* match = MatchRequest(request);
    if (!match)
        return eCreateFailed;
    eResult result = eCreateFailed;
    if (anyFamily || (HasFamily(match, request.family) && HasStyle(match, request)))
        result = CopyMatchFile(match, path, faceIndex);
    FcPatternDestroy(match);
    return result;
}

}

eResult FindSystemFontFile(const char* name, char* path, i32* faceIndex)
{
    if (!name || !path)
        return eBadParameter;
    path[0] = 0;
    // A family whose own name ends in a style word is tried whole first.
    FontRequest whole;
    whole.family = name;
    if (FindFont(whole, false, path, faceIndex) == eSuccess)
        return eSuccess;
    FontRequest styled = ParseRequest(name);
    // Without a style word the second search would repeat the first. "Foo Bold" is thus tried as a
    // family of that name, then as the bold member of "Foo".
    if (!styled.bold && !styled.italic)
        return eCreateFailed;
    return FindFont(styled, false, path, faceIndex);
}

eResult FindSubstituteFontFile(const char* name, char* path, i32* faceIndex)
{
    if (!name || !path)
        return eBadParameter;
    path[0] = 0;
    // The name is parsed at once: with any family accepted, a search for the whole name would
    // already succeed and the style would be lost.
    return FindFont(ParseRequest(name), true, path, faceIndex);
}
