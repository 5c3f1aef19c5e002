// The controller's new painting: one asked for by size (the new painting
// pane), one made from an image (an image opened as a painting), and the
// one an open makes from its document record.
#include <algorithm>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/CProjectInfo.h"
#include "Document/Canvas/ImageRoom.h"
#include "Document/Canvas/vCToolServices.h"
#include "Document/Cells/CPaintCellMap.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Document/Controller/ProjectMeasure.h"
#include "Document/Render/CVL3Renderer.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Codecs/ImageHeader.h"

namespace {

constexpr vMessageID kNewPainting = 0xFF000002;
constexpr vMessageID kSetModified = 0xFF00000E;
constexpr vMessageID kColourToTool = 0xFF000013;
constexpr vMessageID kPutImage = 0xFF000039;
constexpr vMessageID kPaintingReplaced = 0xFF00105B;

template<typename T>
T* Pointer(i64 param)
{
    return reinterpret_cast<T*>(intptr_t(param));
}

// Nothing is lit while it holds: a painting about to take an image would
// be rendered blank for nothing.
class CRendererPause {
public:
    explicit CRendererPause(CVL3Renderer* renderer_)
        : renderer(renderer_)
    {
        if (renderer) {
            was = renderer->disabled;
            renderer->disabled = 1;
        }
    }
    ~CRendererPause()
    {
        if (renderer)
            renderer->disabled = was;
    }
    CRendererPause(const CRendererPause&) = delete;
    CRendererPause& operator=(const CRendererPause&) = delete;

private:
    CVL3Renderer* renderer;
    u32 was { 0 };
};

// A start image becomes the new painting's tracing image once the painting
// is made, so it is measured with the painting, from its header, before the
// painting in hand is given up. A file that cannot be measured is left to
// the painting's own reading of it, which tells why.
eResult CheckStartImageRoom(const CCanvas* canvas, i32 width, i32 height, const vCString& path)
{
    vCFRef ref(path);
    vCFile file;
    ImageHeader header;
    if (file.Open(&ref, 1) != eSuccess || ReadImageHeader(&file, &header) != eSuccess)
        return eSuccess;
    return ImageDecodeRoomNeed(header, 4).FitsIn(RoomForPainting(canvas, width, height)) ? eSuccess : eOutOfMemory;
}

}

// The new painting's size is held in its project record, so a capped size
// is written back where the sender sees it.
bool CDVXBackbone::PaintingSize(i64 param, i32** width, i32** height)
{
    CProjectInfo* project = Pointer<CProjectInfo>(param);
    if (!project)
        return false;
    *width = &project->width;
    *height = &project->height;
    return true;
}

void CDVXBackbone::TakeNameAndPath(i64 param)
{
    const CProjectInfo* project = Pointer<const CProjectInfo>(param);
    if (!project || project == &projectInfo)
        return;
    projectInfo.name = project->name;
    projectInfo.path = project->path;
}

// A painting is measured against the room an open measures against,
// which leaves out its display, undo and renderer share: for a layer
// filled as it is made, every tile of it in the slabs that hold them.
eResult CDVXBackbone::CheckNewPaintingRoom(i32 width, i32 height, bool filled) const
{
    const MemoryAmount needed
        = filled ? CProjectMeasure::TilesNeed(CPaintCellMap::TilesCovering(width, height)) : MemoryAmount {};
    return needed.FitsIn(RoomForPainting(canvas, width, height)) ? eSuccess : eOutOfMemory;
}

// A size the canvas or the memory would refuse is refused before the
// painting in hand gives up anything (its undo, tools, size or name). Past
// that, a new painting that runs out of memory is not left half made: what
// was made of it would stand for a painting it is not (a blank one under an
// image's name, a display without pixels), so a new untitled painting of
// the size given up, which fitted, takes its place, and NewLeftStandIn()
// says so. Other answers are the canvas's as before (a painting made
// without a view to show it answers 6). A painting an open reads is
// measured and stood in for by the open.
u32 CDVXBackbone::NewPainting(vCCmdTarget* sender, i64 param)
{
    i32* newWidth = nullptr;
    i32* newHeight = nullptr;
    if (!PaintingSize(param, &newWidth, &newHeight) || !newWidth || !newHeight)
        return eBadParameter;
    if (*newWidth < 1 || *newHeight < 1)
        return eBadParameter;
    // The caller sees the size it will get.
    *newWidth = std::min(*newWidth, kMaxSide);
    *newHeight = std::min(*newHeight, kMaxSide);
    eResult accepted = CCanvas::CheckCanvasSize(*newWidth, *newHeight);
    if (accepted != eSuccess)
        return accepted;
    const CProjectInfo* project = Pointer<const CProjectInfo>(param);
    const bool ownCommand = project != &projectInfo && !puttingStandIn;
    const CImage* image = project != &projectInfo ? project->image : nullptr;
    if (ownCommand) {
        newLeftStandIn = false;
        if ((accepted = CheckNewPaintingRoom(*newWidth, *newHeight, image != nullptr)) != eSuccess)
            return accepted;
        if (project->tracingImagePath.length > 0
            && (accepted = CheckStartImageRoom(canvas, *newWidth, *newHeight, project->tracingImagePath)) != eSuccess)
            return accepted;
    }
    const i32 givenUpWidth = projectInfo.width, givenUpHeight = projectInfo.height;
    eResult made = MakeNewPainting(sender, param, *newWidth, *newHeight, image);
    if (made == eOutOfMemory && ownCommand) {
        newLeftStandIn = true;
        PutStandIn(givenUpWidth, givenUpHeight);
    }
    return made;
}

eResult CDVXBackbone::MakeNewPainting(vCCmdTarget* sender, i64 param, i32 width, i32 height, const CImage* image)
{
    projectInfo.width = width;
    projectInfo.height = height;
    TakeNameAndPath(param);
    for (vCToolServices* tool : tools)
        if (tool)
            tool->ResetStrokeCount();
    eResult result = undoStore.Init(projectInfo.width, projectInfo.height);
    // Without a temporary folder the painting goes on without undo.
    if (result != eSuccess && result != eFileIOError)
        return result;
    HandleMessage(kColourToTool, this, 0, 1);
    u32 clear = 0;
    HandleMessage(kSetModified, this, i64(intptr_t(&clear)), 1);
    SendToView(kPaintingReplaced, this, 0);
    CRendererPause paused(image ? renderer : nullptr);
    result = eResult(PassOn(kNewPainting, sender, param, 1));
    if (result == eSuccess && image)
        result = eResult(PassOn(kPutImage, sender, i64(intptr_t(image)), 1));
    return result;
}
