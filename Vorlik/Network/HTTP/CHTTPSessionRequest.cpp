// The client's request: the address or host name and port to connect to,
// the request target and header lines checked and encoded, and the request
// queued to send once connected.
#include "Vorlik/Network/HTTP/CHTTPSession.h"

#include "Vorlik/Network/HTTP/HTTPSessionHelpers.h"
#include "Vorlik/Network/Sockets/AddressText.h"

namespace {

constexpr u16 kDefaultHTTPPort = 80;

// No colon or bracket passes, so a bracketed IPv6 literal is refused along with spaces and control
// characters.
bool IsHostUnit(u16 c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The host ends up in the Host line as well as in name resolution, so it is checked before either
// uses it.
bool IsValidHost(const vCString& host)
{
    if (host.IsEmpty())
        return false;
    for (i32 i = 0; i < host.length; ++i) {
        if (!IsHostUnit(host.chars[i]))
            return false;
    }
    return true;
}

// Printable ASCII only: what may stand in a header line.
bool IsHeaderText(const vCString& text)
{
    for (i32 i = 0; i < text.length; ++i) {
        if (text.chars[i] < 0x20 || text.chars[i] > 0x7E)
            return false;
    }
    return true;
}

// The request target: control characters refused, spaces and everything
// beyond ASCII (as UTF-8) percent-encoded, the rest as given.
u32 EncodeTarget(const vCString& path, vCString& out)
{
    out.Free();
    for (i32 i = 0; i < path.length; ++i) {
        // This runs before anything is encoded, because a CR or LF in the target would end the
        // request line early.
        if (path.chars[i] < 0x20 || path.chars[i] == 0x7F)
            return eBadParameter;
    }
    if (path.IsEmpty())
        return eBadParameter;
    char* utf8 = path.NewUtf8();
    if (!utf8)
        return eOutOfMemory;
    static const char kHex[] = "0123456789ABCDEF";
    u32 result = eSuccess;
    for (const char* p = utf8; *p && result == eSuccess; ++p) {
        u8 c = u8(*p);
        // A space becomes "%20", and U+00E9, which is C3 A9 in UTF-8, becomes "%C3%A9". A '%'
        // passes unchanged, so a path that is already escaped is not escaped twice.
        if (c == ' ' || c >= 0x80) {
            u16 escape[4] = { '%', u16(kHex[c >> 4]), u16(kHex[c & 15]), 0 };
            result = out += escape;
        } else {
            out += u16(c);
        }
    }
    // The loop stops through its condition and not by a return, so the text is freed on failure
    // too.
    MemHookFree(utf8);
    return result;
}

}

// The request is built into sendBlock before the socket is opened, so a bad path, name or header
// fails without a connection being tried. With isClient zero only the host text is split and the
// started callback called.
u32 CHTTPSession::GetURL(u32 isClient, const vCString& hostPort, const vCString& path, const vCString& folder,
    const vCString& localName_, u64 rangeStart_)
{
    serverMode = isClient == 0;
    clientMode = isClient;
    vCString host;
    u16 port = 0;
    u32 result = SplitHostPort(hostPort, host, port);
    if (result != eSuccess)
        return result;
    if (port == 0)
        port = kDefaultHTTPPort;
    if (isClient) {
        if (!IsValidHost(host))
            return eBadParameter;
        // Must be set before SendRequest, which puts hostText in the Host line.
        hostText = host;
        result = SendRequest(path, folder, localName_, rangeStart_);
        if (result != eSuccess)
            return result;
        InstallSocketHandlers();
        result = Open(port);
        if (result == eSuccess)
            result = ResolveAndConnect(host, port);
        if (result != eSuccess)
            return result;
        requestPort = port;
        // Covers the wait for the response header; AcceptResponseHeader replaces it with one based
        // on bodyTimeoutMs.
        m_deadline = NowMs() + headerTimeoutMs;
    }
    return callbacks.startedCallback ? callbacks.startedCallback(this) : u32(eSuccess);
}

// A client connects here by number, without name resolution; address is in host byte order.
// StartAccepted also calls this with isClient zero, and then the other arguments are ignored and
// only the clocks and the started callback matter.
u32 CHTTPSession::GetFromAddress(u32 isClient, u32 address, u16 port, const vCString& path, const vCString& folder,
    const vCString& localName_, u64 rangeStart_)
{
    responseStarted = 0;
    serverMode = isClient == 0;
    clientMode = isClient;
    if (isClient) {
        FormatDottedQuad(hostText, address);
        u32 result = SendRequest(path, folder, localName_, rangeStart_);
        if (result != eSuccess)
            return result;
        InstallSocketHandlers();
        result = Open(port);
        if (result == eSuccess)
            result = ConnectTo(address, port);
        if (result != eSuccess)
            return result;
        requestPort = port;
        m_deadline = NowMs() + headerTimeoutMs;
    } else {
        // HeaderWaitSince hands this time out while the request header is still awaited, and
        // ReceiveRequest moves the deadline on once the header has been read.
        m_startedAt = NowMs();
        m_deadline = m_startedAt + requestTimeoutMs;
    }
    return callbacks.startedCallback ? callbacks.startedCallback(this) : u32(eSuccess);
}

// Each refused character is swapped for one '_', so the length stays the same: "a/b:c.txt" becomes
// "a_b_c.txt". requestName keeps the name as given.
void CHTTPSession::MakeLocalFileName(const vCString& name)
{
    requestName = name;
    localName = name;
    for (i32 i = 0; i < localName.length; ++i) {
        u16 c = localName.chars[i];
        if (c == '*' || c == '?' || c == '\\' || c == '/' || c == ':')
            localName.chars[i] = '_';
    }
}

// Checks every part and leaves the finished request in sendBlock without sending it. An empty
// local name is allowed: OpenBody then keeps the body in memory.
u32 CHTTPSession::SendRequest(const vCString& path, const vCString& folder, const vCString& localName_, u64 rangeStart_)
{
    // Neither name holds a character that MakeLocalFileName replaces, so both would get through it
    // and stand for a folder instead of a file.
    if (localName_ == "." || localName_ == "..")
        return eBadParameter;
    for (i32 i = 0; i < localName_.length; ++i) {
        if (localName_.chars[i] < 0x20 || localName_.chars[i] == 0x7F)
            return eBadParameter;
    }
    if (!IsHeaderText(httpVersion) || !IsHeaderText(userAgent))
        return eBadParameter;
    MakeLocalFileName(localName_);
    requestName = localName_;
    downloadFolder = folder;
    if (userAgent.IsEmpty())
        userAgent = "Vorlik HTTP";
    vCString target;
    u32 result = EncodeTarget(path, target);
    if (result != eSuccess)
        return result;
    // Only the start of the request line. The first pair from BuildRequestHeaders completes it, so
    // with httpVersion "1.1" the path "/a b" gives "GET /a%20b HTTP/1.1".
    vCString text("GET ");
    text += target;
    text += vCString(" ");
    HTTPHeaderList keys, values;
    result = BuildRequestHeaders(keys, values, rangeStart_);
    if (result == eSuccess)
        result = AppendHeaderLines(keys, values, text);
    if (result != eSuccess)
        return result;
    // Checked after BuildRequestHeaders because its callback may have added or changed pairs. A CR
    // or LF in one of them would otherwise start a header line of its own.
    for (i32 i = 0; i < keys.count; ++i) {
        if (!IsHeaderText(keys[i]) || !IsHeaderText(values[i]))
            return eBadParameter;
    }
    result = AsciiBytes(text, sendBlock);
    if (result != eSuccess) {
        sendBlock.SetSize(0, false);
        return result;
    }
    // AcceptResponseHeader compares the start of a 206 range with this value, and takes a 200 only
    // when it is zero.
    m_resumeFrom = rangeStart_;
    serverMode = 0;
    clientMode = 1;
    if (callbacks.requestQueuedCallback) {
        // The bytes to send are encoded already, so changes the callback makes to this copy do not
        // reach the request.
        vCString copy(text);
        callbacks.requestQueuedCallback(this, &copy);
    }
    return eSuccess;
}

u32 CHTTPSession::BuildRequestHeaders(HTTPHeaderList& keys, HTTPHeaderList& values, u64 rangeStart_)
{
    vCString version("HTTP/");
    version += httpVersion;
    // The version stands as a key with an empty value, which AppendHeaderLines writes without a
    // trailing space.
    u32 result = AddPair(keys, values, version, vCString());
    if (result == eSuccess)
        result = AddPair(keys, values, "Host:", hostText);
    if (result == eSuccess)
        result = AddPair(keys, values, "User-Agent:", userAgent);
    if (result == eSuccess)
        result = AddPair(keys, values, "Connection:", "close");
    // The empty value asks for no content coding, as the body is written out just as it arrives.
    if (result == eSuccess)
        result = AddPair(keys, values, "Accept-Encoding:", vCString());
    // The range is open at the end: a start of 1000 sends "Range: bytes=1000-". A start of zero
    // sends no Range line.
    if (result == eSuccess && rangeStart_ != 0) {
        vCString range("bytes=");
        range += Decimal(rangeStart_);
        range += vCString("-");
        result = AddPair(keys, values, "Range:", range);
    }
    if (result != eSuccess)
        return result;
    if (callbacks.addRequestHeadersCallback)
        return callbacks.addRequestHeadersCallback(&keys, &values, callbacks.addRequestHeadersContext);
    return eSuccess;
}

u32 CHTTPSession::AppendHeaderLines(const HTTPHeaderList& keys, const HTTPHeaderList& values, vCString& text)
{
    // The lists run in parallel by index, and a callback that was handed both may have left them
    // unequal.
    if (keys.count != values.count)
        return eGenericFailure;
    vCString lines;
    for (i32 i = 0; i < keys.count; ++i) {
        lines += keys[i];
        if (!values[i].IsEmpty()) {
            lines += vCString(" ");
            lines += values[i];
        }
        lines += vCString("\r\n");
    }
    lines += vCString("\r\n");
    return text += lines;
}

// Here at marks the line end before the current line. In "A\r\nb: c\r\n\r\n" it is first 1, the
// next line end is at 7, and the 4 characters from 3 give "b: c". The line end at 9 then follows
// directly, which is the blank line that ends the block. A block without one fails, though pairs
// found so far stay in the lists.
u32 CHTTPSession::SplitHeaderBlock(const vCString& block, vCString& firstLine, HTTPHeaderList& keys, HTTPHeaderList& values)
{
    const vCString lineEnd("\r\n");
    i32 at = block.Find(lineEnd);
    if (at < 0)
        return eGenericFailure;
    firstLine = block.Left(at);
    const vCString trim("\t \n\r");
    for (;;) {
        i32 next = block.Find(at + 1, lineEnd);
        if (next < 0)
            return eGenericFailure;
        if (next == at + 2)
            return eSuccess;
        vCString line = block.Mid(at + 2, next - at - 2);
        at = next;
        vCString key, value;
        // The first colon divides the line, so "Host: a:80" keeps "a:80" as its value. A line
        // without a colon becomes a key with an empty value.
        i32 colon = line.Find(vCString(":"));
        if (colon >= 0) {
            key = line.Left(colon);
            value = line.Mid(colon + 1);
        } else {
            key = line;
        }
        key.TrimCharacters(trim);
        value.TrimCharacters(trim);
        // Keys come out in upper case and without the colon, so "Host" is stored as "HOST".
        for (i32 i = 0; i < key.length; ++i) {
            if (key.chars[i] >= 'a' && key.chars[i] <= 'z')
                key.chars[i] = u16(key.chars[i] - 32);
        }
        if (AddPair(keys, values, key, value) != eSuccess)
            return eOutOfMemory;
    }
}

