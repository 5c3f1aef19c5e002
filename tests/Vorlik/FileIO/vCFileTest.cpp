/*
 * Checks the buffered file stream against bytes that other tools make or read: Python, iconv and
 * plain file access stand on the far side, so an error shared by the stream's reading and writing
 * cannot cancel itself out. The tests go through text lines of 8 and 16 bits, typed values,
 * opening modes, seeking, tagged fields and failing writes. Much turns on the stream's buffer: a
 * small write can succeed while its bytes are still in memory, and a refusal by the disk then
 * shows at a later flush, sync, close, read or write. The text mode and the byte order found in a
 * file are state of the stream and hold from one call to the next.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <random>
#include <sys/xattr.h>

#include "Vorlik/Core/vCString.h"
#include "Vorlik/Core/vTaggedField.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "support/FakeAppServices.h"
#include "support/FakeSystemHost.h"
#include "support/FileSizeLimit.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/TypedValues.h"
#include "support/WholeFiles.h"

namespace {

// Writes fixture files, each from a Python expression that yields bytes; the
// bytes come from Python's codecs and struct, not from the stream. One
// interpreter makes them all (it is slow to start).
void MakeFixtures(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::string script = "import sys, struct\n";
    std::vector<std::string> paths;
    for (size_t i = 0; i < files.size(); ++i) {
        // The paths travel as command line arguments, so they need no quoting inside the script.
        // Argument 0 is the script itself, hence file 0 is opened through sys.argv[1].
        script += "open(sys.argv[" + std::to_string(i + 1) + "], 'wb').write(" + files[i].second + ")\n";
        paths.push_back(files[i].first);
    }
    int status = 0;
    std::string out = RunPythonCode(script, paths, &status);
    // A failed ASSERT returns from this helper alone. The caller goes on and then fails at opening
    // the file that was not made.
    ASSERT_EQ(status, 0) << out;
}

class FileStream : public testing::Test {
protected:
    std::string Make(const std::string& name, const std::string& expression)
    {
        std::string path = folder.Path(name);
        MakeFixtures({ { path, expression } });
        return path;
    }

    // Makes one fixture per case (from its Python `bytes` expression, in
    // one run of the script) and hands each, opened for reading, to `check`.
    template<typename Case, size_t count, typename Check>
    void ForEachCaseFile(const Case (&cases)[count], Check check)
    {
        std::vector<std::pair<std::string, std::string>> files;
        for (size_t i = 0; i < count; ++i)
            files.push_back({ folder.Path("case" + std::to_string(i)), cases[i].bytes });
        MakeFixtures(files);
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(cases[i].bytes);
            vCFRef ref = Ref(files[i].first);
            // Each case gets its own stream, because byte swapping found in one file would
            // otherwise be carried into the next.
            vCFile file;
            // A failure here ends the whole loop, while a failed ASSERT inside `check` leaves just
            // that one case.
            ASSERT_EQ(file.Open(&ref, 1), eSuccess);
            check(cases[i], file);
        }
    }

    vCFRef Ref(const std::string& path) { return vCFRef(Utf8String(path)); }

    TempFolder folder;
};

}

TEST_F(FileStream, TextWritersProduceTheToolkitsLineFormat)
{
    struct Case {
        const char* name;
        bool wide;
        bool narrow;
        const char* text;
        bool newline;
        std::vector<u8> bytes;
    };
    // A line ends in LF and then CR. WriteString writes 16-bit units with the low byte first, so
    // "A" is 41 00 and the line end 0A 00 0D 00. The narrow setting makes the same call write the
    // 8-bit form, as the last case shows.
    const Case cases[] = {
        { "wide line", true, false, "AB", true, { 0x41, 0x00, 0x42, 0x00, 0x0A, 0x00, 0x0D, 0x00 } },
        { "wide", true, false, "AB", false, { 0x41, 0x00, 0x42, 0x00 } },
        { "wide empty", true, false, "", false, {} },
        { "8-bit line", false, false, "AB", true, { 0x41, 0x42, 0x0A, 0x0D } },
        { "8-bit", false, false, "AB", false, { 0x41, 0x42 } },
        { "narrow", true, true, "AB", true, { 0x41, 0x42, 0x0A, 0x0D } },
    };
    for (const Case& c : cases) {
        std::string path = folder.Path(c.name);
        vCFile file;
        vCFRef ref = Ref(path);
        ASSERT_EQ(file.Open(&ref, 2), eSuccess);
        file.SetNarrowText(c.narrow);
        vCString text(c.text);
        EXPECT_EQ(c.wide ? file.WriteString(text, c.newline) : file.WriteString8(text, c.newline), eSuccess);
        EXPECT_EQ(file.Close(), eSuccess);
        EXPECT_EQ(ReadFileBytes(path), c.bytes) << c.name;
    }

    std::string bom = folder.Path("bom");
    vCFile file;
    vCFRef ref = Ref(bom);
    ASSERT_EQ(file.Open(&ref, 0), eSuccess);
    file.WriteBOM();
    file.Close();
    // FF FE is the UTF-16 mark for low byte first, which fits the order that WriteString uses.
    EXPECT_EQ(ReadFileBytes(bom), (std::vector<u8> { 0xFF, 0xFE }));
}

TEST_F(FileStream, EightBitLinesKeepTheirFirstLineEndByte)
{
    struct Case {
        // A Python expression: the doubled backslashes hand the escapes on for Python to
        // interpret, not the C++ compiler.
        const char* bytes;
        std::u16string first;
        i64 next;
    };
    // The first line end byte stays in the text, and a following one of the other kind is skipped.
    // "AB", LF, CR, "CD" gives "AB" with LF and leaves the position at 4, while a single LF leaves
    // it at 3. A zero byte also ends the line, but it is not kept.
    const Case cases[] = {
        { "b'AB\\n\\rCD'", u"AB\n", 4 },
        { "b'AB\\r\\nCD'", u"AB\r", 4 },
        { "b'AB\\nCD'", u"AB\n", 3 },
        { "b'AB\\rCD'", u"AB\r", 3 },
        { "b'AB\\x00CD'", u"AB", 3 },
        { "b'AB'", u"AB", 2 },
        // Mac OS Roman: 0x8E is e with acute.
        { "b'caf\\x8e\\r'", u"caf\u00E9\r", 5 },
    };
    ForEachCaseFile(cases, [](const Case& c, vCFile& file) {
        vCString line;
        ASSERT_EQ(file.ReadString8(line), eSuccess);
        EXPECT_EQ(TextOf(line), c.first);
        EXPECT_EQ(file.GetPosition(), c.next);
    });
}

TEST_F(FileStream, SixteenBitLinesEndInOneLineFeed)
{
    struct Case {
        const char* bytes;
        std::u16string first;
        i64 next;
        std::u16string second;
    };
    // Positions count bytes, two for each unit: "AB" with two line end units takes 8 and with one
    // takes 6. The byte order mark adds one more unit, hence 10 in the last case. Whatever pair or
    // single ended the line, the text gets one LF, and a zero unit gives none.
    const Case cases[] = {
        { "'AB\\n\\rCD'.encode('utf-16-le')", u"AB\n", 8, u"CD" },
        { "'AB\\r\\nCD'.encode('utf-16-le')", u"AB\n", 8, u"CD" },
        { "'AB\\nCD'.encode('utf-16-le')", u"AB\n", 6, u"CD" },
        { "'AB\\rCD'.encode('utf-16-le')", u"AB\n", 6, u"CD" },
        { "'AB\\x00CD'.encode('utf-16-le')", u"AB", 6, u"CD" },
        // An odd trailing byte at the end of the data is left over.
        { "'AB\\rCD'.encode('utf-16-le') + b'\\x01'", u"AB\n", 6, u"CD" },
        // The mark is removed and byte swapping holds for the next line.
        { "'\\ufeffAB\\r\\nCD'.encode('utf-16-be')", u"AB\n", 10, u"CD" },
    };
    ForEachCaseFile(cases, [](const Case& c, vCFile& file) {
        vCString line;
        ASSERT_EQ(file.ReadString(line), eSuccess);
        EXPECT_EQ(TextOf(line), c.first);
        EXPECT_EQ(file.GetPosition(), c.next);
        ASSERT_EQ(file.ReadString(line), eSuccess);
        EXPECT_EQ(TextOf(line), c.second);
        // This also holds for the file with an odd last byte, since one byte cannot make up a
        // 16-bit unit.
        EXPECT_TRUE(file.IsEOF());
        EXPECT_EQ(file.ReadString(line), eFileIOError);
    });
}

// ReadLine stops at a CR alone and leaves it out of the text. The bytes of "AB", CR, LF therefore
// give "AB" here, where ReadString gives "AB" and an LF.
TEST_F(FileStream, CrEndedLinesOfReadLine)
{
    struct Case {
        const char* bytes;
        std::u16string first;
        std::u16string second;
    };
    const Case cases[] = {
        // The LF of LF CR stays inside the line.
        { "'AB\\n\\rCD'.encode('utf-16-le')", u"AB\n", u"CD" },
        // The LF of CR LF opens the next chunk and is dropped.
        { "'AB\\r\\nCD'.encode('utf-16-le')", u"AB", u"CD" },
        { "'AB\\rCD\\r'.encode('utf-16-le')", u"AB", u"CD" },
        // A lone LF does not end a line.
        { "'AB\\nCD'.encode('utf-16-le')", u"AB\nCD", u"" },
        { "'\\ufeffAB\\rCD'.encode('utf-16-be')", u"AB", u"CD" },
    };
    ForEachCaseFile(cases, [](const Case& c, vCFile& file) {
        vCString line;
        ASSERT_EQ(file.ReadLine(line), eSuccess);
        EXPECT_EQ(TextOf(line), c.first);
        // An empty `second` marks the case where the first line takes the whole file, so there is
        // nothing more to read.
        if (c.second.empty()) {
            EXPECT_TRUE(file.IsEOF());
            return;
        }
        ASSERT_EQ(file.ReadLine(line), eSuccess);
        EXPECT_EQ(TextOf(line), c.second);
    });
}

TEST_F(FileStream, SwappedFixtureFromIconv)
{
    std::string path = folder.Path("iconv");
    int status = 0;
    // The octal escapes are EF BB BF, the UTF-8 form of the byte order mark. UTF-16BE output adds
    // no mark of its own, but iconv carries this one over as FE FF, and from it the stream has to
    // learn that the bytes are swapped.
    RunCommand("printf '\\357\\273\\277Grün\\r\\nBlau\\r\\n' | iconv -f UTF-8 -t UTF-16BE > " + Quote(path), &status);
    ASSERT_EQ(status, 0);
    vCFRef ref = Ref(path);
    vCFile file;
    ASSERT_EQ(file.Open(&ref, 1), eSuccess);
    vCString line;
    ASSERT_EQ(file.ReadString(line), eSuccess);
    EXPECT_EQ(TextOf(line), u"Gr\u00FCn\n");
    ASSERT_EQ(file.ReadString(line), eSuccess);
    EXPECT_EQ(TextOf(line), u"Blau\n");
    EXPECT_TRUE(file.IsEOF());
}

TEST_F(FileStream, LongLinesSpanChunks)
{
    MakeFixtures({ { folder.Path("long"), "('x' * 3000 + '\\r' + 'tail').encode('utf-16-le')" },
        { folder.Path("long8"), "b'y' * 2500 + b'\\n\\r' + b'z'" } });
    vCFRef ref = Ref(folder.Path("long"));
    for (int reader = 0; reader < 2; ++reader) {
        vCFile file;
        ASSERT_EQ(file.Open(&ref, 1), eSuccess);
        vCString line;
        ASSERT_EQ(reader == 0 ? file.ReadString(line) : file.ReadLine(line), eSuccess);
        // ReadString counts the LF it puts at the end, ReadLine does not. Both must stop behind
        // the CR, at 3001 units of 2 bytes, which is 6002.
        EXPECT_EQ(line.length, reader == 0 ? 3001 : 3000);
        EXPECT_EQ(line.chars[2999], u16('x'));
        EXPECT_EQ(file.GetPosition(), 6002);
    }
    vCFRef narrow = Ref(folder.Path("long8"));
    vCFile file;
    ASSERT_EQ(file.Open(&narrow, 1), eSuccess);
    vCString line;
    ASSERT_EQ(file.ReadString8(line), eSuccess);
    // The text holds 2500 letters and the LF it keeps. The CR after it is skipped without being
    // stored, so the position is one further.
    EXPECT_EQ(line.length, 2501);
    EXPECT_EQ(file.GetPosition(), 2502);
}

TEST_F(FileStream, PairedLineEndAcrossAChunkBoundary)
{
    // The CR sits at the last byte of the first 1024-byte chunk.
    vCFRef ref = Ref(Make("boundary", "b'a' * 1023 + b'\\r\\nnext'"));
    vCFile file;
    ASSERT_EQ(file.Open(&ref, 1), eSuccess);
    vCString line;
    ASSERT_EQ(file.ReadString8(line), eSuccess);
    // The line is 1023 letters and the CR. Its LF lies in the next chunk and has to be looked for
    // there: the position 1025 shows it was skipped, and without that the second read would return
    // the LF as a line of its own.
    EXPECT_EQ(line.length, 1024);
    EXPECT_EQ(file.GetPosition(), 1025);
    ASSERT_EQ(file.ReadString8(line), eSuccess);
    EXPECT_EQ(TextOf(line), u"next");
}

TEST_F(FileStream, TypedReadsOfPythonStructFixture)
{
    // The "<" packs the values low byte first and without padding, so they take 46 bytes, followed
    // by two spare ones. ReadTypedValues has to read them in this same order. The value 2**63 + 5
    // does not fit a signed 64-bit number, so it shows that the unsigned read keeps the top bit.
    vCFRef ref = Ref(Make("typed", "struct.pack('<ichqBHIQfdI', -7, b'x', -300, -5000000000, 250, 65000, 4000000000, 2**63 + 5, 1.5, -2.25, 1) + b'\\x01\\x02'"));
    vCFile file;
    ASSERT_EQ(file.Open(&ref, 1), eSuccess);
    TypedValues read;
    EXPECT_EQ(ReadTypedValues(file, read), "");
    EXPECT_EQ(read, (TypedValues { -7, 'x', -300, -5000000000LL, 250, 65000, 4000000000u, (1ULL << 63) + 5, 1.5f, -2.25, 1 }));

    // Two bytes left: too few for a long, which stays as it was.
    i32 untouched = 1234;
    EXPECT_EQ(file.ReadLong(untouched), eFileIOError);
    EXPECT_EQ(untouched, 1234);
    // The failed read has used up the two spare bytes, so the stream now stands at the end.
    EXPECT_TRUE(file.IsEOF());
    u8 past = 0;
    EXPECT_EQ(file.ReadUChar(past), eFileIOError);
}

TEST_F(FileStream, RawReadKeepsAPartialFillAndSaysHowMuch)
{
    WriteFileBytes(folder.Path("raw"), { 'a', 'b', 'c' });
    vCFRef ref = Ref(folder.Path("raw"));
    vCFile file;
    ASSERT_EQ(file.Open(&ref, 1), eSuccess);
    // The filling of "z" shows which bytes a read leaves alone: after three bytes have arrived for
    // a request of five, the last two are still "zz".
    char buffer[8] = "zzzzzzz";
    i32 got = -1;
    // A partial fill counts as success, so a caller has to look at the count. An error comes when
    // nothing at all is left, as in the next read.
    EXPECT_EQ(file.Read(buffer, 5, &got), eSuccess);
    EXPECT_EQ(got, 3);
    EXPECT_EQ(std::string(buffer, 5), "abczz");
    EXPECT_EQ(file.Read(buffer, 1, &got), eFileIOError);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(file.Read(buffer, -1), eBadParameter);

    file.SeekToStart();
    i32 moved = -1;
    EXPECT_EQ(file.ReadAvailable(buffer, 8, &moved), eSuccess);
    EXPECT_EQ(moved, 3);
    // At the end of the file ReadAvailable answers success with a count of 0, where Read answers
    // eFileIOError.
    EXPECT_EQ(file.ReadAvailable(buffer, 8, &moved), eSuccess);
    EXPECT_EQ(moved, 0);
    // Nothing is left to read, yet this answers eSuccess, so the result alone does not say that
    // the buffer was filled.
    EXPECT_EQ(file.ReadBytes(buffer, 4), eSuccess);
}

TEST_F(FileStream, OpeningModes)
{
    struct Case {
        i32 mode;
        bool exists;
        eResult result;
        bool existsAfter;
        size_t sizeAfter;
    };
    // Mode 0 creates a missing file and keeps an existing one, mode 2 creates or empties, and
    // modes 1 and 3 need the file to exist. A size of 5 afterwards means that the old content was
    // kept.
    const Case cases[] = {
        { 0, false, eSuccess, true, 0 },
        { 0, true, eSuccess, true, 5 },
        { 1, false, eInvalidFile, false, 0 },
        { 1, true, eSuccess, true, 5 },
        { 2, false, eSuccess, true, 0 },
        { 2, true, eSuccess, true, 0 },
        { 3, false, eInvalidFile, false, 0 },
        { 3, true, eSuccess, true, 5 },
    };
    for (const Case& c : cases) {
        std::string path = folder.Path("mode" + std::to_string(c.mode) + (c.exists ? "-old" : "-new"));
        if (c.exists)
            WriteFileBytes(path, { 1, 2, 3, 4, 5 });
        vCFRef ref = Ref(path);
        vCFile file;
        EXPECT_EQ(file.Open(&ref, c.mode), c.result) << path;
        EXPECT_EQ(file.IsOpen(), c.result == eSuccess) << path;
        // A refused open must not leave an empty file behind, which is checked before the stream
        // is closed.
        EXPECT_EQ(PathExists(path), c.existsAfter) << path;
        if (c.result == eSuccess) {
            EXPECT_EQ(file.GetLength(), i64(c.sizeAfter)) << path;
        }
        file.Close();
        if (c.existsAfter) {
            EXPECT_EQ(ReadFileBytes(path).size(), c.sizeAfter) << path;
        }
    }
}

TEST_F(FileStream, OpenRefusals)
{
    vCFile file;
    vCFRef empty;
    EXPECT_EQ(file.Open(&empty, 0), eBadParameter);
    EXPECT_EQ(file.Open(static_cast<vCFRef*>(nullptr), 0), eBadParameter);
    // Mode 0 may create a file but not the folder that should hold it.
    vCFRef missingFolder = Ref(folder.Path("no-such-folder/file.txt"));
    EXPECT_EQ(file.Open(&missingFolder, 0), eInvalidFile);
    EXPECT_FALSE(PathExists(folder.Path("no-such-folder")));
    vCFRef aFolder = Ref(folder.Path());
    EXPECT_EQ(file.Open(&aFolder, 1), eInvalidFile);
    std::string fifo = folder.Path("pipe");
    // An ordinary open of a pipe for reading waits until someone opens it for writing. Nobody does
    // here, so a stream that tried this would hang the test instead of refusing. The echo makes it
    // visible that mkfifo worked.
    ASSERT_EQ(RunCommand("mkfifo " + Quote(fifo) + " && echo ok"), "ok\n");
    vCFRef pipe = Ref(fifo);
    EXPECT_EQ(file.Open(&pipe, 1), eInvalidFile);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileStream, UnknownModeIsReportedAndOpensReadWrite)
{
    FakeSystemHost host;
    std::string path = folder.Path("seven");
    vCFPath filePath(Utf8String(path), ePathKindFile, kNoOSType, kNoOSType);
    vCFile file;
    EXPECT_EQ(file.Open(&filePath, 7), eSuccess);
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_NE(host.alerts[0].informativeText.find("Unknown Access state passed to vCFile."), std::string::npos);
    // Writing a value and reading it back shows that both directions are open after the unknown
    // mode.
    EXPECT_EQ(file.WriteLong(3), eSuccess);
    file.SeekToStart();
    i32 value = 0;
    EXPECT_EQ(file.ReadLong(value), eSuccess);
    EXPECT_EQ(value, 3);

    // The reference form goes on as mode 0 without a word.
    vCFRef ref = Ref(folder.Path("nine"));
    vCFile other;
    EXPECT_EQ(other.Open(&ref, 9), eSuccess);
    EXPECT_EQ(host.alerts.size(), 1u);
}

TEST_F(FileStream, ClosedStreamAnswers)
{
    vCFile file;
    i32 value = 0;
    char buffer[4];
    // With no file open the length and size are a fixed 1 and the position a fixed 17. They
    // measure nothing, so IsOpen is the call that tells whether there is a file.
    EXPECT_EQ(file.GetLength(), 1);
    EXPECT_EQ(file.GetSize(), 1);
    EXPECT_EQ(file.GetPosition(), 17);
    EXPECT_TRUE(file.IsEOF());
    EXPECT_EQ(file.ReadLong(value), eInvalidFile);
    EXPECT_EQ(file.WriteLong(1), eInvalidFile);
    EXPECT_EQ(file.Seek(0), eInvalidFile);
    EXPECT_EQ(file.SeekToEnd(), eInvalidFile);
    // The calls that take a buffer answer eBadParameter on a closed stream, where the typed reads
    // and writes and the seeks above answer eInvalidFile.
    EXPECT_EQ(file.ReadBytes(buffer, 4), eBadParameter);
    EXPECT_EQ(file.WriteBytes(buffer, 4), eBadParameter);
    i32 read = 5;
    EXPECT_EQ(file.ReadAvailable(buffer, 4, &read), eBadParameter);
    // The count is reset even though the call was refused, so the old 5 cannot be taken for bytes
    // that were read.
    EXPECT_EQ(read, 0);
    EXPECT_EQ(file.Close(), eSuccess);
    file.SetNarrowText(true);
    EXPECT_EQ(file.narrowText, 1u);
}

TEST_F(FileStream, SeekBeyondTheEndStopsAtTheEnd)
{
    WriteFileBytes(folder.Path("seek"), { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9' });
    vCFRef ref = Ref(folder.Path("seek"));
    vCFile file;
    ASSERT_EQ(file.Open(&ref, 0), eSuccess);
    EXPECT_EQ(file.Seek(4), eSuccess);
    // The target is one past the end of ten bytes. The seek reports an error but still moves, from
    // 4 to 10, so a caller cannot count on the old position after a failure.
    EXPECT_EQ(file.Seek(11), eFileIOError);
    EXPECT_EQ(file.GetPosition(), 10);
    EXPECT_EQ(file.Seek(-1), eFileIOError);
    EXPECT_EQ(file.GetPosition(), 10);
    EXPECT_EQ(file.SeekToStart(), eSuccess);
    EXPECT_EQ(file.SeekToEnd(), eSuccess);
    EXPECT_EQ(file.GetPosition(), 10);
    i32 low = 0;
    EXPECT_EQ(file.GetPosition32(low), eSuccess);
    EXPECT_EQ(low, 10);
}

// The buffer inside the stream must be invisible: a random mix of writes,
// reads and seeks answers exactly as a plain model of the file does.
TEST_F(FileStream, BufferIsTransparent)
{
    std::string path = folder.Path("model");
    vCFRef ref = Ref(path);
    vCFile file;
    ASSERT_EQ(file.Open(&ref, 0), eSuccess);
    std::vector<u8> model;
    i64 position = 0;
    // The fixed seed gives the same sequence on each run, so a failure can be repeated, and the
    // step number printed with it stays meaningful.
    std::mt19937 random(1234);
    for (int step = 0; step < 3000; ++step) {
        // Writes of a long get two of the six numbers, and a block write, a long read, a seek and
        // a raw read get one each.
        int op = int(random() % 6);
        if (op <= 1) {
            i32 value = i32(random());
            ASSERT_EQ(file.WriteLong(value), eSuccess);
            // Writing inside the file overwrites and leaves the length alone; the model grows only
            // where the write passes its end.
            if (model.size() < size_t(position + 4))
                model.resize(size_t(position + 4));
            memcpy(model.data() + position, &value, 4);
            position += 4;
        } else if (op == 2) {
            std::vector<u8> block(random() % 70000);
            for (u8& b : block)
                b = u8(random());
            ASSERT_EQ(file.Write(block.data(), i32(block.size())), eSuccess);
            if (model.size() < size_t(position) + block.size())
                model.resize(size_t(position) + block.size());
            // An empty vector may have a null data pointer, which memcpy must not be given even
            // for a length of 0.
            if (!block.empty())
                memcpy(model.data() + position, block.data(), block.size());
            position += i64(block.size());
        } else if (op == 3) {
            i32 value = 0x55555555;
            // A long needs four whole bytes. At position 8 of a 10-byte file the read fails,
            // leaves `value` alone and moves to 10, which the branch below copies into the model.
            eResult expected = position + 4 <= i64(model.size()) ? eSuccess : eFileIOError;
            ASSERT_EQ(file.ReadLong(value), expected) << step;
            if (expected == eSuccess) {
                i32 want;
                memcpy(&want, model.data() + position, 4);
                ASSERT_EQ(value, want) << step;
                position += 4;
            } else {
                ASSERT_EQ(value, 0x55555555);
                position = i64(model.size());
            }
        } else if (op == 4) {
            // Reaches up to 9 bytes past the end, so that some seeks fail. These stop at the end,
            // hence the min below.
            i64 target = i64(random() % (model.size() + 10));
            eResult expected = target <= i64(model.size()) ? eSuccess : eFileIOError;
            ASSERT_EQ(file.Seek(target), expected);
            position = std::min<i64>(target, i64(model.size()));
        } else {
            // Short reads go through the buffer, long ones (from 8 KB) past it.
            std::vector<u8> out(random() % 3 == 0 ? random() % 70000 : random() % 5000);
            i32 got = -1;
            // The result depends on the position alone: at the end even a request for 0 bytes
            // fails, and before it a short fill succeeds.
            eResult expected = position >= i64(model.size()) ? eFileIOError : eSuccess;
            ASSERT_EQ(file.Read(out.data(), i32(out.size()), &got), expected);
            i64 available = std::max<i64>(0, std::min<i64>(i64(out.size()), i64(model.size()) - position));
            if (expected == eSuccess) {
                ASSERT_EQ(got, available);
                ASSERT_EQ(memcmp(out.data(), model.data() + position, size_t(available)), 0);
                position += available;
            }
        }
        // Comparing after each step catches a mismatch at the operation that caused it, not many
        // steps later.
        ASSERT_EQ(file.GetPosition(), position) << step;
        ASSERT_EQ(file.GetLength(), i64(model.size())) << step;
        ASSERT_EQ(file.IsEOF(), position >= i64(model.size())) << step;
    }
    ASSERT_EQ(file.Close(), eSuccess);
    EXPECT_EQ(ReadFileBytes(path), model);
}

TEST_F(FileStream, PythonReadsTheTaggedFieldsWeWrite)
{
    std::string path = folder.Path("fields.bin");
    vCFRef ref = Ref(path);
    vCFile file;
    ASSERT_EQ(file.Open(&ref, 2), eSuccess);
    ASSERT_EQ(WriteTaggedLong(&file, 0xFF003001, -5), eSuccess);
    ASSERT_EQ(WriteTaggedString(&file, 0xFF003002, MakeString(u"AB")), eSuccess);
    ASSERT_EQ(WriteTaggedDouble(&file, 0xFF003003, 0.125), eSuccess);
    // The numbers reach the file swapped in pairs: 1, 2, 3, 4 are written as 2, 1, 4, 3, which the
    // expected text below spells out. A reader has to follow that order.
    ASSERT_EQ(WriteTaggedIntRect(&file, 0xFF003004, CIntRect(1, 2, 3, 4)), eSuccess);
    // An empty string still writes its line end, so its payload is 4 bytes and not 0.
    ASSERT_EQ(WriteTaggedString(&file, 0xFF003005, vCString("")), eSuccess);
    // The setting acts on the strings written after it. "AB" takes 8 bytes with its line end in
    // the field above and 4 in the next one.
    file.SetNarrowText(true);
    ASSERT_EQ(WriteTaggedString(&file, 0xFF003006, vCString("AB")), eSuccess);
    ASSERT_EQ(file.Close(), eSuccess);

    // Walks the file as a reader with no knowledge of the stream would: a 4-byte tag, an 8-byte
    // length, then the payload, so each step is 12 bytes plus the length. The assertion catches a
    // length that runs past the end of the file.
    const char* reader = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = 0
while at < len(data):
    tag, length = struct.unpack_from('<Iq', data, at)
    payload = data[at + 12: at + 12 + length]
    assert len(payload) == length
    print('%08X %d %s' % (tag, length, payload.hex()))
    at += 12 + length
)PY";
    int status = 0;
    std::string out = RunPythonCode(reader, { path }, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out,
        "FF003001 4 fbffffff\n"
        "FF003002 8 410042000a000d00\n"
        "FF003003 8 000000000000c03f\n"
        "FF003004 16 02000000010000000400000003000000\n"
        "FF003005 4 0a000d00\n"
        "FF003006 4 41420a0d\n");
}

TEST_F(FileStream, CreatedFilesCarryTypeAndCreator)
{
    FakeAppServices app;
    // The path gives a type but no creator, so the creator is expected to come from this
    // application value.
    app.appValue = MakeOSType('V', 'L', 'M', 'R');
    std::string path = folder.Path("painting.vpj");
    vCFPath filePath(Utf8String(path), ePathKindFile, MakeOSType('D', 'V', 'P', 'J'), kNoOSType);
    vCFile file;
    ASSERT_EQ(file.Open(&filePath, 2), eSuccess);
    file.Close();
    char info[8] = {};
    ssize_t got = getxattr(path.c_str(), "user.vorlik.finderinfo", info, sizeof info);
    // Only a file system without user attributes excuses a missing one.
    if (got < 0 && errno == ENOTSUP)
        SKIP_IF_MISSING("user attributes on the file system of the temporary folders");
    ASSERT_EQ(got, 8) << strerror(errno);
    // The attribute holds the four letters of the type and then the four of the creator. It has no
    // closing zero byte, so the length is given.
    EXPECT_EQ(std::string(info, 8), "DVPJVLMR");
}

TEST_F(FileStream, PendingBytesReachTheFileOnFlushSyncAndClose)
{
    std::string path = folder.Path("pending");
    vCFRef ref = Ref(path);
    vCFile file;
    EXPECT_EQ(file.Sync(), eInvalidFile);
    ASSERT_EQ(file.Open(&ref, 2), eSuccess);
    file.WriteLong(0x04030201);
    EXPECT_EQ(file.Flush(), eSuccess);
    // The file is read by its path while the stream is still open, so these bytes must have left
    // the buffer. They also show the low byte of 0x04030201 going first.
    EXPECT_EQ(ReadFileBytes(path), (std::vector<u8> { 1, 2, 3, 4 }));
    file.WriteShort(0x0605);
    EXPECT_EQ(file.Sync(), eSuccess);
    EXPECT_EQ(ReadFileBytes(path).size(), 6u);
    file.WriteUChar(7);
    EXPECT_EQ(file.Close(), eSuccess);
    EXPECT_EQ(ReadFileBytes(path), (std::vector<u8> { 1, 2, 3, 4, 5, 6, 7 }));
    {
        vCFile again;
        ASSERT_EQ(again.Open(&ref, 0), eSuccess);
        // Going to the end first makes the next write an append, so 7 bytes become 8.
        again.SeekToEnd();
        again.WriteUChar(8);
    }
    EXPECT_EQ(ReadFileBytes(path).size(), 8u) << "the destructor writes what is pending";
}

TEST_F(FileStream, AWriteFailureIsAnsweredNotSwallowed)
{
    // The kernel takes the first 1000 bytes and refuses the rest.
    FileSizeLimit limit(1000);
    // Without the limit in force all the writes would succeed and the test would prove nothing.
    ASSERT_TRUE(limit.set);

    std::string path = folder.Path("full");
    vCFRef ref = Ref(path);
    vCFile file;
    ASSERT_EQ(file.Open(&ref, 2), eSuccess);
    // These 2000 bytes are twice what the disk accepts, yet each write succeeds because it goes no
    // further than the buffer. The refusal appears at the flush.
    for (i32 i = 0; i < 500; ++i)
        ASSERT_EQ(file.WriteLong(i), eSuccess);
    EXPECT_EQ(file.Flush(), eFileIOError);
    EXPECT_EQ(file.GetLength(), 1000) << "the length is the file's once the refused bytes are gone";
    std::vector<u8> big(70000, 9);
    // A block this large is refused by the call itself, unlike the small writes above.
    EXPECT_EQ(file.Write(big.data(), i32(big.size())), eFileIOError);
    // From here on the disk would accept more, so a retry of the refused bytes during Close would
    // make the file longer than 1000.
    limit.Lift();
    EXPECT_EQ(file.Close(), eSuccess);
    std::vector<u8> bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 1000u);
    // The 1000 bytes accepted are the first 250 longs of 4 bytes each.
    for (i32 i = 0; i < 250; ++i) {
        i32 value;
        memcpy(&value, bytes.data() + 4 * i, 4);
        ASSERT_EQ(value, i);
    }
}

// Whichever call finds the buffered bytes refused answers the failure, and
// those bytes are gone: once the disk has room again nothing of them lands,
// and the file keeps only what the kernel took.
TEST_F(FileStream, RefusedBufferedBytesNeverLandLater)
{
    struct Case {
        const char* what;
        // Each call is one that has to get rid of the buffered bytes first, and so is the one that
        // meets the refusal.
        std::function<eResult(vCFile&)> call;
        eResult expected;
    };
    // Closing has an error of its own, eFileCloseError, while the other calls answer eFileIOError.
    const Case cases[] = {
        { "flush", [](vCFile& f) { return f.Flush(); }, eFileIOError },
        { "close", [](vCFile& f) { return f.Close(); }, eFileCloseError },
        { "read back", [](vCFile& f) {
             u8 byte;
             // If the seek failed, the lambda would return eSuccess, which does not match the
             // expected error. The refusal therefore has to come from the read, not from the seek.
             return f.SeekToStart() == eSuccess ? f.Read(&byte, 1) : eSuccess;
         }, eFileIOError },
        { "write elsewhere", [](vCFile& f) {
             // The write at 4 is far from the buffered bytes and must not reach the file either:
             // the comparison at the end still expects 1 there, not -1.
             return f.Seek(4) == eSuccess ? f.WriteLong(-1) : eSuccess;
         }, eFileIOError },
        { "sync", [](vCFile& f) { return f.Sync(); }, eFileIOError },
    };
    for (const Case& c : cases) {
        std::string path = folder.Path(std::string("refused ") + c.what);
        vCFRef ref = Ref(path);
        // Declared outside the inner block so that the stream outlives the size limit. The later
        // flush and close then run with room on the disk, when a retry would succeed and show up.
        vCFile file;
        {
            FileSizeLimit limit(1000);
            ASSERT_TRUE(limit.set);
            ASSERT_EQ(file.Open(&ref, 0), eSuccess) << c.what;
            for (i32 i = 0; i < 500; ++i)
                ASSERT_EQ(file.WriteLong(i), eSuccess) << c.what;
            EXPECT_EQ(c.call(file), c.expected) << c.what;
        }
        // The "close" case has already closed the stream, so it skips these two checks.
        if (file.IsOpen()) {
            EXPECT_EQ(file.Flush(), eSuccess) << c.what << ": nothing is left to write";
            EXPECT_EQ(file.Close(), eSuccess) << c.what;
        }
        std::vector<u8> bytes = ReadFileBytes(path);
        // Had the refused half been kept and written later, the file would be longer than the 1000
        // bytes that were accepted.
        ASSERT_EQ(bytes.size(), 1000u) << c.what;
        for (i32 i = 0; i < 250; ++i) {
            i32 value;
            memcpy(&value, bytes.data() + 4 * i, 4);
            ASSERT_EQ(value, i) << c.what << " at " << i;
        }
    }
}
