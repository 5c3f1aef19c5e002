// The system menus' commands, carried out by the menu bar pane, and the
// ticks and enabled states the Edit, View and Tools menus take as they open.
// Answers: 2 when a command was carried out, the action's own code when it
// failed, and 0 for a command the menu does not know.
#include "Interface/Panes/Menus/CVL2MenuBar.h"

#include <cmath>

#include "Document/Canvas/CProjectInfo.h"
#include "Interface/CDVXApp.h"
#include "Interface/CDVXBackdrop.h"
#include "Interface/InterfaceText.h"
#include "Interface/Menus/COSMenuManager.h"
#include "Interface/Panes/Prompts/CVL2About.h"
#include "Vorlik/Core/vCAppServices.h"

namespace {

// Entries of the menus.
constexpr u32 kNewEntry = 3000000102u;
constexpr u32 kOpenEntry = 3000000103u;
constexpr u32 kSaveEntry = 3000000104u;
constexpr u32 kSaveAsEntry = 3000000105u;
constexpr u32 kExportEntry = 3000000106u;
constexpr u32 kOpenImageEntry = 3000000107u;
constexpr u32 kPrintEntry = 3000000108u;
constexpr u32 kPageSetupEntry = 3000000109u;
constexpr u32 kUndoEntry = 3000000111u;
constexpr u32 kRedoEntry = 3000000112u;
constexpr u32 kNothingEntry = 3000000113u;
constexpr u32 kSoundsEntry = 3000000116u;
constexpr u32 kTransitionsEntry = 3000000117u;
constexpr u32 kOutlineEntry = 3000000118u;
constexpr u32 kCrossHairEntry = 3000000119u;
constexpr u32 kUpdateAtStartEntry = 3000000122u;
constexpr u32 kResetToolEntry = 3000000124u;
constexpr u32 kHelpEntry = 3000000128u;
constexpr u32 kAboutEntry = 3000000129u;
constexpr u32 kUpdatesEntry = 3000000130u;
constexpr u32 kWebEntry = 3000000131u;
constexpr u32 kTipsEntry = 3000000132u;
constexpr u32 kLoadTracingEntry = 3000000151u;
constexpr u32 kRemoveTracingEntry = 3000000152u;
constexpr u32 kShowTracingEntry = 3000000153u;
constexpr u32 kStraightenEntry = 3000000162u;
constexpr u32 kActualSizeEntry = 3000000163u;
constexpr u32 kCentreEntry = 3000000164u;
constexpr u32 kFirstLayerEntry = 3000000208u;
constexpr u32 kMergeLayerEntry = 3000000210u;
constexpr u32 kLastLayerEntry = 3000000211u;
constexpr u32 kDeleteLayerEntry = 3000000212u;
constexpr u32 kPaperEntry = 3000000214u;
constexpr u32 kClearLayerEntry = 3000000216u;
constexpr u32 kFirstBlendEntry = 3000000219u;
constexpr u32 kLastBlendEntry = 3000000244u;
constexpr u32 kTracingControlsEntry = 3000000259u;
// The tools menu's entries.
constexpr u32 kFirstToolEntry = 4900;
constexpr u32 kLastToolEntry = 4915;
constexpr u32 kSmudgeToolEntry = 4907;
// The tracing image's show state is toggled by this parameter.
constexpr i64 kToggleTracing = 2;

// A message carries one i64, so a local's address travels in it. The receiver reads or writes
// through that address, and the local has to stay alive until the send or query returns.
i64 Address(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// Turns eSuccess into eHandled, because a menu command that answers 0 counts as unknown. Any other
// code passes through unchanged, so a failure keeps its own number.
u32 HandledOr(u32 answer) { return answer == eSuccess ? u32(eHandled) : answer; }

// A layer and a word: the blend mode's command id of that layer.
struct CLayerBlend {
    // Counted from 0, which is the bottom layer.
    i32 layer;
    // Set by the caller when a mode is being chosen, and filled in by the receiver when the mode
    // is being asked for.
    u32 command;
};

// The lists UpdateSystemMenuState fills, applied in this order.
struct CMenuStates {
    // CheckItems and EnableItems take one state for a whole list, so ticked and unticked ids are
    // gathered apart, and enabled and disabled ones likewise. An id that goes into no list keeps
    // the state it has in the menu.
    vCArray<u32> tick;
    vCArray<u32> untick;
    vCArray<u32> enable;
    vCArray<u32> disable;

    // Tick(id, false) is not the same as no call: it puts the id in untick, and the entry loses
    // its tick.
    void Tick(u32 id, bool on) { (on ? tick : untick).Add(id); }
    void Enable(u32 id, bool on) { (on ? enable : disable).Add(id); }
    void ApplyTo(COSMenuManager& menus) const
    {
        // A list that stayed empty makes no call at all.
        if (tick.count > 0)
            menus.CheckItems(1, &tick);
        if (untick.count > 0)
            menus.CheckItems(0, &untick);
        if (enable.count > 0)
            menus.EnableItems(1, &enable);
        if (disable.count > 0)
            menus.EnableItems(0, &disable);
    }
};

// The tool entries: the current tool ticked, the smudge tool (never made)
// left alone.
void TickCurrentTool(CVL2MenuBar& bar, CMenuStates& states)
{
    // Stays 0 if the query writes nothing. As 0 lies outside 4900 to 4915, the loop then unticks
    // the tool entries.
    u32 tool = 0;
    bar.QueryApp(CVL2MenuBar::kCurrentToolMessage, &bar, Address(&tool));
    // Runs over 16 ids and sets 15 of them, 4907 being passed over. The current tool is compared
    // with the menu id directly, so tools and their entries must share the same numbers.
    for (u32 id = kFirstToolEntry; id <= kLastToolEntry; ++id) {
        if (id != kSmudgeToolEntry)
            states.Tick(id, tool == id);
    }
}

}

// Picks the handler by menu first, since the command ids are then read by that menu's own switch.
// A menu without a case answers 0, as an unknown command does.
u32 CVL2MenuBar::DoMenuCommand(u32 menuID, u32 commandID)
{
    switch (menuID) {
    case kFileMenu:
        return DoFileCommand(commandID);
    case kEditMenu:
        return DoEditCommand(commandID);
    case kViewMenu:
        return DoViewCommand(commandID);
    case kToolsMenu:
        // The entry's id goes out as the tool's id, with no table in between. Renumbering the
        // entries would therefore select different tools.
        return HandledOr(SendToApp(kSelectToolMessage, this, i64(commandID)));
    case kHelpMenu:
        return DoHelpCommand(commandID);
    case kOptionsMenu:
        return DoOptionsCommand(commandID);
    case kLayerMenu:
        return DoLayerCommand(commandID);
    // The blend modes are spread over two menus, but the command id alone names the mode, so both
    // share one handler.
    case kBlendMenu:
    case kBlendMoreMenu:
        return SetBlendMode(commandID);
    default:
        return eSuccess;
    }
}

u32 CVL2MenuBar::DoFileCommand(u32 commandID)
{
    // Looked up before the switch, so without a backdrop even the print commands, which go to the
    // application, answer 0.
    CDVXBackdrop* backdrop = Backdrop();
    if (!backdrop)
        return eSuccess;
    switch (commandID) {
    case kNewEntry:
        return HandledOr(backdrop->NewPainting(0));
    case kExportEntry:
        return HandledOr(backdrop->ExportImage());
    case kOpenImageEntry:
        return HandledOr(backdrop->OpenImageAsPainting(0));
    case kOpenEntry:
        // The cast gives the null pointer the type const vCFPath*, which settles the overload
        // should several accept a null.
        return HandledOr(backdrop->OpenPainting(static_cast<const vCFPath*>(nullptr), 0));
    case kSaveEntry:
    case kSaveAsEntry:
        // Both entries run the same call. The first argument is 1 for Save As and 0 for a plain
        // save.
        return HandledOr(backdrop->SavePainting(commandID == kSaveAsEntry ? 1 : 0, nullptr));
    case kPrintEntry:
        return HandledOr(SendToApp(kPrintMessage, this, 0));
    case kPageSetupEntry:
        // Page setup shares the print message, and the parameter tells them apart: 0 prints, 1 is
        // the page setup.
        return HandledOr(SendToApp(kPrintMessage, this, 1));
    default:
        return eSuccess;
    }
}

u32 CVL2MenuBar::DoEditCommand(u32 commandID)
{
    switch (commandID) {
    case kUndoEntry:
        return HandledOr(SendToApp(kUndoMessage, this, 0));
    case kRedoEntry:
        return HandledOr(SendToApp(kRedoMessage, this, 0));
    case kNothingEntry:
        // Counts as carried out although nothing is done.
        return eHandled;
    case kUpdateAtStartEntry: {
        // Ticked from the same flag, so choosing it turns the flag over.
        u32 value = QueryFlag(kUpdateAtStartMessage, 0) ? 0 : 1;
        // The new value goes by address, as QueryFlag's counterpart. The answer is not looked at,
        // so the command counts as carried out either way.
        SendToApp(kUpdateAtStartMessage, this, Address(&value));
        return eHandled;
    }
    default:
        return eSuccess;
    }
}

u32 CVL2MenuBar::DoViewCommand(u32 commandID)
{
    switch (commandID) {
    case kResetToolEntry:
        SendToApp(kResetToolMessage, this, 0);
        return eHandled;
    case kLoadTracingEntry:
        // The file command reports its own failures.
        if (CDVXBackdrop* backdrop = Backdrop())
            backdrop->LoadTracingImage();
        return eHandled;
    case kRemoveTracingEntry:
        return HandledOr(SendToApp(kRemoveTracingMessage, this, 0));
    case kShowTracingEntry:
        return HandledOr(SendToApp(kTracingShownMessage, this, kToggleTracing));
    case kStraightenEntry: {
        // The rotation message takes the address of an f32, so the zero needs a variable of its
        // own.
        f32 angle = 0.0f;
        SendToApp(kRotationMessage, this, Address(&angle));
        return eHandled;
    }
    case kActualSizeEntry: {
        // A factor of 1 is what ShowZoom displays as 100 %.
        f32 factor = 1.0f;
        SendToApp(kZoomMessage, this, Address(&factor));
        return eHandled;
    }
    case kCentreEntry:
        return CentrePainting();
    case kTracingControlsEntry:
        return ShowTracingControls();
    default:
        return eSuccess;
    }
}

u32 CVL2MenuBar::DoHelpCommand(u32 commandID)
{
    CDVXBackdrop* backdrop = Backdrop();
    if (!backdrop)
        return eSuccess;
    switch (commandID) {
    case kHelpEntry:
        SendToView(kOpenHelpMessage, this, 0);
        return eHandled;
    case kAboutEntry:
        // The pane is added at the first request and reused afterwards. The field is tested again
        // because AddPane's result is not looked at; if it is still null, nothing is shown.
        if (!backdrop->about)
            backdrop->AddPane(AboutPaneRow());
        if (backdrop->about)
            backdrop->about->Show(1, 1, 0);
        return eHandled;
    case kUpdatesEntry:
        backdrop->CheckForUpdates();
        return eHandled;
    case kWebEntry:
        SendToView(kOpenWebMessage, this, 0);
        return eHandled;
    case kTipsEntry:
        SendToView(kOpenTipsMessage, this, 0);
        return eHandled;
    default:
        return eSuccess;
    }
}

u32 CVL2MenuBar::DoOptionsCommand(u32 commandID)
{
    CDVXBackdrop* backdrop = Backdrop();
    if (!backdrop)
        return eSuccess;
    switch (commandID) {
    case kSoundsEntry:
        // Nothing here touches the tick in the menu. UpdateEditMenu reads the same field the next
        // time the Edit menu opens.
        backdrop->soundsOn = backdrop->soundsOn ? 0 : 1;
        return eHandled;
    case kTransitionsEntry:
        backdrop->transitionsOn = backdrop->transitionsOn ? 0 : 1;
        return eHandled;
    case kOutlineEntry:
    case kCrossHairEntry: {
        // The two entries differ in nothing but the message, which serves both to ask for the flag
        // and to set it.
        vMessageID message = commandID == kOutlineEntry ? kOutlineOnlyMessage : kCrossHairMessage;
        // Sends the opposite of the present state: with the outline on, the query gives 1 and 0 is
        // sent.
        u32 value = QueryFlag(message, 1) ? 0 : 1;
        SendToView(message, this, Address(&value));
        return eHandled;
    }
    default:
        return eSuccess;
    }
}

u32 CVL2MenuBar::DoLayerCommand(u32 commandID)
{
    switch (commandID) {
    case kPaperEntry:
        return ShowPaperControls();
    case kClearLayerEntry: {
        i32 layer = 0;
        QueryApp(kActiveLayerMessage, this, Address(&layer));
        // The layer number goes by value here, while the query above fills it through its address.
        SendToApp(kClearLayerMessage, this, i64(layer));
        return eHandled;
    }
    default:
        return eSuccess;
    }
}

// The bottom layer has no blend mode.
u32 CVL2MenuBar::SetBlendMode(u32 commandID)
{
    // The starting 0 also covers a query that writes nothing: the test below then stops the
    // command before any blend mode is sent.
    i32 layer = 0;
    QueryApp(kActiveLayerMessage, this, Address(&layer));
    if (layer == 0)
        return eSuccess;
    CLayerBlend pair { layer, commandID };
    SendToApp(kLayerBlendMessage, this, Address(&pair));
    return eHandled;
}

// The painting in the middle of the window at the present zoom; at the
// origin when the painting cannot be had.
u32 CVL2MenuBar::CentrePainting()
{
    CDVXBackdrop* backdrop = Backdrop();
    // Full size is assumed when the zoom query leaves the factor unwritten.
    f32 factor = 1.0f;
    QueryApp(kZoomMessage, this, Address(&factor));
    CProjectInfo* info = nullptr;
    CIntPoint at;
    if (backdrop && QueryApp(kProjectInfoMessage, this, Address(&info)) == eSuccess && info) {
        // Half of the space left over. In a window 1000 wide, a painting 800 wide at factor 0.5
        // covers 400 and starts at 300. One 2000 wide at factor 1 gives -500, so it overhangs both
        // sides equally.
        at.x = i32(std::lround(f32(backdrop->GetWidth()) - f32(info->width) * factor)) / 2;
        at.y = i32(std::lround(f32(backdrop->GetHeight()) - f32(info->height) * factor)) / 2;
    }
    SendToApp(kViewPositionMessage, this, Address(&at));
    return eHandled;
}

// The tracing and paper panes are reached through the root's fields; while
// the program has no such pane the command does nothing.
u32 CVL2MenuBar::ShowTracingControls()
{
    CDVXBackdrop* backdrop = Backdrop();
    CVL2Pane* pane = backdrop ? backdrop->tracingControls : nullptr;
    if (!pane)
        return eSuccess;
    // The user is told of a failure here, so the command still counts as carried out and the error
    // code goes no further.
    if (eResult result = pane->Show(1, 1, 0, nullptr); result != eSuccess) {
        ShowInterfaceError(result, kTracingFailedText);
    }
    return eHandled;
}

u32 CVL2MenuBar::ShowPaperControls()
{
    CDVXBackdrop* backdrop = Backdrop();
    CVL2Pane* pane = backdrop ? backdrop->paperControls : nullptr;
    if (!pane)
        return eSuccess;
    i32 layer = 0;
    QueryApp(kActiveLayerMessage, this, Address(&layer));
    // The pane receives the active layer as its parameter. Whatever code Show gives on failure,
    // the alert is raised with eCreateFailed.
    if (pane->Show(1, 1, i64(layer), this) != eSuccess) {
        ShowInterfaceError(eCreateFailed, kPaperFailedText);
        return eSuccess;
    }
    return eHandled;
}

// ---- the menus' states ----

void CVL2MenuBar::UpdateSystemMenuState(u32 menuID)
{
    // Menus other than these three get no fresh states as they open. The layer and blend entries
    // are brought up to date with View instead.
    if (menuID == kEditMenu)
        UpdateEditMenu();
    else if (menuID == kViewMenu)
        UpdateViewMenu();
    else if (menuID == kToolsMenu)
        UpdateToolsMenu();
}

// Gathers the states from backdrop fields and from queries, then applies them together at the end.
void CVL2MenuBar::UpdateEditMenu()
{
    CDVXBackdrop* backdrop = Backdrop();
    if (!systemMenus || !backdrop)
        return;
    CMenuStates states;
    states.Tick(kSoundsEntry, backdrop->soundsOn != 0);
    states.Tick(kTransitionsEntry, backdrop->transitionsOn != 0);
    // The second argument follows where the flag is set: 1 for the outline and the cross hair,
    // which DoOptionsCommand sends to the view, and 0 for the update flag, which DoEditCommand
    // sends to the application.
    states.Tick(kOutlineEntry, QueryFlag(kOutlineOnlyMessage, 1) != 0);
    states.Tick(kCrossHairEntry, QueryFlag(kCrossHairMessage, 1) != 0);
    states.Tick(kUpdateAtStartEntry, QueryFlag(kUpdateAtStartMessage, 0) != 0);
    states.Enable(kUndoEntry, QueryFlag(kCanUndoMessage, 0) != 0);
    states.Enable(kRedoEntry, QueryFlag(kCanRedoMessage, 0) != 0);
    states.ApplyTo(*systemMenus);
}

// Covers the layer, blend, tracing and tool entries together. Queries that go unanswered leave
// zeros behind, and the entries that depend on them are then disabled.
void CVL2MenuBar::UpdateViewMenu()
{
    if (!systemMenus)
        return;
    i32 active = 0;
    i32 layers = 0;
    QueryApp(kActiveLayerMessage, this, Address(&active));
    QueryApp(kLayerCountMessage, this, Address(&layers));
    // The canvas answers with its tracing image, a pointer: a flag's slot
    // would be too small for it.
    CImage* tracingImage = nullptr;
    QueryApp(kTracingLoadedMessage, this, Address(&tracingImage));
    const u32 tracing = tracingImage ? 1 : 0;
    CMenuStates states;
    // The layer is filled in before the query, which writes the blend mode's command id into the
    // second field.
    CLayerBlend blend { active, 0 };
    // Without an answer the blend ticks are left as they are, rather than all being cleared.
    const bool blendKnown = QueryApp(kLayerBlendMessage, this, Address(&blend)) == eSuccess;
    // Goes through 26 ids. With a known mode, the one that equals it is ticked and the other 25
    // are unticked, so an old tick cannot linger.
    for (u32 id = kFirstBlendEntry; id <= kLastBlendEntry; ++id) {
        states.Enable(id, active != 0);
        if (blendKnown)
            states.Tick(id, blend.command == id);
    }
    // With a single layer there is no other place to go, so both entries are disabled; from two
    // layers on they are enabled.
    states.Enable(kFirstLayerEntry, layers > 1);
    states.Enable(kLastLayerEntry, layers > 1);
    // The bottom layer, number 0, can be neither merged nor deleted from the menu.
    states.Enable(kMergeLayerEntry, active != 0);
    states.Enable(kDeleteLayerEntry, active != 0);
    for (u32 id : { kRemoveTracingEntry, kShowTracingEntry, kTracingControlsEntry })
        states.Enable(id, tracing != 0);
    // Whether the tracing is shown is asked apart from whether one is loaded, so the tick and the
    // enabled state can differ.
    states.Tick(kShowTracingEntry, QueryFlag(kTracingShownMessage, 0) != 0);
    TickCurrentTool(*this, states);
    states.ApplyTo(*systemMenus);
}

// The tools have a menu of their own on the bar: it shows the current tool
// as it opens, not only once View has opened.
void CVL2MenuBar::UpdateToolsMenu()
{
    if (!systemMenus)
        return;
    // TickCurrentTool fills the tick lists alone, so ApplyTo leaves the enabled states of the
    // entries untouched.
    CMenuStates states;
    TickCurrentTool(*this, states);
    states.ApplyTo(*systemMenus);
}
