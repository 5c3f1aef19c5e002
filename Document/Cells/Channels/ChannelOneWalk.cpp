// CodeChannel: a channel coded into a memory block in one walk over the
// cells, each band kept in the form it favours and only the bands in the
// losing form redone at the end.
#include "Document/Cells/CellChannels.h"

#include "Document/Cells/Channels/ChannelBands.h"

namespace {

// What the one-walk coder holds of one band: its raw bytes in their place
// in the body, its run-length rows in the side buffer, or both.
struct CodedBand {
    Band band;
    u8 empty;
    u8 rawDone;
    u8 rleDone;
    i64 rleAt;
    i64 rleBytes;
};

// The one-walk coder's state over one channel. Each band is gathered once
// and measured by the plain measurer's budgets (so the same form wins),
// then kept in the form it favours: raw in the body, or run-length rows in
// a side buffer, coded from the pair bits the measuring found. Only the
// bands kept in the form that loses overall are redone at the end:
// run-length rows coded from their raw bytes, or raw bytes gathered again
// from the cells. A map that favours one form all over is walked once.
struct OneWalk {
    OneWalk(const CPaintCellMap& map_, i32 width_, i32 height_, i32 vw, u8* body_)
        : map(map_)
        , width(width_)
        , height(height_)
        , raw(i64(width_) * height_ * vw)
        , body(body_)
        , bandRows(BandRows(i64(width_) * 4))
        , values(i32(i64(width_) * bandRows))
        , bits(width_, bandRows)
        , bands(height_)
    {
    }
    bool Usable() const { return bandRows > 0 && values.data && bits.Usable() && bands.data; }
    u8* RawAt(const Band& band, i32 vw) const { return body + i64(band.firstRow) * width * vw; }
    u64* BitsOf(i32 r) const { return bits.Bits().RowWords(r); }
    // Room for bytes more in the side buffer.
    bool ReserveRle(i64 bytes)
    {
        i64 want = rleUsed + bytes;
        if (want <= rle.count)
            return true;
        i64 grown = std::max(want, std::min<i64>(i64(rle.count) * 2, INT32_MAX));
        return grown <= INT32_MAX && rle.SetSize(i32(grown), false);
    }

    const CPaintCellMap& map;
    i32 width, height;
    i64 raw;
    u8* body;
    i32 bandRows;
    CMemBlockT<u32> values;
    // The pair bits of the band's rows.
    BandBitsBlock bits;
    CMemBlockT<CodedBand> bands;
    i32 bandCount { 0 };
    CMemBlockT<u8> rle;
    i64 rleUsed { 0 };
    // Run-length bytes so far, -1 once the raw form has won.
    i64 total { 0 };
};

// Adds the run-length bytes of a gathered band's rows to w.total from the
// pair bits the gather left in w.bits; answers the band's share, or -1
// once the raw form has won.
template<i32 Channel>
i64 MeasureCodedBand(OneWalk& w, const CodedBand& b)
{
    i64 before = w.total;
    if (!MeasureBandRowsOf<Channel>(b.band, b.empty, w.bits.Bits(), w.width, w.raw, &w.total))
        return -1;
    return w.total - before;
}

// The band's run-length rows into the side buffer, from the pair bits the
// measuring left.
template<i32 Channel>
bool KeepCodedBand(OneWalk& w, CodedBand& b, const u8* rows)
{
    if (!w.ReserveRle(b.rleBytes))
        return false;
    CodeBandRuns<Channel>(b.band, b.empty, rows, w.bits.Bits(), w.width, w.rle.data + w.rleUsed);
    b.rleAt = w.rleUsed;
    w.rleUsed += b.rleBytes;
    b.rleDone = 1;
    return true;
}

// Gathers, measures and keeps one band. Colours go straight into the body
// while the bands before favoured raw: a map painted all over never passes
// through the band buffer.
template<i32 Channel>
eResult WalkBand(OneWalk& w, const Band& band, bool* rawFavoured)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    CodedBand& b = w.bands.data[w.bandCount++];
    b = CodedBand { band, 0, 0, 0, 0, 0 };
    u8* rawAt = w.RawAt(band, vw);
    const u8* rows = reinterpret_cast<const u8*>(w.values.data);
    // The pair bits only while the run-length form can still win.
    BandBits bits = w.bits.Bits();
    const BandBits* measuring = w.total >= 0 ? &bits : nullptr;
    if (vw == 4 && *rawFavoured) {
        b.empty = GatherRawBandOf<Channel>(w.map, band, w.width, rawAt, measuring);
        b.rawDone = 1;
        rows = rawAt;
    } else {
        b.empty = GatherBandOf<Channel>(w.map, band, w.width, w.values.data, measuring);
    }
    b.rleBytes = w.total >= 0 ? MeasureCodedBand<Channel>(w, b) : -1;
    *rawFavoured = b.rleBytes < 0 || b.rleBytes >= i64(band.rows) * w.width * vw;
    if (!*rawFavoured)
        return KeepCodedBand<Channel>(w, b, rows) ? eSuccess : eOutOfMemory;
    if (!b.rawDone) {
        NarrowValues<vw>(w.values.data, i64(band.rows) * w.width, rawAt);
        b.rawDone = 1;
    }
    return eSuccess;
}

// The run-length body from the kept bands, coding those kept raw from
// their raw bytes; into out, which holds total bytes and one row's worst
// coding more. False when the body does not come to the total the
// measuring found: the pair bits disagree with it, and a body of another
// size (or one run on past its buffer) must not be written.
template<i32 Channel>
bool AssembleCoded(OneWalk& w, u8* out)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    const u8* end = out + w.total;
    u8* p = out;
    for (i32 i = 0; i < w.bandCount; ++i) {
        const CodedBand& b = w.bands.data[i];
        if (b.rleDone) {
            if (b.rleBytes > end - p)
                return false;
            memcpy(p, w.rle.data + b.rleAt, size_t(b.rleBytes));
            p += b.rleBytes;
            continue;
        }
        const u8* in = w.RawAt(b.band, vw);
        for (i32 r = 0; r < b.band.rows; ++r) {
            if (b.empty) {
                p = PutZeroRow<Channel>(p, w.width);
            } else {
                u32* values = w.values.data;
                for (i32 x = 0; x < w.width; ++x, in += vw)
                    values[x] = TakeValue(in, vw);
                const u8* row = reinterpret_cast<const u8*>(values);
                FillPairBits<Channel>(row, w.width, w.BitsOf(0));
                p += CodeRunsByBits<Channel>(row, w.BitsOf(0), w.width, p);
            }
            if (p > end)
                return false;
        }
    }
    return p == end;
}

// The raw body: the bands kept only run-length coded are gathered again.
template<i32 Channel>
void AssembleRaw(OneWalk& w)
{
    constexpr i32 vw = CellChannelWidth(Channel);
    for (i32 i = 0; i < w.bandCount; ++i) {
        const CodedBand& b = w.bands.data[i];
        if (b.rawDone)
            continue;
        u8* at = w.RawAt(b.band, vw);
        if (b.empty)
            memset(at, 0, size_t(i64(b.band.rows) * w.width * vw));
        else
            GatherRawBandOf<Channel>(w.map, b.band, w.width, at);
    }
}

// Walks the map and leaves the chosen form's body in place; answers the
// body's bytes in *bodyBytes and whether it is run-length coded.
template<i32 Channel>
eResult CodeOneWalkOf(OneWalk& w, i64* bodyBytes, u32* useRLE)
{
    bool rawFavoured = true;
    eResult result = ForEachBand(w.height, w.bandRows, [&](const Band& band) {
        return WalkBand<Channel>(w, band, &rawFavoured);
    });
#if defined(__SSE2__)
    // The streamed stores are ordered before whatever reads the block next.
    _mm_sfence();
#endif
    if (result != eSuccess)
        return result;
    *useRLE = w.total >= 0 && kChannelHeaderBytes + w.total < w.raw - 10;
    if (!*useRLE) {
        AssembleRaw<Channel>(w);
        *bodyBytes = w.raw;
        return eSuccess;
    }
    *bodyBytes = w.total;
    if (w.rleUsed == w.total) {
        // Every band was kept coded: the side buffer is the body.
        memcpy(w.body, w.rle.data, size_t(w.total));
        return eSuccess;
    }
    // Room for the total and one row coded a run per value past it.
    i64 room = w.total + i64(w.width) * (4 + CellChannelWidth(Channel));
    CMemBlockT<u8> coded;
    if (room > INT32_MAX || !coded.SetSize(i32(room), false))
        return eOutOfMemory;
    if (!AssembleCoded<Channel>(w, coded.data))
        return eObjectDamaged;
    memcpy(w.body, coded.data, size_t(w.total));
    return eSuccess;
}

}

eResult CodeChannel(const CPaintCellMap& map, i32 channel, vCMemFile& block, u32* useRLE)
{
    *useRLE = 0;
    i32 vw = CellChannelWidth(channel);
    if (vw == 0)
        return eBadParameter;
    i64 width = map.Width();
    i64 height = map.Height();
    i64 raw = width * height * vw;
    i64 blockBytes = kChannelHeaderBytes + raw;
    bool oneWalk = width > 8 && height > 8 && raw > 16 && blockBytes < INT32_MAX - 4096 &&
        block.position == block.length && block.block;
    if (oneWalk && BandRows(width * 4) == 0)
        oneWalk = false;
    if (!oneWalk) {
        MeasureChannel(map, channel, useRLE);
        return WriteChannel(map, &block, channel, !*useRLE);
    }
    i64 start = block.length;
    eResult result = block.ExtendSize(i32(blockBytes));
    if (result != eSuccess)
        return result;
    OneWalk walk(map, i32(width), i32(height), vw, block.block->data + start + kChannelHeaderBytes);
    i64 bodyBytes = 0;
    result = walk.Usable() ? eSuccess : eOutOfMemory;
    if (result == eSuccess)
        result = WithChannel(channel,
            [&](auto c) { return CodeOneWalkOf<decltype(c)::value>(walk, &bodyBytes, useRLE); });
    if (result != eSuccess) {
        *useRLE = 0;
        block.length = start;
        return result;
    }
    block.length = start + kChannelHeaderBytes + bodyBytes;
    vCMemFile header;
    result = WriteChannelHeader(&header, i32(width), i32(height), channel, !*useRLE);
    if (result != eSuccess)
        return result;
    memcpy(block.block->data + start, header.block->data, kChannelHeaderBytes);
    block.position = block.length;
    return eSuccess;
}
