/*
 * Each test has a script write WAV files into a temporary folder, compiles a short source that
 * names them, and then inspects the resulting records, messages or dependencies. Make has to run
 * before Compile, since the source refers to the files by name. The accepted files are compared
 * byte for byte with the record payloads, while the refused ones are matched against a message and
 * must leave no record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "vrc/Compiler.h"
#include "vrc/ResourceSet.h"

// Sound records. The WAV files are built field by field by the sound tests'
// Python writer, so the compiler is checked against files it did not make.

namespace {

using Bytes = std::vector<uint8_t>;

// Holds the folder, record set and diagnostics that the helpers share. Messages and the tests'
// checks on m_set describe the latest Compile call only.
class SoundRecords : public ::testing::Test {
protected:
    // Writes `name` in the temporary folder with the writer's key=value
    // arguments.
    bool Make(const std::string& name, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all { m_temp.Path(name) };
        all.insert(all.end(), arguments.begin(), arguments.end());
        // Starts as a failure, so Make returns true only if the script's status was set to 0.
        int status = -1;
        RunPythonScript(VELMORA_SOURCE_DIR "/tests/Vorlik/App/support/make_wav.py", all, &status);
        return status == 0;
    }

    // Starts with a fresh set and fresh diagnostics, so one test can compile many times without
    // earlier errors or records leaking in. m_dependencies is not reset here.
    bool Compile(const std::string& source, const std::vector<std::filesystem::path>& fileFolders = {})
    {
        m_set = vrc::ResourceSet();
        m_diagnostics = vrc::Diagnostics();
        vrc::CompileSourceText("sounds.vrs", source, m_temp.Path(), m_set, m_diagnostics, m_dependencies, fileFolders);
        // Check reports into the same diagnostics as the compile step, so the result is true only
        // when both found no errors.
        m_set.Check(m_diagnostics);
        return !m_diagnostics.HasErrors();
    }

    std::string Messages() const
    {
        std::string text;
        for (const std::string& message : m_diagnostics.Messages())
            text += message + "\n";
        return text;
    }

    TempFolder m_temp;
    vrc::ResourceSet m_set;
    vrc::Diagnostics m_diagnostics;
    std::vector<std::string> m_dependencies;
};

}

TEST_F(SoundRecords, ASoundIsItsLengthAndTheFileUnchanged)
{
    ASSERT_TRUE(Make("ok.wav", { "bits=16", "channels=2", "data=400", "silence=2" }));
    // One fact chunk and 8-bit mono samples are accepted here; the refusal table shows that a
    // second fact chunk is not.
    ASSERT_TRUE(Make("byte.wav", { "bits=8", "channels=1", "data=100", "silence=5", "facts=1" }));
    ASSERT_TRUE(Compile("audi 90000 Click \"ok.wav\"\naudi 90001 Blip \"byte.wav\"\n")) << Messages();
    ASSERT_EQ(m_set.records.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const vrc::ResourceRecord& record = m_set.records[i];
        EXPECT_EQ(record.type, 0x61756469u); // 'audi'
        Bytes file = ReadFileBytes(m_temp.Path(i == 0 ? "ok.wav" : "byte.wav"));
        // Fixes the payload at four bytes of length plus the file. It is an ASSERT because the
        // indexing and the std::equal below rely on that size.
        ASSERT_EQ(record.payload.size(), file.size() + 4);
        // The length is little-endian: bytes 2c 01 00 00 give 0x2c + 0x100 = 300. Each byte is
        // widened to uint32_t before its shift, so a high top byte cannot overflow a signed int.
        uint32_t count = uint32_t(record.payload[0]) | (uint32_t(record.payload[1]) << 8)
            | (uint32_t(record.payload[2]) << 16) | (uint32_t(record.payload[3]) << 24);
        EXPECT_EQ(count, file.size());
        EXPECT_TRUE(std::equal(file.begin(), file.end(), record.payload.begin() + 4));
    }
    EXPECT_EQ(m_set.records[0].id, 90000u);
}

TEST_F(SoundRecords, RefusesWhatThePlayerWouldRefuseOrPlayWrongly)
{
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* message;
    };
    // Each row sets the script's arguments so that the named fault is the one reported. For 24
    // bits, align=6 agrees with two channels of three bytes and data=24 is a multiple of 6,
    // leaving the sample depth to be refused.
    const Case cases[] = {
        { "a LIST chunk", { "list=1", "silence=2" }, "\"LIST\" chunk" },
        { "24 bits", { "bits=24", "channels=2", "align=6", "data=24", "silence=2" }, "24 bits" },
        { "no silent tail", { "data=40" }, "two silent frames" },
        { "one silent frame", { "data=40", "silence=1" }, "two silent frames" },
        { "two fact chunks", { "facts=2", "silence=2" }, "second \"fact\"" },
        { "an 18-byte fmt chunk", { "fmtsize=18", "silence=2" }, "16 bytes" },
        { "three channels", { "channels=3", "bits=8", "silence=2" }, "3 channels" },
        { "rate 0", { "rate=0", "silence=2" }, "rate is 0" },
        { "a mismatched block align", { "bits=16", "align=4", "data=40", "silence=2" }, "block align" },
        { "a partial last frame", { "bits=16", "data=41", "silence=2" }, "partial" },
        { "a RIFF size that is not the file's", { "riff=1000", "silence=2" }, "RIFF size" },
        { "bytes after the data", { "trailing=8", "silence=2" }, "does not end" },
        { "not RIFF", { "tag=RIFX", "silence=2" }, "canonical" },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        // bad.wav is written again for each row, so a failed Make ends the test rather than
        // compiling the previous row's file.
        ASSERT_TRUE(Make("bad.wav", item.arguments));
        EXPECT_FALSE(Compile("# sounds\naudi 90000 Click \"bad.wav\"\n"));
        std::string messages = Messages();
        EXPECT_NE(messages.find("sounds.vrs:2:"), std::string::npos) << messages;
        EXPECT_NE(messages.find(item.message), std::string::npos) << messages;
        EXPECT_TRUE(m_set.records.empty());
    }
}

TEST_F(SoundRecords, GeneratedFilesAreFoundInTheFileFolders)
{
    std::string generated = m_temp.MakeFolder("generated");
    ASSERT_TRUE(Make("generated/made.wav", { "data=20", "silence=3" }));
    // The same source fails without the extra folder and compiles with it, so the folder list is
    // what makes the file findable.
    EXPECT_FALSE(Compile("audi 1 Made \"made.wav\"\n"));
    ASSERT_TRUE(Compile("audi 1 Made \"made.wav\"\n", { generated })) << Messages();
    // The dependency is recorded as the path where the file was found, not as the bare name in the
    // source.
    EXPECT_EQ(m_dependencies.back(), generated + "/made.wav");
}
