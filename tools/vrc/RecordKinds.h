#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

#include "Arguments.h"
#include "Diagnostics.h"
#include "ResourceSet.h"
#include "Source.h"

namespace vrc {

// What a record compiler works on: the set it adds to, where errors go, the
// folder of the source file (files a record names are found from there) and
// the list of files the output depends on besides the sources.
struct CompileContext {
    ResourceSet& set;
    Diagnostics& diagnostics;
    std::filesystem::path sourceFolder;
    std::vector<std::string>& dependencies;
    // Searched in order, after the source's folder, for the files records
    // name: the build's folder of generated files.
    std::vector<std::filesystem::path> fileFolders {};
};

// Where a file a record names is: beside the source, else in the first
// file folder that has it; the path beside the source when none has it.
std::filesystem::path FindNamedFile(const CompileContext& context, const std::string& relative);

// The whole of a file a record stores; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes);

// Each top-level keyword of the sources names one kind of record. A new kind
// (images, gradients, sounds, fonts, widgets) is one more compiler function
// and one more row of the table in RecordKinds.cpp.
using RecordCompiler = void (*)(const Statement& statement, CompileContext& context);

struct RecordKind {
    std::string_view keyword;
    RecordCompiler compile;
};

const RecordKind* FindRecordKind(std::string_view keyword);

// Helpers shared by the record compilers.
bool ExpectBlock(const Statement& statement, bool wanted, Diagnostics& diagnostics);
// Reads "<id> <name>" from the first two arguments of a resource record.
bool ReadRecordHeader(const Arguments& arguments, uint32_t& id, std::u16string& name, const Statement& statement,
    Diagnostics& diagnostics);

void CompileVersion(const Statement& statement, CompileContext& context);
void CompileString(const Statement& statement, CompileContext& context);
void CompileTextList(const Statement& statement, CompileContext& context);
void CompileText(const Statement& statement, CompileContext& context);
void CompileFont(const Statement& statement, CompileContext& context);
void CompileImage(const Statement& statement, CompileContext& context);
void CompileImageList(const Statement& statement, CompileContext& context);
void CompileGradient(const Statement& statement, CompileContext& context);
void CompileWidget(const Statement& statement, CompileContext& context);
void CompileSound(const Statement& statement, CompileContext& context);

}
