#include "ByteWriter.h"
#include "RecordKinds.h"
#include "TextRules.h"

namespace vrc {

// txlt <id> <name> {
//     item "text" <id>
// }
// A text list: an ignored exclusivity word, the count, and per entry the text
// as a line and its 32-bit id (the version 2 layout). The submenus its
// entries name are checked once all sources are read.
void CompileTextList(const Statement& statement, CompileContext& context)
{
    Diagnostics& diagnostics = context.diagnostics;
    Arguments arguments(statement, diagnostics);
    if (!arguments.Expect(2, "txlt <id> <name> {") || !ExpectBlock(statement, true, diagnostics))
        return;
    ResourceRecord record;
    record.type = kTextListType;
    record.where = statement.where;
    if (!ReadRecordHeader(arguments, record.id, record.name, statement, diagnostics))
        return;

    ByteWriter entries;
    int32_t count = 0;
    bool ok = true;
    for (const Statement& item : statement.block) {
        if (item.keyword != "item") {
            diagnostics.Error(item.where, "a text list holds only \"item\" lines, not \"" + item.keyword + "\"");
            ok = false;
            continue;
        }
        Arguments itemArguments(item, diagnostics);
        std::u16string text;
        uint32_t id = 0;
        if (!ExpectBlock(item, false, diagnostics) || !itemArguments.Expect(2, "item \"text\" <id>")) {
            ok = false;
            continue;
        }
        bool itemOk = itemArguments.Text(0, text, "the entry");
        itemOk = itemArguments.Word32(1, id, "the entry id") && itemOk;
        if (itemOk)
            itemOk = CheckLineText(text, "the entry", item.arguments[0].where, diagnostics);
        if (!itemOk) {
            ok = false;
            continue;
        }
        // The popups and the system menus open the list named after the
        // first ">" past the text's first character as a submenu.
        if (size_t mark = text.find(u'>', 1); mark != std::u16string::npos)
            record.references.push_back({ text.substr(mark + 1), item.arguments[0].where });
        entries.Line(text);
        entries.U32(id);
        ++count;
    }
    if (!ok)
        return;
    ByteWriter payload;
    payload.I32(0); // exclusivity: read and not stored
    payload.I32(count);
    payload.Bytes(entries.Data());
    record.payload = payload.Take();
    context.set.records.push_back(std::move(record));
}

// text <id> <name> "text": one text, kept by its reader exactly as the line
// reader returns it, so it ends with NUL rather than a line end.
void CompileText(const Statement& statement, CompileContext& context)
{
    Diagnostics& diagnostics = context.diagnostics;
    Arguments arguments(statement, diagnostics);
    if (!ExpectBlock(statement, false, diagnostics) || !arguments.Expect(3, "text <id> <name> \"text\""))
        return;
    ResourceRecord record;
    record.type = kTextType;
    record.where = statement.where;
    std::u16string text;
    bool ok = ReadRecordHeader(arguments, record.id, record.name, statement, diagnostics);
    ok = arguments.Text(2, text, "the text") && ok;
    if (!ok || !CheckLineText(text, "the text", statement.arguments[2].where, diagnostics))
        return;
    ByteWriter payload;
    payload.TerminatedText(text);
    record.payload = payload.Take();
    context.set.records.push_back(std::move(record));
}

}
