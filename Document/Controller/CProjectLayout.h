#pragma once

#include "Vorlik/Core/Types.h"

class vCStream;

// What a painting file holds, seen from its fields' tags and lengths alone,
// before anything of it is read: whether it is in the current format or the
// older one where its header lines cannot tell, and whether it is whole as
// this program writes it. A file of the current format holds nothing but
// the fields the writer puts there, in the writer's order, each layer
// record with its own fields in theirs; one that holds anything else, or
// lacks a field the writer always puts, was cut short or changed, and read
// field by field it would open as less than it holds without a word.
class CProjectLayout {
public:
    // Walks the fields from `first` to the end of the stream. The stream's
    // position is left anywhere.
    static CProjectLayout Survey(vCStream& stream, i64 first);

    // A field runs past the end of the file, or the file ends inside a
    // field's header: the file was cut short.
    bool IsCut() const { return cut; }
    bool HoldsLayers() const { return layers > 0; }
    // Fields that only the older format has (its images, brush and paper
    // settings), and fields that only the current format has.
    bool HoldsOlderFields() const { return olderFields; }
    bool HoldsCurrentFields() const { return currentFields; }
    i32 TracingImages() const { return tracingImages; }
    // Every field is one the writer puts, in its place, the ones it always
    // puts are all there, and every layer record is whole.
    bool IsWholeCurrent() const;

private:
    void AddField(vCStream& stream, u32 tag, i64 start, i64 length);
    void Place(u32 tag);

    bool cut { false };
    // A field the walk could not go past (a length of 0 or less).
    bool stopped { false };
    bool olderFields { false };
    bool currentFields { false };
    bool unknownField { false };
    bool outOfPlace { false };
    bool brokenRecord { false };
    i32 layers { 0 };
    i32 tracingImages { 0 };
    // The place of the last field in the writer's order, and the places
    // seen (a bit each).
    i32 lastPlace { -1 };
    u32 seen { 0 };
};
