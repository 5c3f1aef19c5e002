/*
 * Carries out document commands that arrive as messages, with HandleMessage as the entry point.
 * Each case either returns an answer, which ends the message there, or breaks out to PassOn, which
 * offers it to the canvas, the renderer and the current tool in turn. Zero means both success and
 * not answered, so the first non-zero answer stops the round. Init has to come first: it makes the
 * canvas, then the tools, then the renderer, whose set-up already sends a message through the same
 * path. The helpers send messages back into HandleMessage to change shared state such as the
 * modified flag.
 */
#include "Document/Controller/CDVXBackbone.h"

#include "Document/Controller/FileChoosers.h"
#include "Document/Controller/UpdateQuery.h"

#include <algorithm>
#include <string>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/CProjectInfo.h"
#include "Document/Canvas/ToolFactory.h"
#include "Document/Canvas/vCToolServices.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CResizeParams.h"
#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "Document/Swatches/SwatchFile.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/CRegion.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCProgress.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/CStrokePoint.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/FileIO/vCFPath.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFTypeList.h"
#include "Vorlik/FileIO/vCFileDlg.h"
#include "Vorlik/FileIO/vFileSystem.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/TabletIO/PressureCurve.h"

namespace {

constexpr vMessageID kSetColour = 0xF1000002;
constexpr vMessageID kCanvasChangedMessage = 0xFF001007;
constexpr vMessageID kInit = 0xFF000001;
// Used in two directions: as a command it makes a new painting, and Resize sends it to the view
// once a resize has ended, whether it worked or not.
constexpr vMessageID kNewPainting = 0xFF000002;
constexpr vMessageID kSave = 0xFF000003;
constexpr vMessageID kOpen = 0xFF000004;
constexpr vMessageID kProjectInfo = 0xFF000005;
constexpr vMessageID kExport = 0xFF000006;
constexpr vMessageID kUndo = 0xFF000007;
constexpr vMessageID kRedo = 0xFF000008;
constexpr vMessageID kPrint = 0xFF000009;
constexpr vMessageID kSetModified = 0xFF00000E;
constexpr vMessageID kStrokeEnded = 0xFF000011;
constexpr vMessageID kReloadOnColour = 0xFF000012;
constexpr vMessageID kColourToTool = 0xFF000013;
constexpr vMessageID kGetColour = 0xFF000014;
constexpr vMessageID kPressureBias = 0xFF000027;
constexpr vMessageID kPressureResponse = 0xFF000028;
constexpr vMessageID kTracingImage = 0xFF00002C;
constexpr vMessageID kTracingMode = 0xFF000031;
constexpr vMessageID kSelectTool = 0xFF000036;
constexpr vMessageID kDeselectTool = 0xFF000037;
constexpr vMessageID kCurrentToolID = 0xFF000038;
constexpr vMessageID kLayerPaper = 0xFF001006;
constexpr vMessageID kToolList = 0xFF00103F;
constexpr vMessageID kResetTool = 0xFF001042;
constexpr vMessageID kCleanable = 0xFF001043;
constexpr vMessageID kOptionFlag = 0xFF001044;
constexpr vMessageID kColourValue = 0xFF001045;
constexpr vMessageID kWriteSwatches = 0xFF001046;
constexpr vMessageID kReadSwatches = 0xFF001047;
constexpr vMessageID kSwatch = 0xFF001048;
constexpr vMessageID kSwatchCount = 0xFF001049;
constexpr vMessageID kSwatchesUsed = 0xFF00104A;
constexpr vMessageID kRemoveSwatch = 0xFF00104B;
constexpr vMessageID kSwatchesRead = 0xFF00104C;
constexpr vMessageID kResize = 0xFF00104D;
constexpr vMessageID kCanUndo = 0xFF00104E;
constexpr vMessageID kCanRedo = 0xFF00104F;
constexpr vMessageID kLayerPaintChanged = 0xFF001051;
constexpr vMessageID kPaintingReplaced = 0xFF00105B;
constexpr vMessageID kUpdatePaneFlag = 0xFF00105C;
constexpr vMessageID kStartUpdate = 0xFF001052;
constexpr vMessageID kStopUpdate = 0xFF001056;
constexpr vMessageID kUpdateEnded = 0xFF0F0000;
constexpr vMessageID kUpdateFailed = 0xFF0F0001;

// Ids of string-table texts. Both are shown without a fallback, so the wording comes from the
// table alone.
constexpr u32 kBadExportTypeText = 3000000040u;
constexpr u32 kResizeFailedText = 3000000046u;

// The order the tools are made in at start-up; the smudge tool (4907) is
// left out.
constexpr i32 kStartupTools[] = { 4900, 4901, 4902, 4903, 4904, 4905, 4906, 4913, 4908, 4910, 4911,
    4912, 4909, 4914, 4915 };
constexpr i32 kEraserID = 4906;

// Message parameters are plain 64-bit numbers, and many of them carry an address. Nothing checks
// the type, so sender and handler must agree on it for each message id. Zero becomes a null
// pointer, which the cases test for before use.
template<typename T>
T* Pointer(i64 param)
{
    // Going through intptr_t first brings the number to the width of a pointer, so the cast is
    // also well formed where pointers have 32 bits.
    return reinterpret_cast<T*>(intptr_t(param));
}

// Without an application object the answer is false, so messages still travel when the controller
// runs on its own.
bool IsQuitting()
{
    CAppBase* app = CAppBase::Get();
    return app && app->IsQuitting();
}

}

CDVXBackbone::CDVXBackbone() = default;

CDVXBackbone::~CDVXBackbone()
{
    // The tools are owned through the list, and currentTool only points at one of its entries, so
    // it is not deleted separately. The update client is not deleted either: SetUpdateClient
    // borrows it.
    delete canvas;
    canvas = nullptr;
    delete renderer;
    renderer = nullptr;
    for (vCToolServices* tool : tools)
        delete tool;
    tools.RemoveAll();
}

void CDVXBackbone::ShowError(eResult code, const char* detail)
{
    ShowTextError(code, 0, detail);
}

// A text of the string table when there is one, else the caller's own words
// (a table that lacks the text). Without the application the standard alert
// shows it, as 8-bit text copied out of the shared conversion buffer first.
void CDVXBackbone::ShowTextError(eResult code, u32 textID, const char* fallback)
{
    // Text id 0 means there is no table text to look up, which is how ShowError gets its own words
    // shown.
    vCString text = textID ? AppTableString(textID) : vCString();
    if (text.IsEmpty() && fallback)
        text = vCString(fallback);
    ShowErrorText(code, text);
}

void CDVXBackbone::ShowErrorText(eResult code, const vCString& text)
{
    if (CAppBase* app = CAppBase::Get()) {
        app->ShowErrorMessage(code, text);
        return;
    }
    std::string detail = text.GetCString();
    ReportError(code, detail.c_str());
}

CTabletState* CDVXBackbone::GetPointerState()
{
    vCAppServices* app = GetAppServices();
    return app ? app->GetTabletState() : nullptr;
}

void CDVXBackbone::SetColour(const CPixel& colour, f32 value)
{
    // Only the stored pair changes; no message goes out. The current tool gets the colour later,
    // when kColourToTool arrives or when a stroke ends and the tool asks for a reload.
    currentColour = colour;
    currentColourValue = value;
}

eResult CDVXBackbone::Init()
{
    // Start-up sends this once; a second one must not make a second set
    // of tools or a second canvas under the panes' feet.
    if (initialised)
        return eSuccess;
    // Set before any of the work, so a call made while Init is still running, or after it failed,
    // also returns eSuccess at once.
    initialised = true;
    // Printing is optional: without it the painting still works.
    printingEnabled = printManager.Init() == eSuccess ? 1 : 0;
    delete canvas;
    canvas = nullptr;
    // The application is told of a null canvas before the new one is made, so it does not hold on
    // to the deleted one. The real pointer follows only after the canvas has initialised.
    SendToApp(kCanvasChangedMessage, this, 0);
    canvas = new CCanvas();
    if (!canvas) {
        ShowError(eCreateFailed, "Failed to create the canvas object.");
        return eCreateFailed;
    }
    canvas->SetBackbone(this);
    eResult result = canvas->Init();
    if (result != eSuccess) {
        ShowError(result, "Failed to initialise the canvas object.");
        return result;
    }
    SendToApp(kCanvasChangedMessage, this, i64(intptr_t(canvas)));
    // A tool that cannot be made is skipped and start-up goes on. The eraser is also given to the
    // canvas, which borrows it: the tool list remains the owner.
    for (i32 id : kStartupTools) {
        vCToolServices* tool = CreateTool(id);
        if (tool && id == kEraserID)
            canvas->SetEraserTool(tool);
    }
    // Comes after the canvas because CreateRenderer sends a layers message that PassOn offers to
    // the canvas first.
    result = CreateRenderer();
    if (result != eSuccess) {
        ShowError(result, "Failed to select the standard renderer.");
        // The alert carries the renderer's own code, but the caller gets eCreateFailed whatever
        // the cause was.
        return eCreateFailed;
    }
    return eSuccess;
}

vCToolServices* CDVXBackbone::CreateTool(i32 toolID)
{
    // Both ends are included, so 4900 to 4915 gives 16 possible ids. Start-up makes 15 of them,
    // and 4907 can still be made by a later call.
    if (toolID < kFirstToolID || toolID > kLastToolID)
        return nullptr;
    // The factory marks the tool dirty, which builds its tip tables.
    vCToolServices* tool = ::CreateTool(toolID);
    if (!tool)
        return nullptr;
    // A tool the list cannot take is still handed back, though never found.
    tools.Add(tool);
    return tool;
}

vCToolServices* CDVXBackbone::FindTool(i32 toolID)
{
    // A linear search in the order the tools were added. If an id was made twice, the earlier tool
    // is the one found.
    for (vCToolServices* tool : tools)
        if (tool && i32(tool->GetToolID()) == toolID)
            return tool;
    return nullptr;
}

eResult CDVXBackbone::CreateRenderer()
{
    // The old renderer goes before the new one is set up, so a failure leaves no renderer at all.
    // PassOn skips a null one.
    delete renderer;
    renderer = new CVL3Renderer();
    if (!renderer)
        return eOutOfMemory;
    eResult result = renderer->SetupLights();
    // The member already points to the new renderer here, so the message can reach it through
    // PassOn. Being sent with isSet 0, it does not go on to the view. A non-zero answer from a
    // target counts as a failed set-up.
    if (result == eSuccess)
        result = eResult(HandleMessage(kLayersChangedMessage, this, 0, 0));
    if (result != eSuccess) {
        delete renderer;
        renderer = nullptr;
    }
    return result;
}

void CDVXBackbone::GetSwatch(CSwatchEntry* entry) const
{
    if (!entry)
        return;
    // An index outside the list is no error: the entry gets the empty colour, so a caller can ask
    // for slots that were never filled.
    bool inside = entry->index >= 0 && entry->index < swatches.count;
    entry->colour = inside ? swatches.data[entry->index] : CPixel(kEmptySwatch);
}

eResult CDVXBackbone::SetSwatch(const CSwatchEntry* entry)
{
    if (!entry)
        return eSuccess;
    // The limit is on the index, so the highest slot is 4095 and the list never grows past 4096
    // entries through this method.
    if (entry->index < 0 || entry->index >= kMaxSwatches)
        return eBadParameter;
    // Fills the gap up to the index with empty swatches. With 3 entries and index 5, slots 3, 4
    // and 5 are added, the count becomes 6, and slot 5 then takes the colour. If an Add fails, the
    // empty slots added so far stay in the list.
    while (swatches.count <= entry->index) {
        eResult result = swatches.Add(CPixel(kEmptySwatch));
        if (result != eSuccess)
            return result;
    }
    swatches.data[entry->index] = entry->colour;
    return eSuccess;
}

i32 CDVXBackbone::UsedSwatches() const
{
    i32 n = 0;
    // The comparison adds 1 or 0. A colour stored with exactly the value of kEmptySwatch cannot be
    // told from an empty slot and is not counted.
    for (CPixel p : swatches)
        n += u32(p) != kEmptySwatch;
    return n;
}

void CDVXBackbone::RemoveSwatch(i64 index)
{
    // Index -1 clears the whole list; any other index outside it is ignored. The range is tested
    // on the 64-bit value, before the cast to i32 could cut a large number down to a valid index.
    if (index == -1)
        swatches.RemoveAll();
    else if (index >= 0 && index < swatches.count)
        swatches.RemoveAt(i32(index), 1);
}

u32 CDVXBackbone::ReadSwatches(vCStream* stream)
{
    eResult result = ReadSwatchFile(swatches, stream);
    if (result == eSuccess)
        SendToView(kSwatchesRead, this, 0);
    return result;
}

u32 CDVXBackbone::SelectTool(i32 toolID)
{
    // The last stroke point is carried from the outgoing tool to the incoming one. When no tool
    // was selected, the new one starts from a default point with a tilt of 1.
    CStrokePoint point;
    point.tilt = 1.0f;
    if (currentTool)
        currentTool->GetStrokePoint(point);
    // The old selection is given up before the result is known. An unknown id therefore leaves no
    // current tool, and the failure is shown in an alert while the answer is 0.
    currentTool = FindTool(toolID);
    if (!currentTool) {
        ShowError(eCreateFailed, "Backbone failed to pick up the requested tool.");
        return 0;
    }
    currentTool->SetStrokePoint(point);
    return PassOn(kSelectTool, this, toolID, 1);
}

u32 CDVXBackbone::PassOn(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet)
{
    // While the application is quitting nothing is delivered, and the sender sees an ordinary 0.
    if (IsQuitting())
        return 0;
    // The three pointers are copied before the first call, so a handler that changes currentTool
    // does not alter who is asked in this round. An object in the list must not be deleted before
    // its turn has passed.
    vCCmdTarget* next[] = { canvas, renderer, currentTool };
    for (vCCmdTarget* target : next) {
        if (!target)
            continue;
        u32 answer = target->HandleMessage(messageID, sender, param, isSet);
        if (answer != 0)
            return answer;
    }
    // Only sets travel on to the view. A get that nobody answered ends here with 0, and the
    // sender's variable stays as it was unless a handler wrote to it.
    return isSet ? SendToView(messageID, sender, param) : 0;
}

// A successful save or open leaves the painting unmodified and tells the
// view; a failure is answered and goes no further.
u32 CDVXBackbone::SaveOrOpen(vMessageID id, vCCmdTarget* sender, i64 param)
{
    const CProjectInfo* info = Pointer<const CProjectInfo>(param);
    eResult result = id == kSave ? SaveProject(info) : OpenProject(info);
    if (result != eSuccess)
        return result;
    u32 clear = 0;
    // kSetModified takes the address of the flag's new value, not the value itself, hence the
    // local zero.
    HandleMessage(kSetModified, this, i64(intptr_t(&clear)), 1);
    SendToView(kPaintingReplaced, this, 0);
    return PassOn(id, sender, param, 1);
}

eResult CDVXBackbone::Export(i64 param)
{
    const vCFPath* path = Pointer<const vCFPath>(param);
    // Without a canvas there is nothing to write. The success answer lets HandleMessage pass the
    // export message on.
    if (!canvas)
        return eSuccess;
    // Without a path the user picks one among the image types; a cancel
    // comes back as 2, which the handler answers as 0.
    vCFRef chosen;
    if (!path) {
        vCFTypeList types;
        types.AddGroup(eFileTypeImageFlag);
        eResult result = SaveFileDialogIn(kExportChooser, chosen, &types);
        if (result != eSuccess)
            return result;
        // The pointer refers to the local above, which is declared outside this block so that it
        // lives until SaveMemFile has used it.
        path = &chosen;
    }
    i32 type = i32(path->GetFileType());
    // Accepts the file types 3 to 6, both included.
    if (type < 3 || type > 6) {
        // Checked before anything is opened, so a bad name costs no file.
        // Told here, so the sender has nothing more to show: answered 0.
        ShowTextError(eBadParameter, kBadExportTypeText, nullptr);
        return eHandled;
    }
    vCMemFile memory;
    eResult result = canvas->ExportImage(&memory, type);
    if (result != eSuccess)
        return result;
    // Written whole beside the old file and moved over it, so a failure
    // leaves the old file as it was.
    return SaveMemFile(memory, path);
}

u32 CDVXBackbone::Print(i64 param)
{
    // A non-zero parameter asks for the page set-up and ends here. Zero prints, and the message is
    // then passed on whether or not there was an image to print.
    if (param != 0)
        return printingEnabled ? u32(printManager.PageSetup()) : u32(eCreateFailed);
    if (printingEnabled && canvas && canvas->displayImage)
        printManager.Print(projectInfo.name, canvas->displayImage);
    return PassOn(kPrint, this, param, 1);
}

// The canvas writes the undo record itself, through RecordCanvasResize,
// so the record is written once and lastRecordKept tells whether it was.
eResult CDVXBackbone::ResizeCanvas(CResizeParams* params, bool recordUndo)
{
    if (!canvas || !params)
        return eBadParameter;
    // A canvas without layers takes any size without looking at it; the
    // size kept here must still be one a painting can have.
    eResult check = CCanvas::CheckCanvasSize(params->width, params->height);
    if (check != eSuccess)
        return check;
    return canvas->ResizeCanvas(params, recordUndo);
}

u32 CDVXBackbone::Resize(CResizeParams* params)
{
    if (!params)
        return eBadParameter;
    if (!canvas)
        return PassOn(kResize, this, i64(intptr_t(params)), 1);
    // Cleared first, so that if it is set after the resize, the record is one this resize wrote
    // and not one from an earlier edit.
    lastRecordKept = false;
    // Compared again after a failure: a higher count means an alert has already been shown, and a
    // second one for the same failure is left out.
    u32 alerts = CountReportedErrors();
    // The undo store's grid for the new size is had first, so a resize
    // is never left with a grid that does not cover it.
    CImage8* grid = undoStore.MakeGrid(params->width, params->height);
    // Kept to tell two failures apart later. If the canvas still has this size, the record
    // describes a change that never happened and is dropped; if the size differs, the record is
    // undone to bring the old painting back.
    const i32 oldWidth = canvas->width, oldHeight = canvas->height;
    eResult result = grid ? ResizeCanvas(params, true) : eOutOfMemory;
    if (result == eSuccess) {
        // The recorded size and the undo grid follow only once the canvas has the new size, so the
        // three stay in step. TakeGrid hands the grid over to the undo store; on failure it is
        // deleted here instead.
        projectInfo.width = params->width;
        projectInfo.height = params->height;
        undoStore.TakeGrid(grid);
    }
    if (result != eSuccess) {
        delete grid;
        // The undo store says itself why it refused the resize's record.
        if (CountReportedErrors() == alerts)
            ShowTextError(result, kResizeFailedText, nullptr);
        // Only a record this resize wrote is taken back: dropped, when the
        // painting kept its size, else undone.
        if (lastRecordKept && canvas->width == oldWidth && canvas->height == oldHeight)
            DropLastUndoRecord();
        else if (lastRecordKept)
            UndoRedo(1);
        lastRecordKept = false;
        SendToView(kNewPainting, this, 0);
        return result;
    }
    SendToView(kNewPainting, this, 0);
    SendToApp(kPaintingModifiedMessage, this, 0);
    return PassOn(kResize, this, i64(intptr_t(params)), 1);
}

u32 CDVXBackbone::LayerPaper(vCCmdTarget* sender, i64 param, u32 isSet)
{
    if (!canvas)
        return 0;
    // A negative parameter means the active layer, and one past the end becomes -1. With 3 layers,
    // 2 asks for layer 2 and 3 becomes -1. The comparison is done in 64 bits before the value is
    // narrowed.
    i32 index = param < 0 ? canvas->activeLayer : (param >= canvas->LayerCount() ? -1 : i32(param));
    CLayer* layer = canvas->GetLayer(index);
    return layer ? layer->HandleMessage(kLayerPaper, sender, param, isSet) : 0;
}

eResult CDVXBackbone::StartUpdateCheck()
{
    // State 1 is a check in progress, the same state kStopUpdate tests for. A second start then
    // changes nothing and succeeds.
    if (updateClient->GetState() == 1)
        return eSuccess;
    updateRunning = 1;
    CUpdateClientInfo info;
    // Each step runs only if the ones before it succeeded, so the first failure falls through to
    // the single report at the end.
    eResult result = updateClient->GetClientInfo(info);
    vCString service = AppTableString(kUpdateServiceText);
    vCString target;
    // Without a server nothing is sent, not even a name look-up.
    if (result == eSuccess && !NamesUpdateServer(service))
        result = eBadParameter;
    if (result == eSuccess)
        result = BuildUpdateTarget(service, info, target);
    if (result == eSuccess)
        result = updateClient->CheckForUpdate(target);
    if (result != eSuccess) {
        // A check that never started has ended: the flag goes, and whoever
        // waits for the outcome hears of the failure as of any other.
        HandleMessage(kUpdateFailed, this, updateClient->GetState(), 1);
    }
    return result;
}

eResult CDVXBackbone::ServiceUpdateCheck()
{
    updateClient->DeleteRetiredSessions();
    return eSuccess;
}

// For most messages isSet gives the direction: non-zero stores what the parameter holds or points
// to, zero writes the current value through it. Sets can thus also reach the view through PassOn
// after they have been stored here.
u32 CDVXBackbone::HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32 isSet)
{
    // Both pointers are formed for every message, including those whose parameter is a plain
    // number. They may be followed only in cases where the parameter is known to be an address of
    // that type.
    u32* value = Pointer<u32>(param);
    f32* number = Pointer<f32>(param);
    switch (id) {
    case kSetColour:
        // The parameter is the colour itself, in its low 32 bits. The separate colour value is
        // left alone and has its own message.
        currentColour = CPixel(u32(param));
        break;
    case kInit:
        if (eResult result = Init(); result != eSuccess)
            return result;
        break;
    case kNewPainting:
        return NewPainting(sender, param);
    case kSave:
    case kOpen:
        return SaveOrOpen(id, sender, param);
    case kProjectInfo:
        if (isSet)
            return 0;
        // The sender gets the address of the live record, not a copy, so what it writes there
        // changes the controller's own data.
        if (param)
            *Pointer<CProjectInfo*>(param) = &projectInfo;
        break;
    case kExport:
        // eHandled covers a cancelled dialog and a failure already shown. The sender gets 0, but
        // the message still ends here and is not passed on.
        if (eResult result = Export(param); result != eSuccess)
            return result == eHandled ? 0u : u32(result);
        break;
    case kUndo:
    case kRedo:
        UndoRedo(id == kUndo ? 1 : 0);
        HandleMessage(kPaintingModifiedMessage, this, 0, 1);
        break;
    case kPrint:
        return Print(param);
    case kPaintingModifiedMessage:
        // Can only raise the flag; clearing it takes kSetModified. Both messages end here, so the
        // calls made from other cases do not travel through the targets.
        if (isSet)
            projectInfo.modified = 1;
        return 0;
    case kSetModified:
        if (value) {
            if (isSet)
                projectInfo.modified = *value;
            else
                *value = projectInfo.modified;
        }
        return 0;
    case kStrokeEnded:
        // A tool that asks for it gets the current colour again after each stroke, before the end
        // of the stroke is passed on.
        if (currentTool && currentTool->GetReloadOnColour())
            currentTool->HandleMessage(kSetColour, this, i64(u32(currentColour)), 1);
        HandleMessage(kPaintingModifiedMessage, this, 0, 1);
        break;
    case kReloadOnColour:
        if (currentTool && value) {
            if (isSet)
                currentTool->SetReloadOnColour(*value != 0);
            else
                *value = currentTool->GetReloadOnColour() ? 1 : 0;
        }
        break;
    case kColourToTool:
        // The tool's own answer is returned. Without a tool the message goes on to the other
        // targets.
        if (currentTool)
            return currentTool->HandleMessage(kSetColour, this, i64(u32(currentColour)), 1);
        break;
    case kGetColour:
        if (!isSet && param)
            *Pointer<CPixel>(param) = currentColour;
        break;
    case kPressureBias:
        if (number) {
            if (isSet)
                SetPressureBias(*number);
            else
                *number = PressureBias;
        }
        break;
    case kPressureResponse:
        // The response belongs to the current tool, so without one a set is lost and a get leaves
        // the sender's number untouched.
        if (currentTool && number) {
            if (isSet)
                currentTool->SetPressureResponse(*number);
            else
                *number = currentTool->GetPressureResponse();
        }
        break;
    case kTracingImage:
    case kTracingMode:
        HandleMessage(kPaintingModifiedMessage, this, 0, 1);
        break;
    case kSelectTool:
        return SelectTool(i32(param));
    case kDeselectTool:
        // Only the selection ends; the tool stays in the list, ready for FindTool. PassOn runs
        // after this, so the deselected tool does not receive the message.
        currentTool = nullptr;
        break;
    case kCurrentToolID:
        // 0 stands for no tool, which cannot be mistaken for an id because tool ids start at 4900.
        if (!isSet && param)
            *Pointer<i32>(param) = currentTool ? i32(currentTool->GetToolID()) : 0;
        break;
    case kLayerPaper:
        return LayerPaper(sender, param, isSet);
    case kToolList:
        if (isSet)
            return 0;
        // Hands out the address of the controller's own list. The tools in it stay owned here and
        // must not be deleted by the receiver.
        if (param)
            *Pointer<vCArray<vCToolServices*>*>(param) = &tools;
        break;
    case kResetTool:
        if (currentTool)
            currentTool->HandleMessage(kResetTool, this, 0, 1);
        break;
    case kCleanable:
        if (isSet)
            return 0;
        // Nothing is written when no tool is selected, so the sender has to set its variable
        // beforehand.
        if (currentTool && value)
            *value = currentTool->IsCleanable() ? 1 : 0;
        break;
    case kOptionFlag:
        if (value) {
            if (isSet)
                optionFlag = *value;
            else
                *value = optionFlag;
        }
        break;
    case kColourValue:
        if (number) {
            if (isSet)
                currentColourValue = *number;
            else
                *number = currentColourValue;
        }
        break;
    case kWriteSwatches:
        return WriteSwatchFile(swatches, Pointer<vCStream>(param));
    case kReadSwatches:
        return ReadSwatches(Pointer<vCStream>(param));
    case kSwatch:
        if (isSet) {
            // A failed set is answered at once and not passed on, so later targets and the view
            // hear only of swatches that were stored.
            if (eResult result = SetSwatch(Pointer<const CSwatchEntry>(param)); result != eSuccess)
                return result;
        } else {
            GetSwatch(Pointer<CSwatchEntry>(param));
        }
        break;
    case kSwatchCount:
        if (!isSet && param)
            *Pointer<i32>(param) = swatches.count;
        break;
    case kSwatchesUsed:
        if (!isSet && param)
            *Pointer<i32>(param) = UsedSwatches();
        break;
    case kRemoveSwatch:
        RemoveSwatch(param);
        break;
    case kResize:
        return Resize(Pointer<CResizeParams>(param));
    case kCanUndo:
        if (value)
            *value = undoStore.CanUndo();
        break;
    case kCanRedo:
        if (value)
            *value = undoStore.CanRedo();
        break;
    case kUpdatePaneFlag:
        if (value) {
            if (isSet)
                updatePaneFlag = *value;
            else
                *value = updatePaneFlag;
        }
        break;
    case kStartUpdate:
        if (eResult result = StartUpdateCheck(); result != eSuccess)
            return result;
        break;
    case kStopUpdate:
        // Only a check in progress is shut down. In any other state the running flag is left alone
        // and the message is simply passed on.
        if (updateClient->GetState() == 1) {
            updateRunning = 0;
            updateClient->Shutdown();
        }
        break;
    case kUpdateEnded:
    case kUpdateFailed:
        // Both outcomes clear the flag and are then passed on. A failed start sends kUpdateFailed
        // as a set, so it can reach the view as well.
        updateRunning = 0;
        break;
    default:
        break;
    }
    return PassOn(id, sender, param, isSet);
}
