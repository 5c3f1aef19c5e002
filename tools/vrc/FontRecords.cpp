#include <fstream>
#include <iterator>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "ByteWriter.h"
#include "RecordKinds.h"
#include "Utf.h"

namespace vrc {

namespace {

constexpr uint32_t kFontType = MakeType('f', 'o', 'n', 't');

// The program opens face 0 of the stored bytes with FreeType; a file that
// FreeType cannot open that way would only fail at run time, as a missing
// face in every label.
bool OpensAsFace(const std::vector<uint8_t>& bytes, std::string& error)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        error = "FreeType could not be started";
        return false;
    }
    FT_Face face = nullptr;
    FT_Error failed = FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face);
    if (failed == 0 && !(face->face_flags & FT_FACE_FLAG_SCALABLE)) {
        error = "its face 0 is not scalable";
        failed = 1;
    } else if (failed != 0) {
        error = "FreeType cannot open its face 0 (error " + std::to_string(failed) + ")";
    }
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return failed == 0;
}

}

// font <id> <name> "<file>" [<package>]: a font file, found relative to the
// source (or by its absolute path), stored whole after its byte count. The
// optional last word names the Debian package that installs the file, so a
// build on a machine without it says what to install.
void CompileFont(const Statement& statement, CompileContext& context)
{
    Diagnostics& diagnostics = context.diagnostics;
    Arguments arguments(statement, diagnostics);
    if (!ExpectBlock(statement, false, diagnostics))
        return;
    size_t count = statement.arguments.size();
    if (count != 4 && !arguments.Expect(3, "font <id> <name> \"file\" [<Debian package>]"))
        return;
    ResourceRecord record;
    record.type = kFontType;
    record.where = statement.where;
    std::u16string file;
    std::u16string package;
    bool ok = ReadRecordHeader(arguments, record.id, record.name, statement, diagnostics);
    ok = arguments.Text(2, file, "the file") && ok;
    if (count == 4)
        ok = arguments.Name(3, package) && ok;
    if (!ok)
        return;
    const SourceLocation& fileWhere = statement.arguments[2].where;
    std::filesystem::path path = context.sourceFolder / std::filesystem::path(Utf16ToUtf8(file));
    context.dependencies.push_back(path.string());
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        std::string message = "cannot read " + path.string();
        if (!package.empty()) {
            message += ": it comes with the Debian package " + Utf16ToUtf8(package)
                + ", which is missing (install it; it is listed in scripts/deps.txt)";
        }
        diagnostics.Error(fileWhere, message);
        return;
    }
    if (bytes.empty() || bytes.size() > 0x7FFFFFF0u) {
        diagnostics.Error(fileWhere, path.string() + " is empty or larger than a record can hold");
        return;
    }
    std::string error;
    if (!OpensAsFace(bytes, error)) {
        diagnostics.Error(fileWhere, path.string() + " is no font the program can use: " + error);
        return;
    }
    ByteWriter payload;
    payload.U32(uint32_t(bytes.size()));
    payload.Bytes(bytes);
    record.payload = payload.Take();
    context.set.records.push_back(std::move(record));
}

}
