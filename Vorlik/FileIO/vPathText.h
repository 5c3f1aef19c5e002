#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCString.h"

// Small text operations the path code shares. They work on the units as they
// stand (a NUL unit is copied like any other, never taken as an end), so a
// path is never silently shortened into one that names something else.

// `count` units of `text` from `start`, both clipped to the text.
vCString SubText(const vCString& text, i32 start, i32 count);
// The text without its first `first` and its last `last` units; empty when
// the text is shorter than that.
vCString TrimText(const vCString& text, i32 first, i32 last);
// Appends units; 5 when memory runs out (the text is then unchanged).
eResult AppendUnits(vCString& text, const u16* units, i32 count);
eResult AppendText(vCString& text, const vCString& tail);
eResult AppendUnit(vCString& text, u16 unit);
// Replaces the text by a copy of `source`, NUL units included.
eResult AssignText(vCString& text, const vCString& source);

u16 FirstUnit(const vCString& text);
u16 LastUnit(const vCString& text);
bool HasUnit(const vCString& text, u16 unit);

// A text that begins with "/" is an absolute path: every other character of
// it, ":" and "\" among them, belongs to a name, since Linux allows both in
// file names. Only the program's own relative texts (resource paths, the
// lines of the lists it reads) use ":" and "\" as separators; this rewrites
// them to "/" in such a text and leaves an absolute path alone.
void RewriteRelativeSeparators(vCString& text);

// ASCII a to z upper-cased, nothing else changed.
void UpperCaseAscii(vCString& text);

// One name that may be joined under a folder: not empty, not "." or "..", and
// free of "/", NUL and control characters.
bool IsSafeName(const vCString& name);
// A bare file name, stricter than a safe one: no folder part, nothing that
// climbs, and no ":" or "\" either, which the path classes would turn into a
// separator when they join it into a relative text.
bool IsBareFileName(const vCString& name);
// A path that may be joined under a base: no component is "." or "..", and
// no unit is NUL or a control character. Leading, trailing and repeated "/"
// are allowed (they cannot leave the base). ":" and "\" count as separators
// when the text is relative, as everywhere in relative texts.
bool IsSafeSubPath(const vCString& path);
