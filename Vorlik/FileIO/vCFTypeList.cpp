/*
 * Holds the types a file dialog offers and decides which entry a path belongs to. The index
 * getters treat the built-in array and the custom array as one sequence. FilterPaths, Matches and
 * IndexOfPath share one route: BuildMatchTables prepares upper-cased extensions and Mac types,
 * then MatchIndex searches them. They deal with an empty list before that, and not alike: the
 * first two accept the path, while IndexOfPath answers -1.
 */
#include "Vorlik/FileIO/vCFTypeList.h"

#include <cstdarg>

#include "Vorlik/FileIO/vCFPath.h"
#include "Vorlik/FileIO/vPathText.h"

vCFTypeList& vCFTypeList::operator=(const vCFTypeList& other)
{
    if (&other == this)
        return *this;
    // Both arrays are emptied first and again after a failed copy, so a shortage of memory leaves
    // an empty array and not part of the other list.
    types.RemoveAll();
    customTypes.RemoveAll();
    if (types.Copy(other.types) != eSuccess)
        types.RemoveAll();
    if (customTypes.Copy(other.customTypes) != eSuccess)
        customTypes.RemoveAll();
    selected = other.selected;
    showAllFiles = other.showAllFiles;
    return *this;
}

void vCFTypeList::AddTypes(i32 first, ...)
{
    va_list args;
    va_start(args, first);
    // The call must end with eFileTypeLastIndex; without it va_arg would read past the arguments
    // given, which is undefined. If it comes first, nothing is added.
    for (i32 type = first; type != eFileTypeLastIndex; type = va_arg(args, int))
        types.Add(eFileType(type));
    va_end(args);
}

eResult vCFTypeList::AddGroup(eFileType group)
{
    i32 first = 0;
    i32 last = 0;
    // A group is an inclusive run of consecutive enum values, so inserting or reordering values in
    // eFileType changes what a group adds.
    switch (group) {
    case eFileTypeImageFlag:
        first = eFileTypeBMP;
        last = eFileTypePSD;
        break;
    case eFileTypeTextFlag:
        first = eFileTypeText;
        last = eFileTypePDF;
        break;
    case eFileTypeVorlikFlag:
        first = eFileTypeVorlikRes;
        last = eFileTypeVorlikScript;
        break;
    case eFileTypeAudioFlag:
        first = eFileTypeWAV;
        last = eFileTypeWAV;
        break;
    default:
        return eBadParameter;
    }
    for (i32 type = first; type <= last; ++type)
        types.Add(eFileType(type));
    return eSuccess;
}

void vCFTypeList::InsertAt(eFileType type, i32 index)
{
    if (index < 0)
        return;
    types.InsertAt(index, type);
}

// Ids are not checked for duplicates; with two equal ids IndexOfType finds the one added first.
void vCFTypeList::AddCustomType(u32 id, const vCString& description, const vCString& extensions, OSType macType)
{
    CFileTypeEntry entry;
    entry.id = id;
    entry.description = description;
    entry.extensions = extensions;
    entry.macType = macType;
    customTypes.Add(entry);
}

eResult vCFTypeList::SetSelected(i32 index)
{
    // The index is not compared with the count, so it may be set before the entries are added.
    // InsertAt does not adjust it when entries move.
    selected = index;
    return eSuccess;
}

vCString vCFTypeList::GetPCType(i32 index) const
{
    if (index < 0 || index >= GetCount())
        return vCString();
    if (index < types.count)
        return GetFileTypeExtension(types[index]);
    // Custom entries follow the built-in ones: with 3 built-in types, index 4 is customTypes[1].
    return customTypes[index - types.count].extensions;
}

vCString vCFTypeList::GetDescription(i32 index) const
{
    if (index < 0 || index >= GetCount())
        return vCString();
    if (index < types.count)
        return GetFileTypeName(types[index]);
    return customTypes[index - types.count].description;
}

eFileType vCFTypeList::GetBuiltInType(i32 index) const
{
    if (index < 0 || index >= types.count)
        return eFileTypeNone;
    return types[index];
}

OSType vCFTypeList::GetMacType(i32 index) const
{
    if (index < 0 || index >= GetCount())
        return 0;
    if (index < types.count) {
        i32 type = types[index];
        // A type number outside the table gives 0 instead of a read beyond the array.
        return type >= 0 && type < kFileTypeTableSize ? vFileTypeMacTypes[type] : 0;
    }
    return customTypes[index - types.count].macType;
}

// With 2 custom entries and 3 built-in types, index 1 is customTypes[1], index 2 is types[0], and
// index 5 is the all-files position. A negative index also answers eFileTypeAll.
u32 vCFTypeList::GetTypeAt(i32 index) const
{
    if (index >= 0 && index < customTypes.count)
        return customTypes[index].id;
    if (index >= customTypes.count && index - customTypes.count < types.count)
        return u32(types[index - customTypes.count]);
    return eFileTypeAll;
}

// The inverse of GetTypeAt. Custom entries are searched first, so a custom id equal to a built-in
// type number wins. The value -1 and an unlisted eFileTypeAll both give GetCount(), the all-files
// position.
i32 vCFTypeList::IndexOfType(u32 type) const
{
    if (type == u32(-1))
        return GetCount();
    for (i32 i = 0; i < customTypes.count; ++i) {
        if (customTypes[i].id == type)
            return i;
    }
    for (i32 i = 0; i < types.count; ++i) {
        if (u32(types[i]) == type)
            return customTypes.count + i;
    }
    return type == eFileTypeAll ? GetCount() : -1;
}

bool vCFTypeList::BuildMatchTables(vCArray<vCString>& extensions, vCArray<OSType>& macTypes) const
{
    i32 count = GetCount();
    if (extensions.SetSize(count) != eSuccess || macTypes.SetSize(count) != eSuccess)
        return false;
    for (i32 i = 0; i < count; ++i) {
        extensions[i] = GetPCType(i);
        // A text with a length but no buffer is taken as a copy that failed for lack of memory.
        if (extensions[i].length != 0 && !extensions[i].HasBuffer())
            return false;
        // MatchIndex upper-cases the path's extension too, which makes the comparison ignore ASCII
        // case.
        UpperCaseAscii(extensions[i]);
        macTypes[i] = GetMacType(i);
    }
    return true;
}

i32 vCFTypeList::MatchIndex(const vCFPath& path, const vCArray<vCString>& extensions, const vCArray<OSType>& macTypes)
{
    vCString extension = GetPathExtension(path);
    UpperCaseAscii(extension);
    // All extensions are tried before any Mac type: if entry 2 fits by extension and entry 0 by
    // Mac type, the answer is 2.
    for (i32 i = 0; i < extensions.count; ++i) {
        if (extensions[i] == extension)
            return i;
    }
    for (i32 i = 0; i < macTypes.count; ++i) {
        if (macTypes[i] == path.fileType)
            return i;
    }
    return -1;
}

eResult vCFTypeList::FilterPaths(const vCArray<vCFPath*>& in, vCArray<vCFPath*>& out, bool deleteRejected)
{
    if (GetCount() == 0)
        return out.Copy(in);
    vCArray<vCString> extensions;
    vCArray<OSType> macTypes;
    if (!BuildMatchTables(extensions, macTypes))
        return eOutOfMemory;
    for (i32 i = 0; i < in.count; ++i) {
        vCFPath* path = in[i];
        if (MatchIndex(*path, extensions, macTypes) >= 0) {
            if (out.Add(path) != eSuccess)
                return eOutOfMemory;
        } else if (deleteRejected) {
            // `in` still holds the pointer after this, so with deleteRejected set only the paths
            // in `out` may be used afterwards. Accepted paths are the same objects in both arrays,
            // not copies.
            delete path;
        }
    }
    return eSuccess;
}

eResult vCFTypeList::Matches(const vCFPath& path, u32* outMatch) const
{
    // Cleared before anything can fail, so an error also leaves 0 behind.
    if (outMatch)
        *outMatch = 0;
    if (GetCount() == 0) {
        if (outMatch)
            *outMatch = 1;
        return eSuccess;
    }
    vCArray<vCString> extensions;
    vCArray<OSType> macTypes;
    if (!BuildMatchTables(extensions, macTypes))
        return eOutOfMemory;
    // Without outMatch the search is skipped, as the return value tells only whether the tables
    // could be built.
    if (outMatch && MatchIndex(path, extensions, macTypes) >= 0)
        *outMatch = 1;
    return eSuccess;
}

i32 vCFTypeList::IndexOfPath(const vCFPath& path) const
{
    if (GetCount() == 0)
        return -1;
    vCArray<vCString> extensions;
    vCArray<OSType> macTypes;
    // Here -1 also stands for tables that could not be built, as there is no separate error
    // result.
    if (!BuildMatchTables(extensions, macTypes))
        return -1;
    return MatchIndex(path, extensions, macTypes);
}
