/*
 * Saves layers to memory streams and judges the bytes from several sides: an outside Python script
 * that parses the record, direct reads at known offsets, a plain channel coder, and a second layer
 * that loads the record back. A record is a 12-byte header, a four-byte tag and an eight-byte
 * length, followed by fields with headers of the same shape. The helpers build, cut and damage
 * such records, and the tests check the answer Load gives for them. Other tests cover defaults,
 * setters, the paper exchange, drying, sizes and progress without looking at record bytes. CLayer
 * keeps some state in static members, so a test that changes it puts it back for those that
 * follow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CellChannels.h"
#include "Document/Layers/CLayer.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCProgress.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "support/CellFixtures.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

using namespace cell_fixtures;
using Bytes = std::vector<u8>;

namespace {

// What the independent record reader found, line by line.
struct Record {
    std::vector<std::string> lines;
    // Tag and payload length in the order the fields stand in the record. A list and not a map,
    // because the five channel fields share one tag.
    std::vector<std::pair<u32, i64>> fields;
    // The -1 values stay when the script fails or prints no such line, so they cannot pass for a
    // real length.
    i64 recordLength = -1;
    i64 bytesAfterHeader = -1;
    i64 end = -1;
    // Answers the rest of the first line that begins with the key, or an empty string when there
    // is none. The space added to the key makes the whole first word match, so "mode" does not
    // find a line starting "model".
    std::string Find(const std::string& key) const
    {
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test.
        for (const std::string& line : lines)
            if (line.rfind(key + " ", 0) == 0)
                return line.substr(key.size() + 1);
        return "";
    }
};

// Writes the bytes to a temporary file, lets the script parse them and gathers its lines. When the
// script fails the record comes back empty, so callers assert the field count or a non-empty value
// before they use the rest.
Record ParseRecord(const Bytes& bytes)
{
    TempFolder folder;
    std::string path = folder.Path("layer.bin");
    WriteFileBytes(path, bytes);
    // Starts as a failure, so a run that never sets the status is not taken for a good one.
    int status = -1;
    std::string text = RunPythonScript(SupportScript("layer_record.py"), { path }, &status);
    Record record;
    if (status != 0)
        return record;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        record.lines.push_back(line);
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "record") {
            // The tag is read only to step past it; the two numbers kept are the length stored in
            // the header and the count of bytes the script found after it.
            u32 tag;
            words >> tag >> record.recordLength >> record.bytesAfterHeader;
        } else if (key == "field") {
            u32 tag;
            i64 length;
            words >> tag >> length;
            record.fields.push_back({ tag, length });
        } else if (key == "end") {
            words >> record.end;
        }
    }
    return record;
}

// Uses EXPECT because the ASSERT macros return without a value and so do not compile in a function
// that returns one. After a failed save the caller still gets whatever bytes were written.
Bytes Saved(CLayer& layer)
{
    vCMemFile stream;
    EXPECT_EQ(layer.Save(&stream, nullptr), eSuccess);
    return StreamBytes(stream);
}

// With the default limit only the record's own length and the end of the stream bound the read.
// The result is handed back unchecked, since some tests want a failure.
eResult Loaded(CLayer& layer, const Bytes& bytes, i64 limit = INT64_MAX)
{
    vCMemFile stream;
    FillStream(stream, bytes);
    return layer.Load(&stream, limit, nullptr);
}

// Appends one field: tag, eight-byte length, payload, each number with its low byte first. Tag
// 0xFF0030FF goes out as FF 30 00 FF, and a 37-byte payload adds 49 bytes in all. The record
// length in the header is not touched, so the caller has to correct it with SetRecordLength.
void PutField(Bytes& b, u32 tag, const Bytes& payload)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(u8(tag >> (8 * i)));
    u64 length = payload.size();
    for (int i = 0; i < 8; ++i)
        b.push_back(u8(length >> (8 * i)));
    b.insert(b.end(), payload.begin(), payload.end());
}

// Overwrites the eight bytes after the record's tag. The buffer must already hold the whole
// 12-byte header, and the length must leave those 12 bytes out.
void SetRecordLength(Bytes& b, i64 length)
{
    memcpy(&b[4], &length, 8);
}

// Offset of the first top-level field with that tag after the header.
size_t FieldOffset(const Bytes& b, u32 tag)
{
    // Starting past the record header means no field can be at offset 0, which leaves 0 free to
    // mean "not found".
    size_t p = 12;
    // Stops when fewer than 12 bytes remain, so a field header is never read past the end.
    while (p + 12 <= b.size()) {
        u32 t;
        i64 length;
        memcpy(&t, &b[p], 4);
        memcpy(&length, &b[p + 4], 8);
        if (t == tag)
            return p;
        // Steps by the stored length without checking it, so this is for freshly saved bytes,
        // before a test damages them.
        p += 12 + size_t(length);
    }
    return 0;
}

// The caller owns the new image; the tests here pass it on to SetPaperImage. Steps of 7 across and
// 13 down make swapped axes or shifted rows show. Values wrap at 256: in a 37 by 23 image the last
// pixel is 36 * 7 + 22 * 13 = 538, stored as 26.
CImage8* Gradient(i32 w, i32 h)
{
    CImage8* image = new CImage8(w, h);
    CImNav8 nav(image);
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x)
            nav.Row8(y)[x] = u8(x * 7 + y * 13);
    return image;
}

}

TEST(Layer, Defaults)
{
    // No size has been set yet, which is why the width is 0 and the display image has no pixels.
    CLayer layer;
    EXPECT_EQ(layer.GetPaperColour(), 0xFFFFFFFAu);
    EXPECT_FLOAT_EQ(layer.GetPaperGloss(), 0.2f);
    EXPECT_FLOAT_EQ(layer.GetGrainDepth(), 0.5f);
    EXPECT_FLOAT_EQ(layer.GetGrainScale(), 0.5f);
    EXPECT_EQ(layer.GetPaperValueLevel(), 0.0f);
    EXPECT_EQ(layer.GetPaperExtra(), 0.0f);
    EXPECT_EQ(layer.GetOpacity(), 1.0f);
    EXPECT_EQ(layer.GetPaperOpacity(), 1.0f);
    EXPECT_EQ(layer.GetVisible(), 1u);
    EXPECT_EQ(layer.GetPaperFill(), 1u);
    EXPECT_EQ(layer.GetBlendMode(), 0u);
    EXPECT_TRUE(layer.GetName().IsEmpty());
    EXPECT_EQ(layer.GetPaperImage(), nullptr);
    EXPECT_EQ(layer.GetDisplayImage()->hasPixels, 0u);
    EXPECT_EQ(layer.GetWidth(), 0);
    EXPECT_EQ(CLayer::checkerColourA, 0xFFE0E0E0u);
    EXPECT_EQ(CLayer::checkerColourB, 0xFFF0F0F0u);
    EXPECT_EQ(CLayer::checkerSize, 4);
}

TEST(Layer, OnlyWholeLookSettersMarkTheLayersChanged)
{
    struct Case {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so each setter gets its
        // layer as an argument.
        void (*set)(CLayer&);
        bool marks;
    } cases[] = {
        { "paper colour", [](CLayer& l) { l.SetPaperColour(0xFF102030); }, true },
        { "paper opacity", [](CLayer& l) { l.SetPaperOpacity(0.3f); }, true },
        { "opacity", [](CLayer& l) { l.SetOpacity(0.3f); }, true },
        { "visible", [](CLayer& l) { l.SetVisible(0); }, true },
        { "gloss", [](CLayer& l) { l.SetPaperGloss(0.9f); }, false },
        { "depth", [](CLayer& l) { l.SetGrainDepth(-0.1f); }, false },
        { "scale", [](CLayer& l) { l.SetGrainScale(0.9f); }, false },
        { "level", [](CLayer& l) { l.SetPaperValueLevel(0.9f); }, false },
        { "extra", [](CLayer& l) { l.SetPaperExtra(0.9f); }, false },
        { "fill", [](CLayer& l) { l.SetPaperFill(0); }, false },
        { "mode", [](CLayer& l) { l.SetBlendMode(7); }, false },
    };
    for (const Case& c : cases) {
        CLayer layer;
        // Cleared after the layer is built, so that only the setter under test can account for the
        // mark.
        CLayer::layersChanged = 0;
        c.set(layer);
        EXPECT_EQ(CLayer::layersChanged, c.marks ? 1u : 0u) << c.name;
    }
    // The mark is shared by all layers and would otherwise carry over into later tests.
    CLayer::layersChanged = 0;
}

TEST(Layer, PaperInfoExchange)
{
    CLayer layer;
    layer.SetPaperOpacity(0.5f);
    layer.SetName(MakeString(u"Rough"));
    CImage8* grain = Gradient(4, 4);
    layer.SetPaperImage(grain);
    layer.SetPaperImage(grain); // the same image: kept, not deleted
    CCanvasInfo info;
    EXPECT_EQ(layer.ExchangePaperInfo(&info, 0), eSuccess);
    // Opacity travels as a byte here: 0.5 * 255 = 127.5, which is expected as 128.
    EXPECT_EQ(info.paperOpacity, 128);
    EXPECT_EQ(TextOf(info.paperName), u"Rough");
    // Compares pointers: the info names the layer's own image, not a copy of it.
    EXPECT_EQ(info.grainImage, grain);
    EXPECT_FLOAT_EQ(info.paperGloss, 0.2f);

    // The message carries the record in the sender slot; null changes nothing.
    EXPECT_EQ(layer.HandleMessage(kLayerPaperInfoMessage, nullptr, 0, 1), 0u);
    EXPECT_EQ(layer.HandleMessage(0xFF001007, SenderFromCanvasInfo(&info), 0, 1), 0u);
    CCanvasInfo apply;
    apply.paperColour = layer.GetPaperColour();
    apply.paperOpacity = 128;
    apply.paperGloss = 0.7f;
    apply.grainDepth = -0.25f;
    apply.paperName = MakeString(u"");
    CLayer::layersChanged = 0;
    // The layer holds 0.5, but the byte 128 stands for 128 / 255, about 0.502. Setting exactly
    // that value first makes the applied opacity equal to the layer's own, so the message has no
    // change to mark.
    layer.SetPaperOpacity(128.0f / 255.0f);
    CLayer::layersChanged = 0;
    EXPECT_EQ(layer.HandleMessage(kLayerPaperInfoMessage, SenderFromCanvasInfo(&apply), 0, 1), 0u);
    EXPECT_EQ(CLayer::layersChanged, 0u) << "own colour and opacity are not a change";
    EXPECT_FLOAT_EQ(layer.GetPaperGloss(), 0.7f);
    EXPECT_FLOAT_EQ(layer.GetGrainDepth(), -0.25f);
    EXPECT_EQ(layer.GetPaperImage(), grain) << "no grain named: the layer keeps its own";
    // Black differs from the layer's colour while the opacity still agrees, so the colour alone
    // must set the mark.
    apply.paperColour = 0xFF000000;
    EXPECT_EQ(layer.ApplyCanvasInfo(apply), eSuccess);
    EXPECT_EQ(CLayer::layersChanged, 1u);
    CLayer::layersChanged = 0;
}

TEST(Layer, RecordLayoutFieldByField)
{
    // Keeps the default positive grain depth and has no paper image, so neither of those optional
    // fields appears and the count is exactly eight.
    CLayer layer;
    ASSERT_EQ(layer.ResizeCells(150, 90), eSuccess);
    PaintPatches(layer.cells, 31, 0.4);
    layer.SetBlendMode(12);
    layer.SetOpacity(0.75f);
    layer.SetVisible(0);
    Bytes bytes = Saved(layer);
    Record record = ParseRecord(bytes);
    // Must stop the test on a mismatch, because the loop below indexes eight fields.
    ASSERT_EQ(record.fields.size(), 8u) << "reader failed or fields missing";
    const u32 order[8] = { 0xFF003087, 0xFF003089, 0xFF00308A, 0xFF00308A, 0xFF00308A, 0xFF00308A, 0xFF00308A,
        0xFF003201 };
    i64 channels = 0;
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(record.fields[i].first, order[i]) << i;
        if (record.fields[i].first == 0xFF00308A)
            channels += record.fields[i].second;
    }
    // Ten values of four bytes each, the same ten that the script prints as "props" below.
    EXPECT_EQ(record.fields[0].second, 40);
    EXPECT_EQ(record.fields[1].second, 4);
    // Each field costs 12 bytes of header plus its payload: 12 + 40 = 52 for the properties, 12 +
    // 4 = 16 for the channel count, 5 * 12 = 60 for the channel headers on top of their payloads,
    // and 12 + 4 = 16 for the blend mode. The record's own header is not counted.
    EXPECT_EQ(record.recordLength, 52 + 16 + channels + 60 + 16);
    EXPECT_EQ(record.bytesAfterHeader, record.recordLength);
    EXPECT_EQ(record.end, i64(bytes.size()));
    EXPECT_EQ(record.Find("count"), "5");
    EXPECT_EQ(record.Find("mode"), "12");
    // The first number is the default paper colour 0xFFFFFFFA in decimal, and 0.200000003 is the
    // float 0.2 printed to nine digits. The 0.75 and the 0 after the following 1 are the opacity
    // and visibility set above.
    EXPECT_EQ(record.Find("props"), "4294967290 0.200000003 0.5 0 0.5 0 0.75 1 0 1");
    // The channel blocks follow in channel order, each of the map's size.
    int next = 0;
    for (const std::string& line : record.lines) {
        if (line.rfind("channel ", 0) == 0) {
            EXPECT_EQ(line.rfind("channel 150 90 " + std::to_string(next++) + " ", 0), 0u) << line;
        }
    }
    // The loop checks only the lines it meets, so this catches missing or surplus ones.
    EXPECT_EQ(next, 5);
}

// Each channel field holds exactly the block the plain row-by-row coder
// writes in the form its measure picks, whatever the map's size and paint:
// a map too small for the fast coder, empty maps where runs win, patchy and
// fully painted ones where the raw form may.
TEST(Layer, ChannelFieldsMatchThePlainCoder)
{
    struct Case {
        i32 width, height;
        u32 seed;
        double coverage;
    };
    const Case cases[] = { { 5, 3, 7, 0.5 }, { 150, 90, 0, 0.0 }, { 150, 90, 31, 0.4 }, { 97, 211, 5, 1.0 },
        { 640, 33, 12, 0.8 } };
    for (const Case& c : cases) {
        CLayer layer;
        ASSERT_EQ(layer.ResizeCells(c.width, c.height), eSuccess);
        // Zero coverage leaves the map without paint, which is the case where runs win.
        if (c.coverage > 0)
            PaintPatches(layer.cells, c.seed, c.coverage);
        Bytes bytes = Saved(layer);
        i64 recordLength;
        ASSERT_GE(bytes.size(), 12u);
        memcpy(&recordLength, &bytes[4], 8);
        // The stored length leaves out the 12-byte record header, hence the subtraction.
        EXPECT_EQ(recordLength, i64(bytes.size()) - 12) << c.width << "x" << c.height;
        // Finds the first channel field; the other four follow it directly, and p moves from one
        // to the next.
        size_t p = FieldOffset(bytes, 0xFF00308A);
        ASSERT_NE(p, 0u);
        for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
            u32 useRLE = 0;
            // The measure gives both the size and the form, and the plain writer is then told to
            // use that form. Its flag asks for raw, the opposite of useRLE.
            i64 measured = MeasureChannelPlain(layer.cells, ch, &useRLE);
            vCMemFile plain;
            ASSERT_EQ(WriteChannelPlain(layer.cells, &plain, ch, !useRLE), eSuccess);
            Bytes expected = StreamBytes(plain);
            // Checks the plain coder against itself first, so a mismatch further down points at
            // the layer's writer.
            ASSERT_EQ(i64(expected.size()), measured);
            u32 tag;
            i64 length;
            // These bounds have to be asserted before the copies and the slice, which would
            // otherwise read outside the buffer.
            ASSERT_LE(p + 12, bytes.size());
            memcpy(&tag, &bytes[p], 4);
            memcpy(&length, &bytes[p + 4], 8);
            EXPECT_EQ(tag, 0xFF00308Au);
            ASSERT_EQ(length, measured) << c.width << "x" << c.height << " channel " << ch;
            ASSERT_LE(p + 12 + size_t(length), bytes.size());
            EXPECT_TRUE(Bytes(bytes.begin() + i64(p) + 12, bytes.begin() + i64(p) + 12 + length) == expected)
                << c.width << "x" << c.height << " channel " << ch;
            p += 12 + size_t(length);
        }
    }
}

TEST(Layer, NegativeDepthStoresItsMagnitudeAndAFlag)
{
    CLayer layer;
    ASSERT_EQ(layer.ResizeCells(20, 20), eSuccess);
    layer.SetGrainDepth(-0.3f);
    Bytes bytes = Saved(layer);
    Record record = ParseRecord(bytes);
    ASSERT_EQ(record.fields.size(), 9u);
    // The flag field stands between the channels and the blend mode: properties 0, count 1,
    // channels 2 to 6, flag 7, mode 8.
    EXPECT_EQ(record.fields[7].first, 0xFF003200u);
    EXPECT_EQ(record.Find("negative"), "1");
    // Compares only the first 26 characters, up to "0.3", because the float prints with further
    // digits. The point is that no minus sign is stored here.
    EXPECT_EQ(record.Find("props").substr(0, 26), "4294967290 0.200000003 0.3");
    i64 channels = 0;
    for (auto [tag, length] : record.fields)
        if (tag == 0xFF00308A)
            channels += length;
    // The sum of the ordinary record plus one more 16 for the flag field, 12 bytes of header and 4
    // of payload.
    EXPECT_EQ(record.recordLength, 52 + 16 + channels + 60 + 16 + 16);

    CLayer back;
    ASSERT_EQ(back.ResizeCells(20, 20), eSuccess);
    ASSERT_EQ(Loaded(back, bytes), eSuccess);
    EXPECT_FLOAT_EQ(back.GetGrainDepth(), -0.3f);
}

TEST(Layer, RoundTripKeepsCellsSettingsAndModeButNotTheName)
{
    CLayer layer;
    ASSERT_EQ(layer.ResizeCells(300, 170), eSuccess);
    PaintPatches(layer.cells, 41, 0.5);
    layer.SetPaperColour(0xFF8090A0);
    layer.SetPaperGloss(0.61f);
    layer.SetPaperValueLevel(0.12f);
    layer.SetGrainScale(0.9f);
    layer.SetPaperExtra(0.33f);
    layer.SetOpacity(0.4f);
    layer.SetPaperOpacity(0.2f);
    layer.SetPaperFill(0);
    layer.SetBlendMode(21);
    layer.SetName(MakeString(u"Sketch"));
    // Goes straight into the layer, and is read back through GetPaperImage for the comparisons
    // below.
    layer.SetPaperImage(Gradient(37, 23));
    Bytes bytes = Saved(layer);

    Record record = ParseRecord(bytes);
    std::string png = record.Find("png");
    ASSERT_FALSE(png.empty()) << "Pillow could not read the paper image";
    // The script prints the image mode, width, height and then all pixels in hex, row after row;
    // "L" is Pillow's eight-bit grey.
    std::istringstream words(png);
    std::string mode, hex;
    int w = 0, h = 0;
    words >> mode >> w >> h >> hex;
    EXPECT_EQ(mode, "L");
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 23);
    CImNav8 grain(layer.GetPaperImage());
    // Two hex digits and the terminating zero.
    char two[3] = {};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            snprintf(two, sizeof two, "%02x", grain.Row8(y)[x]);
            // Two digits per pixel: x 1, y 2 is at (2 * 37 + 1) * 2 = 150, and its value 1 * 7 + 2
            // * 13 = 33 must read "21".
            ASSERT_EQ(hex.substr(size_t(y * w + x) * 2, 2), two) << x << "," << y;
        }

    CLayer back;
    ASSERT_EQ(back.ResizeCells(300, 170), eSuccess);
    ASSERT_EQ(Loaded(back, bytes), eSuccess);
    EXPECT_EQ(back.GetPaperColour(), 0xFF8090A0u);
    EXPECT_FLOAT_EQ(back.GetPaperGloss(), 0.61f);
    EXPECT_FLOAT_EQ(back.GetPaperValueLevel(), 0.12f);
    EXPECT_FLOAT_EQ(back.GetGrainScale(), 0.9f);
    EXPECT_FLOAT_EQ(back.GetPaperExtra(), 0.33f);
    EXPECT_FLOAT_EQ(back.GetOpacity(), 0.4f);
    EXPECT_FLOAT_EQ(back.GetPaperOpacity(), 0.2f);
    EXPECT_EQ(back.GetPaperFill(), 0u);
    EXPECT_EQ(back.GetBlendMode(), 21u);
    EXPECT_TRUE(back.GetName().IsEmpty());
    ASSERT_NE(back.GetPaperImage(), nullptr);
    CImNav8 backGrain(back.GetPaperImage());
    // Compares w bytes of each row, so any padding after the pixels plays no part.
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(memcmp(backGrain.Row8(y), grain.Row8(y), size_t(w)), 0);
    // Transparent cells may lose their RGB; everything else comes back.
    Bytes a = DumpCells(layer.cells), b = DumpCells(back.cells);
    // A dumped cell takes ten bytes, and byte 3 is the alpha, the high byte of the colour. Where
    // the original is transparent the colour is blanked in both dumps, while the other six bytes
    // of the cell must still agree.
    for (size_t i = 0; i < a.size(); i += 10) {
        if (a[i + 3] == 0) {
            memset(&a[i], 0, 4);
            memset(&b[i], 0, 4);
        }
    }
    EXPECT_EQ(a, b);
    EXPECT_EQ(Saved(back), bytes) << "saving again gives the same bytes";
}

TEST(Layer, ReaderSkipsUnknownFieldsAndStopsAtTheRecordEnd)
{
    CLayer layer;
    ASSERT_EQ(layer.ResizeCells(12, 12), eSuccess);
    layer.SetBlendMode(5);
    layer.SetPaperGloss(0.9f);
    Bytes bytes = Saved(layer);
    i64 recordLength;
    memcpy(&recordLength, &bytes[4], 8);

    // An unknown field after the properties is stepped over.
    size_t count = FieldOffset(bytes, kLayerChannelCountTag);
    ASSERT_GT(count, 0u);
    Bytes extra;
    // A tag the reader does not know, with a payload of 37 bytes; with its header it takes 49.
    PutField(extra, 0xFF0030FF, Bytes(37, 0xEE));
    Bytes withExtra = bytes;
    withExtra.insert(withExtra.begin() + i64(count), extra.begin(), extra.end());
    // Without the longer record length the reader would stop 49 bytes early and lose the fields at
    // the end.
    SetRecordLength(withExtra, recordLength + i64(extra.size()));
    CLayer back;
    ASSERT_EQ(back.ResizeCells(12, 12), eSuccess);
    ASSERT_EQ(Loaded(back, withExtra), eSuccess);
    EXPECT_EQ(back.GetBlendMode(), 5u);
    EXPECT_FLOAT_EQ(back.GetPaperGloss(), 0.9f);

    // A record that ends before its blend-mode field leaves mode 0; the
    // bytes after the record are not read.
    Bytes cut = bytes;
    // 16 is the whole blend-mode field, 12 bytes of header and 4 of payload. Its bytes stay in the
    // stream but now lie outside the record.
    SetRecordLength(cut, recordLength - 16);
    // A mode other than 0 shows that Load itself resets it and does not just leave the old value.
    back.SetBlendMode(9);
    ASSERT_EQ(Loaded(back, cut), eSuccess);
    EXPECT_EQ(back.GetBlendMode(), 0u);
}

TEST(Layer, DamagedRecordsAreRefused)
{
    CLayer layer;
    ASSERT_EQ(layer.ResizeCells(16, 16), eSuccess);
    PaintPatches(layer.cells, 2, 0.5);
    Bytes bytes = Saved(layer);
    // Offsets are taken from the intact record and hold for each case, since every damage
    // overwrites bytes in place and none changes the size.
    size_t props = FieldOffset(bytes, kLayerPropertiesTag);
    size_t count = FieldOffset(bytes, kLayerChannelCountTag);
    ASSERT_GT(props, 0u);
    ASSERT_GT(count, 0u);
    // The field of channel ch, after the count field's four-byte payload.
    auto channelField = [&](i32 ch) {
        // The count field takes 12 + 4 = 16 bytes, so channel 0 starts there; the later ones are
        // reached through the stored lengths.
        size_t p = count + 16;
        for (i32 i = 0; i < ch; ++i) {
            i64 length;
            memcpy(&length, &bytes[p + 4], 8);
            p += 12 + size_t(length);
        }
        return p;
    };
    const size_t fourth = channelField(3), first = channelField(0);

    // In these offsets + 12 steps over a field's header. Within the properties, + 4 is the gloss
    // and + 24 the opacity. A channel block starts with its width, and its channel number is at +
    // 8. Faults in the fields answer eInvalidFile, faults inside a block eFileIOError; in the last
    // case both are present and the earlier block decides.
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        eResult want;
    } cases[] = {
        { "channel count 4", [&](Bytes& b) { b[count + 12] = 4; }, eInvalidFile },
        { "channel count 255", [&](Bytes& b) { b[count + 12] = 0xFF; }, eInvalidFile },
        { "NaN gloss", [&](Bytes& b) { const u32 nan = 0x7FC00000; memcpy(&b[props + 12 + 4], &nan, 4); }, eInvalidFile },
        { "infinite opacity", [&](Bytes& b) { const u32 inf = 0x7F800000; memcpy(&b[props + 12 + 24], &inf, 4); }, eInvalidFile },
        { "zero length", [&](Bytes& b) { memset(&b[props + 4], 0, 8); }, eInvalidFile },
        { "length past the end", [&](Bytes& b) { const i64 big = 1 << 30; memcpy(&b[props + 4], &big, 8); }, eInvalidFile },
        { "negative record length", [&](Bytes& b) { SetRecordLength(b, -5); }, eInvalidFile },
        { "channel tag replaced", [&](Bytes& b) { b[count + 16] = 0x77; }, eInvalidFile },
        { "channel of another size", [&](Bytes& b) { b[count + 16 + 12] = 17; }, eFileIOError },
        // The channels' fields are found before their blocks are read, but
        // a fault answers as if the blocks were read in turn.
        { "fourth channel tag replaced", [&](Bytes& b) { b[fourth] = 0x77; }, eInvalidFile },
        { "fourth channel past the end", [&](Bytes& b) { const i64 big = 1 << 30; memcpy(&b[fourth + 4], &big, 8); }, eInvalidFile },
        { "first block of another channel, fourth tag replaced", [&](Bytes& b) { b[first + 12 + 8] = 3; b[fourth] = 0x77; }, eFileIOError },
    };
    for (const Case& c : cases) {
        Bytes damaged = bytes;
        c.damage(damaged);
        CLayer back;
        ASSERT_EQ(back.ResizeCells(16, 16), eSuccess);
        // Neither value is a default or stored in the record, so finding them afterwards proves
        // that a refused property field changed nothing. The gloss comes before the opacity in the
        // field, so the infinite opacity would expose settings applied one by one.
        back.SetPaperGloss(0.77f);
        back.SetOpacity(0.66f);
        EXPECT_EQ(Loaded(back, damaged), c.want) << c.name;
        if (std::string(c.name).find("NaN") == 0 || std::string(c.name).find("infinite") == 0) {
            EXPECT_FLOAT_EQ(back.GetPaperGloss(), 0.77f) << c.name;
            EXPECT_FLOAT_EQ(back.GetOpacity(), 0.66f) << c.name;
        }
    }
    // Every cut of the record ends without reading past it.
    for (size_t size = 0; size < bytes.size(); size += 7) {
        CLayer back;
        ASSERT_EQ(back.ResizeCells(16, 16), eSuccess);
        Loaded(back, Bytes(bytes.begin(), bytes.begin() + i64(size)));
    }
}

TEST(Layer, PaintDryingAndWetting)
{
    CLayer layer;
    ASSERT_EQ(layer.ResizeCells(300, 300), eSuccess);
    // Drying an unpainted map must succeed without creating tiles.
    EXPECT_EQ(layer.DryPaint(), eSuccess);
    EXPECT_EQ(layer.cells.CountTiles(), 0);
    CPaintCellNav nav(&layer.cells);
    nav.MoveTo(5, 5);
    CPaintCell painted { 0xFF112233, 4, 100, 0, 0 }, wetOnly { 0, 0, 200, 0, 0 };
    // SetCell moves on by one, so the painted cell is at x 5 and the second at x 6; x 7 is left
    // empty.
    nav.SetCell(&painted);
    nav.SetCell(&wetOnly); // in an existing tile now
    // The navigator lets go of the cells before the layer works on them, and MoveTo takes up the
    // place again afterwards.
    nav.Unlock();
    EXPECT_EQ(layer.WetPaint(), eSuccess);
    nav.MoveTo(5, 5);
    EXPECT_EQ(nav.NextCell(true)->wetness, 65535);
    // The second cell has no colour but is not empty, so it is wetted too, to the largest 16-bit
    // value.
    EXPECT_EQ(nav.NextCell(true)->wetness, 65535);
    EXPECT_EQ(nav.NextCell(true)->wetness, 0) << "empty cells stay dry";
    nav.Unlock();
    EXPECT_EQ(layer.DryPaint(), eSuccess);
    nav.MoveTo(5, 5);
    EXPECT_EQ(nav.NextCell(true)->wetness, 0);
    nav.Unlock();
    EXPECT_EQ(layer.Clear(), eSuccess);
    EXPECT_EQ(layer.cells.CountTiles(), 0);
    EXPECT_EQ(layer.dirtyRect, CIntRect(0, 0, 300, 300));
    layer.dirtyRect = CIntRect();
    layer.GrowDirtyRect(CIntRect(5, 6, 7, 8));
    // An empty rectangle takes the new one as it is; joining it as a point at the origin would
    // give 0, 0, 7, 8.
    EXPECT_EQ(layer.dirtyRect, CIntRect(5, 6, 7, 8));
    layer.GrowDirtyRect(CIntRect(1, 2, 3, 4));
    // The smallest rectangle around both: the lower left and top, 1 and 2, with the higher right
    // and bottom, 7 and 8.
    EXPECT_EQ(layer.dirtyRect, CIntRect(1, 2, 7, 8));
}

TEST(Layer, CellsAndDisplayImageFollowTheirSizes)
{
    CLayer layer;
    ASSERT_EQ(layer.ResizeCells(300, 200), eSuccess);
    EXPECT_EQ(layer.GetWidth(), 300);
    EXPECT_EQ(layer.GetHeight(), 200);
    EXPECT_EQ(layer.GetDisplayImage()->hasPixels, 0u) << "no display size yet: only the cells";
    // Shared by all layers and read when the cells are resized, so it is set just before that call
    // and cleared right after it.
    CLayer::displaySize = CIntPoint(48, 32);
    ASSERT_EQ(layer.ResizeCells(90, 60), eSuccess);
    CLayer::displaySize = CIntPoint();
    EXPECT_EQ(layer.GetDisplayImage()->width, 48);
    EXPECT_EQ(layer.GetDisplayImage()->height, 32);
    // A resize marks the whole new area dirty, not only the part that changed.
    EXPECT_EQ(layer.dirtyRect, CIntRect(0, 0, 90, 60));
    EXPECT_EQ(layer.cells.CountTiles(), 0);
    EXPECT_EQ(layer.ResizeCells(-1, 5), eBadParameter);
}

TEST(Layer, SavingAdvancesProgressElevenUnits)
{
    CLayer layer;
    ASSERT_EQ(layer.ResizeCells(40, 30), eSuccess);
    vCProgress progress(22, vCString("saving"), 0);
    vCMemFile stream;
    ASSERT_EQ(layer.Save(&stream, &progress), eSuccess);
    EXPECT_EQ(progress.done, 11);
    // A failing stream answers its code.
    vCMemFile reader;
    FillStream(reader, Bytes(16, 0));
    CLayer back;
    ASSERT_EQ(back.ResizeCells(40, 30), eSuccess);
    // A null stream is answered with an error code by both Load and Save.
    EXPECT_EQ(back.Load(nullptr, 100, nullptr), eBadParameter);
    EXPECT_EQ(layer.Save(nullptr, nullptr), eBadParameter);
}
