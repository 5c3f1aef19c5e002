#pragma once

#include <cinttypes>
#include <cstdio>
#include <glib.h>

#include "Vorlik/Network/HTTP/CHTTPSession.h"

// The small steps the session's files share: the clock, the handlers'
// context, and the header lines' text.

inline i64 NowMs()
{
    return g_get_monotonic_time() / 1000;
}

inline CHTTPSession* SessionOf(void* context)
{
    // Every handler below is installed with its session as context.
    return static_cast<CHTTPSession*>(context);
}

inline vCString Decimal(u64 value)
{
    char text[24];
    snprintf(text, sizeof text, "%" PRIu64, value);
    return vCString(text);
}

// A header text as bytes; 6 for anything but printable ASCII, CR and LF.
inline u32 AsciiBytes(const vCString& text, CMemBlockT<char>& out)
{
    if (!out.SetSize(text.length, false))
        return eOutOfMemory;
    for (i32 i = 0; i < text.length; ++i) {
        u16 c = text.chars[i];
        if ((c < 0x20 && c != '\r' && c != '\n') || c > 0x7E)
            return eBadParameter;
        out.data[i] = char(c);
    }
    return eSuccess;
}

inline u32 AddPair(HTTPHeaderList& keys, HTTPHeaderList& values, const vCString& key, const vCString& value)
{
    if (keys.Add(key) != eSuccess || values.Add(value) != eSuccess)
        return eOutOfMemory;
    return eSuccess;
}
