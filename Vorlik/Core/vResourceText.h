#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCString.h"

class vCStream;

// Helpers shared by the readers of the string table and the resource file.

// True for a file stream that is open. The string table and the resource
// directory read only from files; a memory stream, or a file stream whose
// position cannot be read because nothing is open, is refused.
bool IsOpenFileStream(vCStream* stream);

// Reads one 16-bit text line and removes the line feed that the line reader
// leaves in place of the line end. A line ended by NUL, or by the end of the
// data, comes back whole: only that line feed is ever removed.
eResult ReadResourceLine(vCStream* stream, vCString& line);

// Removes a last unit that is a line feed.
void DropLineEnd(vCString& line);

// Appends a copy of text; 5, with the array unchanged, when the array cannot
// grow or the copy cannot be made (a plain Add would keep an empty string).
eResult AppendStringCopy(vCArray<vCString>& array, const vCString& text);

// Sets target to a copy of text; 5 and target unchanged when memory runs out.
eResult CopyString(vCString& target, const vCString& text);

// Equality of two names for look-ups: an empty name never matches.
bool SameName(const vCString& a, const vCString& b);
