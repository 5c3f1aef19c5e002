#pragma once

#include "Document/Canvas/CProjectInfo.h"
#include "Document/Canvas/vCBackboneServices.h"
#include "Document/Controller/COpenFindings.h"
#include "Document/Controller/CStubUpdateClient.h"
#include "Document/Print/CDVXPrintManager.h"
#include "Document/Undo/CDVXUndoManager.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class CCanvas;
class CImage;
class CVL3Renderer;
class vCFile;
class vCProgress;
class vCStream;
class vCToolServices;
struct CResizeParams;

// The parameter record of the swatch get and set message.
struct CSwatchEntry {
    i32 index;
    CPixel colour;
};

// The document controller: owns the canvas, the renderer, the tools and the
// undo history, keeps the colour and the swatches, answers the program's
// document commands and passes every message it does not answer on to the
// canvas, the renderer, the current tool and (for sets) the view target.
class CDVXBackbone : public vCCmdTarget, public vCBackboneServices {
public:
    static constexpr i32 kFirstToolID = 4900;
    static constexpr i32 kLastToolID = 4915;
    static constexpr i32 kMaxSwatches = 4096;
    static constexpr i32 kMaxSide = 32000;
    static constexpr u32 kEmptySwatch = 0x00FFFFFF;

    CDVXBackbone();
    ~CDVXBackbone() override;

    u32 HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;
    // Runs once; a second call answers 0 and changes nothing.
    virtual eResult Init();

    CVL3Renderer* GetRenderer() override { return renderer; }
    vCToolServices* GetCurrentTool() override { return currentTool; }
    CTabletState* GetPointerState() override;
    CPixel GetColour() const override { return currentColour; }
    f32 GetColourValue() const override { return currentColourValue; }
    void SetColour(const CPixel& colour, f32 value) override;

    eResult BeginUndoRecord(u32 kind, u32 param, eUndoChange change) override;
    eResult CommitUndoRecord() override;
    eResult SaveUndoRect(const CIntRect& rect, CPaintCellNav* cells) override;
    eResult RecordLayer(i32 index, CLayer* layer, vCProgress* progress) override;
    eResult RecordLayerAdded(i32 index) override;
    eResult RecordLayerMove(const CLayerPair* pair) override;
    eResult RecordLayerMerge(const CLayerPair* pair, CLayer* destination, CLayer* source,
        vCProgress* progress) override;
    eResult RecordLayerDuplicated(const CLayerPair* pair) override;
    eResult RecordAllLayers(const vCArray<CLayer*>* layers, vCProgress* progress) override;
    eResult DropLastUndoRecord() override;
    bool HasUndoHistory() const override { return undoStore.CanUndo() != 0; }
    bool KeepsUndo() const override { return undoStore.HasFolder(); }
    int UndoRefusalReason() const override { return undoStore.RefusalReason(); }
    eResult RecordCanvasResize(const vCArray<CLayer*>* layers, const CResizeParams* params,
        vCProgress* progress) override;
    eResult TakeBackPaintRecord(CPaintCellNav* cells) override;

    virtual vCToolServices* CreateTool(i32 toolID);
    virtual eResult CreateRenderer();
    virtual vCToolServices* FindTool(i32 toolID);
    // 1 undoes one step, 0 redoes one: 0 when it was taken, 2 when there
    // was none to take; any other answer left the painting and the history
    // as they were, and the painter was told why.
    virtual eResult UndoRedo(u32 undo);

    // Starts a check with the update client unless one runs already.
    eResult StartUpdateCheck();
    // The idle step while a check runs.
    eResult ServiceUpdateCheck();
    // The client checks go through; the stub until the real one is set.
    void SetUpdateClient(vCUpdateClient* client) { updateClient = client ? client : &stubUpdateClient; }

    void GetSwatch(CSwatchEntry* entry) const;
    // 6 for a negative index or one past the list's limit.
    eResult SetSwatch(const CSwatchEntry* entry);
    i32 SwatchCount() const { return swatches.count; }

    // The painting's size as the controller knows it.
    i32 PaintingWidth() const { return projectInfo.width; }
    i32 PaintingHeight() const { return projectInfo.height; }
    u32 IsModified() const { return projectInfo.modified; }
    // What the last open found besides its answer, for its alert.
    const COpenFindings& OpenFindings() const { return openFindings; }
    bool OpenLeftStandIn() const { return openFindings.leftStandIn; }
    // Whether the last new painting asked for by size or made from an image
    // (0xFF000002) failed after the painting in hand was given up, and a new
    // untitled painting stands in its place.
    bool NewLeftStandIn() const { return newLeftStandIn; }

    // Project files (CDVXBackboneSave.cpp, CDVXBackboneOpen.cpp). Without a
    // path in the record the user picks the file; a cancelled dialog
    // answers 2. The picked path and the name go into projectInfo only when
    // the save or open succeeds.
    virtual eResult SaveProject(const CProjectInfo* info);
    virtual eResult OpenProject(const CProjectInfo* info);
    // The current format from the record's path, which it never asks for.
    eResult ReadCurrentProject(const CProjectInfo* info);
    // The whole project file into the stream; `preview`, when given,
    // receives the preview image made on the way (the caller deletes it).
    eResult WriteProject(vCStream* stream, const vCString& paintingName, vCProgress* progress, CImage** preview);

    CPixel currentColour { 0xFF6060FF };
    f32 currentColourValue { 0.0f };
    // The open painting's size, name, file and modified flag.
    CProjectInfo projectInfo;
    vCArray<CPixel> swatches;
    CVL3Renderer* renderer { nullptr };
    CCanvas* canvas { nullptr };
    vCToolServices* currentTool { nullptr };
    vCArray<vCToolServices*> tools;
    CDVXPrintManager printManager;
    CDVXUndoManager undoStore;
    CStubUpdateClient stubUpdateClient;
    vCUpdateClient* updateClient { &stubUpdateClient };
    // Set while a check runs, so the heartbeat services the client.
    u32 updateRunning { 0 };
    u32 updatePaneFlag { 1 };
    // The on/off option of 0xFF001044, which the preferences keep.
    u32 optionFlag { 0 };
    // 0 when printing could not be set up: the print commands do nothing.
    u32 printingEnabled { 0 };

protected:
    // The canvas's own resize, which the canvas commands provide; until
    // then 10.
    virtual eResult ResizeCanvas(CResizeParams* params, bool recordUndo);
    // The width and height fields of a new painting's description (the
    // parameter of 0xFF000002), which the canvas set-up provides; until
    // then false, and a new painting answers 10.
    virtual bool PaintingSize(i64 param, i32** width, i32** height);
    // Reports through the application's error display.
    virtual void ShowError(eResult code, const char* detail);
    // The detail is string-table text `textID`, or the fallback without it.
    void ShowTextError(eResult code, u32 textID, const char* fallback);
    // The same with the detail given.
    void ShowErrorText(eResult code, const vCString& text);

private:
    u32 PassOn(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet);
    u32 SelectTool(i32 toolID);
    u32 NewPainting(vCCmdTarget* sender, i64 param);
    // 5 when a new painting of that size (its layer filled whole, with
    // `filled`) does not fit the memory the program can get.
    eResult CheckNewPaintingRoom(i32 width, i32 height, bool filled) const;
    // Gives up the painting in hand and makes the new one, pasting the
    // image into it when there is one.
    eResult MakeNewPainting(vCCmdTarget* sender, i64 param, i32 width, i32 height, const CImage* image);
    eResult Export(i64 param);
    u32 Print(i64 param);
    u32 Resize(CResizeParams* params);
    u32 LayerPaper(vCCmdTarget* sender, i64 param, u32 isSet);
    void RemoveSwatch(i64 index);
    // Reads a swatch file over the list; the view hears of a new list.
    u32 ReadSwatches(vCStream* stream);
    i32 UsedSwatches() const;
    eResult EndStreamedRecord(vCStream* stream, eResult written);
    // Each step of undo and redo either carries out the record whole or
    // changes nothing and answers why (2: skipped, as a paint record for a
    // layer of another size is).
    eResult UndoPaint(CUndoRecord& record, u32 undo);
    // The layer's cells put back or exchanged over `changed` shown: the
    // view relit there, the layer's thumbnail, the pane that shows it.
    void ShowPaintPutBack(CLayer* layer, i32 index, const CIntRect& cells, const CRegion& changed);
    eResult UndoStreamed(CUndoRecord& record, u32 undo);
    eResult UndoLayerAdded(i32 index, u32 undo);
    eResult UndoLayerDeleted(i32 index, vCStream* stream, i64 end, u32 undo);
    eResult UndoLayersMerged(vCStream* stream, i64 end, u32 undo);
    eResult UndoLayersFlattened(vCStream* stream, i64 end, u32 undo);
    eResult UndoResize(vCStream* stream, i64 end, u32 undo);
    void LayersChanged();
    void TakeNameAndPath(i64 param);
    u32 SaveOrOpen(vMessageID id, vCCmdTarget* sender, i64 param);
    eResult ReadCurrentField(u32 tag, vCStream* stream, i64 length, i64 fieldStart, vCProgress* progress);
    eResult ReadDocumentRecord(vCStream* stream, i64 length, bool older);
    eResult ReadToolSettings(vCStream* stream, i64 length);
    eResult ReadTracingImage(vCStream* stream, i64 length);
    eResult ReadProjectFile(const CProjectInfo& chosen);
    eResult ReadOlderProject(vCFile& file, const CProjectInfo& info);
    eResult ReadOlderField(u32 tag, vCStream* stream, i64 length);
    eResult ReadOlderImage(u32 tag, vCStream* stream, i64 length);
    void BeginReading(const CProjectInfo& info);
    void EndReading(eResult result);
    void PutStandIn();
    // A new untitled painting of that size (else the smallest) in place of
    // a painting that could not be made whole.
    void PutStandIn(i32 width, i32 height);
    // The layer record counter of the current format.
    i32 layerCounter { 0 };
    // The record as it was before an open, for an open that fails before
    // it replaced the painting.
    CProjectInfo recordBefore;
    bool initialised { false };
    COpenFindings openFindings;
    bool newLeftStandIn { false };
    // Set while a stand-in is made: it is not measured (the painting in
    // hand is gone already; only an allocation can tell whether it fits)
    // and a failure of it puts no stand-in of its own.
    bool puttingStandIn { false };
    // Whether the last streamed record written was kept, so an edit that
    // fails afterwards takes back only a record it wrote.
    bool lastRecordKept { false };
};
