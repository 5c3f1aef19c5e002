#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Vorlik/Core/vCString.h"
#include "Vorlik/FileIO/vCFile.h"

// Helpers for the tests of the string table and the resource file readers
// (in a namespace: some test programs have a TempFolder of their own).
namespace resource_files {

using Bytes = std::vector<uint8_t>;

// A private folder under the system's temporary folder, removed at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path Path(const std::string& name) const { return m_path / name; }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

Bytes ReadAll(const std::filesystem::path& path);
void WriteAll(const std::filesystem::path& path, const Bytes& bytes);

// Opens a file by its absolute path through the toolkit's file stream.
eResult OpenFile(vCFile& file, const std::filesystem::path& path, i32 mode = 1);

// Runs the independent Python fixture writer into folder.
bool WriteFixtures(const std::filesystem::path& folder);

// Runs the resource compiler on one source text; false (with its messages in
// errors) when it refuses it.
bool CompileResources(const std::filesystem::path& folder, const std::string& source, std::string& errors);

// The built application's resource folder.
std::filesystem::path BuiltResourcesFolder();

// Record builders for damaged files, written from the published layout.
void Put32(Bytes& bytes, uint32_t value);
void PutLine(Bytes& bytes, const std::u16string& text, const std::u16string& end = u"\n\r");
Bytes ResourceRecord(uint32_t type, int32_t size, uint32_t id, const std::u16string& name, const Bytes& payload);
// As above with the size computed from the contents.
Bytes ResourceRecord(uint32_t type, uint32_t id, const std::u16string& name, const Bytes& payload);
Bytes StringRecord(uint32_t id, const std::u16string& name, const std::u16string& value);

}
