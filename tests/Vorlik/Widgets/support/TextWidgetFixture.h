#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "support/FakeAppServices.h"
#include "support/FakeSystemHost.h"
#include "support/TempFolder.h"

// The DejaVu face pooled as "DejaVu", the gamma tables for 1.3, and a
// resource file that an independent script writes.
class TextWidgetFixture : public ::testing::Test {
protected:
    static constexpr const char* kDejaVuFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    void SetUp() override;
    void TearDown() override;

    static vCString Text(const std::string& utf8);
    static std::vector<u8> Bytes(const CImage8& image);
    // Writes the records of spec (see support/widget_records.py) and opens
    // them as the application's resource file.
    void Write(const std::string& spec);
    bool Alerted(const std::string& text) const;

    TempFolder m_temp;
    FakeAppServices m_app;
    FakeSystemHost m_host;
    vCFile m_file;
};
