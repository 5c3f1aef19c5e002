/*
 * Writes the image chunks of image and mask widgets and works out which record such a widget will
 * load. Each chunk is written as it is met, and its name or index is noted in record.loads. When
 * the block ends, the finishing step cuts those notes down to one load at most, and once all
 * records exist the last check looks that load up by name. The steps must run in that order: index
 * notes have neither name nor type, and only the finishing step removes them.
 */
#include "ImageWidgetRecords.h"

#include <map>

#include "Arguments.h"
#include "Utf.h"

namespace vrc {

namespace {

// The kind decides how the argument is read: the two names become text, the other three become one
// 32-bit word.
enum class ImageChunk { ImageName, ListName, ListIndex, Flag, Word };

struct ImageChunkRow {
    const char* tag;
    ImageChunk kind;
};

// Each tag needs four characters, because the writer picks them out by position to build the type
// word.
constexpr ImageChunkRow kImageChunks[] = {
    { "imag", ImageChunk::ImageName },
    { "imls", ImageChunk::ListName },
    { "imlx", ImageChunk::ListIndex },
    { "imsh", ImageChunk::Flag },
    { "stim", ImageChunk::Flag },
    { "imcm", ImageChunk::Word },
};

const ImageChunkRow* FindImageChunk(const std::string& keyword)
{
    for (const ImageChunkRow& row : kImageChunks) {
        if (keyword == row.tag)
            return &row;
    }
    return nullptr;
}

// A mask widget loads its list as iml8, so naming an imlt list there fails the type check later.
uint32_t ListTypeOf(uint32_t widgetType)
{
    return widgetType == kMaskWidgetType ? kImageList8Type : kImageListType;
}

// The text as the widget block reader takes it: a pad unit, then the NUL.
void WriteBlockText(ByteWriter& out, const std::u16string& text)
{
    out.Units(text);
    out.Unit(u'\n');
    out.Unit(u'\0');
}

}

bool IsImageWidgetChunk(uint32_t widgetType, const std::string& keyword)
{
    return (widgetType == kImWidgetType || widgetType == kMaskWidgetType) && FindImageChunk(keyword);
}

// The keyword must already have passed IsImageWidgetChunk, as the table lookup is dereferenced
// untested, and record.type must be set, as it selects the list type.
bool WriteImageWidgetChunk(const Statement& item, ByteWriter& out, ResourceRecord& record, Diagnostics& diagnostics)
{
    const ImageChunkRow& row = *FindImageChunk(item.keyword);
    Arguments arguments(item, diagnostics);
    if (!arguments.Expect(1, (item.keyword + " <value>").c_str()))
        return false;
    const uint32_t tag = MakeType(row.tag[0], row.tag[1], row.tag[2], row.tag[3]);
    if (row.kind == ImageChunk::ImageName || row.kind == ImageChunk::ListName) {
        std::u16string name;
        if (!arguments.Name(0, name))
            return false;
        // Output starts only once the argument has parsed, so a refused line adds nothing to the
        // block or to the loads.
        out.U32(tag);
        WriteBlockText(out, name);
        uint32_t type = row.kind == ImageChunk::ImageName ? kImageType : ListTypeOf(record.type);
        record.loads.push_back({ name, item.arguments[0].where, type, -1 });
        return true;
    }
    uint32_t word = 0;
    if (row.kind == ImageChunk::Flag) {
        int64_t value = 0;
        if (!arguments.Integer(0, 0, 1, value, "a flag"))
            return false;
        word = uint32_t(value);
    } else if (row.kind == ImageChunk::ListIndex) {
        int64_t value = 0;
        if (!arguments.Integer(0, 0, 0x7FFFFFFF, value, "a list index"))
            return false;
        word = uint32_t(value);
        // Type 0 marks a bare index; the finishing step tells it from the named loads by that.
        record.loads.push_back({ u"", item.arguments[0].where, 0, value });
    } else if (!arguments.Word32(0, word, "the value")) {
        return false;
    }
    out.U32(tag);
    out.U32(word);
    return true;
}

// Later chunks replace earlier ones of their sort, and the index is independent of its position:
// imls "a", imlx 3, imls "b" keeps "b" with index 3.
bool FinishImageWidgetChunks(ResourceRecord& record, Diagnostics& diagnostics)
{
    if (record.type != kImWidgetType && record.type != kMaskWidgetType)
        return true;
    const RecordReference* image = nullptr;
    const RecordReference* list = nullptr;
    const RecordReference* index = nullptr;
    for (const RecordReference& load : record.loads) {
        if (load.type == kImageType)
            image = &load;
        else if (load.type != 0)
            list = &load;
        else
            index = &load;
    }
    std::vector<RecordReference> kept;
    // An empty image name counts as no image, so the list can still be chosen.
    if (image && !image->name.empty()) {
        if (list && !list->name.empty())
            diagnostics.Warning(list->where, "the list is ignored: the widget loads its image \""
                    + Describe(image->name) + "\"");
        kept.push_back(*image);
    } else if (list && !list->name.empty()) {
        kept.push_back(*list);
        kept.back().listIndex = index ? index->listIndex : 0;
    }
    // The three pointers aim into record.loads, so it is replaced only after the chosen entry has
    // been copied.
    record.loads = kept;
    return true;
}

void CheckImageWidgetLoads(const std::vector<ResourceRecord>& records, Diagnostics& diagnostics)
{
    std::map<std::u16string, const ResourceRecord*> byName;
    // emplace keeps the first record of a name, so a duplicate never displaces it.
    for (const ResourceRecord& record : records)
        byName.emplace(record.name, &record);
    for (const ResourceRecord& record : records) {
        for (const RecordReference& load : record.loads) {
            auto found = byName.find(load.name);
            if (found == byName.end()) {
                diagnostics.Error(load.where, "no " + TypeName(load.type) + " record is named \""
                        + Describe(load.name) + "\"");
                continue;
            }
            const ResourceRecord& target = *found->second;
            if (target.type != load.type) {
                diagnostics.Error(load.where, "\"" + Describe(load.name) + "\" is a " + TypeName(target.type)
                        + " record; a " + TypeName(record.type) + " widget loads it as " + TypeName(load.type));
                continue;
            }
            int64_t count = int64_t(target.references.size());
            // An image load carries -1 and always passes. A list of 3 takes 0 to 2, and an empty
            // list refuses even the default 0.
            if (load.listIndex >= count) {
                diagnostics.Error(load.where, "list index " + std::to_string(load.listIndex) + " is outside \""
                        + Describe(load.name) + "\", which holds " + std::to_string(count) + " images");
            }
        }
    }
}

}
