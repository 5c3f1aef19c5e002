#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCString.h"

// The body of the update service's answer to a check:
//
//   ... "Results:[" KEY ":" value { "," KEY ":" value } "%%]" ...
//   ... "News:[" { item } [ "]" ... ]
//
// read as 8-bit text (Mac OS Roman) up to its first zero byte, except the
// news items: each is 16-bit text that starts with a byte-order mark (bytes
// FF FE: little-endian; FE FF: big-endian) and ends with the unit 0x2525
// ("%%"). Keys are compared without the case of a-z (UPTODATE, LATESTVER,
// UPDATEURL; others are ignored); values are kept as they stand.
//
// The results: latestVersion + ", " + upToDate, updateURL, then every news
// item. 16, with `results` emptied, for a body that is empty or longer than
// maxBytes, that lacks either section or the results' end, whose UPTODATE
// is empty or missing, or whose news hold an item without its mark or its
// end.
eResult ReadCheckReply(const u8* bytes, i64 length, i64 maxBytes, vCArray<vCString>& results);
