#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Core/vCString.h"

// Which class built a path object. Nothing branches on it; it is recorded
// for callers that want to know.
enum ePathKind : i32 {
    ePathKindNone = 0,
    ePathKindFile = 1,
    ePathKindFileRef = 2,
    ePathKindRelative = 3,
    ePathKindFolder = 4,
};

// The root of the path objects: a kind and a path text, with the operations
// every kind of path answers. The text is a POSIX path ("/" separated).
class vCBasePath : public vCBaseObject {
public:
    vCBasePath(const vCString& text, ePathKind kind);
    vCBasePath(const vCBasePath& other);
    vCBasePath& operator=(const vCBasePath&) = delete;
    virtual ~vCBasePath();

    // 1 when the object's own text is not empty.
    virtual u32 IsValid() const;
    // Empties the text; 0, or 5 when memory runs out.
    virtual eResult Clear();
    // 0 here; the kinds that name real items look.
    virtual u32 Exists() const;
    // 10 here; folders can be created.
    virtual eResult Create();
    // Stores a copy of the text unchanged.
    virtual eResult SetPath(vCString text);
    // The full path: here a copy of the text.
    virtual vCString GetPath() const;

    ePathKind kind { ePathKindNone };
    vCString path;
};
