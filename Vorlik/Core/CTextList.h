#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCResourceObject.h"
#include "Vorlik/Core/vCString.h"

// An ordered list of texts, each optionally with a 32-bit id naming what the
// entry stands for (a menu command, a colour model). Menus, popups and text
// widgets are filled from these; loaded lists are shared through pool 0.
//
// Payload of a 'txlt' record: i32 exclusivity (read, not kept), i32 count,
// then count entries: a text line and, in version 2 files only, an i32 id.
// A version 1 file (or a load without a directory) has no ids; any other
// version loads no entry.
class CTextList : public vCResourceObject {
public:
    // Index of the entry last fetched with GetString.
    i32 current { 0 };
    vCArray<vCString> strings;
    // Index-parallel to strings; shorter (usually empty) for lists without ids.
    vCArray<u32> ids;

    CTextList();
    ~CTextList() override = default;

    // A copy of the text at index, which becomes current; empty when index is
    // outside the list (current then stays).
    vCString GetString(i32 index);
    vCString GetCurrentString() const;
    // The id at index; -1 when index is outside the texts or the ids.
    i32 GetID(i32 index) const;
    i32 GetCount() const { return strings.count; }

    // 6 when index is outside the list (or, with an id, outside the ids); 5
    // when memory runs out.
    eResult SetString(i32 index, const vCString& text);
    eResult SetString(i32 index, const vCString& text, u32 id);
    // Appends text and id. In a list whose earlier entries have no ids, those
    // entries are given the id -1 first, so the new id stands beside its
    // text. 5, with the list unchanged, when memory runs out.
    eResult AddString(const vCString& text, u32 id);
    // Inserts before index; at or past the end, the list grows so the new
    // entry lands at index, the entries in between being empty texts with
    // the id -1. 6 for a negative index, 5 when memory runs out.
    eResult InsertAt(i32 index, const vCString& text, u32 id);
    // 6 when index is outside the texts.
    eResult RemoveAt(i32 index);
    // Removes every entry whose id is id.
    eResult RemoveByID(u32 id);
    eResult RemoveAll();

    // Load from a 'txlt' record, appending to what the list holds. The
    // stream and directory work as for every resource (vCResourceObject).
    virtual eResult GetFromRes(vResourceID id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    virtual eResult GetFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);

    // A new list loaded from the record, or null.
    static CTextList* CreateFromRes(vResourceID id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CTextList* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
    // The shared list from pool 0, loaded and added there on first use; null
    // when it cannot be loaded or pooled, or there is no application. The
    // caller must not delete it.
    static CTextList* GetPooledFromRes(vResourceID id, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
    static CTextList* GetPooledFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);

private:
    eResult ReadPayload(const Source& source);
    // Gives every text before `count` an id, -1 where it has none.
    eResult PadIDs(i32 count);
};
