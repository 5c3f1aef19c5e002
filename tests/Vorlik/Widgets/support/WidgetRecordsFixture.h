#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/FakeAppServices.h"
#include "support/FakeSystemHost.h"
#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Widgets/CWidget.h"

// Widget blocks written by the independent record writer
// (tests/Vorlik/Widgets/support/widget_records.py) into a resource file of
// the fixture's name, opened as the application's resource file, with the
// alerts the reading raised kept for the test.
namespace widget_records {

inline vCString Text(const char* text)
{
    vCString s;
    s.Set(text);
    return s;
}

class RecordsFixture : public ::testing::Test {
protected:
    explicit RecordsFixture(const char* fileName)
        : m_fileName(fileName)
    {
    }
    ~RecordsFixture() override { m_file.Close(); }

    // Writes the records (see widget_records.py) and opens them as the
    // application's resource file.
    void Write(const std::string& records)
    {
        m_file.Close();
        std::string path = m_temp.Path(m_fileName);
        int status = -1;
        RunPythonScript(std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Widgets/support/widget_records.py",
            { path, records }, &status);
        ASSERT_EQ(status, 0) << records;
        Open(path);
    }

    void Open(const std::string& path)
    {
        m_file.Close();
        ASSERT_EQ(resource_files::OpenFile(m_file, path), eSuccess);
        m_app.resourceFile = &m_file;
    }

    eResult Load(CWidget& widget, const char* name)
    {
        m_host.alerts.clear();
        return widget.GetFromRes(Text(name), nullptr, nullptr);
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
    const char* m_fileName;
};

}
