#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Text/CTextRenderer.h"
#include "support/FakeAppServices.h"
#include "support/FakeSystemHost.h"

// A started font library with the two Debian faces pooled as "DejaVu" and
// "Liberation", the gamma tables for 1.3, and a renderer on DejaVu at 16
// pixels.
class TextFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static std::string FontFile(const std::string& pooledName);
    static vCString Text(const std::string& utf8);

    // The face of the renderer at its current settings; fails the test
    // when there is none.
    FT_Face Face();
    // The coverage the renderer draws into a cleared W x H 8-bit image with
    // DrawGlyphs at (x, y).
    std::vector<u8> Draw(int width, int height, float x, float y, const std::string& text);
    static std::vector<u8> Bytes(const CImage8& image);

    FakeAppServices m_app;
    FakeSystemHost m_host;
    CTextRenderer m_renderer;
};

// "" when equal, else where the two images first differ, with both shown
// around that place.
std::string DescribeDifference(const std::vector<u8>& ours, const std::vector<u8>& expected, int width);
