/*
 * Keeps the entries in parallel arrays, where one index stands for an entry's id, its value and,
 * while names are kept, its name. A look-up turns an id or name into an index by linear search,
 * with -1 for none, and then cuts out a field or copies the whole value. Loading merges records
 * from a stream through the same append and remove helpers that the editing calls use, which keeps
 * the arrays in step. The searches in a file share the record reader but need no table.
 */
#include "Vorlik/Core/vCStringTable.h"

#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vResourceText.h"

namespace {

// The closing 0 ends the text, since the vCString constructor is given no length.
const u16 kMissingString[] = { '%', '%', 'S', 't', 'r', 'i', 'n', 'g', ' ', 'T', 'a', 'b', 'l', 'e', ' ',
    'E', 'r', 'r', 'o', 'r', 0 };

struct StringRecord {
    u32 id { 0 };
    vCString name;
    vCString value;
};

eResult ReadRecord(vCStream* stream, StringRecord& record)
{
    // The word must be consumed although its value is unused, or the name line would be read from
    // the wrong offset.
    i32 ignored = 0;
    eResult result = stream->ReadULong(record.id);
    if (result == eSuccess)
        result = stream->ReadLong(ignored);
    if (result == eSuccess)
        result = ReadResourceLine(stream, record.name);
    if (result == eSuccess)
        result = ReadResourceLine(stream, record.value);
    return result;
}

// Reads records from the start until match says yes; the value's field, or
// the missing-string text.
template<typename Match>
vCString FindInStream(vCStream* stream, i32 field, Match match)
{
    if (!IsOpenFileStream(stream) || stream->SeekToStart() != eSuccess)
        return vCStringTable::MissingString();
    while (!stream->IsEOF()) {
        StringRecord record;
        // A record cut short ends the search as the end of the file does: the caller gets the
        // missing-string text, not an error code.
        if (ReadRecord(stream, record) != eSuccess)
            break;
        // The first match wins, so a later record with the same id is not seen here, whereas a
        // replacing Load lets the later one win.
        if (match(record))
            return vCStringTable::ExtractField(record.value, field);
    }
    return vCStringTable::MissingString();
}

// The field of the entry at `index`, or the missing-string text when the
// lookup found none.
vCString FieldAt(const vCArray<vCString>& values, i32 index, i32 field)
{
    if (index < 0)
        return vCStringTable::MissingString();
    return vCStringTable::ExtractField(values[index], field);
}

// The whole value of the entry at `index`; the missing-string text when the
// lookup found none or the copy cannot be made.
vCString ValueAt(const vCArray<vCString>& values, i32 index)
{
    if (index < 0)
        return vCStringTable::MissingString();
    vCString copy;
    if (CopyString(copy, values[index]) != eSuccess)
        return vCStringTable::MissingString();
    return copy;
}

}

vCStringTable::~vCStringTable()
{
    RemoveAll();
}

vCStringTable* vCStringTable::Create(bool keepNames)
{
    vCStringTable* table = new vCStringTable;
    // Set before entries exist: names are stored only while this is on, so turning it on later
    // would leave names out of step with ids.
    if (table)
        table->keepNames = keepNames ? 1 : 0;
    return table;
}

vCString vCStringTable::MissingString()
{
    return vCString(kMissingString);
}

vCString vCStringTable::ExtractField(const vCString& value, i32 field)
{
    i32 length = value.length;
    if (length == 0 || field < 0)
        return MissingString();
    i32 start = 0;
    // Finds the unit after the field-th "|". In "a|b|c", field 2 counts the separators at 1 and 3
    // and starts at 4.
    if (field > 0) {
        i32 separators = 0;
        i32 i = 0;
        start = -1;
        while (i < length) {
            if (value.chars[i] == u16('|'))
                ++separators;
            ++i;
            // Tested before the count, so that a trailing "|" opens no field: with "a|" and field
            // 1 the index reaches 2, the length.
            if (i >= length)
                return MissingString();
            if (separators == field) {
                start = i;
                break;
            }
        }
        if (start < 0)
            return MissingString();
    }
    i32 end = start;
    while (end < length && value.chars[end] != u16('|'))
        ++end;
    // An empty field that is present answers an empty string, not the missing-string text: in
    // "a||b", field 1 starts and ends at 2.
    if (end == start)
        return vCString();
    vCString result = value.Mid(start, end - start);
    if (result.length != end - start)
        return MissingString();
    return result;
}

i32 vCStringTable::IndexOfID(vStringID id) const
{
    for (i32 i = 0; i < ids.count; ++i) {
        if (ids[i] == id)
            return i;
    }
    return -1;
}

i32 vCStringTable::IndexOfName(const vCString& name) const
{
    // Entries may be stored with an empty name, so without this test an empty name would find the
    // first of them.
    if (!keepNames || name.length == 0)
        return -1;
    // Bounded by both counts because callers use the index on ids and values as well as on names.
    for (i32 i = 0; i < names.count && i < ids.count; ++i) {
        if (names[i] == name)
            return i;
    }
    return -1;
}

i32 vCStringTable::IndexOfRecord(vStringID id, const vCString& name) const
{
    for (i32 i = 0; i < ids.count; ++i) {
        // While names are kept, a record of a known name is the same entry;
        // two empty names count as the same name here.
        if (ids[i] == id || (keepNames && i < names.count && names[i] == name))
            return i;
    }
    return -1;
}

void vCStringTable::RemoveEntry(i32 index)
{
    // The index is not checked here; it must come from a look-up that succeeded, with no change to
    // the table in between.
    ids.RemoveAt(index, 1);
    values.RemoveAt(index, 1);
    if (keepNames && index < names.count)
        names.RemoveAt(index, 1);
}

eResult vCStringTable::AppendEntry(vStringID id, const vCString& value, const vCString& name)
{
    eResult result = ids.Add(id);
    if (result != eSuccess)
        return result;
    result = AppendStringCopy(values, value);
    if (result == eSuccess && keepNames) {
        result = AppendStringCopy(names, name);
        // Takes back the value added just above; the id follows below, as result still holds the
        // failure.
        if (result != eSuccess)
            values.RemoveAt(values.count - 1, 1);
    }
    if (result != eSuccess)
        ids.RemoveAt(ids.count - 1, 1);
    return result;
}

eResult vCStringTable::Load(vCStream* stream, bool replace)
{
    if (!IsOpenFileStream(stream))
        return eBadParameter;
    eResult result = stream->SeekToStart();
    if (result != eSuccess)
        return result;
    // The end is tested only between records, so a file that stops inside one gives the read's
    // error code.
    while (!stream->IsEOF()) {
        StringRecord record;
        result = ReadRecord(stream, record);
        if (result != eSuccess)
            return result;
        i32 existing = IndexOfRecord(record.id, record.name);
        if (existing >= 0) {
            if (!replace)
                continue;
            // Look-ups return the first match, so an old entry left in front would hide the one
            // appended next.
            RemoveEntry(existing);
        }
        result = AppendEntry(record.id, record.value, record.name);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult vCStringTable::Reload(vCStream* stream)
{
    RemoveAll();
    // Replacing matters even on an emptied table: of two records in the file with the same id, the
    // later one stays.
    return Load(stream, true);
}

vCString vCStringTable::GetString(vStringID id, i32 field) const
{
    return FieldAt(values, IndexOfID(id), field);
}

vCString vCStringTable::GetString(vStringID id) const
{
    return ValueAt(values, IndexOfID(id));
}

vCString vCStringTable::GetStringByName(const vCString& name, i32 field) const
{
    return FieldAt(values, IndexOfName(name), field);
}

vCString vCStringTable::GetStringByName(const vCString& name) const
{
    return ValueAt(values, IndexOfName(name));
}

vCString vCStringTable::GetStringAndID(u32* outID, const vCString& name, i32 field) const
{
    i32 index = IndexOfName(name);
    // When the name is not found outID is left unwritten, so a caller can preset it to tell the
    // cases apart.
    if (index >= 0 && outID)
        *outID = ids[index];
    return FieldAt(values, index, field);
}

vCString vCStringTable::FindInFile(vCStream* stream, vStringID id, i32 field)
{
    return FindInStream(stream, field, [id](const StringRecord& record) { return record.id == id; });
}

vCString vCStringTable::FindInFileByName(vCStream* stream, const vCString& name, i32 field)
{
    // The search ends before this call returns, so holding name by reference is enough. No table
    // is involved, so keepNames plays no part.
    return FindInStream(stream, field, [&name](const StringRecord& record) { return SameName(record.name, name); });
}

eResult vCStringTable::AddString(vStringID id, const vCString& value, const vCString& name)
{
    // Only the id is compared; two entries may share a name, and a look-up by name then finds the
    // earlier one.
    if (IndexOfID(id) >= 0)
        return eHandled;
    return AppendEntry(id, value, name);
}

eResult vCStringTable::SetString(vStringID id, const vCString& value)
{
    i32 index = IndexOfID(id);
    if (index < 0)
        return eBadParameter;
    // Overwrites the value in place, so the entry keeps its id, name and position.
    return CopyString(values[index], value);
}

eResult vCStringTable::SetStringByName(const vCString& name, const vCString& value)
{
    i32 index = IndexOfName(name);
    if (index < 0)
        return eBadParameter;
    return CopyString(values[index], value);
}

eResult vCStringTable::RemoveString(vStringID id)
{
    i32 index = IndexOfID(id);
    if (index < 0)
        return eBadParameter;
    RemoveEntry(index);
    return eSuccess;
}

eResult vCStringTable::RemoveStringByName(const vCString& name)
{
    i32 index = IndexOfName(name);
    if (index < 0)
        return eBadParameter;
    RemoveEntry(index);
    return eSuccess;
}

eResult vCStringTable::RemoveAll()
{
    // keepNames stays as it was, so entries loaded afterwards follow the same rule for names.
    ids.RemoveAll();
    values.RemoveAll();
    names.RemoveAll();
    return eSuccess;
}
