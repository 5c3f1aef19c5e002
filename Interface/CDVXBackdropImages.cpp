#include "Interface/CDVXBackdrop.h"

#include <algorithm>

#include "Document/Canvas/CProjectInfo.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Document/Canvas/ImageRoom.h"
#include "Document/Controller/FileChoosers.h"
#include "Document/Undo/UndoAlert.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/CBackdropLocker.h"
#include "Vorlik/Core/vCProgress.h"
#include "Vorlik/FileIO/vCFileDlg.h"
#include "Vorlik/FileIO/vFileFailureWatch.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Codecs/ImageHeader.h"
#include "Vorlik/Imaging/Images/CImage.h"

namespace {

constexpr u32 kTracingDialogFailedText = 3000000022u;
constexpr u32 kTracingLoadFailedText = 3000000023u;
constexpr u32 kExportNotChosenText = 3000001261u;
constexpr u32 kOpenImageFailedText = 3000000041u;
constexpr u32 kExportWriteFailedText = 3000001202u;
constexpr u32 kOpeningImageText = 3000000263u;
// A painting made from a smaller image still gets this much room.
constexpr i32 kSmallestPaintingSide = 50;
// The tracing image's scale at its natural size.
constexpr f32 kNaturalTracingScale = 0.5f;
constexpr i32 kProgressSteps = 100;
constexpr u32 kProgressBar = 0;
constexpr u32 kBusyIndicator = 1;
constexpr i32 kReadMode = 1;

i64 Address(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// What an image that could not be read is told as: a file that cannot be
// read or written, unless memory ran out.
eResult LoadFailure(eResult loaded)
{
    return loaded == eOutOfMemory ? eOutOfMemory : eFileIOError;
}

// The four image types, then "All Image Files.", which the open dialogs
// preselect.
void OpenImageTypes(vCFTypeList& list)
{
    list.AddGroup(eFileTypeImageFlag);
    list.AddTypes(eFileTypeAllImages, eFileTypeLastIndex);
    list.SetSelected(list.GetCount() - 1);
}

}

eResult CDVXBackdrop::OpenImageAsPainting(u32 noPrompt)
{
    u32 modified = 0;
    if (u32 result = QueryController(kModifiedFlagMessage, Address(&modified)); result != eSuccess)
        return eResult(result);
    if (modified && !noPrompt)
        return eResult(SendToView(kAskToSaveMessage, this, kPendingOpenImage));
    vCFRef file;
    vCFTypeList types;
    OpenImageTypes(types);
    eResult chosen = OpenFileDialogIn(kImageChooser, file, &types);
    if (chosen == eHandled)
        return eSuccess;
    if (chosen != eSuccess) {
        ShowInterfaceError(chosen, kOpenImageFailedText);
        return eSuccess;
    }
    // An alert about the new painting's undo (a full disk) waits until the
    // window shows that painting, so the painter reads it over the picture it
    // is about rather than over the painting given up.
    HoldUndoAlerts();
    eResult result = LoadImageAsPainting(file);
    Blit();
    if (CAppBase* app = CAppBase::Get())
        app->RunEventLoopOnce();
    ReleaseUndoAlerts();
    return result;
}

// The image is measured from its header before any of it is decoded: the
// painting in hand is still held while it decodes, and the painting made
// from it is measured once its size is known.
eResult CDVXBackdrop::LoadImageAsPainting(vCFRef& file)
{
    vCProgress progress(kProgressSteps, InterfaceString(kOpeningImageText), kProgressBar);
    CImage image;
    vFileFailureWatch watch;
    vCFile opened;
    eResult loaded = opened.Open(&file, kReadMode);
    ImageHeader header;
    if (loaded == eSuccess)
        loaded = CheckImageDecodeRoom(&opened, &header);
    if (loaded == eSuccess)
        loaded = LoadImageFromStream(&opened, &image);
    opened.Close();
    if (loaded != eSuccess) {
        if (loaded == eOutOfRange)
            ShowImageTooLarge(kOpenImageFailedText, file.GetFileName(), header.width, header.height);
        else
            ShowFileError(LoadFailure(loaded), kOpenImageFailedText, file.GetFileName(), watch.GetError());
        return eSuccess;
    }
    return MakePaintingFromImage(image, file, progress);
}

// The painting is made at the image's size with the image as its active
// layer's paint, in one step the controller measures before it gives up the
// painting in hand, then the view is drawn again. A painting that could not
// be made is told here with the file's name, the reason and, where the
// painting in hand was given up for it, that it was closed; the window then
// shows whatever painting stands.
eResult CDVXBackdrop::MakePaintingFromImage(CImage& image, const vCFRef& file, vCProgress& progress)
{
    progress.SetProgress(0.2f);
    CProjectInfo project(std::max(image.width, kSmallestPaintingSide), std::max(image.height, kSmallestPaintingSide),
        file.GetName(), vCString(), nullptr);
    project.image = &image;
    if (u32 made = SendToController(kNewPaintingMessage, Address(&project)); made != eSuccess) {
        auto* controller = dynamic_cast<CDVXBackbone*>(GetAppTarget());
        ShowNewPaintingFileError(eResult(made), kOpenImageFailedText, file.GetFileName(), 0,
            controller && controller->NewLeftStandIn());
        Blit();
        return eSuccess;
    }
    progress.SetProgress(0.75f);
    if (u32 result = SendToController(kLayersChangedFlagMessage, 0); result != eSuccess)
        return eResult(result);
    progress.SetProgress(1.0f);
    return eSuccess;
}

// The document controller writes the file; its own dialog never runs,
// since the path is given. A file that cannot be written is shown here,
// naming it and the system's reason.
eResult CDVXBackdrop::ExportImage()
{
    vCFRef file;
    vCFTypeList types;
    types.AddGroup(eFileTypeImageFlag);
    types.SetSelected(0);
    types.showAllFiles = 0;
    eResult chosen = SaveFileDialogIn(kExportChooser, file, &types);
    if (chosen == eHandled)
        return eSuccess;
    if (chosen != eSuccess) {
        ShowInterfaceError(chosen, kExportNotChosenText);
        return eSuccess;
    }
    vFileFailureWatch watch;
    u32 exported = SendToController(kExportImageMessage, Address(&file));
    if (exported != eSuccess && exported != eHandled)
        ShowFileError(eResult(exported), kExportWriteFailedText, file.GetFileName(), watch.GetError());
    return eSuccess;
}

// The window shows the tracing image only once it is loaded, placed and
// shown, not each step on the way.
eResult CDVXBackdrop::LoadTracingImage()
{
    vCFRef file;
    vCFTypeList types;
    OpenImageTypes(types);
    eResult chosen = OpenFileDialogIn(kTracingChooser, file, &types);
    vCProgress progress(kProgressSteps, vCString(), kBusyIndicator);
    CBackdropLocker frozen(this);
    if (chosen == eHandled)
        return eSuccess;
    if (chosen != eSuccess) {
        ShowInterfaceError(chosen, kTracingDialogFailedText);
        return eSuccess;
    }
    vFileFailureWatch watch;
    if (u32 loaded = SendToController(kLoadTracingImageMessage, Address(&file)); loaded != eSuccess) {
        ShowImageOpenError(eResult(loaded), kTracingLoadFailedText, file, watch.GetError());
        return eSuccess;
    }
    progress.SetProgress(0.5f);
    f32 scale = kNaturalTracingScale;
    CIntPoint offset(0, 0);
    SendToController(kTracingScaleMessage, Address(&scale));
    SendToController(kTracingOffsetMessage, Address(&offset));
    SendToController(kTracingVisibilityMessage, 1);
    return eSuccess;
}
