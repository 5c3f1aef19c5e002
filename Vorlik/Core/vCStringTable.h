#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Core/vCString.h"

class vCStream;

// A 32-bit id of the string table: 3000000000 + n for application texts (n 0
// is the product name), 110000 + result code for the error texts.
using vStringID = u32;

// The user-visible texts of the application, each under an id and optionally
// a name, in load order. A value may hold several fields separated by "|".
//
// The file (system.vsf) is a sequence of records from offset 0 to its end:
// u32 id, a 32-bit word that is read and ignored, a name line and a value
// line, all 16-bit text lines as a file stream reads them. The line feed the
// line reader leaves for each line end is removed; nothing else is.
//
// Every look-up that finds nothing answers the missing-string text
// "%%String Table Error"; callers that must tell a missing entry from a real
// one test for its leading "%%". Names are kept, and look-ups by name work,
// only while keepNames is set; an empty name is never found.
class vCStringTable : public vCBaseObject {
public:
    vCArray<u32> ids;
    vCArray<vCString> values;
    vCArray<vCString> names;
    u32 keepNames { 0 };

    vCStringTable() = default;
    virtual ~vCStringTable();
    vCStringTable(const vCStringTable&) = delete;
    vCStringTable& operator=(const vCStringTable&) = delete;

    static vCStringTable* Create(bool keepNames);

    // Reads every record of an open file stream from its start. A record
    // whose id (or, while names are kept, whose name) is already in the
    // table is skipped, or with `replace` takes the old entry's place at the
    // end. 6 for a stream that is not an open file, the stream's code when a
    // read fails (16 for a record cut short), 5 when memory runs out; the
    // entries read before a failure stay.
    eResult Load(vCStream* stream, bool replace);
    // Empties the table and loads with `replace`.
    eResult Reload(vCStream* stream);
    // Open `path` (relative to the application's contents folder) and load it
    // without emptying the table first. The one-argument form empties the
    // table first and closes the file itself. Both answer the open's code
    // when the file cannot be opened (6 for an empty path, 17 for a missing
    // file). Defined by the file library (Vorlik/FileIO), which owns files.
    eResult LoadFile(const vCString& path, bool replace);
    eResult LoadFile(const vCString& path);

    // Look-ups; each answers a new string and never fails.
    vCString GetString(vStringID id, i32 field) const;
    vCString GetString(vStringID id) const;
    vCString GetStringByName(const vCString& name, i32 field) const;
    vCString GetStringByName(const vCString& name) const;
    // As GetStringByName with a field; writes the entry's id whenever the
    // name is found.
    vCString GetStringAndID(u32* outID, const vCString& name, i32 field) const;

    // Read a string-table file from its start up to the first record of that
    // id (or name) without loading it, and answer its field.
    static vCString FindInFile(vCStream* stream, vStringID id, i32 field);
    static vCString FindInFileByName(vCStream* stream, const vCString& name, i32 field);

    // 2 when the id exists already (nothing changes), 5 when memory runs out.
    eResult AddString(vStringID id, const vCString& value, const vCString& name);
    // 6 when the id (or name) is absent, or names are not kept.
    eResult SetString(vStringID id, const vCString& value);
    eResult SetStringByName(const vCString& name, const vCString& value);
    eResult RemoveString(vStringID id);
    eResult RemoveStringByName(const vCString& name);
    eResult RemoveAll();

    // "%%String Table Error".
    static vCString MissingString();
    // The field-th "|"-separated field of value, by the table's rule: an
    // empty value, a negative field, a field past the last "|" and a field
    // after a trailing "|" give the missing-string text.
    static vCString ExtractField(const vCString& value, i32 field);

private:
    i32 IndexOfID(vStringID id) const;
    i32 IndexOfName(const vCString& name) const;
    void RemoveEntry(i32 index);
    // Appends one entry, keeping the arrays parallel; 5 leaves them as they
    // were.
    eResult AppendEntry(vStringID id, const vCString& value, const vCString& name);
    // The record that matches id, or by its name while names are kept.
    i32 IndexOfRecord(vStringID id, const vCString& name) const;
};
