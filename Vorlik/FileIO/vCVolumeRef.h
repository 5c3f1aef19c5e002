#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Core/vCString.h"

class vCFRef;
class vCFolderRef;

// One mounted volume. Its path text is the volume's name followed by ":";
// for the volumes the desktop lists, that name is the mount point, so the
// references made inside it name real items. Volumes are numbered -1, -2,
// ... in the order the desktop lists them.
class vCVolumeRef : public vCBaseObject {
public:
    vCVolumeRef() = default;
    explicit vCVolumeRef(const vCString& text);
    virtual ~vCVolumeRef() = default;
    vCVolumeRef(const vCVolumeRef&) = delete;
    // Copies `path` and `refNum`; `valid` and `name` stay.
    vCVolumeRef& operator=(const vCVolumeRef& other);

    // Keeps the text without leading and trailing tab, space, LF and CR.
    void SetPath(const vCString& text);
    vCString GetPath() const { return path; }
    // References to items inside the volume; the caller deletes them. Null
    // when memory runs out.
    vCFRef* NewFileRef(const vCString& name) const;
    vCFolderRef* NewFolderRef(const vCString& name) const;

    i32 valid { 0 };
    vCString name;
    vCString path;
    i16 refNum { 0 };

private:
    vCString PathFollowedBy(const vCString& item) const;
};

// Counting (count below 0: counts and answers the number), or filling
// (count above 0: `names` and `refNums` have room for `count` entries; each
// name is a new 0-terminated 16-bit text from the allocation hooks, null when
// that failed). The caller releases both arrays and every name.
struct VolumeInfoList {
    i32 count { 0 };
    u16** names { nullptr };
    i32* refNums { nullptr };
};

i32 ListMountedVolumes(VolumeInfoList& list);
// Appends a new vCVolumeRef for every mounted volume: 0 (also with none), 5
// when memory runs out, 24 when a volume object cannot be made. The caller
// deletes the objects.
eResult GetVolumeList(vCArray<vCVolumeRef*>* list);
// No volume attribute of this system stands behind the bit: always 0.
bool TestVolumeAttributeBit(i16 refNum);
