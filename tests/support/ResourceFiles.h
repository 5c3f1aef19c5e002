#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Vorlik/Core/vCString.h"
#include "Vorlik/FileIO/vCFile.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

// Helpers for the tests of the string table and the resource file readers.
namespace resource_files {

using Bytes = std::vector<uint8_t>;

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
