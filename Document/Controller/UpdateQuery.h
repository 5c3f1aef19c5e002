#pragma once

#include "Document/Controller/vCUpdateClient.h"
#include "Vorlik/Core/vCString.h"

// Appends the text's UTF-8 bytes to `out` with every byte outside the
// unreserved set (letters, digits, "-", ".", "_", "~") written as %XX.
eResult AppendPercentEscaped(vCString& out, const vCString& text);

// The update request target: the host, "|", the request path, then the
// query fields of `info`, each value escaped. `hostAndPath` holds the host
// and the path separated by "|".
eResult BuildUpdateTarget(const vCString& hostAndPath, const CUpdateClientInfo& info, vCString& target);
