/*
 * Maps each top-level keyword to the function that compiles its record, and holds the helpers
 * those functions share for finding and reading files and for checking a statement's shape. A
 * compiler checks the block and the argument count first, then reads the id and name, and only
 * then touches files. The helpers that check a statement report their own errors, while the file
 * helpers leave that to the caller.
 */
#include "RecordKinds.h"

#include <array>
#include <fstream>
#include <iterator>

#include "ShapeWidgetRecords.h"
#include "TextRules.h"

namespace vrc {

namespace {

// Several keywords share one function, which can tell them apart by statement.keyword, as
// CompileImageList does for iml8. The first matching row wins, so keywords must stay unique.
constexpr std::array kRecordKinds {
    RecordKind { "version", CompileVersion },
    RecordKind { "string", CompileString },
    RecordKind { "txlt", CompileTextList },
    RecordKind { "text", CompileText },
    RecordKind { "font", CompileFont },
    RecordKind { "imag", CompileImage },
    RecordKind { "imlt", CompileImageList },
    RecordKind { "iml8", CompileImageList },
    RecordKind { "grad", CompileGradient },
    RecordKind { "wdgt", CompileWidget },
    RecordKind { "cowg", CompileWidget },
    RecordKind { "imwg", CompileWidget },
    RecordKind { "mkwg", CompileWidget },
    RecordKind { "txwg", CompileWidget },
    RecordKind { "tewg", CompileWidget },
    RecordKind { "fmwg", CompileWidget },
    RecordKind { "rrwg", CompileWidget },
    RecordKind { "shwg", CompileWidget },
    RecordKind { "bkdp", CompileWidget },
    RecordKind { "tbwg", RefuseCodeOnlyWidget },
    RecordKind { "sbwg", RefuseCodeOnlyWidget },
    RecordKind { "xnwg", RefuseCodeOnlyWidget },
    RecordKind { "audi", CompileSound },
};

}

// The match is exact and case-sensitive. The result points into the static table, so it stays
// valid; an unknown keyword gives null.
const RecordKind* FindRecordKind(std::string_view keyword)
{
    for (const RecordKind& kind : kRecordKinds) {
        if (kind.keyword == keyword)
            return &kind;
    }
    return nullptr;
}

std::filesystem::path FindNamedFile(const CompileContext& context, const std::string& relative)
{
    std::filesystem::path beside = context.sourceFolder / relative;
    // With an error code, a failed lookup counts as not found instead of throwing.
    std::error_code ignored;
    if (std::filesystem::exists(beside, ignored))
        return beside;
    for (const std::filesystem::path& folder : context.fileFolders) {
        std::filesystem::path candidate = folder / relative;
        if (std::filesystem::exists(candidate, ignored))
            return candidate;
    }
    // Lets the caller's read fail on, and its error name, the place beside the source.
    return beside;
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // Replaces whatever bytes held; an empty file succeeds with no bytes.
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

bool ExpectBlock(const Statement& statement, bool wanted, Diagnostics& diagnostics)
{
    if (statement.hasBlock == wanted)
        return true;
    if (wanted)
        diagnostics.Error(statement.where, "\"" + statement.keyword + "\" needs a block: end its line with \"{\"");
    else
        diagnostics.Error(statement.where, "\"" + statement.keyword + "\" takes no block");
    return false;
}

// Call it after Expect has confirmed the argument count, since arguments[1] is indexed directly.
bool ReadRecordHeader(const Arguments& arguments, uint32_t& id, std::u16string& name, const Statement& statement,
    Diagnostics& diagnostics)
{
    bool ok = arguments.Word32(0, id, "the id");
    // Name comes before ok so that a bad id does not stop the name from being read and checked
    // too.
    ok = arguments.Name(1, name) && ok;
    if (ok)
        ok = CheckLineText(name, "the name", statement.arguments[1].where, diagnostics);
    return ok;
}

}
