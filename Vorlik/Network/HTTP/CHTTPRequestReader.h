#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Network/HTTP/CHTTPHeaderBlock.h"

// Reads the one request a file server answers: "GET", a path from "/" (or
// the absolute form "http://host[:port]/path" when it names this server),
// and "HTTP/1.x", then header lines, within CHTTPHeaderBlock's bounds. The path
// is decoded once ("%2541" gives "%41") and then refused when it could name
// anything outside the served folder or confuse a file system: a ".."
// component, a backslash, a control character (NUL included), a second
// leading "/", or bytes that are not UTF-8. What is left is a clean relative
// path. A query ("?" on) is not part of it.
class CHTTPRequestReader {
public:
    enum eStage : u32 { eStageHeader, eStageDone, eStageFailed };

    CHTTPRequestReader() = default;
    CHTTPRequestReader(const CHTTPRequestReader&) = delete;
    CHTTPRequestReader& operator=(const CHTTPRequestReader&) = delete;

    // Takes bytes of the request; `used` tells how many. Once the header is
    // complete (or refused), status says the answer: 0 to serve path, else
    // 400 (malformed or too large, or an absolute-form target naming another
    // server), 404 (a path refused), 405 (a method other than GET). Bytes
    // after the header are left alone.
    void Feed(const char* bytes, u32 size, u32& used);
    eStage Stage() const { return m_stage; }

    // The byte range asked for, as this server understands it. eRangeNone
    // for no Range header, several ranges or another unit (the whole file
    // is sent); eRangeFrom "bytes=a-" and "bytes=a-b"; eRangeSuffix
    // "bytes=-n" (the last n bytes).
    enum eRangeKind : u32 { eRangeNone, eRangeFrom, eRangeSuffix };

    u32 status { 0 };
    vCString method;
    // The raw target as sent (of an absolute-form target its path, "/" when
    // it has none), and the decoded relative path (no leading "/"; empty for
    // "/").
    vCString target;
    vCString path;
    vCString userAgent;
    eRangeKind rangeKind { eRangeNone };
    u64 rangeFirst { 0 };
    u64 rangeLast { 0 };
    u32 rangeHasLast { 0 };
    vCArray<vCString> keys;
    vCArray<vCString> values;
    // The address and port the connection arrived on, set before the first
    // Feed: an absolute-form target is served when its host and port are
    // these, or those of the Host header.
    vCString ownHost;
    u16 ownPort { 0 };

    // A path decoded once and checked as above: 0 and the clean path, or
    // 404. Public for the tests of the rules themselves.
    static u32 DecodePath(const vCString& rawPath, vCString& clean);

private:
    void Finish(u32 answer);
    u32 ReadRequestLine(const vCString& line);
    bool TakeAbsoluteForm();
    bool NamesThisServer(const vCString& hostHeader) const;
    void ReadRange(const vCString& value);

    CHTTPHeaderBlock m_header;
    eStage m_stage { eStageHeader };
    // "host[:port]" of an absolute-form target; empty for the origin form.
    vCString m_authority;
};

// The first n of [begin, end] that the request's range selects in a body of
// `length` bytes: 200 with the whole body, 206 with first..last (inclusive,
// clamped to length - 1), or 416 when no byte of it exists.
u32 ResolveRange(const CHTTPRequestReader& request, u64 length, u64& first, u64& last);
