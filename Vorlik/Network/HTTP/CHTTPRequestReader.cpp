/*
 * Turns the bytes of one request into a status, a decoded path and a byte range. Feed collects the
 * header and, in the call that completes it, reads the request line, the header lines, the
 * authority of an absolute-form target and finally the path; the first refusal sets the status and
 * ends the reading. ResolveRange is applied afterwards, once the length of the body is known.
 */
#include "Vorlik/Network/HTTP/CHTTPRequestReader.h"

#include <cstring>
#include <glib.h>

namespace {

// Leaves room below the u64 limit and also fits a signed 64-bit offset.
constexpr u64 kMaxOffset = u64(1) << 62;

bool IsDigit(u16 c)
{
    return c >= '0' && c <= '9';
}

i32 HexValue(u16 c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ReadDecimal(const vCString& text, i32& at, u64& value)
{
    value = 0;
    i32 start = at;
    while (at < text.length && IsDigit(text.chars[at])) {
        u64 digit = u64(text.chars[at] - '0');
        // Tested before multiplying, so value cannot overflow. With a limit of 100, value 10 and
        // digit 1 give (100 - 1) / 10 = 9, and 10 > 9 refuses 101, while digit 0 still allows 100.
        if (value > (kMaxOffset - digit) / 10)
            return false;
        value = value * 10 + digit;
        ++at;
    }
    // False when there was no digit. at rests on the first unit that is not a digit, and callers
    // check what stands there.
    return at > start;
}

u16 Lower(u16 c)
{
    return c >= 'A' && c <= 'Z' ? u16(c + 32) : c;
}

bool SameNoCase(const vCString& a, const vCString& b)
{
    if (a.length != b.length)
        return false;
    for (i32 i = 0; i < a.length; ++i) {
        if (Lower(a.chars[i]) != Lower(b.chars[i]))
            return false;
    }
    return true;
}

bool IsHostUnit(u16 c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '-' || c == '.';
}

// "host[:port]" with a name or dotted address for host (no user part, no
// bracketed address) and port 80 when none is given.
bool SplitAuthority(const vCString& authority, vCString& host, u32& port)
{
    // "box:8080" gives "box" and 8080. In "a:b:80" the last colon leaves "a:b", whose own colon
    // then fails IsHostUnit; "box:" fails because no digit follows.
    i32 colon = authority.ReverseFind(vCString(":"));
    host = colon < 0 ? authority : authority.Left(colon);
    port = 80;
    if (colon >= 0) {
        i32 at = colon + 1;
        u64 value = 0;
        if (!ReadDecimal(authority, at, value) || at != authority.length || value == 0 || value > 65535)
            return false;
        port = u32(value);
    }
    if (host.IsEmpty())
        return false;
    for (i32 i = 0; i < host.length; ++i) {
        if (!IsHostUnit(host.chars[i]))
            return false;
    }
    return true;
}

// One component of a decoded path: not empty (a doubled "/"), not "." or "..".
bool IsPlainComponent(const char* p, size_t n)
{
    if (n == 0)
        return false;
    if (n == 1 && p[0] == '.')
        return false;
    // Only the exact names are refused: "..." and "..a" are ordinary components.
    return !(n == 2 && p[0] == '.' && p[1] == '.');
}

}

void CHTTPRequestReader::Finish(u32 answer)
{
    status = answer;
    m_stage = answer == 0 ? eStageDone : eStageFailed;
}

void CHTTPRequestReader::Feed(const char* bytes, u32 size, u32& used)
{
    used = 0;
    if (m_stage != eStageHeader)
        return;
    switch (m_header.Feed(bytes, size, used)) {
    case CHTTPHeaderBlock::eNeedMore:
        return;
    case CHTTPHeaderBlock::eComplete:
        break;
    // Too many bytes or lines, a malformed header and a lack of memory all answer 400.
    default:
        Finish(400);
        return;
    }
    vCString firstLine;
    if (m_header.Split(firstLine, keys, values) != eSuccess) {
        Finish(400);
        return;
    }
    u32 answer = ReadRequestLine(firstLine);
    if (answer != 0) {
        Finish(answer);
        return;
    }
    vCString host;
    // When a header is repeated the last one counts, because each match overwrites the earlier
    // value.
    for (i32 i = 0; i < keys.count; ++i) {
        if (keys[i] == "RANGE")
            ReadRange(values[i]);
        else if (keys[i] == "USER-AGENT")
            userAgent = values[i];
        else if (keys[i] == "HOST")
            host = values[i];
    }
    // Waits until the loop is over because Host may be any of the lines. An origin-form target
    // leaves m_authority empty and skips this check.
    if (!m_authority.IsEmpty() && !NamesThisServer(host)) {
        Finish(400);
        return;
    }
    Finish(DecodePath(target, path));
}

// METHOD SP target SP HTTP/1.x, nothing more.
u32 CHTTPRequestReader::ReadRequestLine(const vCString& line)
{
    i32 firstSpace = line.Find(vCString(" "));
    if (firstSpace <= 0)
        return 400;
    i32 secondSpace = line.Find(firstSpace + 1, vCString(" "));
    // An empty target is refused here, which makes reading target.chars[0] below valid. In "GET /a
    // HTTP/1.1" the spaces are at 3 and 6, so the target is 2 units from 4.
    if (secondSpace < 0 || secondSpace == firstSpace + 1)
        return 400;
    vCString version = line.Mid(secondSpace + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return 400;
    method = line.Left(firstSpace);
    target = line.Mid(firstSpace + 1, secondSpace - firstSpace - 1);
    if (target.chars[0] != '/' && !TakeAbsoluteForm())
        return 400;
    // Judged last, so a malformed line answers 400 whatever its method.
    return method == "GET" ? 0 : 405;
}

// "http://" (any case), an authority, then the path and query, which become
// the target; the authority is checked once the Host header is known.
bool CHTTPRequestReader::TakeAbsoluteForm()
{
    static const char kScheme[] = "http://";
    const i32 schemeLength = i32(sizeof kScheme) - 1;
    if (target.length < schemeLength)
        return false;
    for (i32 i = 0; i < schemeLength; ++i) {
        if (Lower(target.chars[i]) != u16(kScheme[i]))
            return false;
    }
    i32 end = schemeLength;
    while (end < target.length && target.chars[end] != '/' && target.chars[end] != '?')
        ++end;
    m_authority = target.Mid(schemeLength, end - schemeLength);
    vCString host;
    u32 port = 0;
    if (!SplitAuthority(m_authority, host, port))
        return false;
    vCString rest = target.Mid(end);
    target = vCString("/");
    if (!rest.IsEmpty() && rest.chars[0] == '/')
        target = rest;
    else
        target += rest;
    return true;
}

// The authority's host and port are the connection's own, or those the
// Host header gives; letters compare without case.
bool CHTTPRequestReader::NamesThisServer(const vCString& hostHeader) const
{
    vCString host, other;
    u32 port = 0, otherPort = 0;
    if (!SplitAuthority(m_authority, host, port))
        return false;
    if (!ownHost.IsEmpty() && port == ownPort && SameNoCase(host, ownHost))
        return true;
    return SplitAuthority(hostHeader, other, otherPort) && otherPort == port && SameNoCase(host, other);
}

// Only one range of bytes is served; anything else asks for the whole body.
void CHTTPRequestReader::ReadRange(const vCString& value)
{
    // The kind is set again only after the whole value has parsed, so every early return below
    // means the whole body.
    rangeKind = eRangeNone;
    vCString unit = value.Left(6);
    for (i32 i = 0; i < unit.length; ++i) {
        if (unit.chars[i] >= 'A' && unit.chars[i] <= 'Z')
            unit.chars[i] = u16(unit.chars[i] + 32);
    }
    if (unit != "bytes=")
        return;
    i32 at = 6;
    u64 first = 0, last = 0;
    if (at < value.length && value.chars[at] == '-') {
        ++at;
        if (!ReadDecimal(value, at, last) || at != value.length)
            return;
        rangeKind = eRangeSuffix;
        rangeLast = last;
        return;
    }
    // "bytes=0-99" reads 0, steps over "-" and reads 99. "bytes=0-1,5-6" stops at the comma, short
    // of the end, and is ignored, as is "bytes=9-5".
    if (!ReadDecimal(value, at, first) || at >= value.length || value.chars[at++] != '-')
        return;
    rangeHasLast = 0;
    if (at < value.length) {
        if (!ReadDecimal(value, at, last) || at != value.length || last < first)
            return;
        rangeHasLast = 1;
    }
    rangeKind = eRangeFrom;
    rangeFirst = first;
    rangeLast = last;
}

u32 CHTTPRequestReader::DecodePath(const vCString& rawPath, vCString& clean)
{
    clean.Free();
    // Units above 0x7F cannot come from a header block's bytes as UTF-8; the
    // raw target is ASCII with escapes, anything else is refused.
    i32 end = rawPath.length;
    // The query is cut off before decoding, so an escaped "%3F" stays part of the name.
    for (i32 i = 0; i < rawPath.length; ++i) {
        if (rawPath.chars[i] == '?') {
            end = i;
            break;
        }
    }
    if (end < 1 || rawPath.chars[0] != '/')
        return 404;
    CMemBlockT<char> bytes(end + 1, false);
    if (!bytes.data)
        return 404;
    size_t n = 0;
    for (i32 i = 1; i < end; ++i) {
        u16 c = rawPath.chars[i];
        // Applies to raw units only: "%C3%A9" passes as two decoded bytes, which the UTF-8 check
        // below accepts together.
        if (c >= 0x80)
            return 404;
        if (c == '%') {
            i32 high = i + 2 < end ? HexValue(rawPath.chars[i + 1]) : -1;
            i32 low = i + 2 < end ? HexValue(rawPath.chars[i + 2]) : -1;
            if (high < 0 || low < 0)
                return 404;
            c = u16(high * 16 + low);
            i += 2;
        }
        // Runs on the decoded value, so "%00" and "%5C" are caught as well.
        if (c < 0x20 || c == 0x7F || c == '\\')
            return 404;
        bytes.data[n++] = char(c);
    }
    // "/" alone is the folder's index; otherwise every component is a name.
    size_t start = 0;
    // Runs to i == n to close the last component. An escaped "/" separates too, so "/a%2F..%2Fb"
    // is refused for its ".."; "/a/" is refused because its last component is empty.
    for (size_t i = 0; i <= n; ++i) {
        if (i == n || bytes.data[i] == '/') {
            if (n > 0 && !IsPlainComponent(bytes.data + start, i - start))
                return 404;
            start = i + 1;
        }
    }
    bytes.data[n] = 0;
    if (!g_utf8_validate(bytes.data, gssize(n), nullptr))
        return 404;
    if (n > 0 && clean.SetFromUtf8(bytes.data, i64(n)) != eSuccess)
        return 404;
    return 0;
}

u32 ResolveRange(const CHTTPRequestReader& request, u64 length, u64& first, u64& last)
{
    first = 0;
    // An inclusive last cannot express an empty body: lengths 0 and 1 both give 0, so the caller
    // must look at length too.
    last = length == 0 ? 0 : length - 1;
    switch (request.rangeKind) {
    case CHTTPRequestReader::eRangeNone:
        return 200;
    case CHTTPRequestReader::eRangeFrom:
        if (request.rangeFirst >= length)
            return 416;
        first = request.rangeFirst;
        // With 1000 bytes, "bytes=900-2000" gives 900 to 999.
        if (request.rangeHasLast && request.rangeLast < last)
            last = request.rangeLast;
        return 206;
    case CHTTPRequestReader::eRangeSuffix:
        if (request.rangeLast == 0 || length == 0)
            return 416;
        // With 1000 bytes, "bytes=-300" starts at 700, and "bytes=-5000" starts at 0 instead of
        // wrapping below it.
        first = request.rangeLast < length ? length - request.rangeLast : 0;
        return 206;
    }
    return 200;
}
