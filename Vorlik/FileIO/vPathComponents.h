#pragma once

#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCString.h"

// Taking a path text apart and putting it together again. Each function works
// on its own copy of the path. In a relative text ":" and "\" separate
// components like "/" (the program's own relative texts are written with
// colons); in an absolute path (one that begins with "/") they are ordinary
// characters of a name. Empty components between repeated separators are
// skipped.
//
// A name whose only "." is its first character (".profile") has no
// extension, and neither has a name that ends in "." ("sky."): in both the
// base name is the whole name. A text that ends in "/" gives no "/" as the
// last element of its component list.

// The text after the last separator, a trailing separator not counting;
// "/" alone (or only separators) gives "/".
vCString NSLastPathComponent(vCString path);
// Appends the components in order ("/" first for an absolute path); 6 when
// `parts` is null.
eResult NSPathComponents(vCString path, vCArray<vCString>* parts);
// The first component: "/" for an absolute path, else the first name.
vCString NSFirstPathComponent(vCString path);
// The path without as many leading units as the first component and as many
// trailing units as the last component has.
vCString NSMiddlePath(vCString path);
// The path without as many trailing units as its last component has. The cut
// counts units: for a text that ends in "/" the trailing "/" is among them.
vCString NSParentPath(vCString path);
// "." and the extension of the last component, or empty.
vCString NSPathExtension(vCString path);
// The last component without its extension.
vCString NSBaseName(vCString path);
// Joins root, folder part, name and extension with single "/" at the seams
// and a "." before the extension when neither side has one. Separators are
// not rewritten.
vCString MakePathFromParts(vCString root, vCString middle, vCString name, vCString ext);
