#include "support/ResourceFiles.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "Vorlik/FileIO/vCFRef.h"

namespace {

int gFolderSerial = 0;

vCString Utf8String(const std::string& text)
{
    vCString s;
    s.SetFromUtf8(text.c_str());
    return s;
}

}

namespace resource_files {

TempFolder::TempFolder()
{
    m_path = std::filesystem::temp_directory_path()
        / ("velmora-res-" + std::to_string(getpid()) + "-" + std::to_string(++gFolderSerial));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

Bytes ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

eResult OpenFile(vCFile& file, const std::filesystem::path& path, i32 mode)
{
    vCFRef ref(Utf8String(path.string()));
    return file.Open(&ref, mode);
}

bool WriteFixtures(const std::filesystem::path& folder)
{
    std::string command = std::string("python3 '") + VELMORA_SOURCE_DIR
        + "/tests/Vorlik/Core/support/resource_fixtures.py' '" + folder.string() + "'";
    return std::system(command.c_str()) == 0;
}

bool CompileResources(const std::filesystem::path& folder, const std::string& source, std::string& errors)
{
    std::filesystem::path sourcePath = folder / "test.vrs";
    std::ofstream(sourcePath, std::ios::binary) << source;
    std::filesystem::path errorPath = folder / "errors.txt";
    std::string command = std::string("'") + VELMORA_BINARY_DIR + "/tools/vrc' --vsf '" + (folder / "test.vsf").string()
        + "' --vrf '" + (folder / "test.vrf").string() + "' '" + sourcePath.string() + "' 2> '" + errorPath.string()
        + "'";
    int status = std::system(command.c_str());
    std::ifstream in(errorPath);
    errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    for (char16_t unit : text + end) {
        bytes.push_back(uint8_t(unit & 0xFF));
        bytes.push_back(uint8_t(unit >> 8));
    }
}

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
