#include <fstream>
#include <iterator>

#include "ByteWriter.h"
#include "PngCheck.h"
#include "RecordKinds.h"
#include "TextRules.h"
#include "Utf.h"

namespace vrc {

// imag <id> <name> "file.png": the PNG file, found beside the source, stored
// whole after its length. It is decoded here so that a damaged file fails
// the build. A bKGD chunk is refused: the program's reader composites an
// image that has one onto that colour and drops its alpha.
void CompileImage(const Statement& statement, CompileContext& context)
{
    Diagnostics& diagnostics = context.diagnostics;
    Arguments arguments(statement, diagnostics);
    if (!ExpectBlock(statement, false, diagnostics) || !arguments.Expect(3, "imag <id> <name> \"file.png\""))
        return;
    ResourceRecord record;
    record.type = kImageType;
    record.where = statement.where;
    std::u16string file;
    bool ok = ReadRecordHeader(arguments, record.id, record.name, statement, diagnostics);
    ok = arguments.Text(2, file, "the file") && ok;
    if (!ok)
        return;
    const SourceLocation& fileWhere = statement.arguments[2].where;
    // Beside the source, else among the files the build makes.
    std::filesystem::path path = FindNamedFile(context, Utf16ToUtf8(file));
    context.dependencies.push_back(path.string());
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        diagnostics.Error(fileWhere, "cannot read " + path.string());
        return;
    }
    PngFacts facts;
    std::string error;
    if (!CheckPng(bytes, facts, error)) {
        diagnostics.Error(fileWhere, path.string() + ": " + error);
        return;
    }
    if (facts.hasBackground) {
        diagnostics.Error(fileWhere, path.string() + " has a bKGD chunk: the program would drop its alpha; remove it");
        return;
    }
    if (bytes.size() > 0x7FFFFFF0u) {
        diagnostics.Error(fileWhere, path.string() + " is larger than a record can hold");
        return;
    }
    ByteWriter payload;
    payload.U32(uint32_t(bytes.size()));
    payload.Bytes(bytes);
    record.payload = payload.Take();
    context.set.records.push_back(std::move(record));
}

// imlt <id> <name> shared|private {
//     image <name>
// }
// (and iml8 alike): the exclusivity word (1 private, 0 shared through the
// image pool), the count, and each image record's name as a line. The names
// are checked against the images of the whole set once every source is read.
void CompileImageList(const Statement& statement, CompileContext& context)
{
    Diagnostics& diagnostics = context.diagnostics;
    Arguments arguments(statement, diagnostics);
    std::string usage = statement.keyword + " <id> <name> shared|private {";
    if (!arguments.Expect(3, usage.c_str()) || !ExpectBlock(statement, true, diagnostics))
        return;
    ResourceRecord record;
    record.type = statement.keyword == "iml8" ? kImageList8Type : kImageListType;
    record.where = statement.where;
    bool ok = ReadRecordHeader(arguments, record.id, record.name, statement, diagnostics);
    const Token& sharing = arguments.At(2);
    uint32_t exclusive = 0;
    if (sharing.kind == TokenKind::Word && sharing.spelling == "private") {
        exclusive = 1;
    } else if (!(sharing.kind == TokenKind::Word && sharing.spelling == "shared")) {
        diagnostics.Error(sharing.where, "an image list is \"shared\" (through the image pool) or \"private\"");
        ok = false;
    }

    ByteWriter entries;
    int32_t count = 0;
    for (const Statement& item : statement.block) {
        if (item.keyword != "image") {
            diagnostics.Error(item.where, "an image list holds only \"image\" lines, not \"" + item.keyword + "\"");
            ok = false;
            continue;
        }
        Arguments itemArguments(item, diagnostics);
        std::u16string name;
        if (!ExpectBlock(item, false, diagnostics) || !itemArguments.Expect(1, "image <name>")
            || !itemArguments.Name(0, name) || !CheckLineText(name, "the image name", item.arguments[0].where, diagnostics)) {
            ok = false;
            continue;
        }
        entries.Line(name);
        record.references.push_back({ name, item.arguments[0].where });
        ++count;
    }
    if (!ok)
        return;
    ByteWriter payload;
    payload.U32(exclusive);
    payload.I32(count);
    payload.Bytes(entries.Data());
    record.payload = payload.Take();
    context.set.records.push_back(std::move(record));
}

}
