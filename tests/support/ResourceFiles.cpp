/*
 * Prepares resource files for the reader tests, either by running outside programs or by building
 * records byte by byte. The builders rest on Put32 and PutLine, which append to the caller's
 * buffer low byte first, so pieces can be joined in any order.
 */
#include "support/ResourceFiles.h"

#include "Vorlik/FileIO/vCFRef.h"
#include "support/ShellCommands.h"
#include "support/TestText.h"

namespace resource_files {

eResult OpenFile(vCFile& file, const std::filesystem::path& path, i32 mode)
{
    vCFRef ref(Utf8String(path.string()));
    return file.Open(&ref, mode);
}

bool WriteFixtures(const std::filesystem::path& folder)
{
    int status = -1;
    RunPythonScript(std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Core/support/resource_fixtures.py",
        { folder.string() }, &status);
    return status == 0;
}

bool CompileResources(const std::filesystem::path& folder, const std::string& source, std::string& errors)
{
    std::string sourcePath = (folder / "test.vrs").string();
    std::string errorPath = (folder / "errors.txt").string();
    WriteFileText(sourcePath, source);
    int status = -1;
    RunCommand(Quote(std::string(VELMORA_BINARY_DIR) + "/tools/vrc") + " --vsf " + Quote((folder / "test.vsf").string())
            + " --vrf " + Quote((folder / "test.vrf").string()) + " " + Quote(sourcePath) + " 2> " + Quote(errorPath),
        &status);
    // Read on success too, so whatever errors held before is replaced.
    errors = ReadFileText(errorPath);
    return status == 0;
}

std::filesystem::path BuiltResourcesFolder()
{
    return std::filesystem::path(VELMORA_BINARY_DIR) / "Velmora 2.app" / "Contents" / "Resources";
}

void Put32(Bytes& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(value >> shift));
}

void PutLine(Bytes& bytes, const std::u16string& text, const std::u16string& end)
{
    // Each UTF-16 unit gives two bytes: "A" with the default end becomes 41 00 0A 00 0D 00.
    for (char16_t unit : text + end) {
        bytes.push_back(uint8_t(unit & 0xFF));
        bytes.push_back(uint8_t(unit >> 8));
    }
}

// size is written as given and not checked against the contents, so a record can claim a wrong
// length.
Bytes ResourceRecord(uint32_t type, int32_t size, uint32_t id, const std::u16string& name, const Bytes& payload)
{
    Bytes bytes;
    Put32(bytes, type);
    Put32(bytes, uint32_t(size));
    Put32(bytes, id);
    PutLine(bytes, name);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

Bytes ResourceRecord(uint32_t type, uint32_t id, const std::u16string& name, const Bytes& payload)
{
    // Counts the id, the name with its two-unit end and the payload, but not the type and size
    // fields: a name of 2 units and 3 payload bytes give 4 + 8 + 3 = 15.
    int32_t size = int32_t(4 + 2 * (name.size() + 2) + payload.size());
    return ResourceRecord(type, size, id, name, payload);
}

Bytes StringRecord(uint32_t id, const std::u16string& name, const std::u16string& value)
{
    Bytes bytes;
    Put32(bytes, id);
    Put32(bytes, 0);
    PutLine(bytes, name);
    PutLine(bytes, value);
    return bytes;
}

}
