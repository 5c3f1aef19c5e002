#pragma once

// What the record tests of the resource compiler share: a source compiled in
// memory to the bytes of its resource file, those bytes in hex, and the
// compiler's messages as one text.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "vrc/Compiler.h"
#include "vrc/ResourceSet.h"

namespace compiled_records {

// One message a line.
inline std::string MessageText(const std::vector<std::string>& messages)
{
    std::string text;
    for (const std::string& message : messages)
        text += message + "\n";
    return text;
}

struct Compiled {
    bool ok { false };
    std::string messages;
    std::string warnings;
    std::vector<uint8_t> file;
};

// Compiles `source` as the file test.vrs of `folder`; the file's bytes are
// there only when it compiled without an error.
inline Compiled Compile(const std::string& source, const std::string& folder = ".")
{
    vrc::ResourceSet set;
    vrc::Diagnostics diagnostics;
    std::vector<std::string> dependencies;
    vrc::CompileSourceText("test.vrs", source, folder, set, diagnostics, dependencies);
    set.Check(diagnostics);
    Compiled out;
    out.ok = !diagnostics.HasErrors();
    out.messages = MessageText(diagnostics.Messages());
    out.warnings = MessageText(diagnostics.Warnings());
    if (out.ok)
        out.file = set.ResourceFileBytes();
    return out;
}

inline std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char digits[3];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

// A fixture that compiles sources naming files of its own temporary folder,
// keeping the records and messages for the test to look into.
class RecordsFixture : public ::testing::Test {
protected:
    void Compile(const std::string& source)
    {
        vrc::CompileSourceText("test.vrs", source, m_temp.Path(), m_set, m_diagnostics, m_dependencies);
        m_set.Check(m_diagnostics);
    }

    std::string Messages() const { return MessageText(m_diagnostics.Messages()); }

    // Compiles `source` in the folder on its own, apart from the kept set, as
    // the tables of refused sources do.
    compiled_records::Compiled CompileAlone(const std::string& source) const
    {
        return compiled_records::Compile(source, m_temp.Path());
    }

    TempFolder m_temp;
    vrc::ResourceSet m_set;
    vrc::Diagnostics m_diagnostics;
    std::vector<std::string> m_dependencies;
};

} // namespace compiled_records
