#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Diagnostics.h"
#include "ResourceSet.h"

namespace vrc {

// Adds the records of one source text to set. sourceFolder is where files the
// records name are looked for.
// fileFolders are searched after it.
void CompileSourceText(const std::string& fileName, std::string_view text, const std::filesystem::path& sourceFolder,
    ResourceSet& set, Diagnostics& diagnostics, std::vector<std::string>& dependencies,
    const std::vector<std::filesystem::path>& fileFolders = {});

struct CompiledResources {
    std::vector<uint8_t> stringTable;  // system.vsf
    std::vector<uint8_t> resourceFile; // system.vrf
    std::vector<std::string> dependencies;
};

// Reads and compiles every source file, in the order given, then checks the
// rules that span files. False (with the reasons in diagnostics) when any
// source is wrong; the outputs are then left empty.
bool CompileSourceFiles(const std::vector<std::string>& paths, CompiledResources& out, Diagnostics& diagnostics,
    const std::vector<std::filesystem::path>& fileFolders = {});

// Writes bytes to path through a temporary file in the same folder that is
// renamed over it only when complete.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}
