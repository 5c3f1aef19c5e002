/*
 * Converts between IPv4 text and a number whose top byte is the first octet, and splits a port off
 * a host text. ReadQuad alone decides both whether a text is an address and what its value is, so
 * IsDottedQuad and ParseDottedQuad cannot disagree. Nothing here touches the network.
 */
#include "Vorlik/Network/Sockets/AddressText.h"

#include <cstdio>

#include "Vorlik/Core/vCString.h"
#include "Vorlik/Network/Sockets/CTCPSocket.h"

namespace {

bool IsDigit(u16 c)
{
    return c >= '0' && c <= '9';
}

// Reads one octet from text[*at]: 1 to 3 digits, no leading zero, at most
// 255. Leaves *at after it.
bool ReadOctet(const vCString& text, i32* at, u32* octet)
{
    i32 start = *at;
    u32 value = 0;
    // Reads up to four digits so that "1234" fails the count below instead of passing as 123;
    // value stays at 9999 or less and cannot overflow.
    while (*at < text.length && IsDigit(text.chars[*at]) && *at - start < 4) {
        value = value * 10 + u32(text.chars[*at] - '0');
        ++*at;
    }
    i32 digits = *at - start;
    if (digits < 1 || digits > 3 || value > 255)
        return false;
    if (digits > 1 && text.chars[start] == '0')
        return false;
    *octet = value;
    return true;
}

bool ReadQuad(const vCString& text, u32* address)
{
    u32 result = 0;
    i32 at = 0;
    for (i32 part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.length || text.chars[at] != '.')
                return false;
            ++at;
        }
        u32 octet = 0;
        if (!ReadOctet(text, &at, &octet))
            return false;
        result = (result << 8) | octet;
    }
    if (at != text.length)
        return false;
    *address = result;
    return true;
}

}

bool IsDottedQuad(const vCString& text)
{
    u32 ignored = 0;
    return ReadQuad(text, &ignored);
}

u32 ParseDottedQuad(const vCString& text)
{
    u32 address = 0;
    return ReadQuad(text, &address) ? address : 0;
}

void FormatDottedQuad(vCString& out, u32 address)
{
    char text[16];
    snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
        (address >> 8) & 0xFF, address & 0xFF);
    out.Set(text);
}

void FormatAddressPort(vCString& out, const CTCPSocket& socket)
{
    FormatDottedQuad(out, socket.remoteAddress);
    char port[8];
    snprintf(port, sizeof port, ":%u", u32(socket.remotePort));
    out += vCString(port);
}

eResult SplitHostPort(const vCString& text, vCString& host, u16& port)
{
    i32 colon = text.Find(vCString(":"));
    if (colon < 0) {
        host = text;
        port = 0;
        return eSuccess;
    }
    u32 value = 0;
    for (i32 i = colon + 1; i < text.length; ++i) {
        if (!IsDigit(text.chars[i]))
            return eBadParameter;
        value = value * 10 + u32(text.chars[i] - '0');
        // Tested after each digit, so value is at most 655359 here and a long digit text cannot
        // wrap round to a valid port.
        if (value > 65535)
            return eBadParameter;
    }
    // "host:" passes with port 0, while "host:0" is refused.
    if (colon + 1 < text.length && value == 0)
        return eBadParameter;
    host = text.Left(colon);
    port = u16(value);
    return eSuccess;
}

u32 LookUpHostAddress(const vCString& host, u32& address)
{
    if (!IsDottedQuad(host))
        return eGenericFailure;
    address = ParseDottedQuad(host);
    return eSuccess;
}

vCString& UnimplementedAddressText(vCString& out)
{
    out.Set("Not yet implemented on mac version");
    return out;
}
