#pragma once

#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"

class CCanvasInfo;
class vCFRef;
class vCString;

// The saved paper presets, one file each in the presets folder of the
// per-user data folder, as the panes that edit a paper list, save and
// delete them. Each list holds a preset with the file it was read from:
// what a delete removes is that file, never a path built from the name
// stored inside the preset, which may lead anywhere.
class CPaperPresets {
public:
    static constexpr u32 kFolderText = 3000000063u;
    static constexpr u32 kDefaultNameText = 3000000064u;
    static constexpr u32 kExtensionText = 3000000066u;
    static constexpr u32 kTypeText = 3000000067u;
    static constexpr u32 kSaveFailedText = 3000000042u;
    static constexpr u32 kFolderFailedText = 3000000043u;
    static constexpr u32 kDeleteFailedText = 3000000082u;

    // The presets and their files, in step; owned.
    vCArray<CCanvasInfo*> presets;
    vCArray<vCFRef*> files;

    CPaperPresets() = default;
    ~CPaperPresets() { Clear(); }
    CPaperPresets(const CPaperPresets&) = delete;
    CPaperPresets& operator=(const CPaperPresets&) = delete;

    // The folder's path, ending in "/"; empty when the folder's name or the
    // data folder is missing.
    static vCString Folder();
    // Every file of the folder that reads as a preset, in name order (so
    // the pages keep their order from one showing to the next); a missing
    // folder is made and the list stays empty. Failures are shown.
    void Load();
    void Clear();
    // Deletes preset index's own file and drops it from the lists; false
    // (with the reason shown, code 16 and the path) when the file is
    // missing or stays, or for an index out of range.
    bool Delete(i32 index);
    // Asks for a name in the presets folder and writes `paper` there under
    // that name; false when cancelled or failed (failures are shown).
    static bool SaveAs(CCanvasInfo& paper);
};
