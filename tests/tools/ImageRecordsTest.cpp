/*
 * Has Python write a few PNG files into the fixture's folder, then compiles imag, imlt and iml8
 * statements that name them. Accepted sources go through Compile into the fixture's set, whose
 * records are compared with payloads built by hand; refused ones go through CompileAlone, so
 * nothing carries over between them. SetUp has to run the script before either, because the
 * compiler reads the images from that folder.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/Oracles.h"
#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "CompiledRecords.h"

// Image records and image lists. The PNG files are written by Pillow, and the
// damaged ones are cut or given a chunk by the same script, so the compiler
// is checked against files it did not make.

namespace {

using Bytes = std::vector<uint8_t>;
using resource_files::Put32;
using resource_files::PutLine;

// The first 33 bytes of a PNG are its 8-byte signature and the 25-byte IHDR chunk, so the bKGD
// chunk goes in right behind them; its checksum is correct, which leaves the chunk itself as the
// reason to refuse. cut.png loses 20 bytes, the 12 of the closing IEND chunk and 8 before it.
const char* kFixtureScript = R"PY(
import struct, sys, zlib
from PIL import Image
folder = sys.argv[1]
image = Image.new('RGBA', (3, 2))
image.putdata([(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 0), (10, 20, 30, 40), (50, 60, 70, 80), (90, 100, 110, 120)])
image.save(folder + '/rgba.png')
Image.new('L', (4, 4), 77).save(folder + '/grey.png')
data = open(folder + '/rgba.png', 'rb').read()
body = struct.pack('>HHH', 0, 0, 0)
chunk = struct.pack('>I', len(body)) + b'bKGD' + body + struct.pack('>I', zlib.crc32(b'bKGD' + body) & 0xffffffff)
open(folder + '/background.png', 'wb').write(data[:33] + chunk + data[33:])
open(folder + '/cut.png', 'wb').write(data[:len(data) - 20])
open(folder + '/text.png', 'wb').write(b'not an image at all')
)PY";

class ImageRecords : public compiled_records::RecordsFixture {
protected:
    void SetUp() override
    {
        SKIP_IF_MISSING(MissingPython({ "PIL.Image" }));
        // A fatal failure in SetUp keeps the test body from running against missing images.
        ASSERT_TRUE(PythonSucceeds(kFixtureScript, { m_temp.Path() })) << "the fixture script failed";
    }

    Bytes FileBytes(const std::string& name) const
    {
        return ReadFileBytes(m_temp.Path(name));
    }
};

}

TEST_F(ImageRecords, AnImageIsItsLengthAndTheFileUnchanged)
{
    Compile("imag 911 Arrow \"rgba.png\"\nimag 80 Grain \"grey.png\"\n");
    ASSERT_FALSE(m_diagnostics.HasErrors()) << Messages();
    ASSERT_EQ(m_set.records.size(), 2u);
    const vrc::ResourceRecord& record = m_set.records[0];
    // The characters 'imag', first character highest; the lists below use 'imlt' and 'iml8' in the
    // same way.
    EXPECT_EQ(record.type, 0x696D6167u);
    EXPECT_EQ(record.id, 911u);
    EXPECT_EQ(record.name, u"Arrow");
    Bytes expected;
    Bytes png = FileBytes("rgba.png");
    Put32(expected, uint32_t(png.size()));
    expected.insert(expected.end(), png.begin(), png.end());
    EXPECT_EQ(record.payload, expected);
    // The build recompiles when an image changes.
    EXPECT_NE(std::find(m_dependencies.begin(), m_dependencies.end(), m_temp.Path("rgba.png")),
        m_dependencies.end());
}

TEST_F(ImageRecords, ListsAreSharingWordCountAndNameLines)
{
    // Names may be quoted or bare, an image may appear twice in a list, and an empty list is
    // allowed.
    Compile("imag 1 A \"rgba.png\"\nimag 2 B \"grey.png\"\n"
            "imlt 4114 Slider private {\n  image A\n  image \"B\"\n  image A\n}\n"
            "iml8 4101 Check shared {\n  image B\n}\n"
            "imlt 50003 Empty shared {\n}\n");
    ASSERT_FALSE(m_diagnostics.HasErrors()) << Messages();
    ASSERT_EQ(m_set.records.size(), 5u);
    Bytes slider;
    // private is stored as 1 and shared as 0. The slider's payload is 26 bytes: two words, then
    // three lines of one letter and two ending units, 6 bytes each.
    Put32(slider, 1);
    Put32(slider, 3);
    PutLine(slider, u"A");
    PutLine(slider, u"B");
    PutLine(slider, u"A");
    EXPECT_EQ(m_set.records[2].type, 0x696D6C74u);
    EXPECT_EQ(m_set.records[2].payload, slider);
    Bytes check;
    Put32(check, 0);
    Put32(check, 1);
    PutLine(check, u"B");
    EXPECT_EQ(m_set.records[3].type, 0x696D6C38u);
    EXPECT_EQ(m_set.records[3].payload, check);
    Bytes empty;
    Put32(empty, 0);
    Put32(empty, 0);
    EXPECT_EQ(m_set.records[4].payload, empty);
}

TEST_F(ImageRecords, RefusesWhatWouldFailOrMisloadInTheProgram)
{
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        { "imag 1 A \"missing.png\"", "test.vrs:1:10: error: cannot read" },
        { "imag 1 A \"text.png\"", "text.png: not a PNG file" },
        { "imag 1 A \"cut.png\"", "cut.png: " },
        { "imag 1 A \"background.png\"", "has a bKGD chunk" },
        { "imag 1 A rgba.png", "the file must be a quoted text" },
        { "imag 1 A \"rgba.png\" {\n}\n", "\"imag\" takes no block" },
        { "imag 1 A \"rgba.png\"\nimlt 2 L shared {\n  image A\n  image Nope\n}\n",
            "test.vrs:4:9: error: no image is named \"Nope\"" },
        { "imag 1 A \"rgba.png\"\nimlt 1 L shared {\n  image A\n}\n",
            "test.vrs:2:1: error: 'imlt' 1 shares its id with 'imag' at test.vrs:1:1" },
        { "imag 1 A \"rgba.png\"\niml8 5 L shared {\n}\nimlt 5 M shared {\n}\n", "'imlt' 5 shares its id with 'iml8'" },
        { "version 2\ntxlt 4114 T {\n}\nimlt 4114 L shared {\n}\n", "'imlt' 4114 shares its id with the text list" },
        { "imlt 2 L open {\n}\n", "test.vrs:1:10: error: an image list is \"shared\"" },
        { "imlt 2 L shared {\n  item A\n}\n", "an image list holds only \"image\" lines" },
        { "imlt 2 L shared\n", "\"imlt\" needs a block" },
        { "iml8 2 L {\n}\n", "expected: iml8 <id> <name> shared|private {" },
        { "imag 1 A \"rgba.png\"\nimag 1 B \"grey.png\"\n", "'imag' 1 is already defined" },
    };
    // An image list may not take the id of an image, of the other kind of image list or of a text
    // list. The text list case declares version 2 first, without which the text list would bring
    // an error of its own.
    for (const Case& c : cases) {
        compiled_records::Compiled out = CompileAlone(c.source);
        EXPECT_NE(out.messages.find(c.message), std::string::npos) << "source: " << c.source << "\nmessages:\n"
                                                                     << out.messages;
    }
}
