// The preferences file: the interface's settings kept from one run to the
// next, written at quit and read once while the interface is built.
#include <algorithm>
#include <cmath>

#include "Document/Canvas/vCToolServices.h"
#include "Interface/CDVXBackdrop.h"
#include "Interface/InterfaceText.h"
#include "Interface/Panes/Colour/CVL2SwatchPane.h"
#include "Interface/Panes/Tools/CVL2ToolControls.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vTaggedField.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/FileIO/vCFolderRef.h"
#include "Vorlik/FileIO/vFileFailureWatch.h"
#include "Vorlik/FileIO/vFileSystem.h"
#include "Vorlik/FileIO/vSpecialFolders.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "Vorlik/Widgets/CWindowBase.h"

namespace {

// The fields, in the order they are written.
enum ePreferenceTag : u32 {
    kSoundsTag = 0xFF003013,
    kTransitionsTag = 0xFF003094,
    kToolTag = 0xFF003004,
    kToolSettingsTag = 0xFF003082,
    kColourTag = 0xFF00301B,
    kColourValueTag = 0xFF00308E,
    kFullScreenTag = 0xFF003022,
    kMaximisedTag = 0xFF003021,
    kPressureBiasTag = 0xFF00301F,
    kOptionTag = 0xFF0030A0,
    kColourModeTag = 0xFF003020,
    kPointerModeTag = 0xFF003095,
    kPointerShapeTag = 0xFF003202,
    kBackColourTag = 0xFF0030A1,
};

constexpr vMessageID kSetColour = 0xF1000002;
constexpr vMessageID kGetColour = 0xFF000014;
constexpr vMessageID kCurrentTool = 0xFF000038;
constexpr vMessageID kToolList = 0xFF00103F;
constexpr vMessageID kOptionFlag = 0xFF001044;
constexpr vMessageID kColourValue = 0xFF001045;

constexpr u32 kProductNameText = 3000000000u;
constexpr u32 kUnreadableText = 3000000013u;
constexpr u32 kNotSavedText = 3000001203u;
constexpr i32 kFirstTool = 4900;
constexpr i32 kLastTool = 4915;
constexpr u32 kColourModeCount = 6;
constexpr u32 kDefaultColourMode = 1;
// Far beyond any tool's settings; a longer block is skipped unread.
constexpr i64 kMaxToolBlock = 1 << 20;
// Scalar payloads are 4 bytes.
constexpr i64 kScalarBytes = 4;

using ToolList = vCArray<vCToolServices*>;

i64 Address(const void* p) { return i64(reinterpret_cast<intptr_t>(p)); }

ToolList* QueryTools(CDVXBackdrop& backdrop)
{
    ToolList* tools = nullptr;
    return backdrop.QueryApp(kToolList, &backdrop, Address(&tools)) == eSuccess ? tools : nullptr;
}

vCToolServices* FindTool(ToolList* tools, i32 id)
{
    if (!tools)
        return nullptr;
    for (vCToolServices* tool : *tools) {
        if (tool && i32(tool->GetToolID()) == id)
            return tool;
    }
    return nullptr;
}

// The path of the file, set before anything can fail on the way; the
// folders are made only when `make` is set, the configuration folder
// itself too: a new account has none yet. 0, or the code of the step that
// failed.
eResult PreferencesFile(vCFRef& file, bool make)
{
    vCFolderRef preferences;
    eResult found = make ? MakePreferencesFolder(preferences) : GetPreferencesFolder(preferences);
    // A configuration folder that could not be made is still named.
    if (found != eSuccess && preferences.GetPath().IsEmpty())
        return found;
    // Without the product's name there is no folder of its own to use.
    vCString name = InterfaceString(kProductNameText);
    if (name.IsEmpty() || IsMissingString(name))
        return found != eSuccess ? found : eResNotFound;
    vCFolderRef company;
    preferences.MakeFolderRef(vCString("Quillmoor"), company);
    vCFolderRef product;
    company.MakeFolderRef(name, product);
    product.MakeFileRef(vCString("Velmora.prs"), file);
    if (found != eSuccess)
        return found;
    return make ? product.CreatePrivate() : eSuccess;
}

// A preferences file that cannot be written costs the user the settings of
// this run: said in an alert, with the file's whole path (the user never
// chose it) and the system's reason.
eResult ReportSaveFailure(eResult code, const vCFRef& file, int systemError)
{
    vCString path = file.GetFullPath();
    ShowFileError(code, kNotSavedText, path.IsEmpty() ? vCString("Velmora.prs") : path, systemError);
    return code;
}

// ---- writing ----

class CPreferenceWriter {
public:
    CPreferenceWriter(CDVXBackdrop& root, vCStream* out)
        : backdrop(root)
        , stream(out)
    {
    }

    eResult Write();

private:
    eResult Long(u32 tag, i32 value) { return Keep(WriteTaggedLong(stream, tag, value)); }
    eResult Flag(u32 tag, u32 value) { return Long(tag, value ? 1 : 0); }
    eResult Float(u32 tag, f32 value) { return Keep(WriteTaggedFloat(stream, tag, value)); }
    eResult Keep(eResult result)
    {
        if (failure == eSuccess)
            failure = result;
        return failure;
    }
    void Settings();
    void Tools();
    void Colour();
    void Window();
    void Panes();

    CDVXBackdrop& backdrop;
    vCStream* stream;
    eResult failure { eSuccess };
};

eResult CPreferenceWriter::Write()
{
    Settings();
    Tools();
    Colour();
    Window();
    if (failure == eSuccess) {
        Float(kPressureBiasTag, PressureBias);
        u32 option = 0;
        if (backdrop.QueryApp(kOptionFlag, &backdrop, Address(&option)) == eSuccess)
            Long(kOptionTag, i32(option));
        CPreferencePanes& panes = backdrop.preferencePanes;
        u32 mode = panes.colourMode ? panes.colourMode(backdrop) : backdrop.colourMode;
        Long(kColourModeTag, i32(mode));
        Long(kPointerModeTag, i32(backdrop.cursorManager.pointerMode));
        Long(kPointerShapeTag, i32(backdrop.cursorManager.pointerShape));
    }
    Panes();
    if (failure == eSuccess)
        Keep(WriteTaggedULong(stream, kBackColourTag, u32(backdrop.backColour)));
    return failure;
}

void CPreferenceWriter::Settings()
{
    Flag(kSoundsTag, backdrop.soundsOn);
    Flag(kTransitionsTag, backdrop.transitionsOn);
    i32 tool = 0;
    if (failure == eSuccess && backdrop.QueryApp(kCurrentTool, &backdrop, Address(&tool)) == eSuccess)
        Long(kToolTag, tool);
}

// One field per tool, each built in the same buffer, emptied between them.
void CPreferenceWriter::Tools()
{
    ToolList* tools = failure == eSuccess ? QueryTools(backdrop) : nullptr;
    if (!tools)
        return;
    vCMemFile memory;
    for (vCToolServices* tool : *tools) {
        if (!tool)
            continue;
        memory.SeekToStart();
        memory.length = 0;
        if (Keep(tool->SaveSettings(&memory)) != eSuccess)
            return;
        Keep(WriteTaggedBytes(stream, kToolSettingsTag, memory.block->data, i32(memory.GetLength())));
        if (failure != eSuccess)
            return;
    }
}

void CPreferenceWriter::Colour()
{
    CPixel colour(0u);
    if (failure == eSuccess && backdrop.QueryApp(kGetColour, &backdrop, Address(&colour)) == eSuccess)
        Long(kColourTag, i32(u32(colour)));
    f32 value = 0.0f;
    if (failure == eSuccess && backdrop.QueryApp(kColourValue, &backdrop, Address(&value)) == eSuccess)
        Float(kColourValueTag, value);
}

void CPreferenceWriter::Window()
{
    CWindowBase* window = backdrop.GetWindow();
    Flag(kFullScreenTag, window ? window->fullScreen : 0);
    Flag(kMaximisedTag, window ? window->fillsScreen : 0);
}

void CPreferenceWriter::Panes()
{
    i32 width = std::max(backdrop.GetWidth(), 1);
    i32 height = std::max(backdrop.GetHeight(), 1);
    for (const CPanePreferenceRow& row : backdrop.preferencePanes.rows) {
        CWidget* root = row.root ? row.root(backdrop) : nullptr;
        if (!root || failure != eSuccess)
            continue;
        Flag(row.openTag, row.isOpen ? row.isOpen(backdrop) : 0);
        if (row.place == ePanePlace::kCentreX)
            Float(row.placeTag, f32((root->rect.left + root->rect.right) >> 1) / f32(width));
        else if (row.place == ePanePlace::kTopY)
            Float(row.placeTag, f32(root->rect.top) / f32(height));
    }
}

// ---- reading ----

class CPreferenceReader {
public:
    CPreferenceReader(CDVXBackdrop& root, vCStream& in)
        : backdrop(root)
        , file(in)
    {
    }

    // 0 when the reading ended at the end of the file or at a cut; otherwise
    // the code of a tag that could not be read (what was read before it
    // stays applied).
    eResult Read();

private:
    void Field(u32 tag, i64 length);
    void ToolBlock(i64 length);
    bool PaneField(u32 tag, i64 length);
    bool Long(i32& value, i64 length) { return length >= kScalarBytes && file.ReadLong(value) == eSuccess; }
    // Only 1 means on.
    bool Flag(u32& value, i64 length)
    {
        i32 read = 0;
        if (!Long(read, length))
            return false;
        value = read == 1 ? 1 : 0;
        return true;
    }
    // Non-finite values count as unreadable.
    bool Float(f32& value, i64 length)
    {
        return length >= kScalarBytes && file.ReadFloat(value) == eSuccess && std::isfinite(value);
    }
    void Window(u32 tag, i64 length);
    void StartTool(i64 length);
    void ColourMode(i64 length);

    CDVXBackdrop& backdrop;
    vCStream& file;
};

// Each field ends where its length says, whatever its reader took. A file
// that ends inside a tag, a length or a payload (a write cut off at quit,
// a copy cut short) ends the reading with the values before the cut
// applied, and so does a length that wraps round to a step backwards: what
// is missing keeps its default and nothing is said. Only a tag that cannot
// be read is damage, answered with the read's code.
eResult CPreferenceReader::Read()
{
    i64 size = file.GetLength();
    while (file.GetPosition() < size) {
        if (size - file.GetPosition() < i64(sizeof(u32)))
            return eSuccess;
        u32 tag = 0;
        if (eResult result = file.ReadULong(tag); result != eSuccess)
            return result == eHandled ? eSuccess : result;
        i64 length = 0;
        if (size - file.GetPosition() < i64(sizeof(i64)) || file.ReadLongLong(length) != eSuccess)
            return eSuccess;
        i64 start = file.GetPosition();
        if (start >= size || length < 0 || length > size - start)
            return eSuccess;
        Field(tag, length);
        if (file.Seek(start + length) != eSuccess)
            return eSuccess;
    }
    return eSuccess;
}

void CPreferenceReader::Field(u32 tag, i64 length)
{
    u32 flag = 0;
    i32 value = 0;
    f32 number = 0.0f;
    switch (tag) {
    case kSoundsTag:
        if (Flag(flag, length))
            backdrop.soundsOn = flag;
        break;
    case kTransitionsTag:
        if (Flag(flag, length))
            backdrop.transitionsOn = flag;
        break;
    case kToolTag:
        StartTool(length);
        break;
    case kToolSettingsTag:
        ToolBlock(length);
        break;
    case kColourTag:
        if (Long(value, length))
            backdrop.SendToApp(kSetColour, &backdrop, i64(u32(value)));
        break;
    case kFullScreenTag:
    case kMaximisedTag:
        Window(tag, length);
        break;
    case kPressureBiasTag:
        if (Float(number, length))
            SetPressureBias(number);
        break;
    case kOptionTag:
        if (Flag(flag, length))
            backdrop.SendToApp(kOptionFlag, &backdrop, Address(&flag));
        break;
    case kColourModeTag:
        ColourMode(length);
        break;
    case kPointerModeTag:
        if (Long(value, length) && (value == 0 || value == 1))
            backdrop.cursorManager.SetPointerMode(u32(value));
        break;
    case kPointerShapeTag:
        if (Long(value, length) && (value == 0 || value == 1))
            backdrop.cursorManager.SetPointerShape(u32(value));
        break;
    case kBackColourTag:
        if (Long(value, length))
            backdrop.SetBackColour(CPixel(u32(value)), 0);
        break;
    default:
        // The colour's value (kColourValueTag) is written for others to
        // read; unknown tags are stepped over.
        PaneField(tag, length);
        break;
    }
}

// A tool that is not among the tools made starts nothing: the first tool
// does.
void CPreferenceReader::StartTool(i64 length)
{
    i32 tool = 0;
    if (!Long(tool, length))
        return;
    ToolList* tools = QueryTools(backdrop);
    bool known = tool >= kFirstTool && tool <= kLastTool && (!tools || FindTool(tools, tool));
    backdrop.startTool = known ? u32(tool) : CDVXBackdrop::kStartTool;
}

// The block is read whole before the tool sees it, so a tool reading too
// far meets the block's end, not the next field.
void CPreferenceReader::ToolBlock(i64 length)
{
    ToolList* tools = QueryTools(backdrop);
    if (!tools || length < kScalarBytes || length > kMaxToolBlock)
        return;
    CMemBlock payload;
    if (!payload.SetSize(i32(length), false) || !payload.data)
        return;
    i32 got = 0;
    if (file.Read(payload.data, i32(length), &got) != eSuccess || got != i32(length))
        return;
    vCMemFile memory(&payload);
    i32 id = 0;
    vCToolServices* tool = memory.ReadLong(id) == eSuccess ? FindTool(tools, id) : nullptr;
    if (tool && memory.SeekToStart() == eSuccess)
        tool->LoadSettings(&memory);
}

void CPreferenceReader::Window(u32 tag, i64 length)
{
    u32 flag = 0;
    CWindowBase* window = backdrop.GetWindow();
    if (!window || !Flag(flag, length))
        return;
    if (tag == kFullScreenTag)
        window->fullScreen = flag;
    else
        backdrop.FitMainWindow(flag);
}

void CPreferenceReader::ColourMode(i64 length)
{
    i32 mode = 0;
    if (!Long(mode, length))
        return;
    backdrop.colourMode = mode >= 0 && u32(mode) < kColourModeCount ? u32(mode) : kDefaultColourMode;
    CPreferencePanes& panes = backdrop.preferencePanes;
    if (panes.setColourMode)
        panes.setColourMode(backdrop, backdrop.colourMode);
}

bool CPreferenceReader::PaneField(u32 tag, i64 length)
{
    std::span<const CPanePreferenceRow> rows = backdrop.preferencePanes.rows;
    for (size_t i = 0; i < rows.size() && i < kPreferencePaneCount; ++i) {
        CPaneRecall& recall = backdrop.paneRecall[i];
        if (tag == rows[i].openTag && Flag(recall.open, length)) {
            recall.hasOpen = 1;
            return true;
        }
        if (rows[i].place != ePanePlace::kNone && tag == rows[i].placeTag && Float(recall.place, length)) {
            recall.hasPlace = 1;
            return true;
        }
    }
    return false;
}

// The centre at the fraction of the width, the root kept inside the
// backdrop. Fractions beyond 0 and 1 are held there first, which changes
// nothing the clamping would not and keeps the product in range.
void PlaceCentreX(CWidget* root, i32 width, f32 fraction)
{
    i32 w = root->GetWidth();
    i32 centre = RoundFloatToInt(f32(width) * std::clamp(fraction, 0.0f, 1.0f));
    i32 left = std::clamp(centre - w / 2, 0, std::max(width - w, 0));
    root->SetX(left, 0);
}

void PlaceTopY(CWidget* root, i32 height, f32 fraction)
{
    i32 top = RoundFloatToInt(f32(height) * std::clamp(fraction, 0.0f, 1.0f));
    top = std::min(top, height - root->GetHeight());
    root->SetY(std::max(top, 0), 0);
}

}

eResult CDVXBackdrop::SavePreferences()
{
    vFileFailureWatch watch;
    vCFRef file;
    eResult result = PreferencesFile(file, true);
    if (result == eSuccess) {
        vCMemFile memory;
        result = WritePreferences(&memory);
        if (result == eSuccess)
            result = SaveMemFile(memory, &file);
    }
    return result == eSuccess ? eSuccess : ReportSaveFailure(result, file, watch.GetError());
}

// A damaged file is said to be the preferences, by its whole path: the user
// never chose it, and learns where it is and that defaults are in use.
eResult CDVXBackdrop::LoadPreferences()
{
    vCFRef path;
    vCFile file;
    if (PreferencesFile(path, false) != eSuccess || !path.Exists() || OpenFile(file, path, 1) != eSuccess)
        return eHandled;
    vFileFailureWatch watch;
    if (eResult damage = ReadPreferences(&file); damage != eSuccess)
        ShowFileError(damage, kUnreadableText, path.GetFullPath(), watch.GetError());
    file.Close();
    return eSuccess;
}

eResult CDVXBackdrop::WritePreferences(vCStream* stream)
{
    if (!stream)
        return eBadParameter;
    CPreferenceWriter writer(*this, stream);
    return writer.Write();
}

eResult CDVXBackdrop::ReadPreferences(vCStream* stream)
{
    if (!stream)
        return eBadParameter;
    // What an earlier file said of the panes does not outlive a new one.
    for (CPaneRecall& recall : paneRecall)
        recall = CPaneRecall();
    CPreferenceReader reader(*this, *stream);
    eResult damage = reader.Read();
    ApplyPanePreferences();
    return damage;
}

// A pane is opened by the preferences, never closed.
void CDVXBackdrop::ApplyPanePreferences()
{
    std::span<const CPanePreferenceRow> rows = preferencePanes.rows;
    for (size_t i = 0; i < rows.size() && i < kPreferencePaneCount; ++i) {
        const CPanePreferenceRow& row = rows[i];
        CWidget* root = row.root ? row.root(*this) : nullptr;
        const CPaneRecall& recall = paneRecall[i];
        if (!root)
            continue;
        if (recall.hasOpen && recall.open && row.open)
            row.open(*this);
        if (recall.hasPlace && row.place == ePanePlace::kCentreX)
            PlaceCentreX(root, GetWidth(), recall.place);
        else if (recall.hasPlace && row.place == ePanePlace::kTopY)
            PlaceTopY(root, GetHeight(), recall.place);
        // The height the user left the tool controls at stays theirs: the
        // swatches fit in below it.
        if (recall.hasPlace && toolControls && root == toolControls->root)
            toolControls->placeKept = 1;
    }
    // A place kept from a taller window may reach the colour picker or the
    // tool controls of this one.
    if (swatches)
        swatches->KeepInRoom(0);
}
