#include "Interface/CDVXBackdrop.h"

#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Base/CVL2Pane.h"
#include "Vorlik/Core/vCAppServices.h"

namespace {

// Tool ids of the keys.
constexpr u32 kOilBrushTool = 4900;
constexpr u32 kPencilTool = 4901;
constexpr u32 kCrayonTool = 4902;
constexpr u32 kChalkTool = 4903;
constexpr u32 kInkPenTool = 4904;
constexpr u32 kPaletteKnifeTool = 4905;
constexpr u32 kEraserTool = 4906;
constexpr u32 kSamplerTool = 4909;
constexpr u32 kMoveTool = 4910;
constexpr u32 kRotateTool = 4911;
constexpr u32 kZoomTool = 4912;

// Ctrl+Q.
constexpr i32 kQuitKey = 17;
// Keys other than characters: -256 + k.
constexpr i32 kLeftKey = -256;
constexpr i32 kRightKey = -255;
constexpr i32 kUpKey = -254;
constexpr i32 kDownKey = -253;
constexpr i32 kPageUpKey = -250;
constexpr i32 kPageDownKey = -249;
constexpr i32 kF1Key = -248;
constexpr i32 kF4Key = -245;
constexpr i32 kF7Key = -242;
constexpr i32 kF8Key = -241;
constexpr i32 kF12Key = -237;
// The byte 0xDF of the 8-bit text encoding, as a signed character.
constexpr i32 kSharpSKey = -33;

// The keyboards whose layouts move some keys.
constexpr u32 kVariant52 = 3000000052u;
constexpr u32 kVariant56 = 3000000056u;

// The tracing image's visibility message: 2 toggles it.
constexpr i64 kToggleTracing = 2;

bool CommandDown()
{
    vCAppServices* app = GetAppServices();
    return app && app->IsCommandDown();
}

bool ShiftDown()
{
    vCAppServices* app = GetAppServices();
    return app && app->IsShiftDown();
}

bool OptionDown()
{
    vCAppServices* app = GetAppServices();
    return app && app->IsOptionDown();
}

void QuitApplication()
{
    if (vCAppServices* app = GetAppServices())
        app->Quit();
}

}

// A key may change what shows under the pointer (the pointer mode, the
// tool), so the pointer is chosen again once the key is done. The quit keys
// are the exception: the root may be gone by the time they return.
eResult CDVXBackdrop::OnKeyDown(vHandled* handled, i32 key)
{
    eResult result = RunShortcut(handled, key);
    if (key != kQuitKey && key != kF4Key)
        RefreshPointer();
    return result;
}

// With Ctrl held a letter arrives as its control character (Ctrl+Z is
// 26), so each command's row lists the control character beside the two
// letters. A key the table does not take is left to the window layer;
// one it takes stays handled even when it does nothing under the present
// modifiers.
eResult CDVXBackdrop::RunShortcut(vHandled* handled, i32 key)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(this);
    if (eResult result; RunCommandKey(key, result) || RunToolKey(key, result) || RunViewKey(key, result))
        return result;
    if (handled)
        *handled = 0;
    return eSuccess;
}

// The file commands, undo and redo, quitting and the panes.
bool CDVXBackdrop::RunCommandKey(i32 key, eResult& result)
{
    result = eSuccess;
    switch (key) {
    case 5:
    case 'E':
    case 'e':
        if (CommandDown())
            result = ExportImage();
        return true;
    case 9:
    case 'I':
    case 'i':
        if (CommandDown())
            result = OpenImageAsPainting(0);
        else if (!panesHidden)
            ToggleDockedPanes();
        return true;
    case 13:
        ToggleAllPanes(1);
        return true;
    case 14:
    case 'N':
    case 'n':
        if (CommandDown())
            result = NewPainting(0);
        return true;
    case 15:
    case 'O':
    case 'o':
        if (CommandDown())
            result = OpenPainting(static_cast<const vCFPath*>(nullptr), 0);
        return true;
    case 16:
    case 'P':
    case 'p':
        if (CommandDown())
            PrintPainting();
        return true;
    case kQuitKey:
        QuitApplication();
        return true;
    case 19:
    case 'S':
    case 's':
        result = SavePainting(0, nullptr);
        return true;
    case 20:
    case 'T':
    case 't':
        if (CommandDown())
            result = LoadTracingImage();
        else
            SendToController(kTracingVisibilityMessage, kToggleTracing);
        return true;
    case 21:
    case 'U':
    case 'u':
        if (CommandDown())
            CheckForUpdates();
        return true;
    case 25:
    case 'Y':
    case 'y':
        SendToController(kRedoMessage, 0);
        return true;
    case 26:
    case 'Z':
    case 'z':
        UndoKey();
        return true;
    case 27:
        if (panesHidden)
            ToggleAllPanes(1);
        return true;
    case kF1Key:
        OpenLocalDocument();
        return true;
    case kF4Key:
        if (!OptionDown())
            return false;
        QuitApplication();
        return true;
    case kF7Key:
    case kF8Key:
    case kF12Key:
        return true;
    default:
        return false;
    }
}

// Tools by letter and digit; the keys that move between keyboards choose
// by the keyboard variant.
bool CDVXBackdrop::RunToolKey(i32 key, eResult& result)
{
    result = eSuccess;
    switch (key) {
    case 18:
    case 'R':
    case 'r':
        if (!CommandDown())
            SelectTool(kRotateTool);
        return true;
    case 'M':
    case 'm':
        if (!CommandDown())
            SelectTool(kMoveTool);
        return true;
    case '0':
        SelectTool(kInkPenTool);
        return true;
    case '1':
        if (CommandDown())
            ShowAbout();
        else
            SelectTool(kOilBrushTool);
        return true;
    case '2':
        SelectTool(kPencilTool);
        return true;
    case '3':
        SelectTool(kPaletteKnifeTool);
        return true;
    case '5':
        SelectTool(kChalkTool);
        return true;
    case '9':
        SelectTool(kSamplerTool);
        return true;
    case 'C':
    case 'c':
        cursorManager.SetPointerMode(cursorManager.pointerMode == 0 ? 1 : 0);
        return true;
    case '\'':
        if (keyboardVariant == kVariant52)
            SelectTool(kEraserTool);
        return true;
    case '^':
    case '~':
        if (keyboardVariant == kVariant56)
            SelectTool(kEraserTool);
        return true;
    case kSharpSKey:
        if (keyboardVariant == kVariant52)
            SelectTool(kCrayonTool);
        return true;
    case '+':
        result = PlusKey();
        return true;
    case '-':
        result = MinusKey();
        return true;
    case '=':
        result = EqualsKey();
        return true;
    default:
        return false;
    }
}

// Zoom, turn, fit, the held flips and the size and pressure steps.
bool CDVXBackdrop::RunViewKey(i32 key, eResult& result)
{
    result = eSuccess;
    switch (key) {
    case '/':
    case '?':
        SendToController(kTurnViewMessage, 0);
        return true;
    case 'D':
    case 'd':
        SendToController(kFitViewMessage, 0);
        return true;
    case 'h':
        HoldViewFlip(kFlipHorizontalMessage, 'H');
        return true;
    case 'v':
        HoldViewFlip(kFlipVerticalMessage, 'V');
        return true;
    case kLeftKey:
    case kRightKey:
        if (!CommandDown())
            StepToolSize(key == kRightKey ? 1.0f : -1.0f);
        return true;
    case kUpKey:
    case kDownKey:
        if (!CommandDown())
            result = StepPressureResponse(key == kUpKey ? 1.0f : -1.0f);
        return true;
    case kPageUpKey:
        result = eResult(SendToController(kZoomInMessage, 0));
        return true;
    case kPageDownKey:
        result = eResult(SendToController(kZoomOutMessage, 0));
        return true;
    default:
        return false;
    }
}

// Z alone picks the zoom tool; with the command key it undoes, and with
// shift as well it redoes.
eResult CDVXBackdrop::UndoKey()
{
    if (!CommandDown())
        SelectTool(kZoomTool);
    else
        SendToController(ShiftDown() ? kRedoMessage : kUndoMessage, 0);
    return eSuccess;
}

// The pointer goes back to the system's before the print dialog comes up.
void CDVXBackdrop::PrintPainting()
{
    cursorManager.UpdateCursor(nullptr, 0, 1);
    SendToController(kPrintMessage, 0);
}

// On variant 56 '+' needs shift, so only Ctrl+Shift zooms there.
eResult CDVXBackdrop::PlusKey()
{
    if (keyboardVariant == kVariant56 && !(ShiftDown() && CommandDown()))
        return eSuccess;
    return eResult(SendToController(kZoomInMessage, 0));
}

eResult CDVXBackdrop::MinusKey()
{
    if (keyboardVariant == kVariant52 || CommandDown())
        return eResult(SendToController(kZoomOutMessage, 0));
    SelectTool(kCrayonTool);
    return eSuccess;
}

eResult CDVXBackdrop::EqualsKey()
{
    if (keyboardVariant == kVariant56) {
        SelectTool(ShiftDown() ? kCrayonTool : kEraserTool);
        return eSuccess;
    }
    if (keyboardVariant == kVariant52)
        return eSuccess;
    if (CommandDown())
        return eResult(SendToController(kZoomInMessage, 0));
    SelectTool(kEraserTool);
    return eSuccess;
}

// Only the panes in the state the toggle last left them change, so after
// the first press every docked pane ends open or closed alike.
void CDVXBackdrop::ToggleDockedPanes()
{
    for (CVL2Pane* pane : dockedPanes) {
        if (pane->open == dockedOpen)
            pane->SetOpen(dockedOpen ? 0 : 1, 1);
    }
    dockedOpen = dockedOpen ? 0 : 1;
}
