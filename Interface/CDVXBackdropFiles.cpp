#include "Interface/CDVXBackdrop.h"

#include "Document/Canvas/CProjectInfo.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Document/Controller/FileChoosers.h"
#include "Document/Layers/CLayer.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Interface/Panes/Base/CVL2Pane.h"
#include "Vorlik/Core/ModalGuards.h"
#include "Vorlik/FileIO/vCFileDlg.h"
#include "Vorlik/FileIO/vCFolderRef.h"
#include "Vorlik/FileIO/vFileFailureWatch.h"
#include "Vorlik/FileIO/vSpecialFolders.h"
#include "Vorlik/Widgets/CWindowBase.h"

namespace {

constexpr u32 kProductNameText = 3000000000u;
constexpr u32 kOpenFailedText = 3000000016u;
constexpr u32 kSaveFailedText = 3000001201u;
constexpr u32 kSaveNotChosenText = 3000001260u;
constexpr OSType kProjectMacType = 0x4456504A; // 'DVPJ'

i64 Address(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// The painting type as the one entry of a dialog's list, preselected.
void ProjectTypeList(const CFileTypeEntry& entry, vCFTypeList& list)
{
    list.AddCustomType(entry.id, entry.description, entry.extensions, entry.macType);
    list.SetSelected(0);
}

// Where a never-saved painting is proposed: the documents folder.
vCString DocumentsFolder()
{
    vCFolderRef folder;
    if (GetDocumentsFolder(folder) != eSuccess)
        return vCString();
    vCString text = folder.GetPath();
    if (text.length > 0 && text.chars[text.length - 1] != u16('/'))
        text += vCString("/");
    return text;
}

}

// The pane asks for the size and makes the painting itself.
eResult CDVXBackdrop::NewPainting(u32 noPrompt)
{
    u32 modified = 0;
    if (u32 result = QueryController(kModifiedFlagMessage, Address(&modified)); result != eSuccess)
        return eResult(result);
    if (modified && !noPrompt)
        return eResult(SendToView(kAskToSaveMessage, this, kPendingNew));
    auto* pane = dynamic_cast<CVL2Pane*>(listeners[kListenerNewPainting]);
    return pane ? pane->Show(1, 1, 0) : eSuccess;
}

eResult CDVXBackdrop::OpenPainting(const vCString& path, u32 noPrompt)
{
    if (path.IsEmpty())
        return OpenPainting(static_cast<const vCFPath*>(nullptr), noPrompt);
    vCFRef file(path);
    return OpenPainting(&file, noPrompt);
}

eResult CDVXBackdrop::OpenPainting(const vCFPath* path, u32 noPrompt)
{
    u32 modified = 0;
    if (u32 result = QueryController(kModifiedFlagMessage, Address(&modified)); result != eSuccess)
        return eResult(result);
    if (modified && !noPrompt) {
        if (path)
            pendingOpenPath = *path;
        else
            pendingOpenPath.Clear();
        eResult asked = eResult(SendToView(kAskToSaveMessage, this, kPendingOpen));
        // Unasked, the file must not stay behind for a later open to take.
        if (asked != eSuccess)
            pendingOpenPath.Clear();
        return asked;
    }
    vCFRef file;
    if (path) {
        file = *path;
    } else if (!pendingOpenPath.GetFullPath().IsEmpty()) {
        file = pendingOpenPath;
        pendingOpenPath.Clear();
    } else {
        vCFTypeList types;
        ProjectTypeList(projectFileType, types);
        eResult chosen = OpenFileDialogIn(kPaintingChooser, file, &types);
        if (chosen == eHandled)
            return eSuccess;
        if (chosen != eSuccess) {
            ShowInterfaceError(chosen, kOpenFailedText);
            return eSuccess;
        }
    }
    return SendOpen(file);
}

// The document controller reads the file with every cursor hidden; its
// failures are shown here and the command itself answers 0.
eResult CDVXBackdrop::SendOpen(const vCFRef& file)
{
    CProjectInfo project;
    project.path = file;
    project.name = file.GetName();
    eResult result;
    vFileFailureWatch watch;
    {
        CHideAllCursorsGuard hidden;
        result = eResult(SendToController(kOpenPaintingMessage, Address(&project)));
    }
    if (result == eSuccess) {
        Blit();
        CLayer::layersChanged = 0;
    }
    // The painting read so far never stands for the file: the controller
    // put a new untitled one in its place, and the alert says so; a
    // painting opened without its tracing image says so too.
    auto* controller = dynamic_cast<CDVXBackbone*>(GetAppTarget());
    ShowOpenOutcome(result, file.GetFileName(), watch.GetError(),
        controller ? controller->OpenFindings() : COpenFindings());
    return eSuccess;
}

// A save that fails is shown here, naming the file and the system's
// reason, and the command answers 0: the painting keeps its changes and
// its title, and a caller waiting on the save (the save prompt) sees the
// painting still modified and goes no further. So is a file chooser that
// could not be shown.
eResult CDVXBackdrop::SavePainting(u32 saveAs, const vCFPath* path)
{
    CProjectInfo* current = nullptr;
    if (u32 result = QueryController(kProjectInfoMessage, Address(&current)); result != eSuccess)
        return eResult(result);
    if (!current)
        return eBadParameter;
    vCFRef target;
    vCString name;
    bool nothingToDo = false;
    if (eResult chosen = ChooseSaveTarget(saveAs, path, current, target, name, nothingToDo); chosen != eSuccess) {
        if (chosen != eHandled)
            ShowInterfaceError(chosen, kSaveNotChosenText);
        return eSuccess;
    }
    if (nothingToDo)
        return eSuccess;
    CProjectInfo project;
    project.path = target;
    project.name = name;
    vFileFailureWatch watch;
    u32 saved = SendToController(kSavePaintingMessage, Address(&project));
    if (saved != eSuccess && saved != eHandled)
        ShowFileError(eResult(saved), kSaveFailedText, target.GetFileName(), watch.GetError());
    return eSuccess;
}

// A given path; the painting's own file when it has one (nothing to do
// when it has not changed); otherwise the save dialog. 2 for a cancelled
// dialog.
eResult CDVXBackdrop::ChooseSaveTarget(u32 saveAs, const vCFPath* path, CProjectInfo* current, vCFRef& target,
    vCString& name, bool& nothingToDo)
{
    if (path) {
        target = *path;
        name = path->GetName();
        return eSuccess;
    }
    if (!saveAs && !current->path.GetRoot().IsEmpty()) {
        u32 modified = 0;
        QueryController(kModifiedFlagMessage, Address(&modified));
        nothingToDo = modified == 0;
        target = current->path;
        name = current->name;
        return eSuccess;
    }
    vCString folder = current->path.GetRoot().IsEmpty() ? DocumentsFolder() : current->path.GetFolderPath();
    vCString proposal = folder;
    proposal += current->name;
    proposal += projectFileType.extensions;
    target.SetFullPath(proposal);
    target.fileType = kProjectMacType;
    vCFTypeList types;
    ProjectTypeList(projectFileType, types);
    types.showAllFiles = 0;
    if (eResult chosen = SaveFileDialog(target, &types); chosen != eSuccess)
        return chosen;
    name = target.GetName();
    return eSuccess;
}

// The painting's name, or the product's without a painting.
eResult CDVXBackdrop::UpdateWindowTitle()
{
    CProjectInfo* current = nullptr;
    QueryController(kProjectInfoMessage, Address(&current));
    vCString title;
    if (current) {
        title = current->name;
    } else {
        title = InterfaceString(kProductNameText);
        if (title.IsEmpty() || IsMissingString(title))
            title = vCString("Velmora");
    }
    if (CWindowBase* owner = GetWindow())
        owner->SetTitle(title);
    return eSuccess;
}
