/*
 * Compiles the version and string statements into the shared ResourceSet. Both functions check the
 * statement's form first, then its values, and store a result only when every check has passed, so
 * a refused statement leaves the set unchanged.
 */
#include "RecordKinds.h"
#include "TextRules.h"

namespace vrc {

// version <number>: the version record of the resource file.
void CompileVersion(const Statement& statement, CompileContext& context)
{
    Arguments arguments(statement, context.diagnostics);
    if (!ExpectBlock(statement, false, context.diagnostics) || !arguments.Expect(1, "version <number>"))
        return;
    int64_t value = 0;
    // Lower and upper bound are the same, so kResourceFileVersion is the only number accepted.
    if (!arguments.Integer(0, kResourceFileVersion, kResourceFileVersion, value, "the version"))
        return;
    ResourceSet& set = context.set;
    // A repeat is refused even with the same number; the place of the first one is kept for this
    // message.
    if (set.hasVersion) {
        context.diagnostics.Error(statement.where, "the version is already declared at " + FormatLocation(set.versionWhere));
        return;
    }
    set.hasVersion = true;
    set.version = uint32_t(value);
    set.versionWhere = statement.where;
}

// string <id> <name> <text>: one entry of the string table.
void CompileString(const Statement& statement, CompileContext& context)
{
    Diagnostics& diagnostics = context.diagnostics;
    Arguments arguments(statement, diagnostics);
    if (!ExpectBlock(statement, false, diagnostics) || !arguments.Expect(3, "string <id> <name> \"text\""))
        return;
    StringEntry entry;
    entry.where = statement.where;
    bool ok = ReadRecordHeader(arguments, entry.id, entry.name, statement, diagnostics);
    // Text is called before ok is looked at, so a bad header and a bad text are both reported in
    // one run.
    ok = arguments.Text(2, entry.value, "the text") && ok;
    if (!ok)
        return;
    const SourceLocation& valueWhere = statement.arguments[2].where;
    if (!CheckLineText(entry.value, "the text", valueWhere, diagnostics)
        || !CheckStringValue(entry.id, entry.value, valueWhere, diagnostics))
        return;
    context.set.strings.push_back(std::move(entry));
}

}
