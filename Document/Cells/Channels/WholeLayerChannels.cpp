// The whole-layer channel forms: a channel measured (one channel, or all
// in one walk over the cells), written and read band by band inside each
// row of tiles, over the bands of ChannelBands.h.
#include "Document/Cells/CellChannels.h"

#include "Document/Cells/Channels/ChannelBands.h"

i64 MeasureChannel(const CPaintCellMap& map, i32 channel, u32* useRLE)
{
    i64 width = map.Width();
    i64 height = map.Height();
    i64 vw = CellChannelWidth(channel);
    i64 raw = width * height * vw;
    *useRLE = 0;
    if (width <= 8 || height <= 8 || raw <= 16 || vw == 0)
        return raw + kChannelHeaderBytes;
    // Only the pair bits: the measurer keeps no values.
    i32 bandRows = BandRows(width * 4);
    BandBitsBlock bits { i32(width), bandRows };
    if (bandRows == 0 || !bits.Usable())
        return MeasureChannelPlain(map, channel, useRLE);
    i64 total = WithChannel(channel, [&](auto c) {
        return MeasureBandsOf<decltype(c)::value>(map, i32(width), i32(height), raw, bandRows, bits.Bits());
    });
    if (total >= 0 && kChannelHeaderBytes + total < raw - 10) {
        *useRLE = 1;
        return kChannelHeaderBytes + total;
    }
    return raw + kChannelHeaderBytes;
}

void MeasureChannels(const CPaintCellMap& map, i64 sizes[kCellChannelCount], u32 useRLE[kCellChannelCount])
{
    i64 width = map.Width();
    i64 height = map.Height();
    i64 raw[kCellChannelCount];
    i64 totals[kCellChannelCount];
    for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
        raw[ch] = width * height * CellChannelWidth(ch);
        totals[ch] = -1;
        useRLE[ch] = 0;
        sizes[ch] = raw[ch] + kChannelHeaderBytes;
    }
    // The narrowest channel's raw size is width × height, past 16 here.
    if (width <= 8 || height <= 8)
        return;
    // Bands whose cells stay in the cache while every channel is taken
    // from them: only the first channel's gather waits for memory.
    i32 bandRows = BandRows(width * 8);
    BandBitsBlock bits { i32(width), bandRows };
    if (bandRows == 0 || !bits.Usable()) {
        for (i32 ch = 0; ch < kCellChannelCount; ++ch)
            sizes[ch] = MeasureChannel(map, ch, &useRLE[ch]);
        return;
    }
    for (i64& total : totals)
        total = 0;
    ForEachBand(i32(height), bandRows, [&](const Band& band) {
        bool measuring = false;
        for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
            if (totals[ch] < 0)
                continue;
            WithChannel(ch, [&](auto c) {
                constexpr i32 channel = decltype(c)::value;
                bool empty = GatherBandPairsOf<channel>(map, band, i32(width), bits.Bits());
                MeasureBandRowsOf<channel>(band, empty, bits.Bits(), i32(width), raw[ch], &totals[ch]);
            });
            measuring = measuring || totals[ch] >= 0;
        }
        // Every channel has gone raw: the rest of the map cannot change that.
        return measuring ? eSuccess : eFileIOError;
    });
    for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
        if (totals[ch] >= 0 && kChannelHeaderBytes + totals[ch] < raw[ch] - 10) {
            useRLE[ch] = 1;
            sizes[ch] = kChannelHeaderBytes + totals[ch];
        }
    }
}

eResult WriteChannel(const CPaintCellMap& map, vCStream* stream, i32 channel, bool raw)
{
    if (!stream || CellChannelWidth(channel) == 0)
        return eBadParameter;
    i32 width = map.Width();
    i32 height = map.Height();
    BandBuffers buffers(width, CellChannelWidth(channel), raw);
    if (width <= 0 || height <= 0 || buffers.rows == 0)
        return WriteChannelPlain(map, stream, channel, raw);
    eResult result = WriteChannelHeader(stream, width, height, channel, raw);
    if (result != eSuccess)
        return result;
    return WithChannel(channel,
        [&](auto c) { return WriteBandsOf<decltype(c)::value>(map, stream, width, height, raw, buffers); });
}

eResult ReadChannel(CPaintCellMap& map, vCStream* stream, i32 expectedChannel, bool resize)
{
    i32 width = 0, height = 0;
    u32 coded = 0;
    eResult result = ReadChannelHeader(map, stream, expectedChannel, resize, &width, &height, &coded);
    if (result != eSuccess)
        return result;
    vCMemFile buffer;
    i32 chunkRows = SizeChunkBuffer(buffer, width, &result);
    if (chunkRows == 0)
        return result;
    i64 rowBytes = i64(width) * CellChannelWidth(expectedChannel);
    // Bands of whole chunks, so a cut body keeps what the plain reader keeps.
    i32 bandRows = BandRows(rowBytes);
    bandRows -= bandRows % chunkRows;
    CMemBlockT<u8> band;
    if (!coded && bandRows > 0 && band.SetSize(i32(rowBytes * bandRows), false)) {
        return WithChannel(expectedChannel, [&](auto c) {
            return ReadRawBandsOf<decltype(c)::value>(map, stream, width, height, chunkRows, band.data, bandRows);
        });
    }
    CPaintCellNav nav(&map);
    if (coded)
        return ReadCodedBody(map, stream, buffer, nav, expectedChannel, height);
    return ReadRawBody(map, stream, buffer, nav, expectedChannel, width, height, chunkRows);
}
