// The canvas's answers to the program's messages: each reads or sets one
// field of the painting, its layers, its tracing image or its view, and the
// setters redraw what they change.

#include <cmath>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/CProjectInfo.h"
#include "Document/Canvas/vCBackboneServices.h"
#include "Document/Canvas/vCToolServices.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Imaging/Filters/ImageResample.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CWidget.h"

namespace {

// Labels are this base plus the layer's blend mode, so mode 3 is 3000000222 and the last, 25, is
// 3000000244. The base is past the signed 32-bit range, so labels must stay unsigned.
constexpr u32 kBlendLabelBase = 3000000219u;
constexpr u32 kBlendModeCount = 26;

struct CLayerValue {
    i32 layer;
    f32 value;
};
// Kept apart from CLayerValue because blend labels don't survive in an f32: near 3000000000 its
// neighbouring values lie 256 apart, so all 26 labels could not be told apart.
struct CLayerWord {
    i32 layer;
    u32 value;
};

// The address travels as a plain integer with no type attached, so sender and case must agree on
// what it points to.
template<typename T>
T* Param(i64 param)
{
    return reinterpret_cast<T*>(intptr_t(param));
}

}

// Copies between a field and the sender's variable, in the direction isSet gives. A zero param
// answers eBadParameter and leaves the field alone. Nothing is marked or redrawn here; a setter
// that needs that does it itself, and several cases use this only for reading, passing 0.
template<typename T>
static u32 GetOrSet(T& field, i64 param, u32 isSet)
{
    if (!param)
        return eBadParameter;
    if (isSet)
        field = *Param<T>(param);
    else
        *Param<T>(param) = field;
    return eSuccess;
}

u32 CCanvas::HandleTracingMessage(vMessageID id, i64 param, u32 isSet)
{
    // With needVisible false the view is redrawn even while the image is hidden. Switching
    // visibility off depends on this: tracingVisible is already 0 by then, yet the image must
    // still be wiped from the view.
    auto refreshIfShown = [this](bool needVisible) {
        if (tracingImage && viewWidget && (!needVisible || tracingVisible))
            Refresh(true);
    };
    // The fields that change how a shown tracing image looks: a change marks
    // the painting and redraws.
    auto getOrSetShown = [&](auto& field) -> u32 {
        GetOrSet(field, param, isSet);
        if (isSet) {
            MarkModified();
            refreshIfShown(true);
        }
        return eSuccess;
    };
    switch (id) {
    // Reading takes an address in param, but setting takes the value itself: 0 hides, 1 shows and
    // 2 toggles.
    case kTracingVisibleMessage: {
        if (!isSet) {
            if (param)
                *Param<u32>(param) = tracingVisible ? 1 : 0;
            return eSuccess;
        }
        // A value with any of its upper 32 bits set, -1 included, is dropped before the cast below
        // could cut it down to something that looks valid.
        if ((u64(param) >> 32) != 0)
            return eSuccess;
        u32 value = u32(param);
        // A toggle is not applied here. It goes to the app target as a plain 0 or 1, the opposite
        // of the present state, under the same message id.
        if (value == 2) {
            vCCmdTarget* app = GetAppTarget();
            return app ? app->HandleMessage(kTracingVisibleMessage, this, tracingVisible ? 0 : 1, 1) : 0;
        }
        if (value > 1 || value == tracingVisible)
            return eSuccess;
        tracingVisible = value;
        refreshIfShown(false);
        return eSuccess;
    }
    case 0xFF00002E:
        return GetOrSet(tracingOption, param, isSet);
    // Hands out the canvas's own pointer, not a copy. It goes stale once SetTracingImage or
    // ClearTracingImage deletes an image that is not pooled.
    case 0xFF00002F:
        if (!isSet && param)
            *Param<CImage*>(param) = tracingImage;
        return eSuccess;
    case kRemoveTracingMessage:
        return SetTracingImage(nullptr);
    // The canvas keeps this very pointer and later deletes it unless it is pooled, so the sender
    // must not delete it after a successful answer.
    case 0xFF00002C:
        return SetTracingImage(Param<CImage>(param));
    case 0xFF000031:
        if (isSet)
            MarkModified();
        GetOrSet(tracingMode, param, isSet);
        if (isSet)
            refreshIfShown(false);
        return eSuccess;
    case 0xFF000032:
        return getOrSetShown(tracingOpacity);
    case 0xFF000033:
        return getOrSetShown(tracingScale);
    case 0xFF000034:
        return getOrSetShown(tracingValue);
    case 0xFF000035:
        return getOrSetShown(tracingOffset);
    default:
        return eSuccess;
    }
}

u32 CCanvas::HandleLayerMessage(vMessageID id, i64 param, u32 isSet)
{
    // A record naming a layer and one of its fields: read it, or set it,
    // mark the painting and tell the layer panes.
    auto getOrSetLayer = [this, isSet](auto* record, auto get, auto set) -> u32 {
        // The empty check comes before the indexing, since without layers no index is valid,
        // clamped or not.
        if (!record || layers.count == 0)
            return eSuccess;
        CLayer* layer = layers[ClampIndex(record->layer)];
        if (!isSet) {
            record->value = get(layer);
            return eSuccess;
        }
        MarkModified();
        set(layer, record->value);
        NotifyLayersChanged();
        return eSuccess;
    };
    switch (id) {
    case kLayersChangedMessage:
        return RenderWholeAndRefresh();
    case 0xFF001002:
        if (param)
            *Param<i32>(param) = layers.count;
        return eSuccess;
    case kActiveLayerMessage: {
        if (!isSet)
            return GetOrSet(activeLayer, param, 0);
        i32 value = *Param<i32>(param);
        // The value is compared as sent, before ClampIndex. Choosing the layer already active
        // stops here, without dirtying it or telling the view.
        if (value == activeLayer || layers.count == 0)
            return eSuccess;
        activeLayer = ClampIndex(value);
        // The newly active layer's dirty rectangle is grown to the whole canvas before the view
        // hears of the change.
        layers[activeLayer]->GrowDirtyRect(CIntRect(0, 0, width, height));
        SendToView(kActiveLayerChangedMessage, this, activeLayer);
        return eSuccess;
    }
    case 0xFF001004:
        if (!isSet)
            return GetOrSet(secondLayer, param, 0);
        secondLayer = ClampIndex(*Param<i32>(param));
        return eSuccess;
    case 0xFF001008:
    // The first id dries, the second wets. Here param is the layer index itself, with -1 standing
    // for all layers.
    case 0xFF001009: {
        MarkModified();
        bool dry = id == 0xFF001008;
        if (param == -1) {
            for (CLayer* layer : layers) {
                // The first failure ends the walk, and layers handled before it keep their change.
                eResult result = dry ? layer->DryPaint() : layer->WetPaint();
                if (result != eSuccess)
                    return result;
            }
            return eSuccess;
        }
        if (layers.count == 0)
            return eSuccess;
        CLayer* layer = layers[ClampIndex(i32(param))];
        return dry ? layer->DryPaint() : layer->WetPaint();
    }
    case 0xFF00100B:
        return getOrSetLayer(
            Param<CLayerValue>(param), [](CLayer* layer) { return layer->GetOpacity(); },
            [](CLayer* layer, f32 value) { layer->SetOpacity(value); });
    case 0xFF00100C:
        // Visibility travels as a float: it reads as 1 or 0, and when set, anything but zero shows
        // the layer, so 0.25 does and NaN does too.
        return getOrSetLayer(
            Param<CLayerValue>(param), [](CLayer* layer) { return layer->GetVisible() ? 1.0f : 0.0f; },
            [](CLayer* layer, f32 value) { layer->SetVisible(value != 0.0f || std::isnan(value) ? 1 : 0); });
    // No MarkModified here, unlike the cases below: DeleteLayerWithUndo marks the painting itself,
    // once the undo record has succeeded, so a refused deletion leaves it unmarked.
    case 0xFF00100E:
        return DeleteLayerWithUndo(i32(param));
    case 0xFF00100F:
        MarkModified();
        return ClearLayer(i32(param));
    case 0xFF001010:
        MarkModified();
        return MergeLayers(Param<CLayerPair>(param), true);
    case 0xFF001011:
        MarkModified();
        return MoveLayer(Param<CLayerPair>(param), true);
    case 0xFF001012:
        MarkModified();
        return DuplicateLayer(Param<CLayerPair>(param), true);
    case 0xFF001013:
        MarkModified();
        return FlattenLayers(true);
    case 0xFF001015:
        return getOrSetLayer(
            Param<CLayerWord>(param), [](CLayer* layer) { return kBlendLabelBase + layer->GetBlendMode(); },
            [](CLayer* layer, u32 value) {
                // The subtraction is unsigned, so a value below the base wraps to a large number
                // instead of going negative. The range test turns such values, and labels past the
                // last such as 3000000245 (mode 26), into mode 0.
                u32 mode = value - kBlendLabelBase;
                layer->SetBlendMode(value >= kBlendLabelBase && mode < kBlendModeCount ? mode : 0);
            });
    default:
        return eSuccess;
    }
}

u32 CCanvas::HandleViewMessage(vMessageID id, i64 param, u32 isSet)
{
    switch (id) {
    case kZoomMessage:
        if (!isSet)
            return GetOrSet(zoom, param, 0);
        // StepZoom and FitView send the address of a local variable, so the value has to be read
        // during the call and the address not kept.
        SetZoom(*Param<f32>(param), false);
        return eSuccess;
    case 0xFF001039:
        if (!isSet)
            return GetOrSet(rotation, param, 0);
        UpdateViewArea(false);
        SetRotation(*Param<f32>(param), false);
        return eSuccess;
    // The sender's point is converted in place: view coordinates go in and canvas coordinates come
    // out.
    case 0xFF00103A:
        if (param)
            ViewToCanvas(*Param<CFloatPoint>(param));
        return eSuccess;
    case 0xFF00103B:
    case 0xFF00103C: {
        u32& flag = id == 0xFF00103B ? flipHorizontal : flipVertical;
        GetOrSet(flag, param, isSet);
        if (isSet)
            Refresh(true);
        return eSuccess;
    }
    // Adds half a turn, with 1.0 as the full turn: 0.3 becomes 0.8, and 0.75 becomes 1.25 and
    // wraps to 0.25. One subtraction is enough while rotation starts below 1.
    case 0xFF00103D: {
        f32 r = rotation + 0.5f;
        if (r >= 1.0f)
            r -= 1.0f;
        UpdateViewArea(false);
        SetRotation(r, true);
        return eSuccess;
    }
    case kViewPositionMessage:
        if (!isSet) {
            if (param)
                *Param<CIntPoint>(param) = CIntPoint(viewRect.left, viewRect.top);
            return eSuccess;
        }
        // The view area is brought up to date first, then the corner is moved, and the clamp comes
        // last because it has to work on the new position.
        UpdateViewArea(false);
        viewRect.MoveTo(Param<CIntPoint>(param)->x, Param<CIntPoint>(param)->y);
        ClampViewPosition(false);
        return eSuccess;
    case 0xFF003023:
        return TrackViewTool(4910);
    case 0xFF00103E:
        return isSet ? FitView() : eSuccess;
    default:
        return eSuccess;
    }
}

// Three id tests pick out the tracing, layer and view messages; the switch takes the rest. A new
// case in one of the helpers is reached only if its id also passes the test here. Unknown ids
// answer eSuccess, so success does not prove that a message was handled.
u32 CCanvas::HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32 isSet)
{
    if (id > 0xFF00002B && id <= 0xFF000035)
        return HandleTracingMessage(id, param, isSet);
    // The two ids left out fall inside the layer range but are answered in the switch below;
    // 0xFF00100A needs the sender, which HandleLayerMessage is not given.
    if (id == kLayersChangedMessage || (id >= 0xFF001002 && id <= 0xFF001015 && id != 0xFF00100A && id != 0xFF001014))
        return HandleLayerMessage(id, param, isSet);
    if ((id >= 0xFF001038 && id <= 0xFF00103E) || id == kViewPositionMessage || id == 0xFF003023)
        return HandleViewMessage(id, param, isSet);
    switch (id) {
    // The view is attached only after the project has been set up; a failed setup is returned as
    // it is.
    case 0xFF000002: {
        eResult result = SetupFromProject(Param<CProjectInfo>(param));
        return result == eSuccess ? AttachView(viewWidget) : result;
    }
    case 0xFF000021:
        if (isSet)
            return RenderWholeAndRefresh();
        if (param)
            *Param<u32>(param) = 0;
        return eSuccess;
    case 0xFF000022: {
        CLayer* layer = GetLayer(activeLayer);
        if (!layer || !param)
            return eSuccess;
        if (!isSet) {
            *Param<u32>(param) = layer->GetPaperColour();
            return eSuccess;
        }
        MarkModified();
        layer->SetPaperColour(*Param<u32>(param));
        return eSuccess;
    }
    // 0xFF000026 steps in, the other out. From 1.5 that leads to 2.0 or 1.0; at 8.0 stepping in
    // changes nothing.
    case 0xFF000025:
    case 0xFF000026:
        return StepZoom(id == 0xFF000026);
    case 0xFF000036:
        currentTool = backbone ? backbone->GetCurrentTool() : nullptr;
        return eSuccess;
    case 0xFF000037:
        currentTool = nullptr;
        return eSuccess;
    case 0xFF000017:
        return StartStrokeAtPen();
    case kLoadTracingMessage:
        return LoadTracingImage(Param<vCFRef>(param));
    case 0xFF00100A: {
        // The sender position carries the result slot.
        CImage8** slot = PaperImageSlotFromSender(sender);
        if (isSet || !slot || layers.count == 0)
            return eSuccess;
        // A negative param means the active layer; otherwise the low 32 bits hold the index. The
        // clamp on the next line also covers activeLayer, which has not been through it here.
        i32 index = param < 0 ? activeLayer : ClampIndex(i32(param & 0xFFFFFFFF));
        *slot = layers[ClampIndex(index)]->GetPaperImage();
        return eSuccess;
    }
    // A failed rendering also answers eSuccess, with request->image set to null, so the sender
    // must test the image and not the answer.
    case 0xFF001014:
        return RenderLayerIntoNewImage(Param<CLayerImageRequest>(param));
    case 0xFF001023:
        return SetThumbnailSize(Param<CIntPoint>(param), isSet);
    case 0xFF001024: {
        CLayerImageTarget* target = Param<CLayerImageTarget>(param);
        if (!target)
            return eSuccess;
        i32 index = target->layerIndex == -1 ? activeLayer : target->layerIndex;
        CLayer* layer = GetLayer(index);
        return layer ? layer->UpdateImage(*target) : eSuccess;
    }
    // The sender brings an image that already has pixels; the display image is scaled into it.
    case 0xFF001027: {
        CImage* into = Param<CImage>(param);
        if (!into || !into->pixels || !displayImage)
            return eSuccess;
        return ScaleImage(into, displayImage, 1);
    }
    case 0xFF001025: {
        // A pointer-sized slot: the layer index in, the thumbnail out.
        intptr_t* slot = Param<intptr_t>(param);
        if (!slot)
            return eSuccess;
        // The index must be read before the slot is overwritten. A 0 coming back means there was
        // no such layer.
        CLayer* layer = GetLayer(i32(*slot));
        *slot = layer ? reinterpret_cast<intptr_t>(layer->GetDisplayImage()) : 0;
        return eSuccess;
    }
    case 0xFF001037:
        if (viewWidget && PointerState())
            return MouseMoveProc(this, viewWidget, nullptr, nullptr);
        return eSuccess;
    case 0xFF00003A:
        if (!isSet || !tracingImage)
            return eSuccess;
        MarkModified();
        // Mode, scale and offset are those of the tracing image, so the paint lands where the
        // tracing is placed.
        return PaintImageIntoLayer(tracingImage, tracingMode, tracingScale, &tracingOffset);
    case 0xFF000039:
        if (!isSet)
            return eSuccess;
        MarkModified();
        // Fit mode 0 stretches the image over the whole layer without keeping its proportions: 100
        // by 100 on a 400 by 200 layer grows four times across and twice down. An image of exactly
        // the layer's size is copied unscaled.
        return PasteImageIntoLayer(Param<CImage>(param), 0);
    default:
        return eSuccess;
    }
}
