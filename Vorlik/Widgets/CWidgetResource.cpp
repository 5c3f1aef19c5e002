/*
 * Loads a widget and its children from a resource record. LoadRecord finds the record and refuses
 * deep or circular nesting, then ReadData passes it to ReadBlock. That reads a size and the whole
 * block, and walks it as four-character tags followed by their payloads, with kBaseChunks mapping
 * each known tag to the function that reads it. The child list is only gathered in a
 * CWidgetDataHolder while parsing; ConstructHierarchy creates the children afterwards. The
 * g_loading stack is plain shared state, so records must be loaded on one thread at a time.
 */
#include <cmath>
#include <type_traits>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/CWidgetConstructor.h"

namespace {

// The array reference accepts only a literal of four characters and its NUL, so a tag of another
// length does not compile.
constexpr u32 Tag(const char (&t)[5])
{
    return MakeOSType(t[0], t[1], t[2], t[3]);
}

using CWidgetDataHolder = CWidget::CWidgetDataHolder;
using ChunkApply = eResult (*)(CWidget* widget, vCStream* block, CWidgetDataHolder* holder);

// A flag counts only when it is exactly 1.
u32 AsFlag(u32 value)
{
    return value == 1 ? 1 : 0;
}

template<f32 CWidgetAxis::*Value, CWidgetAxis CWidget::*Axis>
eResult ApplyAxisValue(CWidget* widget, vCStream* block, CWidgetDataHolder*)
{
    f32 value = 0.0f;
    eResult result = block->ReadFloat(value);
    if (result != eSuccess)
        return result;
    // NaN and infinity are refused here, before the layout arithmetic would have to round them;
    // the field keeps its earlier value.
    if (!std::isfinite(value))
        return eResReadError;
    (widget->*Axis).*Value = value;
    return eSuccess;
}

template<u32 CWidgetAxis::*Flag, CWidgetAxis CWidget::*Axis>
eResult ApplyAxisFlag(CWidget* widget, vCStream* block, CWidgetDataHolder*)
{
    u32 value = 0;
    eResult result = block->ReadULong(value);
    if (result == eSuccess)
        (widget->*Axis).*Flag = AsFlag(value);
    return result;
}

template<CWidgetAxis CWidget::*Axis>
eResult ApplySizeMode(CWidget* widget, vCStream* block, CWidgetDataHolder*)
{
    u32 mode = 0;
    eResult result = block->ReadULong(mode);
    if (result != eSuccess)
        return result;
    CWidgetAxis& axis = widget->*Axis;
    if (mode == 0) {
        axis.sizeRelative = 0;
    } else if (mode == 1) {
        axis.sizeRelative = 1;
    } else if (mode == 2) {
        // sizeRelative can stay as it is, because LayoutAxis tests sizeInset first.
        axis.sizeInset = 1;
    } else {
        axis.sizeRelative = 0;
        axis.sizeInset = 0;
    }
    return eSuccess;
}

template<u32 CWidget::*Flag>
eResult ApplyFlag(CWidget* widget, vCStream* block, CWidgetDataHolder*)
{
    u32 value = 0;
    eResult result = block->ReadULong(value);
    if (result == eSuccess)
        widget->*Flag = AsFlag(value);
    return result;
}

template<u32 CWidget::*Field>
eResult ApplyValue(CWidget* widget, vCStream* block, CWidgetDataHolder*)
{
    u32 value = 0;
    eResult result = block->ReadULong(value);
    if (result == eSuccess)
        widget->*Field = value;
    return result;
}

template<u32 Bit>
eResult ApplyEventSwitch(CWidget* widget, vCStream* block, CWidgetDataHolder*)
{
    u32 value = 0;
    eResult result = block->ReadULong(value);
    if (result != eSuccess)
        return result;
    // The down and up chunks of the keys, and of each mouse button, pass the same bit, so the
    // later one in the block decides.
    if (value == 1)
        widget->EnableEvents(Bit, 0);
    else
        widget->DisableEvents(Bit);
    return eSuccess;
}

eResult IgnoreWord(CWidget*, vCStream* block, CWidgetDataHolder*)
{
    u32 value = 0;
    // The value is not used, but the word has to be consumed: chunks carry no length, and the next
    // read would take it for a tag.
    block->ReadULong(value);
    return eSuccess;
}

// Every text of a widget block carries one unit before its NUL that the
// reader drops. A NUL outside the block fails the read (16).
eResult ReadBlockText(vCStream* block, vCString& text)
{
    eResult result = block->ReadString(text);
    if (result == eSuccess && text.length > 0)
        text.Delete(text.length - 1, 1);
    return result;
}

// The user word of an "int": truncated toward zero into 0..4294967295.
bool UserWordFromInt(f32 value, uintptr_t& word)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return false;
    // Values out of range are settled before the cast for the same reason: 7.9 gives 7, -3.5 gives
    // 0 and 5000000000 gives 4294967295.
    if (value <= 0.0f)
        word = 0;
    else if (value >= 4294967296.0f)
        word = 0xFFFFFFFFu;
    else
        word = u32(value);
    return true;
}

// Keeps the float's bit pattern, not its number, so 1.0 is stored as 0x3F800000. Whoever reads the
// slot must turn the bits back into an f32.
bool UserWordFromReal(f32 value, uintptr_t& word)
{
    if (!std::isfinite(value))
        return false;
    u32 bits = 0;
    static_assert(sizeof bits == sizeof value);
    __builtin_memcpy(&bits, &value, sizeof bits);
    word = bits;
    return true;
}

eResult FailUserData(eResult code, const char* text)
{
    ReportError(i32(code), text);
    return code;
}

// "index|type|value": the text is cut at its first "|" and the rest again.
eResult ApplyUserData(CWidget* widget, vCStream* block, CWidgetDataHolder*)
{
    vCString text;
    eResult result = ReadBlockText(block, text);
    if (result != eSuccess)
        return FailUserData(result, "Widget usrd.");
    vCString indexText, rest, typeText, valueText;
    vCString bar;
    bar.Set("|");
    u32 split = text.SplitAt(indexText, rest, bar);
    // The second cut runs only if the first returned 0, and a nonzero result of either is passed
    // on as the error code. The text "2|int|7.9" gives "2" and "int|7.9", then "int" and "7.9", so
    // slot 2 gets the word 7.
    if (split == 0)
        split = rest.SplitAt(typeText, valueText, bar);
    if (split != 0)
        return FailUserData(eResult(split), "Widget usrd.");
    i32 index = indexText.ToLong();
    if (index >= CWidget::kUserSlots)
        return FailUserData(eBadParameter, "Widget usrd index too high.");
    f32 value = valueText.ToFloat();
    uintptr_t word = 0;
    bool ok = false;
    if (typeText == "real")
        ok = UserWordFromReal(value, word);
    else if (typeText == "int")
        ok = UserWordFromInt(value, word);
    if (!ok)
        return FailUserData(eBadParameter, "Widget usrd.");
    widget->SetUserData(u32(index), word);
    return eSuccess;
}

// Only gathers names and types; no child is created until ReadBlock has parsed the whole block, so
// a bad chunk later on ends the load before any child exists.
eResult ApplyHierarchy(CWidget*, vCStream* block, CWidgetDataHolder* holder)
{
    i32 count = 0;
    eResult result = block->ReadLong(count);
    if (result != eSuccess) {
        ReportError(eResReadError, "Widget hierarchy entries.");
        return result;
    }
    // Each entry takes at least six bytes of the block, so a false count
    // ends at the block's end.
    for (i32 i = 0; i < count; ++i) {
        vCString entryName;
        result = ReadBlockText(block, entryName);
        if (result != eSuccess) {
            ReportError(eResReadError, "Widget hierarchy names.");
            return result;
        }
        u32 entryType = 0;
        result = block->ReadULong(entryType);
        if (result != eSuccess) {
            ReportError(eResReadError, "Widget hierarchy type.");
            return result;
        }
        result = holder->AddEntry(entryName, entryType);
        if (result != eSuccess) {
            ReportError(result, "Widget hierarchy entries.");
            return result;
        }
    }
    return eSuccess;
}

struct BaseChunk {
    u32 tag;
    // Must consume exactly the chunk's payload, since nothing else in the block marks where the
    // next tag starts.
    ChunkApply apply;
    // Shown with 23 when the payload cannot be read; null where the chunk
    // reports for itself or never fails.
    const char* failText;
};

const BaseChunk kBaseChunks[] = {
    { Tag("xpos"), ApplyAxisValue<&CWidgetAxis::position, &CWidget::axisX>, "Widget xpsp." },
    { Tag("ypos"), ApplyAxisValue<&CWidgetAxis::position, &CWidget::axisY>, "Widget ypsp." },
    { Tag("xsiz"), ApplyAxisValue<&CWidgetAxis::size, &CWidget::axisX>, "Widget xszp." },
    { Tag("ysiz"), ApplyAxisValue<&CWidgetAxis::size, &CWidget::axisY>, "Widget yszp." },
    { Tag("xpsr"), ApplyAxisFlag<&CWidgetAxis::positionRelative, &CWidget::axisX>, "Widget xpsr." },
    { Tag("ypsr"), ApplyAxisFlag<&CWidgetAxis::positionRelative, &CWidget::axisY>, "Widget ypsr." },
    { Tag("xpsd"), ApplyAxisFlag<&CWidgetAxis::positionFromFarEdge, &CWidget::axisX>, "Widget xpsd." },
    { Tag("ypsd"), ApplyAxisFlag<&CWidgetAxis::positionFromFarEdge, &CWidget::axisY>, "Widget ypsd." },
    { Tag("xszr"), ApplySizeMode<&CWidget::axisX>, "Widget xszr." },
    { Tag("yszr"), ApplySizeMode<&CWidget::axisY>, "Widget yszr." },
    { Tag("xgrd"), ApplyAxisFlag<&CWidgetAxis::farEdge, &CWidget::axisX>, "Widget xgrd." },
    { Tag("ygrd"), ApplyAxisFlag<&CWidgetAxis::farEdge, &CWidget::axisY>, "Widget ygrd." },
    { Tag("xcnt"), ApplyAxisFlag<&CWidgetAxis::centre, &CWidget::axisX>, "Widget xcnt." },
    { Tag("ycnt"), ApplyAxisFlag<&CWidgetAxis::centre, &CWidget::axisY>, "Widget ycnt." },
    { Tag("sipr"), ApplyFlag<&CWidget::stayInParent>, "Widget sipr." },
    { Tag("focs"), ApplyFlag<&CWidget::canGetFocus>, "Widget focs." },
    { Tag("vsbl"), ApplyFlag<&CWidget::visible>, "Widget vsbl." },
    { Tag("actv"), ApplyFlag<&CWidget::active>, "Widget actv." },
    { Tag("opac"), ApplyValue<&CWidget::opacity>, "Widget opac." },
    { Tag("opct"), ApplyValue<&CWidget::opaqueThreshold>, "Widget opct." },
    { Tag("prop"), ApplyFlag<&CWidget::propOpacity>, "Widget prop." },
    { Tag("oblt"), ApplyFlag<&CWidget::opaqueBlit>, "Widget oblt." },
    { Tag("kydn"), ApplyEventSwitch<eKeyEvent>, "Widget kydn." },
    { Tag("kyup"), ApplyEventSwitch<eKeyEvent>, "Widget kyup." },
    { Tag("timr"), ApplyEventSwitch<eTimerEvent>, "Widget timr." },
    { Tag("hrtb"), ApplyEventSwitch<eHeartbeatEvent>, "Widget hrtb." },
    { Tag("msmv"), ApplyEventSwitch<eMouseMoveEvent>, "Widget msmv." },
    { Tag("lbdn"), ApplyEventSwitch<eLButtonEvent>, "Widget lbdn." },
    { Tag("lbup"), ApplyEventSwitch<eLButtonEvent>, "Widget lbup." },
    { Tag("mbdn"), ApplyEventSwitch<eMButtonEvent>, "Widget mbdn." },
    { Tag("mbup"), ApplyEventSwitch<eMButtonEvent>, "Widget mbup." },
    { Tag("rbdn"), ApplyEventSwitch<eRButtonEvent>, "Widget rbdn." },
    { Tag("rbup"), ApplyEventSwitch<eRButtonEvent>, "Widget rbup." },
    { Tag("mswh"), ApplyEventSwitch<eMouseWheelEvent>, "Widget mswh." },
    { Tag("usrd"), ApplyUserData, nullptr },
    { Tag("hier"), ApplyHierarchy, nullptr },
    { Tag("autt"), IgnoreWord, nullptr },
    { Tag("tfpt"), IgnoreWord, nullptr },
    { Tag("ttrg"), IgnoreWord, nullptr },
    { Tag("ttrt"), IgnoreWord, nullptr },
};

eResult ParseBaseChunk(CWidget* widget, u32 tag, vCStream* block, CWidgetDataHolder* holder)
{
    return widget->ParseChunk(tag, block, holder);
}

// The records being read, innermost last: a child list may not name a
// record that is already being read above it.
struct LoadingRecord {
    vCStream* stream;
    // Stream position right after the record is located; together with the stream it tells one
    // record from another.
    i64 payload;
};
LoadingRecord g_loading[CWidget::kMaxNesting];
i32 g_loadingDepth = 0;

class CLoadingMark {
public:
    // g_loadingDepth must be below kMaxNesting on entry, which LoadRecord checks first. The
    // destructor takes the entry off again on every way out, failed reads included.
    CLoadingMark(vCStream* stream, i64 payload)
    {
        g_loading[g_loadingDepth++] = { stream, payload };
    }
    ~CLoadingMark() { --g_loadingDepth; }
    CLoadingMark(const CLoadingMark&) = delete;
    CLoadingMark& operator=(const CLoadingMark&) = delete;
};

bool IsBeingRead(vCStream* stream, i64 payload)
{
    // Only records still open are compared, so two siblings may name the same record; one nested
    // inside itself is refused.
    for (i32 i = 0; i < g_loadingDepth; ++i) {
        if (g_loading[i].stream == stream && g_loading[i].payload == payload)
            return true;
    }
    return false;
}

}

eResult CWidget::ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* holder)
{
    for (const BaseChunk& chunk : kBaseChunks) {
        if (chunk.tag != tag)
            continue;
        eResult result = chunk.apply(this, block, holder);
        // The report carries eResReadError, but the caller gets the handler's own result.
        if (result != eSuccess && chunk.failText)
            ReportError(eResReadError, chunk.failText);
        return result;
    }
    // An unknown tag has to end the parse, since without a length its payload cannot be skipped.
    ReportError(eBadParameter, "Unrecognised chunk in widget.");
    return eBadParameter;
}

eResult CWidget::ReadData(vCStream* stream)
{
    CWidgetDataHolder holder;
    return ReadBlock(stream, ParseBaseChunk, &holder);
}

// The whole block comes into memory in one read; the chunks are parsed from
// there, and the resource stream is used again only for the children.
eResult CWidget::ReadBlock(vCStream* stream, ChunkParser parser, CWidgetDataHolder* holder)
{
    u32 size = 0;
    eResult result = stream->ReadULong(size);
    if (result != eSuccess) {
        ReportError(eResReadError, "Error reading widget data block size.");
        return result;
    }
    // The block must lie within its record (or, read from a bare stream,
    // within the stream) before anything is allocated for it.
    i64 end = recordEnd > 0 ? recordEnd : stream->GetLength();
    // Compares the size with the bytes left: with the end at 100 and the position at 40, a size of
    // 61 is refused.
    if (i64(size) > end - stream->GetPosition()) {
        ReportError(eResReadError, "Error reading widget data block size.");
        return eResReadError;
    }
    vCMemFile block;
    result = block.ExtendSize(i32(size));
    if (result != eSuccess) {
        ReportError(eResReadError, "Error setting widget memfile size");
        return result;
    }
    if (!block.block || !block.block->data) {
        ReportError(eResReadError, "Error rewinding widget data block.");
        return eInvalidFile;
    }
    i32 got = 0;
    // An empty block skips the read; got then stays 0 and still matches the size.
    if (size > 0)
        result = stream->Read(block.block->data, i32(size), &got);
    // A short read is a failure even when Read reports success, as the rest of the buffer would
    // not hold data from the stream.
    if (result == eSuccess && got != i32(size))
        result = eFileIOError;
    if (result != eSuccess) {
        ReportError(eResReadError, "Error reading widget data block.");
        return result;
    }
    // The buffer was filled directly, not through block, so the position is set to the start
    // explicitly.
    block.Seek(0);
    u32 tag = 0;
    result = block.ReadULong(tag);
    // Each pass parses one payload and then reads the next tag. A tag that ends exactly at the
    // block's end is not handed to the parser: in a block of 12 bytes with one chunk of 8, the
    // last word is read and the loop ends without an error.
    while (result == eSuccess && block.GetPosition() < i64(size)) {
        result = parser(this, tag, &block, holder);
        if (result != eSuccess) {
            ReportError(eResReadError, "Error parsing widget data chunk type.");
            return result;
        }
        // Stops before another read at the block's end, which would turn a complete block into an
        // error.
        if (block.GetPosition() >= i64(size))
            break;
        result = block.ReadULong(tag);
    }
    if (result != eSuccess) {
        ReportError(eResReadError, "Error reading widget data chunk type.");
        return result;
    }
    // The children come last, so the fields set by this widget's chunks are in place before a
    // child is created.
    result = ConstructHierarchy(holder, stream);
    if (result != eSuccess) {
        ReportError(eCreateFailed, "Error constructing widget hierarchy.");
        return result;
    }
    return eSuccess;
}

// Entries were listed back to front: each child goes in at the front.
eResult CWidget::ConstructHierarchy(CWidgetDataHolder* holder, vCStream* stream)
{
    // names and types run in parallel, so entry i of both describes one child. The first child
    // that cannot be created ends the load.
    for (i32 i = 0; i < holder->types.count; ++i) {
        CWidget* child = CWidgetConstructor::CreateWidget(holder->names[i], holder->types[i], this, stream);
        if (!child) {
            ReportError(eCreateFailed, holder->names[i].GetCString());
            return eResReadError;
        }
    }
    return eSuccess;
}

template<typename Key>
eResult CWidget::LoadRecord(const Key& key, vCStream* stream, vCResourceDirectory* directory)
{
    type = GetWidgetType();
    Source source;
    eResult result;
    if constexpr (std::is_same_v<Key, u32>)
        result = LocateByID(key, stream, directory, source);
    else
        result = LocateByName(key, stream, directory, source);
    if (result != eSuccess)
        return result;
    i64 payload = source.stream->GetPosition();
    // Has to come before the mark below, which writes to g_loading[g_loadingDepth].
    if (g_loadingDepth >= kMaxNesting) {
        ReportError(eResReadError, "Widget hierarchy nested too deeply.");
        return eResReadError;
    }
    // If A lists B and B lists A, the second read of A finds the same stream and position here and
    // fails at once, not only at the depth limit.
    if (IsBeingRead(source.stream, payload)) {
        ReportError(eResReadError, "Widget hierarchy contains itself.");
        return eResReadError;
    }
    // Stays in place until ReadData returns, so it also covers the children created inside that
    // call.
    CLoadingMark mark(source.stream, payload);
    return ReadData(source.stream);
}

// Fills this existing object, while CreateFromRes starts from a new one.
eResult CWidget::GetFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadRecord(id, stream, directory);
}

eResult CWidget::GetFromRes(const vCString& recordName, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadRecord(recordName, stream, directory);
}

// The object is made before the record is looked up, so after a failed load only LoadNewResource
// still holds it.
CWidget* CWidget::CreateFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CWidget, id, stream, directory);
}

CWidget* CWidget::CreateFromRes(const vCString& recordName, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CWidget, recordName, stream, directory);
}
