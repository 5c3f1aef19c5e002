/*
 * Sets up DejaVu text rendering for each test and turns a record spec into the resource file the
 * fake application hands out. Write may be called repeatedly in one test, each call replacing the
 * file and the alerts of the one before.
 */
#include "support/TextWidgetFixture.h"

#include "Vorlik/Text/CTextRenderer.h"
#include "Vorlik/Text/vCFont.h"
#include "Vorlik/Text/vFontLibrary.h"
#include "support/Oracles.h"
#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"

void TextWidgetFixture::SetUp()
{
    SKIP_IF_MISSING(std::filesystem::exists(kDejaVuFile) ? "" : "fonts-dejavu-core");
    SKIP_IF_MISSING(MissingPython({ "PIL", "numpy" }));
    ASSERT_EQ(InitFontLibrary(), eSuccess);
    ASSERT_EQ(vCFont::CreateFromFile(vCString(kDejaVuFile), vCString("DejaVu"), 1), eSuccess);
    CTextRenderer::SetGamma(1.3f);
}

void TextWidgetFixture::TearDown()
{
    m_file.Close();
    // The pooled fonts go before the font library they were made with is shut down.
    m_app.pools[kFontPool].RemoveAll();
    DoneFontLibrary();
}

vCString TextWidgetFixture::Text(const std::string& utf8)
{
    vCString text;
    text.SetFromUtf8(utf8.c_str());
    return text;
}

std::vector<u8> TextWidgetFixture::Bytes(const CImage8& image)
{
    std::vector<u8> bytes;
    for (i32 y = 0; y < image.height; ++y) {
        // Rows start rowBytes apart but only width bytes are kept: with width 5 and rowBytes 8,
        // row 2 starts at byte 16 and adds 5 bytes, without padding.
        const u8* row = image.pixels + ptrdiff_t(y) * image.rowBytes;
        bytes.insert(bytes.end(), row, row + image.width);
    }
    return bytes;
}

void TextWidgetFixture::Write(const std::string& spec)
{
    // Every call reuses the same path, so the previous file is closed before the script rewrites
    // it.
    m_file.Close();
    std::string path = m_temp.Path("text.vrf");
    int status = -1;
    RunPythonScript(std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Widgets/support/widget_records.py", { path, spec },
        &status);
    ASSERT_EQ(status, 0) << spec;
    ASSERT_EQ(resource_files::OpenFile(m_file, path), eSuccess);
    m_app.resourceFile = &m_file;
    m_host.alerts.clear();
}

// Matches a substring of either text of any alert since the last Write.
bool TextWidgetFixture::Alerted(const std::string& text) const
{
    for (const FakeSystemHost::Alert& alert : m_host.alerts) {
        if (alert.informativeText.find(text) != std::string::npos || alert.mainText.find(text) != std::string::npos)
            return true;
    }
    return false;
}
