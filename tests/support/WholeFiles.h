#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Vorlik/Core/Types.h"

// Whole files read and written with the C library, not the code under test.

// A file's bytes; empty when it cannot be read.
std::vector<u8> ReadFileBytes(const std::string& path);
// The same, false when the file cannot be opened or read to its end (so a
// missing file and an empty one differ).
bool ReadFileBytes(const std::string& path, std::vector<u8>* bytes);
std::string ReadFileText(const std::string& path);

// Replace the file's contents; false when they could not all be written.
bool WriteFileBytes(const std::string& path, const std::vector<u8>& bytes);
bool WriteFileBytes(const std::string& path, const void* bytes, size_t size);
bool WriteFileText(const std::string& path, const std::string& text);

// True when something (a link included, dangling or not) is at `path`.
bool PathExists(const std::string& path);
