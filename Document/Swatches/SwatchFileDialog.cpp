/*
 * Runs the load or save of a swatch file from the choice of a name to the report of a failure. It
 * asks the target how many swatches there are, prepares the folder and shows the dialog. The
 * file's contents are left to the target, which gets an open stream by message: the chosen file
 * itself for a load, a memory file for a save. One failure watch spans the folder and file steps,
 * so a report can add the system's reason to the program's own text.
 */
#include "Document/Swatches/SwatchFileDialog.h"

#include <string>

#include "Vorlik/App/CAppBase.h"
#include "Vorlik/App/FileFailureText.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFTypeList.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/FileIO/vCFileDlg.h"
#include "Vorlik/FileIO/vCFolderRef.h"
#include "Vorlik/FileIO/vFileFailureWatch.h"
#include "Vorlik/FileIO/vFileSystem.h"
#include "Vorlik/FileIO/vKernelText.h"
#include "Vorlik/Platform/vDesktop.h"

namespace {

// The write and read messages carry a stream's address, the count message the address of an i32
// that the target fills in.
constexpr vMessageID kWriteSwatches = 0xFF001046;
constexpr vMessageID kReadSwatches = 0xFF001047;
constexpr vMessageID kSwatchCount = 0xFF001049;
constexpr u32 kSwatchFileTypeID = 26;
constexpr OSType kSwatchMacType = MakeOSType('D', 'V', 'S', 'W');
constexpr u32 kTypeText = 3000000003u;
constexpr u32 kExtensionText = 3000000004u;
constexpr u32 kDefaultNameText = 3000000068u;
constexpr u32 kFolderText = 3000000069u;
constexpr u32 kLoadFailedText = 3000000206u;
constexpr u32 kSaveFailedText = 3000000207u;

// Names the file and the system's reason (`systemError`, 0 for none) above
// the load or save text.
void Report(eResult code, u32 load, const vCString& name, int systemError)
{
    // The detail is two lines: the file's name with the reason, then the load or save text.
    vCString detail = FileFailureLine(name, systemError);
    detail += u16('\n');
    detail += AppTableString(load ? kLoadFailedText : kSaveFailedText, 0);
    if (CAppBase* app = CAppBase::Get()) {
        app->ShowErrorMessage(code, detail);
        return;
    }
    // The standard alert takes 8-bit text, which a file's name may not fit:
    // the table's text alone, copied out of the shared conversion buffer
    // before the alert converts anything.
    std::string text = AppTableString(load ? kLoadFailedText : kSaveFailedText, 0).GetCString();
    ReportError(code, text.c_str());
}

// The program's files go in "velmora/" in the user's data folder.
bool UserDataFolder(vCString& out)
{
    const std::string data = vDesktop::DataFolder();
    vCString base;
    // `out` is set only on success, so a caller's string is unchanged when there is no data folder
    // or its bytes do not convert.
    if (data.empty() || KernelBytesToText(data.data(), data.size(), base) != eSuccess)
        return false;
    base += "/velmora/";
    out = base;
    return true;
}

// Hands the open stream to the target; its answer.
eResult SendStream(vCCmdTarget* target, vMessageID id, vCStream* stream)
{
    // The stream is a local of Load or Save and is gone once they return, so the target must
    // finish with it within this call.
    return eResult(target->HandleMessage(id, nullptr, i64(intptr_t(stream)), 1));
}

eResult Load(vCCmdTarget* target, const vCFPath& path)
{
    vCFile file;
    eResult result = OpenFile(file, path, 1);
    if (result == eSuccess)
        result = SendStream(target, kReadSwatches, &file);
    return result;
}

eResult Save(vCCmdTarget* target, const vCFPath& path)
{
    vCMemFile memory;
    eResult result = SendStream(target, kWriteSwatches, &memory);
    // A target that succeeds without writing a byte leaves the chosen file untouched; an empty
    // file never replaces it.
    if (result == eSuccess && memory.GetDataSize() > 0)
        result = SaveMemFile(memory, &path);
    return result;
}

}

eResult SwatchFileDialog(vCCmdTarget* target, u32 load)
{
    if (!target)
        return eBadParameter;
    i32 count = 0;
    // A nonzero answer is an error code and goes straight back to the caller, before any folder is
    // made or dialog shown.
    if (u32 answer = target->HandleMessage(kSwatchCount, nullptr, i64(intptr_t(&count)), 0))
        return eResult(answer);
    // Only a save needs swatches to work on; a load goes ahead with a count of 0.
    if (!load && count <= 0)
        return eSuccess;
    vCFTypeList types;
    vCString extension = AppTableString(kExtensionText, 0);
    types.AddCustomType(kSwatchFileTypeID, AppTableString(kTypeText, 0), extension, kSwatchMacType);
    types.SetSelected(0);

    vCString folderText;
    if (!UserDataFolder(folderText))
        return eCreateFailed;
    folderText += AppTableString(kFolderText, 0);
    vCFolderRef folder;
    folder.SetPath(folderText);
    // Has to exist before the folder is made, as the report below takes the system's error from
    // it.
    vFileFailureWatch watch;
    if (folder.CreatePrivate() != eSuccess) {
        Report(eCreateFailed, load, folderText, watch.GetError());
        return eCreateFailed;
    }
    vCFRef path(folder.GetPath() + AppTableString(kDefaultNameText, 0) + extension);
    path.fileType = kSwatchMacType;
    eResult chosen = load ? OpenFileDialog(path, &types) : SaveFileDialog(path, &types);
    // This is the dialog's answer for a cancel, so it ends here without a report.
    if (chosen == eHandled)
        return eSuccess;
    // Drops whatever the folder and dialog steps left behind, so that an earlier error is not
    // given as the reason for a failed load or save.
    watch.Clear();
    // Settled before the transfer, so the path opened or written is also the one whose name a
    // report shows.
    if (chosen == eSuccess)
        chosen = path.SetExtension(extension, 1, kSwatchMacType);
    if (chosen == eSuccess)
        chosen = load ? Load(target, path) : Save(target, path);
    // Failures of the dialog, the extension and the transfer all meet here, so each gets a single
    // report.
    if (chosen != eSuccess)
        Report(chosen, load, path.GetFileName(), watch.GetError());
    return eSuccess;
}
