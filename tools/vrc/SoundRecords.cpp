#include <fstream>
#include <iterator>

#include "ByteWriter.h"
#include "RecordKinds.h"
#include "Utf.h"
#include "WavCheck.h"

namespace vrc {

// audi <id> <name> "file.wav": the WAV file stored whole after its length.
// It is checked here, so a file the program would refuse or play wrongly
// fails the build with its place in the source.
void CompileSound(const Statement& statement, CompileContext& context)
{
    Diagnostics& diagnostics = context.diagnostics;
    Arguments arguments(statement, diagnostics);
    if (!ExpectBlock(statement, false, diagnostics) || !arguments.Expect(3, "audi <id> <name> \"file.wav\""))
        return;
    ResourceRecord record;
    record.type = kSoundType;
    record.where = statement.where;
    std::u16string file;
    bool ok = ReadRecordHeader(arguments, record.id, record.name, statement, diagnostics);
    ok = arguments.Text(2, file, "the file") && ok;
    if (!ok)
        return;
    const SourceLocation& fileWhere = statement.arguments[2].where;
    std::filesystem::path path = FindNamedFile(context, Utf16ToUtf8(file));
    context.dependencies.push_back(path.string());
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        diagnostics.Error(fileWhere, "cannot read " + path.string());
        return;
    }
    WavFacts facts;
    std::string error;
    if (!CheckWav(bytes, facts, error)) {
        diagnostics.Error(fileWhere, path.string() + ": " + error);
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

}
