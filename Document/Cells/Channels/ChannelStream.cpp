// StreamChannel: a channel written to a stream as it is measured, in the
// form the first band favours, and written again from its start when the
// whole map settles on the other.
#include "Document/Cells/CellChannels.h"

#include <typeinfo>

#include "Document/Cells/Channels/ChannelBands.h"

namespace {

// The streaming writer's state over one channel. Each band is gathered
// once, measured by the plain measurer's budgets and, while it is still in
// the cache, written in the form the first band favoured. The guess is
// written only while it cannot leave bytes past the block's final end: when
// the measuring ends in the other form, the block is written again from its
// start over what the guess left, and nothing the guess wrote outlasts it.
struct StreamWalk {
    StreamWalk(const CPaintCellMap& map_, vCStream* stream_, i32 width_, i32 height_, i32 vw)
        : map(map_)
        , stream(stream_)
        , width(width_)
        , height(height_)
        , raw(i64(width_) * height_ * vw)
        , bandRows(BandRows(i64(width_) * 4))
        , values(i32(i64(width_) * bandRows))
        , coded(i32(i64(width_) * bandRows * (4 + vw)))
        , bits(width_, bandRows)
    {
    }
    bool Usable() const { return bandRows > 0 && values.data && coded.data && bits.Usable(); }

    const CPaintCellMap& map;
    vCStream* stream;
    i32 width, height;
    i64 raw;
    i32 bandRows;
    CMemBlockT<u32> values;
    CMemBlockT<u8> coded;
    BandBitsBlock bits;
    // Run-length bytes so far, -1 once the raw form has won.
    i64 total { 0 };
    // Body bytes written in the guessed form.
    i64 written { 0 };
    bool started { false };
    bool guessRLE { false };
    bool writing { true };
    // The raw form has won and the guess was not raw: the walk ends early.
    bool stopped { false };
};

// Whether the band may be written in the guessed form: no byte of it may
// land past the end of the block the measuring will settle on. Raw then
// ends at raw; run-length at the final total, at least what is counted so
// far and one repeat run for every row left.
template<i32 Channel>
bool GuessStillSafe(const StreamWalk& w, const Band& band, i64 bandBytes)
{
    constexpr i64 vw = CellChannelWidth(Channel);
    if (w.guessRLE)
        return bandBytes >= 0 && w.written + bandBytes <= w.raw;
    if (w.total < 0)
        return true;
    i64 rowsLeft = i64(w.height) - band.firstRow - band.rows;
    return w.written + bandBytes <= w.total + rowsLeft * (4 + vw);
}

template<i32 Channel>
eResult StreamBand(StreamWalk& w, const Band& band)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    BandBits pairs = w.bits.Bits();
    bool measuring = w.total >= 0;
    if (!measuring && !w.writing) {
        w.stopped = true;
        return eFileIOError;
    }
    i64 rawBytes = i64(band.rows) * w.width * vw;
    bool empty = false;
    i64 bandRle = -1;
    if (measuring) {
        empty = w.writing ? GatherBandOf<Channel>(w.map, band, w.width, w.values.data, &pairs)
                          : GatherBandPairsOf<Channel>(w.map, band, w.width, pairs);
        i64 before = w.total;
        MeasureBandRowsOf<Channel>(band, empty, pairs, w.width, w.raw, &w.total);
        bandRle = w.total >= 0 ? w.total - before : -1;
    } else {
        // Raw has won and raw is being written: the values alone, narrowed.
        GatherRawBandOf<Channel>(w.map, band, w.width, w.coded.data);
    }
    if (!w.started) {
        w.started = true;
        w.guessRLE = bandRle >= 0 && bandRle < rawBytes;
        eResult result = WriteChannelHeader(w.stream, w.width, w.height, Channel, !w.guessRLE);
        if (result != eSuccess)
            return result;
    }
    if (w.writing)
        w.writing = GuessStillSafe<Channel>(w, band, w.guessRLE ? bandRle : rawBytes);
    if (!w.writing) {
        if (w.total < 0) {
            w.stopped = true;
            return eFileIOError;
        }
        return eSuccess;
    }
    const u8* out = w.coded.data;
    i64 bytes = 0;
    if (w.guessRLE) {
        bytes = CodeBandRuns<Channel>(band, empty, reinterpret_cast<const u8*>(w.values.data), pairs, w.width,
            w.coded.data);
    } else if (measuring) {
        if constexpr (vw == 4)
            out = reinterpret_cast<const u8*>(w.values.data);
        else
            NarrowValues<vw>(w.values.data, i64(band.rows) * w.width, w.coded.data);
        bytes = rawBytes;
    } else {
        bytes = rawBytes;
    }
    eResult result = w.stream->Write(out, i32(bytes));
    if (result == eSuccess)
        w.written += bytes;
    return result;
}

// Whether the stream can go back to a place it has passed.
bool CanSeekBack(vCStream* stream)
{
    i64 at = stream->GetPosition();
    return at >= 0 && stream->Seek(at) == eSuccess;
}

}

eResult StreamChannel(const CPaintCellMap& map, vCStream* stream, i32 channel, i64* size, u32* useRLE)
{
    *useRLE = 0;
    *size = 0;
    i32 vw = CellChannelWidth(channel);
    if (!stream || vw == 0)
        return eBadParameter;
    i64 width = map.Width();
    i64 height = map.Height();
    i64 raw = width * height * vw;
    if (width <= 8 || height <= 8 || raw <= 16) {
        *size = raw + kChannelHeaderBytes;
        return WriteChannel(map, stream, channel, true);
    }
    i64 start = stream->GetPosition();
    // A plain memory stream written at its end takes the body straight
    // into its block (CodeChannel): no band passes through the band buffer
    // and is then copied in. Streams made from it may count or refuse
    // writes, so they go the way every other stream goes.
    if (typeid(*stream) == typeid(vCMemFile)) {
        vCMemFile* memory = static_cast<vCMemFile*>(stream);
        if (memory->block && memory->position == memory->length &&
            kChannelHeaderBytes + raw < INT32_MAX - 4096 && BandRows(width * 4) > 0) {
            eResult result = CodeChannel(map, channel, *memory, useRLE);
            if (result == eSuccess)
                *size = memory->length - start;
            // Short of memory for its worst-case block, the bands are
            // streamed through the buffer instead.
            if (result != eOutOfMemory)
                return result;
        }
    }
    StreamWalk walk(map, stream, i32(width), i32(height), vw);
    if (!walk.Usable() || !CanSeekBack(stream)) {
        *size = MeasureChannel(map, channel, useRLE);
        return WriteChannel(map, stream, channel, !*useRLE);
    }
    eResult result = WithChannel(channel, [&](auto c) {
        return ForEachBand(i32(height), walk.bandRows,
            [&](const Band& band) { return StreamBand<decltype(c)::value>(walk, band); });
    });
    if (result != eSuccess && !walk.stopped)
        return result;
    *useRLE = walk.total >= 0 && kChannelHeaderBytes + walk.total < raw - 10;
    *size = *useRLE ? kChannelHeaderBytes + walk.total : raw + kChannelHeaderBytes;
    if (walk.stopped || !walk.writing || walk.guessRLE != bool(*useRLE)) {
        // The guess lost: the block again from its start, in the form that won.
        result = stream->Seek(start);
        if (result == eSuccess)
            result = WriteChannel(map, stream, channel, !*useRLE);
        if (result != eSuccess)
            return result;
    }
    return stream->GetPosition() - start == *size ? eSuccess : eFileIOError;
}
