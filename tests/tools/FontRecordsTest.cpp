/*
 * Lays a known font and two broken files into a temporary folder, compiles font statements that
 * name them, and compares the kept records or the error messages. The fixture's SetUp must find
 * the installed font first, since the good copy and the cut one are both made from it. The
 * accepted case looks into the fixture's own set, while each refused source gets a set of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ResourceFiles.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "CompiledRecords.h"
#include "support/Oracles.h"

// Font records: the font file of a Debian package stored whole after its
// byte count. The damaged files are cut from the same font, or are not fonts
// at all.

namespace {

using Bytes = std::vector<uint8_t>;
using resource_files::Put32;

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontRecords : public compiled_records::RecordsFixture {
protected:
    void SetUp() override
    {
        // When the font is absent SetUp writes no files and leaves the flag false, so each test
        // has to look at it before compiling.
        m_ready = std::filesystem::exists(kDejaVu);
        if (!m_ready)
            return;
        Bytes font = ReadFileBytes(kDejaVu);
        WriteFileBytes(m_temp.Path("face.ttf"), font);
        // The first 200 bytes keep the start of a real font and lose the rest, unlike text.ttf,
        // which never was one.
        WriteFileBytes(m_temp.Path("cut.ttf"), Bytes(font.begin(), font.begin() + 200));
        WriteFileBytes(m_temp.Path("text.ttf"), Bytes { 'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't' });
    }

    bool m_ready { false };
};

}

TEST_F(FontRecords, AFontIsItsLengthAndTheFileUnchanged)
{
    SKIP_IF_MISSING((!m_ready) ? std::string("fonts-dejavu-core is not installed") : std::string());
    Compile(std::string("font 9100 \"Helvetica Bold\" \"face.ttf\"\nfont 9101 Kabel \"") + kDejaVu
        + "\" fonts-dejavu-core\n");
    ASSERT_FALSE(m_diagnostics.HasErrors()) << Messages();
    ASSERT_EQ(m_set.records.size(), 2u);
    // face.ttf is a copy of this same file, so one expected payload serves the relative and the
    // absolute path.
    Bytes font = ReadFileBytes(kDejaVu);
    Bytes expected;
    Put32(expected, uint32_t(font.size()));
    expected.insert(expected.end(), font.begin(), font.end());
    for (const vrc::ResourceRecord& record : m_set.records) {
        // The four characters 'font', first character highest.
        EXPECT_EQ(record.type, 0x666F6E74u);
        EXPECT_EQ(record.payload, expected);
    }
    EXPECT_EQ(m_set.records[0].id, 9100u);
    EXPECT_EQ(m_set.records[0].name, u"Helvetica Bold");
    EXPECT_EQ(m_set.records[1].name, u"Kabel");
    // Absolute paths stay as written, and the build recompiles when a face
    // changes.
    EXPECT_NE(std::find(m_dependencies.begin(), m_dependencies.end(), std::string(kDejaVu)), m_dependencies.end());
    EXPECT_NE(std::find(m_dependencies.begin(), m_dependencies.end(), m_temp.Path("face.ttf")), m_dependencies.end());
}

TEST_F(FontRecords, RefusesWhatTheProgramCouldNotOpen)
{
    SKIP_IF_MISSING((!m_ready) ? std::string("fonts-dejavu-core is not installed") : std::string());
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        { "font 1 A \"missing.ttf\"", "test.vrs:1:10: error: cannot read" },
        { "font 1 A \"missing.ttf\" fonts-made-up", "it comes with the Debian package fonts-made-up, which is missing" },
        { "font 1 A \"cut.ttf\"", "cut.ttf is no font the program can use" },
        { "font 1 A \"text.ttf\"", "text.ttf is no font the program can use" },
        { "font 1 A", "font <id> <name> \"file\" [<Debian package>]" },
        { "font 1 A \"face.ttf\" {\n}\n", "\"font\" takes no block" },
        { "font 1 A \"face.ttf\"\nfont 1 B \"face.ttf\"\n", "'font' 1 is already defined" },
    };
    // Every source may use id 1 again because CompileAlone starts from an empty set; only the last
    // one repeats it within a source.
    for (const Case& c : cases) {
        compiled_records::Compiled out = CompileAlone(c.source);
        EXPECT_FALSE(out.ok) << c.source;
        EXPECT_NE(out.messages.find(c.message), std::string::npos) << "source: " << c.source << "\nmessages:\n"
                                                                     << out.messages;
    }
}
