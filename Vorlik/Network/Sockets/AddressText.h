#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class vCString;
class CTCPSocket;

// IPv4 addresses are u32 in host order, the first octet in the most
// significant byte.

// True for exactly four decimal parts of 1 to 3 digits, each 0 to 255 and
// without leading zeros ("0" itself is fine). Anything else is a name for
// the resolver.
bool IsDottedQuad(const vCString& text);

// The address of a dotted quad; 0 for any text IsDottedQuad refuses.
u32 ParseDottedQuad(const vCString& text);

// "a.b.c.d" from the most significant octet down.
void FormatDottedQuad(vCString& out, u32 address);

// The socket's remote address and port: "a.b.c.d:port".
void FormatAddressPort(vCString& out, const CTCPSocket& socket);

// Splits "host", "host:" or "host:port". Without a port text the port is 0.
// A port text that is not a number from 1 to 65535 answers 6 (host and port
// untouched), rather than a port cut to 16 bits.
eResult SplitHostPort(const vCString& text, vCString& host, u16& port);

// Answers a dotted quad at once (0). Names are never looked up here: a
// synchronous look-up would stall the interface, so they answer 1; use
// CResolver.
u32 LookUpHostAddress(const vCString& host, u32& address);

// Sets out to the text shown where an address text has no source.
vCString& UnimplementedAddressText(vCString& out);
