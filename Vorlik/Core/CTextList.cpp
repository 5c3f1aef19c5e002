/*
 * Keeps texts and their optional ids in two parallel arrays, edits them in step, and fills them
 * from resource records. A load locates the record and then appends entry by entry through
 * ReadPayload, so what the list held stays in front. Ids may be fewer than texts, so code that
 * touches both checks both counts, and PadIDs fills the gap before a new id is placed behind texts
 * without one. The pooled getters search the shared pool before they load anything.
 */
#include "Vorlik/Core/CTextList.h"

#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCResourceDirectory.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vResourceText.h"

namespace {

// GetID casts this to -1, so a padded entry and a missing one give callers the same answer.
constexpr u32 kNoID = 0xFFFFFFFF;

template<typename Key>
CTextList* CreateList(const Key& key, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CTextList, key, stream, directory);
}

template<typename Key, typename Find>
CTextList* PooledList(const Key& key, vCStream* stream, vCResourceDirectory* directory, Find find)
{
    vCAppServices* app = GetAppServices();
    CResourcePool* pool = app ? app->GetResourcePool(kTextListPool) : nullptr;
    // A non-null pool also proves that app is non-null, which the dereference in the lookup below
    // relies on.
    if (!pool)
        return nullptr;
    // Only text lists are added to pool 0.
    if (vCResourceObject* shared = find(*app))
        return static_cast<CTextList*>(shared);
    return AddNewToPool(*pool, CreateList(key, stream, directory));
}

}

CTextList::CTextList()
{
    type = kTextListResourceType;
}

vCString CTextList::GetString(i32 index)
{
    if (index < 0 || index >= strings.count)
        return vCString();
    current = index;
    return strings[index];
}

vCString CTextList::GetCurrentString() const
{
    // Removing entries does not adjust current, so it can point past the end by now; the range is
    // checked again for that reason.
    if (current < 0 || current >= strings.count)
        return vCString();
    return strings[current];
}

i32 CTextList::GetID(i32 index) const
{
    if (index < 0 || index >= strings.count || index >= ids.count)
        return -1;
    return i32(ids[index]);
}

eResult CTextList::SetString(i32 index, const vCString& text)
{
    if (index < 0 || index >= strings.count)
        return eBadParameter;
    return CopyString(strings[index], text);
}

eResult CTextList::SetString(i32 index, const vCString& text, u32 id)
{
    // Both ranges are checked before anything is written, so a refused call changes neither the
    // text nor the id.
    if (index < 0 || index >= strings.count || index >= ids.count)
        return eBadParameter;
    eResult result = CopyString(strings[index], text);
    if (result == eSuccess)
        ids[index] = id;
    return result;
}

// Only ever lengthens ids. With one id and a count of 3, slots 1 and 2 become kNoID and slot 0
// keeps its value; with a count of 1 or less nothing happens.
eResult CTextList::PadIDs(i32 count)
{
    i32 old = ids.count;
    if (old >= count)
        return eSuccess;
    eResult result = ids.SetSize(count);
    if (result != eSuccess)
        return result;
    for (i32 i = old; i < count; ++i)
        ids[i] = kNoID;
    return eSuccess;
}

eResult CTextList::AddString(const vCString& text, u32 id)
{
    return InsertAt(strings.count, text, id);
}

// Two examples. With three texts and no ids, index 1 pads ids to one entry and then inserts in
// both arrays, leaving four texts and two ids. With two texts and no ids, index 4 pads ids to two,
// grows the texts to four, pads ids to four and inserts, leaving five of each.
eResult CTextList::InsertAt(i32 index, const vCString& text, u32 id)
{
    if (index < 0)
        return eBadParameter;
    i32 oldStrings = strings.count;
    i32 oldIDs = ids.count;
    // The entries before the new one all get ids, so the new id lands beside
    // its text; the texts gain empty fillers up to index.
    i32 before = index < oldStrings ? index : oldStrings;
    eResult result = PadIDs(before);
    if (result == eSuccess && index > oldStrings)
        result = strings.SetSize(index);
    if (result == eSuccess)
        result = PadIDs(index);
    // Copying first means that running out of memory here is noticed before the insert has shifted
    // any entry.
    vCString copy;
    if (result == eSuccess)
        result = CopyString(copy, text);
    bool inserted = false;
    if (result == eSuccess) {
        result = strings.InsertAt(index, copy);
        inserted = result == eSuccess;
    }
    // The array copies by assignment, which cannot report running out of
    // memory; a short copy is that failure.
    if (result == eSuccess && strings[index].length != copy.length)
        result = eOutOfMemory;
    if (result == eSuccess)
        result = ids.InsertAt(index, id);
    // The new text must go before the sizes are cut back: SetSize drops entries from the end, so
    // for an insert in the middle it would lose an old text and keep the new one.
    if (result != eSuccess && inserted)
        strings.RemoveAt(index, 1);
    if (result != eSuccess) {
        // Back to the list as it was.
        if (strings.count > oldStrings)
            strings.SetSize(oldStrings);
        if (ids.count > oldIDs)
            ids.SetSize(oldIDs);
    }
    return result;
}

eResult CTextList::RemoveAt(i32 index)
{
    if (index < 0 || index >= strings.count)
        return eBadParameter;
    strings.RemoveAt(index, 1);
    // A text beyond the end of ids has no id to remove; otherwise both arrays close the gap
    // together.
    if (index < ids.count)
        ids.RemoveAt(index, 1);
    return eSuccess;
}

eResult CTextList::RemoveByID(u32 id)
{
    // Only indexes present in both arrays can match. Going from the last to the first keeps a
    // removal from shifting entries not yet looked at, so neighbouring duplicates all go. Passing
    // kNoID also removes padded entries.
    i32 last = (ids.count < strings.count ? ids.count : strings.count) - 1;
    for (i32 i = last; i >= 0; --i) {
        if (ids[i] == id)
            RemoveAt(i);
    }
    return eSuccess;
}

eResult CTextList::RemoveAll()
{
    for (i32 i = strings.count - 1; i >= 0; --i) {
        eResult result = RemoveAt(i);
        if (result != eSuccess)
            return result;
    }
    // Clears ids that had no text beside them, which the loop above does not reach.
    ids.RemoveAll();
    return eSuccess;
}

eResult CTextList::GetFromRes(vResourceID id, vCStream* stream, vCResourceDirectory* directory)
{
    Source source;
    eResult result = LocateByID(id, stream, directory, source);
    if (result != eSuccess)
        return result;
    return ReadPayload(source);
}

eResult CTextList::GetFromRes(const vCString& wanted, vCStream* stream, vCResourceDirectory* directory)
{
    Source source;
    eResult result = LocateByName(wanted, stream, directory, source);
    if (result != eSuccess)
        return result;
    return ReadPayload(source);
}

eResult CTextList::ReadPayload(const Source& source)
{
    vCStream* stream = source.stream;
    i32 exclusivity = 0;
    // The value is not used, but it has to be read to bring the stream to the count.
    eResult result = stream->ReadLong(exclusivity);
    if (result != eSuccess) {
        ReportError(eResReadError, "Error reading exclusivity");
        return result;
    }
    i32 count = 0;
    result = stream->ReadLong(count);
    if (result != eSuccess) {
        ReportError(eResReadError, "Error reading number of entries");
        return result;
    }
    u32 version = source.directory ? source.directory->version : 1;
    if (version != 1 && version != 2)
        return eSuccess;
    bool withIDs = version == 2;
    if (withIDs) {
        // Texts already in the list may lack ids. Padding them first makes the first id read land
        // at the same index as its text: after two such texts, both go to index 2.
        result = PadIDs(strings.count);
        if (result != eSuccess)
            return result;
    }
    // A count larger than the record holds reads on into whatever follows
    // and ends with the stream's code at the end of the file; every entry
    // read takes at least one unit, so a huge count cannot loop for long.
    for (i32 i = 0; i < count; ++i) {
        // A zero or negative count never gets here. When a later read fails, the entries appended
        // before it stay in the list.
        vCString text;
        result = ReadResourceLine(stream, text);
        if (result != eSuccess)
            return result;
        u32 entryID = 0;
        if (withIDs) {
            result = stream->ReadULong(entryID);
            if (result != eSuccess)
                return result;
        }
        result = AppendStringCopy(strings, text);
        if (result != eSuccess)
            return result;
        if (withIDs) {
            result = ids.Add(entryID);
            if (result != eSuccess) {
                // Takes back the text just appended, so that a failed id does not leave it without
                // a partner.
                strings.RemoveAt(strings.count - 1, 1);
                return result;
            }
        }
    }
    return eSuccess;
}

CTextList* CTextList::CreateFromRes(vResourceID id, vCStream* stream, vCResourceDirectory* directory)
{
    return CreateList(id, stream, directory);
}

CTextList* CTextList::CreateFromRes(const vCString& name, vCStream* stream, vCResourceDirectory* directory)
{
    return CreateList(name, stream, directory);
}

CTextList* CTextList::GetPooledFromRes(vResourceID id, vCStream* stream, vCResourceDirectory* directory)
{
    return PooledList(id, stream, directory,
        [id](vCAppServices& app) { return app.FindResourceByID(kTextListPool, id); });
}

CTextList* CTextList::GetPooledFromRes(const vCString& name, vCStream* stream, vCResourceDirectory* directory)
{
    // Capturing name by reference is enough, since the lookup runs before this call returns.
    return PooledList(name, stream, directory,
        [&name](vCAppServices& app) { return app.FindResourceByName(kTextListPool, name); });
}
