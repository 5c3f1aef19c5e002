/*
 * Turns the update service setting and the client's details into the target string of an update
 * check. The setting is split at "|" into host and path, and each query value is percent-escaped
 * as it is appended. The first append that fails ends the building, and its code is returned.
 */
#include "Document/Controller/UpdateQuery.h"

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vCArray.h"

namespace {

bool Unreserved(u8 c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

}

bool NamesUpdateServer(const vCString& hostAndPath)
{
    // A blank host does not count: " |/check" is refused, since trimming spaces and tabs leaves
    // nothing.
    vCArray<vCString> parts;
    return hostAndPath.Split(parts, u16('|')) == 2 && !parts[0].TrimmedCharacters(vCString(" \t")).IsEmpty();
}

eResult AppendPercentEscaped(vCString& out, const vCString& text)
{
    char* bytes = text.NewUtf8();
    // A null buffer is a failure only when there was text to convert.
    if (!bytes)
        return text.IsEmpty() ? eSuccess : eOutOfMemory;
    static const char kHex[] = "0123456789ABCDEF";
    eResult result = eSuccess;
    for (const char* p = bytes; *p && result == eSuccess; ++p) {
        u8 c = u8(*p);
        if (Unreserved(c)) {
            const u16 unit[2] = { c, 0 };
            result = out += unit;
        } else {
            // The high half comes first: the byte 0xC3 becomes %C3, a space %20.
            const u16 units[4] = { u16('%'), u16(kHex[c >> 4]), u16(kHex[c & 15]), 0 };
            result = out += units;
        }
    }
    MemHookFree(bytes);
    return result;
}

eResult BuildUpdateTarget(const vCString& hostAndPath, const CUpdateClientInfo& info, vCString& target)
{
    vCArray<vCString> parts;
    if (hostAndPath.Split(parts, u16('|')) != 2)
        return eBadParameter;
    // The target stays untouched until the setting has split in two; a later failure leaves it
    // partly built.
    target = parts[0];
    struct Field {
        const char* name;
        const vCString* value;
    };
    vCString linux("Linux");
    const Field fields[] = { { "lang=", &info.language }, { "&version=", &info.version },
        { "&buildtype=", &linux }, { "&buildstring=", &info.buildString }, { "&platform=", &info.platform } };
    eResult result = target += vCString("|");
    if (result == eSuccess)
        result = target += parts[1];
    for (const Field& f : fields) {
        if (result == eSuccess)
            result = target += vCString(f.name);
        if (result == eSuccess)
            result = AppendPercentEscaped(target, *f.value);
    }
    return result;
}
