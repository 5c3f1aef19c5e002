#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/FakeAppServices.h"
#include "support/FakeSystemHost.h"
#include "support/Oracles.h"
#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"

// Resource files for the image and mask widget tests: the test pictures are
// drawn by support/draw_test_images.py, the records compiled by the
// resource compiler (or written by support/widget_records.py from the
// published layout, for blocks the compiler refuses), and opened as the
// application's resource file. Pillow decodes the pictures for the
// expectations.
namespace kinds_test {

inline std::string KindsSupport(const std::string& file)
{
    return std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Widgets/Kinds/support/" + file;
}

inline vCString Text(const char* text)
{
    vCString s;
    s.Set(text);
    return s;
}

// Pixels as Pillow decodes a file: RGBA as 0xAARRGGBB, or grey bytes.
struct Decoded {
    int width { 0 };
    int height { 0 };
    std::vector<uint32_t> argb;
    std::vector<uint8_t> grey;
};

class ResourceFixture : public ::testing::Test {
protected:
    ~ResourceFixture() override { m_file.Close(); }

    void DrawPictures()
    {
        int status = -1;
        RunPythonScript(KindsSupport("draw_test_images.py"), { m_temp.Path() }, &status);
        ASSERT_EQ(status, 0);
    }

    // Draws the pictures, compiles source beside them and opens the result;
    // extra records (written by widget_records.py) may follow the compiled
    // ones in the file.
    void Compile(const std::string& source, const std::string& extraRecords = "")
    {
        DrawPictures();
        std::string errors;
        ASSERT_TRUE(resource_files::CompileResources(m_temp.Path(), source, errors)) << errors;
        std::string path = m_temp.Path("test.vrf");
        if (!extraRecords.empty()) {
            std::string extra = m_temp.Path("extra.vrf");
            int status = -1;
            RunPythonScript(std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Widgets/support/widget_records.py",
                { extra, extraRecords }, &status);
            ASSERT_EQ(status, 0) << extraRecords;
            std::string joined = ReadFileText(path) + ReadFileText(extra);
            WriteFileText(path, joined);
        }
        m_file.Close();
        ASSERT_EQ(resource_files::OpenFile(m_file, path), eSuccess);
        m_app.resourceFile = &m_file;
    }

    // Whether the compiler refuses source, with its messages.
    bool Refused(const std::string& source, std::string& errors)
    {
        DrawPictures();
        return !resource_files::CompileResources(m_temp.Path(), source, errors);
    }

    Decoded Pillow(const std::string& picture, const char* mode)
    {
        Decoded out;
        std::string raw = m_temp.Path(picture + "." + mode + ".raw");
        int status = -1;
        RunPythonScript(KindsSupport("pillow_pixels.py"), { m_temp.Path(picture), mode, raw }, &status);
        EXPECT_EQ(status, 0);
        std::string bytes = ReadFileText(raw);
        if (bytes.size() < 8)
            return out;
        uint32_t w = 0, h = 0;
        std::memcpy(&w, bytes.data(), 4);
        std::memcpy(&h, bytes.data() + 4, 4);
        out.width = int(w);
        out.height = int(h);
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 8;
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            if (std::string(mode) == "RGBA")
                out.argb.push_back((uint32_t(p[4 * i + 3]) << 24) | (uint32_t(p[4 * i]) << 16)
                    | (uint32_t(p[4 * i + 1]) << 8) | p[4 * i + 2]);
            else
                out.grey.push_back(p[i]);
        }
        return out;
    }

    bool Alerted(const std::string& text) const
    {
        for (const FakeSystemHost::Alert& alert : m_host.alerts) {
            if (alert.informativeText.find(text) != std::string::npos || alert.mainText.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    TempFolder m_temp;
    FakeAppServices m_app;
    FakeSystemHost m_host;
    vCFile m_file;
};

}
