/*
 * Turns source texts into two byte arrays, the string table and the resource file, and puts bytes
 * on disk. Each statement parsed from a source goes to the compile function of its record kind,
 * and all sources add to one ResourceSet. The set is checked after the last source has been read,
 * because its rules span files, and the arrays are built only when no error was reported.
 */
#include "Compiler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "RecordKinds.h"
#include "Source.h"

namespace vrc {

void CompileSourceText(const std::string& fileName, std::string_view text, const std::filesystem::path& sourceFolder,
    ResourceSet& set, Diagnostics& diagnostics, std::vector<std::string>& dependencies,
    const std::vector<std::filesystem::path>& fileFolders)
{
    std::vector<Statement> statements = ParseSource(fileName, text, diagnostics);
    CompileContext context { set, diagnostics, sourceFolder, dependencies, fileFolders };
    for (const Statement& statement : statements) {
        const RecordKind* kind = FindRecordKind(statement.keyword);
        if (!kind) {
            diagnostics.Error(statement.where, "unknown kind of record \"" + statement.keyword + "\"");
            // An unknown record does not end the pass, so later statements still report their own
            // errors.
            continue;
        }
        kind->compile(statement, context);
    }
}

bool CompileSourceFiles(const std::vector<std::string>& paths, CompiledResources& out, Diagnostics& diagnostics,
    const std::vector<std::filesystem::path>& fileFolders)
{
    ResourceSet set;
    for (const std::string& path : paths) {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            diagnostics.Error("cannot read " + path + ": " + std::strerror(errno));
            continue;
        }
        std::ostringstream contents;
        contents << file.rdbuf();
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        // Dependencies go straight into out, so those found are kept even when the run ends in
        // errors.
        CompileSourceText(path, contents.str(), folder, set, diagnostics, out.dependencies, fileFolders);
    }
    set.Check(diagnostics);
    if (diagnostics.HasErrors())
        return false;
    out.stringTable = set.StringTableBytes();
    out.resourceFile = set.ResourceFileBytes();
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The calls stand left of && so that both run even after a failed write: the stream gets
    // closed either way, and a full disk may show only when the buffer is flushed.
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}
