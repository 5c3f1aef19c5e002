/*
 * Lists the mounted volumes and makes references to items inside them. GetVolumeList calls
 * ListMountedVolumes twice, first to count and then to fill arrays of that size, turns the entries
 * into vCVolumeRef objects and releases the arrays whatever the result. The ":" it puts after each
 * mount point is turned back into a "/" when PathFollowedBy joins an item to it.
 */
#include "Vorlik/FileIO/vCVolumeRef.h"

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/FileIO/vCDesktopHost.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFolderRef.h"
#include "Vorlik/FileIO/vKernelText.h"
#include "Vorlik/FileIO/vPathText.h"

vCVolumeRef::vCVolumeRef(const vCString& text)
{
    SetPath(text);
}

vCVolumeRef& vCVolumeRef::operator=(const vCVolumeRef& other)
{
    if (&other != this) {
        path = other.path;
        refNum = other.refNum;
    }
    return *this;
}

void vCVolumeRef::SetPath(const vCString& text)
{
    path = text.TrimmedCharacters(vCString("\t \n\r"));
    valid = 1;
}

vCString vCVolumeRef::PathFollowedBy(const vCString& item) const
{
    vCString joined = path;
    // A mount point is an absolute path, where ":" would be part of a name:
    // its closing ":" stands for the separator.
    if (FirstUnit(joined) == '/' && LastUnit(joined) == ':') {
        // "/media/disk:" and "a.txt" give "/media/disk/a.txt"; the root's "/:" becomes "/" and
        // takes no second slash. A text like "Disk:" does not start with "/" and keeps its colon.
        joined = TrimText(joined, 0, 1);
        if (LastUnit(joined) != '/')
            AppendUnit(joined, '/');
    }
    AppendText(joined, item);
    return joined;
}

vCFRef* vCVolumeRef::NewFileRef(const vCString& item) const
{
    return new vCFRef(PathFollowedBy(item));
}

vCFolderRef* vCVolumeRef::NewFolderRef(const vCString& item) const
{
    vCFolderRef* folder = new vCFolderRef();
    if (!folder)
        return nullptr;
    if (folder->SetPath(PathFollowedBy(item)) != eSuccess) {
        delete folder;
        return nullptr;
    }
    return folder;
}

i32 ListMountedVolumes(VolumeInfoList& list)
{
    vCDesktopHost* host = GetDesktopHost();
    if (list.count < 0) {
        list.count = host ? host->CountVolumes() : 0;
        return list.count;
    }
    if (list.count == 0 || !host || !list.names || !list.refNums)
        return 0;
    i32 filled = 0;
    for (i32 index = 0; index < list.count; ++index) {
        vCVolumeInfo volume;
        // Volumes can go away between counting and filling; the loop then stops early and the
        // result tells how many entries are filled.
        if (!host->GetVolume(index, volume))
            break;
        vCString name;
        KernelBytesToText(volume.mountPoint.Get(), volume.mountPoint.Length(), name);
        auto* units = static_cast<u16*>(MemHookAllocArray(u64(name.length) + 1, sizeof(u16)));
        if (units) {
            for (i32 i = 0; i < name.length; ++i)
                units[i] = name.chars[i];
            units[name.length] = 0;
        }
        list.names[index] = units;
        // Index 0 gives -1, index 1 gives -2; 0 stays the value of a volume that was given no
        // number.
        list.refNums[index] = -(index + 1);
        ++filled;
    }
    return filled;
}

eResult GetVolumeList(vCArray<vCVolumeRef*>* list)
{
    if (!list)
        return eBadParameter;
    VolumeInfoList volumes;
    volumes.count = -1;
    i32 count = ListMountedVolumes(volumes);
    if (count < 1)
        return eSuccess;
    volumes.names = static_cast<u16**>(MemHookAllocArray(u64(count), sizeof(u16*)));
    volumes.refNums = static_cast<i32*>(MemHookAllocArray(u64(count), sizeof(i32)));
    eResult result = eSuccess;
    i32 filled = 0;
    if (!volumes.names || !volumes.refNums) {
        result = eOutOfMemory;
    } else {
        // Cleared first because the filling may stop early, while the release below looks at all
        // `count` slots.
        for (i32 i = 0; i < count; ++i)
            volumes.names[i] = nullptr;
        volumes.count = count;
        filled = ListMountedVolumes(volumes);
    }
    for (i32 i = 0; i < filled && result == eSuccess; ++i) {
        vCVolumeRef* volume = new vCVolumeRef();
        if (!volume) {
            result = eCreateFailed;
            break;
        }
        // Without a name the volume is still listed with its number, but its path stays empty and
        // `valid` stays 0.
        if (volumes.names[i]) {
            vCString text(volumes.names[i]);
            AppendUnit(text, ':');
            volume->SetPath(text);
        }
        volume->refNum = i16(volumes.refNums[i]);
        // Once added, the object is the list's to hold; one that was refused is deleted here.
        // Volumes added before a failure stay in the list.
        if (list->Add(volume) != eSuccess) {
            delete volume;
            result = eOutOfMemory;
        }
    }
    for (i32 i = 0; volumes.names && i < count; ++i) {
        if (volumes.names[i])
            MemHookFree(volumes.names[i]);
    }
    if (volumes.names)
        MemHookFree(volumes.names);
    if (volumes.refNums)
        MemHookFree(volumes.refNums);
    return result;
}

bool TestVolumeAttributeBit(i16)
{
    return false;
}
