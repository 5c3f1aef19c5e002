/*
 * Feeds key codes to the main window, through OnKeyDown or as key events injected at the host, and
 * checks what each one sets off. The effects are read from recorders that stand around the window:
 * the controller's list of messages, the platform's dialogs and launches, the application's errors
 * and quits, and the window's own pane state. One large test compares each key, under several
 * modifiers and keyboard variants, with a table of expected outcomes written as text. The others
 * cover what a single press from a fixed state cannot show: steps that stop at a limit, toggles,
 * holding a key, modal panes and the question before opening.
 */
#include <gdk/gdk.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Prompts/CSavePrompt.h"
#include "Interface/Panes/Prompts/CVL2About.h"
#include "Tools/Base/CToolBase.h"
#include "support/InterfaceRig.h"
#include "support/TestText.h"

// The shortcut keys of the main window that drive undo, redo, save, open
// and quit. With Ctrl held a letter arrives as its control character.

namespace {

// Starts each test with a painting that counts as changed, so a command that would discard it has
// to ask first. A test that wants the command to go straight on sets controller.modified to 0
// itself.
class ShortcutKeys : public InterfaceRig {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the painting is shown in the window it builds.
        InterfaceRig::SetUp();
        ShowChangedPainting(saved, "/tmp/velmora-keys/sky.vlmr");
    }

    // A member rather than a local of SetUp, so that it lasts as long as the test that shows it.
    CProjectInfo saved;
};

}

// The key table as rows: for a key, the first row whose variant and
// modifiers match gives what happens; a key of the table that no row
// matches does nothing and counts as handled; any other key is left to the
// window layer.
namespace {

// What a row asks of one modifier: kAny ignores it, while kYes and kNo require it down or up. A
// combination that no row accepts falls through to the rule for keys without a match.
enum class Held { kAny, kYes, kNo };

// One rule of the table. A key may stand in several rows, and the order of the rows decides
// between them, so a narrow row has to come before a wider one for the same key.
struct KeyRow {
    std::vector<i32> keys;
    // Empty: every variant.
    std::vector<vStringID> variants;
    Held command;
    Held shift;
    Held option;
    // What the test sees, as Observe writes it; "unhandled" for a key left
    // to the window layer.
    std::string outcome;
    // The row answers the result of the message it sends.
    bool answersResult;
};

// A variant that no row names, so under it a key can match only the rows whose variant list is
// empty.
constexpr vStringID kDefault = 3000000050u;
constexpr vStringID kV52 = 3000000052u;
constexpr vStringID kV56 = 3000000056u;
// Has to differ from eSuccess, or a row that passes the answer on would look the same as one that
// drops it.
constexpr i32 kAnswer = 7;

// Must give the same text as Press builds for a message: eight lower-case hex digits, a space,
// then the parameter in decimal. Tool(4902) gives "msg ff000036 4902".
std::string Tool(u32 id) { return "msg ff000036 " + std::to_string(id); }

const std::string kImageDialog = "dialog open images";

// The table is built at the first call and never changes afterwards, so the row pointers that
// RowFor returns stay good for the whole run. Building it that late also means kImageDialog, which
// some rows copy, has already been constructed.
const std::vector<KeyRow>& KeyRows()
{
    // The order matters for '+', '-' and '='. With kV56, '+' under Ctrl and Shift meets its first
    // row and sends ff000026; under Ctrl alone it falls to the second, which expects nothing. Were
    // the row without variants placed first, it would match in both cases and hide the other two.
    static const std::vector<KeyRow> rows = {
        { { 5, 'E', 'e' }, {}, Held::kYes, Held::kAny, Held::kAny, "dialog save BMP Image (*.bmp)", false },
        { { 9, 'I', 'i' }, {}, Held::kYes, Held::kAny, Held::kAny, kImageDialog, false },
        { { 9, 'I', 'i' }, {}, Held::kNo, Held::kAny, Held::kAny, "docked", false },
        { { 13 }, {}, Held::kAny, Held::kAny, Held::kAny, "all panes", false },
        { { 14, 'N', 'n' }, {}, Held::kYes, Held::kAny, Held::kAny, "new painting pane", false },
        { { 15, 'O', 'o' }, {}, Held::kYes, Held::kAny, Held::kAny, "dialog open paintings", false },
        { { 16, 'P', 'p' }, {}, Held::kYes, Held::kAny, Held::kAny, "msg ff000009 0", false },
        { { 17 }, {}, Held::kAny, Held::kAny, Held::kAny, "quit", false },
        { { 18, 'R', 'r' }, {}, Held::kNo, Held::kAny, Held::kAny, Tool(4911), false },
        { { 19, 'S', 's' }, {}, Held::kAny, Held::kAny, Held::kAny, "dialog save Velmora painting", false },
        { { 20, 'T', 't' }, {}, Held::kYes, Held::kAny, Held::kAny, kImageDialog, false },
        { { 20, 'T', 't' }, {}, Held::kNo, Held::kAny, Held::kAny, "msg ff00002d 2", false },
        { { 21, 'U', 'u' }, {}, Held::kYes, Held::kAny, Held::kAny, "error 24", false },
        { { 25, 'Y', 'y' }, {}, Held::kAny, Held::kAny, Held::kAny, "msg ff000008 0", false },
        { { 26, 'Z', 'z' }, {}, Held::kNo, Held::kAny, Held::kAny, Tool(4912), false },
        { { 26, 'Z', 'z' }, {}, Held::kYes, Held::kNo, Held::kAny, "msg ff000007 0", false },
        { { 26, 'Z', 'z' }, {}, Held::kYes, Held::kYes, Held::kAny, "msg ff000008 0", false },
        { { 27 }, {}, Held::kAny, Held::kAny, Held::kAny, "", false },
        { { '\'' }, { kV52 }, Held::kAny, Held::kAny, Held::kAny, Tool(4906), false },
        { { '+' }, { kV56 }, Held::kYes, Held::kYes, Held::kAny, "msg ff000026 0", true },
        { { '+' }, { kV56 }, Held::kAny, Held::kAny, Held::kAny, "", false },
        { { '+' }, {}, Held::kAny, Held::kAny, Held::kAny, "msg ff000026 0", true },
        { { '-' }, { kV52 }, Held::kAny, Held::kAny, Held::kAny, "msg ff000025 0", true },
        { { '-' }, {}, Held::kYes, Held::kAny, Held::kAny, "msg ff000025 0", true },
        { { '-' }, {}, Held::kNo, Held::kAny, Held::kAny, Tool(4902), false },
        { { '/', '?' }, {}, Held::kAny, Held::kAny, Held::kAny, "msg ff00103d 0", false },
        { { '0' }, {}, Held::kAny, Held::kAny, Held::kAny, Tool(4904), false },
        { { '1' }, {}, Held::kYes, Held::kAny, Held::kAny, "about", false },
        { { '1' }, {}, Held::kNo, Held::kAny, Held::kAny, Tool(4900), false },
        { { '2' }, {}, Held::kAny, Held::kAny, Held::kAny, Tool(4901), false },
        { { '3' }, {}, Held::kAny, Held::kAny, Held::kAny, Tool(4905), false },
        { { '5' }, {}, Held::kAny, Held::kAny, Held::kAny, Tool(4903), false },
        { { '9' }, {}, Held::kAny, Held::kAny, Held::kAny, Tool(4909), false },
        { { '=' }, { kV56 }, Held::kAny, Held::kYes, Held::kAny, Tool(4902), false },
        { { '=' }, { kV56 }, Held::kAny, Held::kNo, Held::kAny, Tool(4906), false },
        { { '=' }, { kV52 }, Held::kAny, Held::kAny, Held::kAny, "", false },
        { { '=' }, {}, Held::kYes, Held::kAny, Held::kAny, "msg ff000026 0", true },
        { { '=' }, {}, Held::kNo, Held::kAny, Held::kAny, Tool(4906), false },
        { { 'C', 'c' }, {}, Held::kAny, Held::kAny, Held::kAny, "pointer mode", false },
        { { 'D', 'd' }, {}, Held::kAny, Held::kAny, Held::kAny, "msg ff00103e 0", false },
        { { 'M', 'm' }, {}, Held::kNo, Held::kAny, Held::kAny, Tool(4910), false },
        { { '^', '~' }, { kV56 }, Held::kAny, Held::kAny, Held::kAny, Tool(4906), false },
        { { 'h' }, {}, Held::kAny, Held::kAny, Held::kAny, "msg ff00103b 1; msg ff00103b 0", false },
        { { 'v' }, {}, Held::kAny, Held::kAny, Held::kAny, "msg ff00103c 1; msg ff00103c 0", false },
        { { -33 }, { kV52 }, Held::kAny, Held::kAny, Held::kAny, Tool(4902), false },
        { { -256, -255 }, {}, Held::kNo, Held::kAny, Held::kAny, "msg ff000029 size", false },
        { { -254, -253 }, {}, Held::kNo, Held::kAny, Held::kAny, "msg ff001041 property; msg ff001028 0", true },
        { { -250 }, {}, Held::kAny, Held::kAny, Held::kAny, "msg ff000026 0", true },
        { { -249 }, {}, Held::kAny, Held::kAny, Held::kAny, "msg ff000025 0", true },
        { { -248 }, {}, Held::kAny, Held::kAny, Held::kAny, "launch", false },
        { { -245 }, {}, Held::kAny, Held::kAny, Held::kYes, "quit", false },
        { { -245 }, {}, Held::kAny, Held::kAny, Held::kNo, "unhandled", false },
        { { -242, -241, -237 }, {}, Held::kAny, Held::kAny, Held::kAny, "", false },
    };
    return rows;
}

// For kYes the comparison is true == down, for kNo it is false == down. So kNo with the key up
// gives false == false, a match.
bool Matches(Held held, bool down) { return held == Held::kAny || (held == Held::kYes) == down; }

// Tells a known key with no matching row from an unknown key. 'e' without Ctrl is in the table
// though RowFor finds nothing, so it is expected to do nothing and count as handled; 'q' is in no
// row and is expected to be left unhandled.
bool InTable(i32 key)
{
    for (const KeyRow& row : KeyRows()) {
        if (std::find(row.keys.begin(), row.keys.end(), key) != row.keys.end())
            return true;
    }
    return false;
}

// Returns the first row that fits, or null when none does. Null alone does not mean the key is
// unknown; the caller asks InTable for that.
const KeyRow* RowFor(i32 key, vStringID variant, bool command, bool shift, bool option)
{
    for (const KeyRow& row : KeyRows()) {
        if (std::find(row.keys.begin(), row.keys.end(), key) == row.keys.end())
            continue;
        // An empty list has to be tested apart, since a search in it finds nothing and would turn
        // "every variant" into "no variant".
        bool variantMatches
            = row.variants.empty() || std::find(row.variants.begin(), row.variants.end(), variant) != row.variants.end();
        if (variantMatches && Matches(row.command, command) && Matches(row.shift, shift)
            && Matches(row.option, option))
            return &row;
    }
    return nullptr;
}

// Stands in for the new-painting pane: counts the times it is shown.
class ShowCountingPane final : public CVL2Pane {
public:
    // Does no showing of its own, so the pane can be asked for again and again without any state
    // to undo except the counter.
    eResult Show(u32, u32, i64, vCCmdTarget*) override
    {
        ++shows;
        return eSuccess;
    }
    int shows { 0 };
};

// Pads to eight digits in lower case, as the outcomes in the table are written. Eight characters
// and the closing zero fit in the 16 bytes.
std::string Hex(vMessageID id)
{
    char text[16];
    snprintf(text, sizeof text, "%08x", id);
    return text;
}

}

// Turns one key press into a line of text that can be compared with a row's outcome. Press clears
// or notes the recorders, sends the key, describes what changed and then puts the window back, so
// the keys can be tried in a row on one window.
class ShortcutTable : public ShortcutKeys {
protected:
    void SetUp() override
    {
        ShortcutKeys::SetUp();
        // A painting never saved and unchanged: save asks where, and the
        // commands that would ask about changes go straight on.
        unsaved.name = Utf8String("sky");
        // Replaces the changed painting that the base fixture put up; without this, open and quit
        // would stop at the question about saving instead of giving the outcome in their rows.
        controller.current = &unsaved;
        controller.modified = 0;
        // The state of the panes is read straight after the key, with no event loop run in
        // between, so no slide or fade may be left in progress.
        Backdrop().transitionsOn = 0;
        Backdrop().listeners[kListenerNewPainting] = &newPane;
        // Two sample files for the dialog's filter to judge. The record's shown list follows their
        // order, so { true, false } means the painting was offered and the picture was not, and
        // that is how Press tells the two open dialogs apart.
        platform.SetFilterProbe({ { "/tmp/velmora-keys/a.vlmr", false, "" },
            { "/tmp/velmora-keys/b.png", false, "image/png" } });
        // Every command the controller is given answers 7, so the test sees
        // which rows pass an answer on.
        controller.answer = [this](const RecordingController::Call& call) -> i64 {
            // The parameter of a flip message is an address, not the flag itself. The flag is read
            // here, during the call, because the same place may hold another value or be gone by
            // the time Press looks at the list.
            if (call.isSet && (call.id == 0xFF00103B || call.id == 0xFF00103C))
                flipValues.push_back(*reinterpret_cast<const u32*>(intptr_t(call.param)));
            return call.isSet ? kAnswer : -1;
        };
    }
    // The listener points at a member of this fixture, so it is taken out before the base class
    // takes the window down and before the pane itself is destroyed.
    void TearDown() override
    {
        Backdrop().listeners[kListenerNewPainting] = nullptr;
        ShortcutKeys::TearDown();
    }

    // What one key did, in the order it happened where that is known.
    std::string Press(i32 key, u32 variant, bool command, bool shift, bool option, eResult& answer, bool& handled)
    {
        // The controller and application records can be emptied before each key. The platform's
        // lists are left to grow, so their lengths are noted here and only what comes after them
        // is counted as this key's doing.
        controller.calls.clear();
        flipValues.clear();
        app->errors.clear();
        app->quits = 0;
        newPane.shows = 0;
        size_t dialogs = platform.GetDialogs().size();
        size_t launches = platform.GetLaunches().size();
        u32 docked = Backdrop().dockedOpen;
        u32 hidden = Backdrop().panesHidden;
        u32 pointer = Backdrop().cursorManager.pointerMode;
        Backdrop().keyboardVariant = variant;
        // The modifiers are set straight on the application, as OnKeyDown gets just the key code;
        // no key event carries them here.
        app->commandDown = command;
        app->shiftDown = shift;
        app->optionDown = option;
        vHandled by = 0;
        answer = Backdrop().OnKeyDown(&by, key);
        // Handling is marked by writing the window's own address, so a nonzero value from
        // somewhere else would not pass as handled.
        handled = by == reinterpret_cast<vHandled>(&Backdrop());

        // Messages come first, in the order they were sent; the other effects follow in a fixed
        // order by kind, whatever their real order was. An outcome in the table that joins several
        // effects has to follow the same order.
        std::vector<std::string> seen;
        size_t flip = 0;
        for (const RecordingController::Call& call : controller.calls) {
            // Panes tell the controller when they hide; that is not a command.
            if (!call.isSet || call.id == kPaneHidingMessage)
                continue;
            std::string text = "msg " + Hex(call.id) + " ";
            // These two messages carry an address, which would print as a different number from
            // run to run, so a fixed word takes its place.
            if (call.id == 0xFF000029)
                text += "size";
            else if (call.id == 0xFF001041)
                text += "property";
            else if ((call.id == 0xFF00103B || call.id == 0xFF00103C) && flip < flipValues.size())
                text += std::to_string(flipValues[flip++]);
            else
                text += std::to_string(call.param);
            seen.push_back(text);
        }
        for (size_t i = dialogs; i < platform.GetDialogs().size(); ++i) {
            const auto& record = platform.GetDialogs()[i];
            if (record.kind == eFileDialogKind::kSave)
                seen.push_back("dialog save " + (record.typeNames.empty() ? "" : record.typeNames[0]));
            else if (record.shown == std::vector<bool> { true, false })
                seen.push_back("dialog open paintings");
            else if (record.shown == std::vector<bool> { false, true })
                seen.push_back("dialog open images");
            else
                seen.push_back("dialog open other");
        }
        if (platform.GetLaunches().size() != launches)
            seen.push_back("launch");
        if (Backdrop().dockedOpen != docked)
            seen.push_back("docked");
        if (Backdrop().panesHidden != hidden)
            seen.push_back("all panes");
        if (Backdrop().cursorManager.pointerMode != pointer)
            seen.push_back("pointer mode");
        if (newPane.shows)
            seen.push_back("new painting pane");
        if (Backdrop().about && Backdrop().about->IsVisible())
            seen.push_back("about");
        if (app->quits)
            seen.push_back("quit");
        for (const auto& error : app->errors)
            seen.push_back("error " + std::to_string(error.code));
        // Added only when nothing else was seen. A key that did something but was not marked as
        // handled keeps the text of its effect, and the separate check of handled in the test
        // catches it.
        if (!handled && seen.empty())
            seen.push_back("unhandled");
        // Comes after every effect has been read, because it would wipe out the very differences
        // that are looked for above.
        Restore(docked, hidden, pointer);

        std::string joined;
        for (const std::string& part : seen)
            joined += (joined.empty() ? "" : "; ") + part;
        return joined;
    }

    // Each key starts from the same state.
    void Restore(u32 docked, u32 hidden, u32 pointer)
    {
        if (Backdrop().panesHidden != hidden)
            Backdrop().ToggleAllPanes(0);
        if (Backdrop().dockedOpen != docked) {
            for (CVL2Pane* pane : Backdrop().dockedPanes)
                pane->SetOpen(docked, 0);
            // The flag is written directly as well, since the loop sets the panes one by one and
            // the window keeps its own record of the docked state.
            Backdrop().dockedOpen = docked;
        }
        Backdrop().cursorManager.pointerMode = pointer;
        if (Backdrop().about && Backdrop().about->IsVisible())
            Backdrop().about->Hide(0, 0, 0);
    }

    CProjectInfo unsaved;
    ShowCountingPane newPane;
    // The flip flags sent, read during the calls.
    std::vector<u32> flipValues;
};

// Tries each key in 15 settings, three variants by five modifier sets. The expectation comes from
// the table alone, so a new or changed shortcut needs a change in KeyRows and not here.
TEST_F(ShortcutTable, EveryKeyUnderEveryModifierAndVariant)
{
    struct Modifiers {
        const char* name;
        bool command, shift, option;
    };
    const Modifiers modifiers[] = {
        { "", false, false, false },
        { " cmd", true, false, false },
        { " shift", false, true, false },
        { " cmd shift", true, true, false },
        { " alt", false, false, true },
    };
    std::vector<i32> keys;
    for (const KeyRow& row : KeyRows())
        keys.insert(keys.end(), row.keys.begin(), row.keys.end());
    // Letters and digits that are not in the table, the upper-case flip
    // letters, and the control characters of letters without a command.
    for (i32 key : std::initializer_list<i32> { 'Q', 'q', 'W', 'w', 'X', 'x', 'A', 'a', 'B', 'b', 'F', 'f', 'G', 'g', 'J', 'j', 'K', 'k', 'L',
             'l', '4', '6', '7', '8', 'H', 'V', 1, 2, 6, 7, 23, 24 })
        keys.push_back(key);
    // Removing duplicates works on neighbours only, so the list is sorted first. Keys such as 9
    // and 26 stand in several rows and would otherwise be pressed more than once in each setting.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    for (vStringID variant : { kDefault, kV52, kV56 }) {
        for (const Modifiers& held : modifiers) {
            for (i32 key : keys) {
                SCOPED_TRACE("key " + std::to_string(key) + held.name + " variant " + std::to_string(variant));
                const KeyRow* row = RowFor(key, variant, held.command, held.shift, held.option);
                // Three cases: a matching row gives its outcome, a known key without a match gives
                // the empty text, and an unknown key gives "unhandled". A row may itself say
                // "unhandled", as -245 does without the option key.
                std::string expected = row ? row->outcome : (InTable(key) ? "" : "unhandled");
                eResult answer = eSuccess;
                bool handled = false;
                EXPECT_EQ(Press(key, variant, held.command, held.shift, held.option, answer, handled), expected);
                EXPECT_EQ(handled, expected != "unhandled");
                // The controller answers 7 to each set message, yet most rows expect eSuccess. The
                // row for -256 and -255 sends a size and drops the answer, while the one for -254
                // and -253 hands on the answer of its last message.
                EXPECT_EQ(answer, row && row->answersResult ? eResult(kAnswer) : eSuccess);
            }
        }
    }
}

// The steps stop at the ends; Up at full response still tells the tool
// its settings changed and answers what that answered.
TEST_F(ShortcutKeys, SizeAndPressureStepsStopAtTheEnds)
{
    f32 size = 0.0f;
    f32 response = 0.0f;
    // Plays a controller that remembers both values: a get writes the stored value to the address
    // in the parameter, a set takes the new one from there. The key's step therefore starts from
    // what the case put in, and its result can be read back afterwards.
    controller.answer = [&](const RecordingController::Call& call) -> i64 {
        if (call.id == 0xFF000029) {
            f32* value = reinterpret_cast<f32*>(intptr_t(call.param));
            if (call.isSet)
                size = *value;
            else
                *value = size;
            return 0;
        }
        if (call.id == 0xFF001041) {
            auto* record = reinterpret_cast<CToolPropertyValue*>(intptr_t(call.param));
            EXPECT_EQ(record->id, 3000000166u);
            if (call.isSet)
                response = record->value;
            else
                record->value = response;
            return 0;
        }
        return call.id == 0xFF001028 ? 5 : -1;
    };
    struct Case {
        i32 key;
        bool shift;
        f32 before;
        f32 after;
    };
    // A plain step is 0.01 and one with Shift is 0.1. From 0.95 with Shift the sum would be 1.05
    // and is held at 1.0; from 0.05 downwards it would be -0.05 and is held at 0.0.
    const Case sizes[] = {
        { -256, true, 0.05f, 0.0f },
        { -255, true, 0.95f, 1.0f },
        { -255, false, 0.995f, 1.0f },
        { -255, false, 0.5f, 0.51f },
        { -256, false, 0.5f, 0.49f },
        { -256, true, 0.5f, 0.4f },
    };
    // The table gives these four keys an effect only while Ctrl is up.
    app->commandDown = 0;
    for (const Case& c : sizes) {
        SCOPED_TRACE(std::to_string(c.key) + (c.shift ? " shift" : "") + " from " + std::to_string(c.before));
        app->shiftDown = c.shift;
        size = c.before;
        vHandled handled = 0;
        EXPECT_EQ(Backdrop().OnKeyDown(&handled, c.key), eSuccess);
        // The steps are sums of floating-point numbers, so 0.5 + 0.01 need not equal 0.51 to the
        // last bit.
        EXPECT_NEAR(size, c.after, 1e-6f);
    }
    const Case responses[] = {
        { -254, false, 1.0f, 1.0f },
        { -254, true, 0.95f, 1.0f },
        { -253, true, 0.05f, 0.0f },
        { -253, false, 0.5f, 0.49f },
    };
    for (const Case& c : responses) {
        SCOPED_TRACE(std::to_string(c.key) + (c.shift ? " shift" : "") + " from " + std::to_string(c.before));
        app->shiftDown = c.shift;
        response = c.before;
        // Emptied for each case so that the count below stands for this key alone. It is 1 even in
        // the first case, where the value stays at 1.0.
        controller.calls.clear();
        vHandled handled = 0;
        EXPECT_EQ(Backdrop().OnKeyDown(&handled, c.key), eResult(5)) << "the settings message's answer";
        EXPECT_NEAR(response, c.after, 1e-6f);
        EXPECT_EQ(controller.Count(0xFF001028), 1);
    }
}

// The first Tab brings every docked pane to the state the toggle gives,
// leaving alone one that is there already; the second takes them all back.
TEST_F(ShortcutKeys, TabOpensTheDockedPanesThenClosesThemAll)
{
    Backdrop().transitionsOn = 0;
    // These panes belong to the test; the window's list only borrows them until RemoveAll at the
    // end.
    CVL2Pane* panes[3] = { new ShowCountingPane, new ShowCountingPane, new ShowCountingPane };
    for (CVL2Pane* pane : panes)
        ASSERT_EQ(Backdrop().dockedPanes.Add(pane), eSuccess);
    for (bool oneOpen : { false, true }) {
        SCOPED_TRACE(oneOpen ? "one open" : "all closed");
        Backdrop().dockedOpen = 0;
        for (CVL2Pane* pane : panes)
            pane->open = 0;
        // One pane is already open while the window still counts the docked panes as closed. If
        // Tab turned each pane over by itself, this one would close while the others open; all
        // three are expected to be open.
        if (oneOpen)
            panes[1]->open = 1;
        vHandled handled = 0;
        ASSERT_EQ(Backdrop().OnKeyDown(&handled, 9), eSuccess);
        for (CVL2Pane* pane : panes)
            EXPECT_EQ(pane->open, 1u);
        ASSERT_EQ(Backdrop().OnKeyDown(&handled, 9), eSuccess);
        for (CVL2Pane* pane : panes)
            EXPECT_EQ(pane->open, 0u);
    }

    // While all panes are hidden Tab does nothing; Escape shows them, and
    // while they are shown it does nothing yet counts as handled.
    Backdrop().HideAllPanes(0);
    vHandled handled = 0;
    EXPECT_EQ(Backdrop().OnKeyDown(&handled, 9), eSuccess);
    EXPECT_EQ(Backdrop().dockedOpen, 0u);
    EXPECT_NE(handled, 0u);
    EXPECT_EQ(Backdrop().OnKeyDown(&handled, 27), eSuccess);
    EXPECT_EQ(Backdrop().panesHidden, 0u);
    // Reset so that the nonzero value checked below can come only from this last Escape, not from
    // the one before it.
    handled = 0;
    EXPECT_EQ(Backdrop().OnKeyDown(&handled, 27), eSuccess);
    EXPECT_EQ(Backdrop().panesHidden, 0u);
    EXPECT_NE(handled, 0u);
    // The list is emptied before the panes are deleted, so the window is not left holding pointers
    // to freed panes.
    Backdrop().dockedPanes.RemoveAll();
    for (CVL2Pane* pane : panes)
        delete pane;
}

// Holding h from the window: the view flips at the press and back at the
// release; the key's auto-repeat meanwhile changes nothing, and a focus
// loss ends the hold as a release does.
TEST_F(ShortcutKeys, HeldFlipLastsUntilTheKeyIsLetGo)
{
    for (bool focusLost : { false, true }) {
        SCOPED_TRACE(focusLost ? "focus lost" : "released");
        controller.calls.clear();
        // Shared between the test and the timeout callback through a bare pointer. It lives in
        // this turn of the loop, so the callback must have removed itself before the turn ends; it
        // does so in the same call that lets the key go.
        struct Script {
            vWindowHeadless* host;
            RecordingController* controller;
            bool focusLost;
            int turns { 0 };
            size_t flipsDuringHold { 0 };
        } script { &Host(), &controller, focusLost };
        // Runs inside the hold's event loop.
        g_timeout_add(
            20,
            [](gpointer data) -> gboolean {
                auto* s = static_cast<Script*>(data);
                ++s->turns;
                // The first turn sends a second press of h, as auto-repeat would, and a press of
                // v. Going on to another turn 20 ms later gives the hold time to react wrongly
                // before the flips are counted.
                if (s->turns == 1) {
                    s->host->InjectKey(GDK_KEY_h, true);
                    s->host->InjectKey(GDK_KEY_v, true);
                    return G_SOURCE_CONTINUE;
                }
                // Counts before the key is let go, so the flip back is not included. One is
                // expected here and two in the full list after the hold.
                for (const auto& call : s->controller->calls)
                    s->flipsDuringHold += call.isSet && (call.id == 0xFF00103B || call.id == 0xFF00103C) ? 1 : 0;
                if (s->focusLost)
                    s->host->InjectFocusOut();
                else
                    s->host->InjectKey(GDK_KEY_h, false);
                return G_SOURCE_REMOVE;
            },
            &script);
        // Does not return until the hold is over, which is why the timeout has to be set up before
        // it. The release, or the loss of focus, comes from the callback that runs inside this
        // call.
        Host().InjectKey(GDK_KEY_h, true);
        Host().InjectKey(GDK_KEY_v, false);
        EXPECT_EQ(script.turns, 2) << "the hold ran the event loop until the key was up";
        EXPECT_EQ(script.flipsDuringHold, 1u) << "flipped once; the repeat and v did nothing";
        auto flips = controller.CallsOf(0xFF00103B);
        EXPECT_EQ(std::count_if(flips.begin(), flips.end(), [](const auto& call) { return call.isSet == 1; }), 2)
            << "flipped, then back";
        EXPECT_EQ(controller.Count(0xFF00103C), 0);
        EXPECT_EQ(Backdrop().keyHoldActive, 0u);
    }
}

// Under a modal pane the keys go to the pane, not to the shortcuts.
TEST_F(ShortcutKeys, KeysDoNothingUnderAModalPane)
{
    Backdrop().transitionsOn = 0;
    ASSERT_EQ(Backdrop().ShowAbout(), eSuccess);
    ASSERT_NE(Backdrop().about, nullptr);
    ASSERT_TRUE(Backdrop().about->IsVisible());
    // Drops whatever showing the pane sent, so that any call found later was caused by the keys.
    controller.calls.clear();
    u32 docked = Backdrop().dockedOpen;
    // Each of these keys has a visible effect or a message when no modal pane is up, so a key that
    // slipped through would show in one of the checks below.
    for (u32 keyval : { GDK_KEY_z, GDK_KEY_1, GDK_KEY_Tab, GDK_KEY_h, GDK_KEY_Page_Up, GDK_KEY_Left }) {
        Host().InjectKey(keyval, true);
        Host().InjectKey(keyval, false);
    }
    // The message after the check is evaluated only if the check fails, and then the list has at
    // least one entry, so reading calls[0] does not reach into an empty list.
    EXPECT_TRUE(controller.calls.empty()) << std::hex << controller.calls[0].id;
    EXPECT_EQ(Backdrop().dockedOpen, docked);
    EXPECT_EQ(Backdrop().panesHidden, 0u);
}

// Ctrl+O with a painting that has changes asks first; unchanged, the open
// dialog offers the painting type and its choice is opened.
TEST_F(ShortcutKeys, OpenAsksWhenModifiedThenRunsTheDialog)
{
    app->commandDown = 1;
    vHandled handled = 0;
    Backdrop().transitionsOn = 0;
    EXPECT_EQ(Backdrop().OnKeyDown(&handled, 15), eSuccess);
    ASSERT_TRUE(Backdrop().savePrompt->IsVisible());
    EXPECT_EQ(Backdrop().savePrompt->replyParam, i32(kPendingOpen));
    // Cancelling has to drop the pending open as well: neither an open message nor a file dialog
    // may follow.
    Backdrop().savePrompt->Hide(0, 0, CSavePrompt::kCancelID);
    EXPECT_EQ(controller.Count(kOpenPaintingMessage), 0);
    EXPECT_TRUE(platform.GetDialogs().empty());

    controller.modified = 0;
    vPlatformHeadless::DialogAnswer answer;
    answer.path = "/tmp/velmora-keys/night.vlmr";
    // The answer is queued before the key, because the dialog is run and answered inside
    // OnKeyDown.
    platform.QueueDialogAnswer(answer);
    platform.SetFilterProbe(
        { { "/tmp/velmora-keys/a.vlmr", false, "" }, { "/tmp/velmora-keys/b.png", false, "image/png" } });
    // Ctrl is still down from the start of the test. This time the plain letter is sent instead of
    // 15, and the two are expected to mean the same command.
    EXPECT_EQ(Backdrop().OnKeyDown(&handled, 'o'), eSuccess);
    ASSERT_EQ(platform.GetDialogs().size(), 1u);
    EXPECT_EQ(platform.GetDialogs()[0].shown, std::vector<bool>({ true, false })) << "paintings only";
    auto opens = controller.CallsOf(kOpenPaintingMessage);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].path, "/tmp/velmora-keys/night.vlmr");
    // The name is the file's name without its folder and extension: /tmp/velmora-keys/night.vlmr
    // gives "night".
    EXPECT_EQ(opens[0].name, "night");
}

// From the window: the platform turns Ctrl+Z into 26 and Ctrl+Shift+Z too,
// and the held modifiers are those the key events carried.
TEST_F(ShortcutKeys, ControlLettersArriveFromTheWindow)
{
    Host().InjectKey(GDK_KEY_z, true, kModCommand);
    Host().InjectKey(GDK_KEY_z, false, kModCommand);
    Host().InjectKey(GDK_KEY_Z, true, kModCommand | kModShift, GDK_KEY_z);
    Host().InjectKey(GDK_KEY_Z, false, kModCommand | kModShift, GDK_KEY_z);
    Host().InjectKey(GDK_KEY_z, true, 0);
    // Five events but three calls, so the releases send nothing. The check is an ASSERT because
    // the lines below index the list.
    ASSERT_EQ(controller.calls.size(), 3u);
    EXPECT_EQ(controller.calls[0].id, kUndoMessage);
    EXPECT_EQ(controller.calls[1].id, kRedoMessage);
    EXPECT_EQ(controller.calls[2].id, kSelectToolMessage) << "z alone";
    EXPECT_EQ(controller.calls[2].param, 4912);
}
