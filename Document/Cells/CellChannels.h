#pragma once

#include "Document/Cells/eCellChannel.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class CPaintCellMap;
class vCStream;
class vCMemFile;

// A layer's cells stored channel by channel. Each channel block is a header
// {i32 width, i32 height, i32 channel, u32 coded} and `height` rows, either
// raw (every value in turn) or run-length coded: runs of a u32 count word
// and values, a repeat run (count < 2^31) carrying one value for `count`
// cells, a literal run (0x80000000 | n) carrying n values. No run crosses
// its row's end. Cells of missing tiles count as empty cells, and the RGB of
// transparent colours is not kept: such cells compare equal.
//
// The run-splitting rule is the format's, so output is reproducible byte for
// byte: a literal run stops just before a pair of equal neighbours and takes
// the pair's first cell.

constexpr i32 kChannelHeaderBytes = 16;

// The exact size of the block WriteChannel will write, header included; in
// useRLE whether the run-length form is the smaller.
i64 MeasureChannel(const CPaintCellMap& map, i32 channel, u32* useRLE);
// MeasureChannel for every channel at once, in one walk over the cells
// (a cell's five channels share its cache lines): the same sizes and forms.
void MeasureChannels(const CPaintCellMap& map, i64 sizes[kCellChannelCount], u32 useRLE[kCellChannelCount]);
eResult WriteChannel(const CPaintCellMap& map, vCStream* stream, i32 channel, bool raw);
// Reads one block into the map: sized from the block with resize, else the
// block must match the map's size (16 otherwise). A wrong channel, a run
// past its row or the map, or a row longer than the read buffer answers 16
// without touching the map's cells of that row.
eResult ReadChannel(CPaintCellMap& map, vCStream* stream, i32 expectedChannel, bool resize);
// Reads the blocks of channels 0 … count - 1 into the map (sized already),
// block ch starting at starts[ch], a row of tiles of every block in turn.
// The answer and the cells of the blocks up to the first that fails are
// those of ReadChannel on each block in order; the rows of tiles read
// before that failure also hold the later blocks' cells. Each block's rows
// of a row of tiles are decoded aside first, and the row of tiles is then
// put together at once: a new tile's cells are written once, whole (a
// failure midway leaves zeros where nothing was decoded, never old bytes).
// While a CPaintCellSlab::Reserve lives the decoding memory is kept for the
// next layer.
eResult ReadChannels(CPaintCellMap& map, vCStream* stream, const i64* starts, i32 count);
// ReadChannels storing each block's rows of a row of tiles into the map in
// turn (each row of tiles still in the cache when the next block lands in
// it): the straightforward form whose answers, tiles and every tile byte
// ReadChannels must match.
eResult ReadChannelsInTurn(CPaintCellMap& map, vCStream* stream, const i64* starts, i32 count);

// How many tiles of a width × height map reading the blocks of channels
// 0 … count - 1 (block ch starting at starts[ch]) into an empty map makes:
// those whose cells some block gives a value that needs a tile. Found from
// the blocks alone, so the memory a painting's layers will take is known
// before any is read; a block that does not check out counts up to where
// the reading would stop. Answers 5 when its buffers cannot be had.
eResult CountChannelTiles(vCStream* stream, const i64* starts, i32 count, i32 width, i32 height, i64* tiles);

// Appends to the end of block exactly what MeasureChannel and then
// WriteChannel in the form it picks would write, in one walk over the cells
// when the map favours one form all over: each band of rows is measured and
// kept in the form it favours (raw in place, or coded aside), and only the
// bands kept in the form that loses are redone at the end. useRLE as
// MeasureChannel's.
eResult CodeChannel(const CPaintCellMap& map, i32 channel, vCMemFile& block, u32* useRLE);

// Writes at the stream's position exactly what MeasureChannel and then
// WriteChannel in the form it picks would write, measuring each band of rows
// as it is written, so the cells are walked once when the map favours one
// form all over. The block's size (MeasureChannel's answer) comes out in
// *size and its form in *useRLE, for a caller that writes a length before
// the block and fills it in afterwards. The bands go out in the form the
// first band favours; when the whole map settles on the other form, the
// block is written again from its start (the guess never reaches past the
// final block's end). A stream that cannot seek back is measured first,
// then written. A plain vCMemFile written at its end gets its block from
// CodeChannel, coded in place.
eResult StreamChannel(const CPaintCellMap& map, vCStream* stream, i32 channel, i64* size, u32* useRLE);

// The same three, row by row through a navigator: the straightforward form
// the faster ones above must match byte for byte and cell for cell.
i64 MeasureChannelPlain(const CPaintCellMap& map, i32 channel, u32* useRLE);
eResult WriteChannelPlain(const CPaintCellMap& map, vCStream* stream, i32 channel, bool raw);
eResult ReadChannelPlain(CPaintCellMap& map, vCStream* stream, i32 expectedChannel, bool resize);
