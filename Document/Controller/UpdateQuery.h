#pragma once

#include "Document/Controller/vCUpdateClient.h"
#include "Vorlik/Core/vCString.h"

// The update service, a setting in the string table: the server's host and
// the request path, separated by "|". Out of the box it is empty.
constexpr u32 kUpdateServiceText = 3000000072u;

// True when the service text names a server: a host before the "|" and a
// path after it. Without one no check can be made.
bool NamesUpdateServer(const vCString& hostAndPath);

// Appends the text's UTF-8 bytes to `out` with every byte outside the
// unreserved set (letters, digits, "-", ".", "_", "~") written as %XX.
eResult AppendPercentEscaped(vCString& out, const vCString& text);

// The update request target: the host, "|", the request path, then the
// query fields of `info`, each value escaped. `hostAndPath` holds the host
// and the path separated by "|".
eResult BuildUpdateTarget(const vCString& hostAndPath, const CUpdateClientInfo& info, vCString& target);
