// Making every tile of a layer, as opening a painting does, in memory the
// kernel has to supply (the first painting opened in a session): through
// the map's slabs, against the same tiles each in a block of its own (a
// plain CPaintCellTile) in the same run; "x_reference" is the ratio. Each
// tile is then written whole, as the channel reader writes it. The heap is
// handed back to the kernel before each pass, outside the timing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <vector>

#include "Document/Cells/CPaintCellMap.h"

namespace {

using Clock = std::chrono::steady_clock;

f64 Seconds(Clock::time_point from)
{
    return std::chrono::duration<f64>(Clock::now() - from).count();
}

void WriteWhole(CPaintCellMap::CPaintCellTile* tile)
{
    if (tile && tile->pixels)
        memset(tile->pixels, 0x11, size_t(CPaintCellMap::kTileBytes));
}

f64 SlabTiles(std::vector<std::unique_ptr<CPaintCellMap>>& maps)
{
    Clock::time_point start = Clock::now();
    for (auto& map : maps)
        for (i32 t = 0; t < map->TileCount(); ++t)
            WriteWhole(map->GetTile(t, false));
    return Seconds(start);
}

f64 OwnBlockTiles(std::vector<CPaintCellMap::CPaintCellTile*>& tiles)
{
    Clock::time_point start = Clock::now();
    for (CPaintCellMap::CPaintCellTile*& tile : tiles) {
        tile = new CPaintCellMap::CPaintCellTile;
        WriteWhole(tile);
    }
    return Seconds(start);
}

void BM_MakeLayerTiles(benchmark::State& state)
{
    const i32 layers = i32(state.range(0)), width = i32(state.range(1)), height = i32(state.range(2));
    std::vector<std::unique_ptr<CPaintCellMap>> maps;
    for (i32 i = 0; i < layers; ++i)
        maps.push_back(std::make_unique<CPaintCellMap>(width, height));
    std::vector<CPaintCellMap::CPaintCellTile*> tiles(size_t(maps[0]->TileCount()) * size_t(layers), nullptr);
    f64 slabs = 0.0, blocks = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& map : maps)
            map->DeleteAllTiles();
        malloc_trim(0);
        state.ResumeTiming();
        f64 taken = SlabTiles(maps);
        state.SetIterationTime(taken);
        slabs += taken;

        for (auto& map : maps)
            map->DeleteAllTiles();
        malloc_trim(0);
        blocks += OwnBlockTiles(tiles);
        for (CPaintCellMap::CPaintCellTile*& tile : tiles) {
            delete tile;
            tile = nullptr;
        }
    }
    state.SetBytesProcessed(i64(state.iterations()) * i64(tiles.size()) * CPaintCellMap::kTileBytes);
    state.counters["x_reference"] = blocks > 0 ? slabs / blocks : 0.0;
}

BENCHMARK(BM_MakeLayerTiles)->Args({ 4, 2000, 1500 })->Args({ 1, 6000, 4000 })->UseManualTime()->Unit(benchmark::kMillisecond);

}
