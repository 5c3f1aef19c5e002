/*
 * Reads the folder of saved papers into two parallel lists, writes a paper there through a save
 * dialog and deletes single presets. Load and SaveAs both start from the path that Folder builds.
 * Load appends, so a fresh listing needs Clear before it; SaveAs touches neither list, and its
 * preset shows up after the next Load. An index means the same preset in both lists, so whatever
 * changes one must change the other.
 */
#include "Interface/Panes/Paper/PaperPresets.h"

#include <algorithm>

#include "Document/Presets/CCanvasInfo.h"
#include "Interface/InterfaceText.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFTypeList.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/FileIO/vCFileDlg.h"
#include "Vorlik/FileIO/vCFolderRef.h"
#include "Vorlik/FileIO/vFileFailureWatch.h"
#include "Vorlik/FileIO/vFileSystem.h"

namespace {

constexpr const char* kFallbackName = "Canvas";

// Compares raw character values, so capitals sort before small letters: "Zinc" comes before
// "amber".
bool PathBefore(const vCFRef* a, const vCFRef* b)
{
    const vCString x = a->GetFullPath();
    const vCString y = b->GetFullPath();
    return std::lexicographical_compare(x.chars, x.chars + x.length, y.chars, y.chars + y.length);
}

void ReportDeleteFailure(eResult code, const vCString& path)
{
    if (CAppBase* app = CAppBase::Get())
        app->ShowErrorMessage(code, InterfaceString(CPaperPresets::kDeleteFailedText) + path);
}

}

// The string's relative name, its ":" and "\" made "/", under the per-user
// data folder.
vCString CPaperPresets::Folder()
{
    vCString text = InterfaceString(kFolderText);
    const vCString base = UserDataFolder();
    // A text that starts with "%" is treated like an empty one, and the empty path tells callers
    // to give up.
    if (text.IsEmpty() || text.chars[0] == u16('%') || base.IsEmpty())
        return vCString();
    // For example, "Presets:Paper\" becomes "Presets/Paper/". The two parts are joined with
    // nothing between them, so the data folder's path must bring its own closing slash.
    for (i32 i = 0; i < text.length; ++i) {
        if (text.chars[i] == u16(':') || text.chars[i] == u16('\\'))
            text.chars[i] = u16('/');
    }
    return base + text;
}

// Files of any name are tried: only presets stay.
void CPaperPresets::Load()
{
    const vCString text = Folder();
    if (text.IsEmpty()) {
        ShowInterfaceError(eCreateFailed, kFolderFailedText);
        return;
    }
    vCFolderRef folder;
    folder.SetPath(text);
    if (!FolderExists(folder)) {
        folder.CreatePrivate();
        return;
    }
    vCArray<vCFRef*> listed;
    GetFolderContents(folder, &listed, nullptr);
    std::sort(listed.begin(), listed.end(), PathBefore);
    // Each listed file reference either moves into files, which then owns it, or is deleted at the
    // end of its turn.
    for (vCFRef* file : listed) {
        vCFile stream;
        auto* preset = OpenFile(stream, *file, 1) == eSuccess ? new CCanvasInfo : nullptr;
        if (preset && preset->Load(&stream) == eSuccess && presets.Add(preset) == eSuccess) {
            if (files.Add(file) == eSuccess)
                continue;
            // The preset went in but its file did not, so the preset is taken out again to keep
            // the lists in step; both objects are then deleted below.
            presets.RemoveAt(presets.count - 1, 1);
        }
        delete preset;
        delete file;
    }
}

void CPaperPresets::Clear()
{
    // The arrays hold bare pointers, so the objects are deleted before the entries go. Afterwards
    // both lists are empty, and a second call does no harm.
    for (CCanvasInfo* preset : presets)
        delete preset;
    for (vCFRef* file : files)
        delete file;
    presets.RemoveAll();
    files.RemoveAll();
}

bool CPaperPresets::Delete(i32 index)
{
    if (index < 0 || index >= presets.count || index >= files.count)
        return false;
    vCFRef* file = files[index];
    // A file that has already gone counts as a failure, and its entry stays in the lists.
    if (!FileExists(*file)) {
        ReportDeleteFailure(eFileIOError, file->GetFullPath());
        return false;
    }
    // The file goes first: if the deletion is refused, the preset is still listed and can be tried
    // again.
    if (eResult result = DeleteFile(*file); result != eSuccess) {
        ReportDeleteFailure(result, file->GetFullPath());
        return false;
    }
    delete presets[index];
    delete file;
    presets.RemoveAt(index, 1);
    files.RemoveAt(index, 1);
    return true;
}

bool CPaperPresets::SaveAs(CCanvasInfo& paper)
{
    const vCString folder = Folder();
    if (folder.IsEmpty()) {
        ShowInterfaceError(eCreateFailed, kFolderFailedText);
        return false;
    }
    vCString name = InterfaceString(kDefaultNameText);
    if (name.IsEmpty() || name.chars[0] == u16('%'))
        name = vCString(kFallbackName);
    const vCString extension = InterfaceString(kExtensionText);
    // The dialog opens in the folder, which may have gone since the start;
    // when it cannot be made the dialog opens where the desktop chooses.
    vCFolderRef presets;
    presets.SetPath(folder);
    presets.CreatePrivate();
    vCFRef path(folder + name + extension);
    vCFTypeList types;
    types.AddCustomType(0, InterfaceString(kTypeText), extension, MakeOSType('?', '?', '?', '?'));
    eResult chosen = SaveFileDialog(path, &types);
    // Cancelling is no error, so it returns without a message.
    if (chosen == eHandled) // cancelled
        return false;
    if (chosen != eSuccess) {
        ShowInterfaceError(chosen, kSaveFailedText);
        return false;
    }
    // The name is set before writing so that the file carries it. It is the caller's paper that is
    // renamed, and it keeps the new name even if the save fails.
    paper.presetName = path.GetName();
    vCFRef target(path);
    vFileFailureWatch watch;
    if (eResult saved = paper.SaveToFile(&target); saved != eSuccess) {
        ShowFileError(saved, kSaveFailedText, target.GetFileName(), watch.GetError());
        return false;
    }
    return true;
}
