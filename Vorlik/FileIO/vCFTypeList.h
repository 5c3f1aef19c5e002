#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/FileIO/eFileType.h"

class vCFPath;

// One entry of the application's own kind in a file-type list.
struct CFileTypeEntry {
    u32 id { 0 };
    vCString description; // shown in the save dialog's type menu
    vCString extensions;  // with its leading "."
    OSType macType { kNoOSType };
};

// The file types a file dialog offers, in one numbering: the built-in types
// first (index i is types[i]), then the custom entries. `selected` is the
// entry the dialogs preselect and, after a save, the one the user chose.
//
// GetTypeAt and IndexOfType number the other way round: custom entries
// first, then the built-in types, then one position standing for all files.
class vCFTypeList : public vCBaseObject {
public:
    vCFTypeList() = default;
    virtual ~vCFTypeList() = default;
    vCFTypeList(const vCFTypeList&) = delete;
    // Copies both arrays, `selected` and `showAllFiles`; an array that cannot
    // be sized for lack of memory stays empty.
    vCFTypeList& operator=(const vCFTypeList& other);

    // Appends the types given before the terminating 24 (eFileTypeLastIndex).
    // The first is taken as an int, like the rest: va_start on an enum
    // parameter is undefined.
    void AddTypes(i32 first, ...);
    // Appends the members of a group (2, 8, 13 or 17): 0; 6 for any other
    // value, nothing appended.
    eResult AddGroup(eFileType group);
    // Inserts before `index`; at or past the end the list grows to
    // index + 1 entries (those in between hold type 0).
    void InsertAt(eFileType type, i32 index);
    void AddCustomType(u32 id, const vCString& description, const vCString& extensions, OSType macType);
    eResult SetSelected(i32 index);

    i32 GetCount() const { return types.count + customTypes.count; }
    // The extension text of entry `index`; empty past the end.
    vCString GetPCType(i32 index) const;
    // The display name of entry `index`; empty past the end.
    vCString GetDescription(i32 index) const;
    // The built-in type of entry `index`; 0 for a custom entry or past the end.
    eFileType GetBuiltInType(i32 index) const;
    // The Mac type of entry `index`; 0 past the end.
    OSType GetMacType(i32 index) const;
    // Custom-first numbering (see above).
    u32 GetTypeAt(i32 index) const;
    i32 IndexOfType(u32 type) const;

    // An empty list passes every path. `out` receives the paths that match,
    // in order; a rejected path is deleted when `deleteRejected` is set. 0,
    // or 5 when memory runs out.
    eResult FilterPaths(const vCArray<vCFPath*>& in, vCArray<vCFPath*>& out, bool deleteRejected);
    // Writes 1 through `outMatch` when the list is empty or the path matches.
    eResult Matches(const vCFPath& path, u32* outMatch) const;
    // The first entry whose extension text is the path's extension, else the
    // first whose Mac type is the path's; -1 when none or the list is empty.
    i32 IndexOfPath(const vCFPath& path) const;

    vCArray<eFileType> types;
    vCArray<CFileTypeEntry> customTypes;
    i32 selected { 0 };
    u32 showAllFiles { 1 };

private:
    // The upper-cased extension texts and Mac types of every entry.
    bool BuildMatchTables(vCArray<vCString>& extensions, vCArray<OSType>& macTypes) const;
    static i32 MatchIndex(const vCFPath& path, const vCArray<vCString>& extensions, const vCArray<OSType>& macTypes);
};
