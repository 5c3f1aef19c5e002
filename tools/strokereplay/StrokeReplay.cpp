// strokereplay <file.stroke> <output folder> [--tool <id>] [--paper <image>]
//              [--ground <cells>] [--cells <cells>]
//
// Replays a stroke recording in canvas cells (tests/data/strokes) with the
// real tool of its header (or the one given), on a real cell map under a
// clock set from the recording's times, exactly as the stroke tests do: a
// hover reaches PrepareStroke, a touch BeginStroke, each sample
// ContinueStroke, the lift EndStroke; a mouse sample paints at full
// pressure. A recording with grain gets the 64 × 64 paper the tests use,
// (x·37 + y·91 + x·y) mod 256, or the grey image --paper names (a built-in
// paper grain, say).
//
// Prints "cells <hash>" (FNV-1a, see ReplayPictures.h) and writes
// colour.png, thickness.png, wetness.png, lit.png (the lit painting over
// white paper) and sheet.png (the four together) into the folder. --cells
// also writes the cells themselves for a script to read, and --ground
// lays cells in that form on the layer before the replay (see
// ReplayPictures.h). A malformed recording is refused, naming its line;
// exit status 2 for bad input, 1 when the replay or a file fails.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "Document/Canvas/CCanvas.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "ReplayBackbone.h"
#include "ReplayPictures.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Core/CStrokeRecording.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"

namespace {

int Fail(int status, const std::string& message)
{
    std::fprintf(stderr, "strokereplay: %s\n", message.c_str());
    return status;
}

// The grain scale whose paper step is nearest the recording's, for the
// renderer, which steps through the paper by the layer's scale.
f32 GrainScaleForStep(i32 step)
{
    f64 f = 65536.0 / f64(step > 0 ? step : 0x10000);
    f64 q = f < 1.0 ? (f - 0.5) / 2.0 : (f - 1.0) * 0.75 / 3.0 + 0.25;
    return f32(std::sqrt(std::clamp(q, 0.0, 1.0)));
}

CImage8* MakePaper()
{
    auto* paper = new CImage8(64, 64);
    if (!paper->pixels) {
        delete paper;
        return nullptr;
    }
    CImNav8 nav(paper);
    for (i32 y = 0; y < 64; ++y)
        for (i32 x = 0; x < 64; ++x)
            nav.Row8(y)[x] = u8((x * 37 + y * 91 + x * y) & 255);
    return paper;
}

// A grey image file as a paper grain, or null.
CImage8* ReadPaper(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vCMemFile file;
    if (bytes.empty() || file.Write(bytes.data(), i32(bytes.size())) != eSuccess || file.SeekToStart() != eSuccess)
        return nullptr;
    auto* paper = new CImage8();
    if (LoadImage8FromStream(&file, paper) != eSuccess || !paper->pixels) {
        delete paper;
        return nullptr;
    }
    return paper;
}

struct Options {
    i32 toolID { -1 };
    std::string paper;
    std::string ground;
    std::string cells;
};

// The options after the two paths; false for one it does not know or one
// without its value.
bool ReadOptions(int argc, char** argv, Options* options)
{
    for (int i = 3; i < argc; i += 2) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* value = argv[i + 1];
        if (name == "--tool")
            options->toolID = std::atoi(value);
        else if (name == "--paper")
            options->paper = value;
        else if (name == "--ground")
            options->ground = value;
        else if (name == "--cells")
            options->cells = value;
        else
            return false;
    }
    return true;
}

// The recording's events into the tool; the first non-zero answer, or 0.
u32 Play(const CStrokeRecording& recording, CToolBase& tool, CCanvas& canvas, CStrokeContext& context,
    ReplayClock& clock)
{
    const u64 start = clock.now;
    for (const CStrokeEvent& e : recording.events) {
        clock.now = start + u64(e.timeMs) * 1000;
        CStrokePoint p = e.point;
        if (!p.penFlag && p.pressure < 0.0f)
            p.pressure = 1.0f;
        u32 r;
        switch (e.kind) {
        case kStrokeHover:
            r = tool.PrepareStroke(&canvas, &p);
            break;
        case kStrokeDown:
            r = tool.BeginStroke(&canvas, &context, &p);
            break;
        case kStrokeMove:
            r = tool.ContinueStroke(&canvas, &context, &p, 1);
            break;
        default:
            r = tool.EndStroke(&canvas, &context, &p);
            break;
        }
        if (r != 0)
            return r;
    }
    return 0;
}

}

int main(int argc, char** argv)
{
    Options options;
    if (argc < 3 || !ReadOptions(argc, argv, &options))
        return Fail(2, "usage: strokereplay <file.stroke> <output folder> [--tool <id>] [--paper <image>] "
                       "[--ground <cells>] [--cells <cells>]");
    const std::string path = argv[1];
    const std::filesystem::path folder = argv[2];
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(2, path + ": cannot be read");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CStrokeRecording recording;
    if (recording.Read(text.data(), i64(text.size())) != eSuccess)
        return Fail(2, path + ": refused at line " + std::to_string(recording.errorLine));
    if (recording.space != kStrokeSpaceCells)
        return Fail(2, path + ": not in canvas cells");
    i32 toolID = recording.toolID;
    if (options.toolID >= 0)
        toolID = options.toolID;
    std::unique_ptr<CImage8> paper;
    if (recording.grainDepth != 0) {
        paper.reset(options.paper.empty() ? MakePaper() : ReadPaper(options.paper));
        if (!paper)
            return Fail(2, options.paper + ": not a paper image");
    }

    RegisterTools();
    vCToolServices* made = MakeTool(toolID);
    if (!made)
        return Fail(2, "no tool " + std::to_string(toolID));
    CToolBase* tool = static_cast<CToolBase*>(made);

    CVL3Renderer renderer;
    ReplayBackbone backbone;
    backbone.renderer = &renderer;
    backbone.colour = recording.colour;
    SetToolBackbone(&backbone);
    CCanvas canvas;
    canvas.SetBackbone(&backbone);
    CImage8 noPaper;
    int status = 0;
    {
        if (renderer.SetupLights() != eSuccess || canvas.Init() != eSuccess
            || canvas.SetSize(recording.width, recording.height) != eSuccess || canvas.InsertLayer(0) != eSuccess) {
            delete made;
            SetToolBackbone(nullptr);
            return Fail(1, "the canvas cannot be made");
        }
        CLayer* layer = canvas.GetLayer(0);
        if (!options.ground.empty()) {
            eResult read = ReadCells(layer->GetCellMap(), options.ground);
            if (read != eSuccess) {
                delete made;
                SetToolBackbone(nullptr);
                return Fail(2, options.ground + ": not cells of the canvas's size (" + std::to_string(read) + ")");
            }
        }
        // The layer owns its paper from here on.
        CImage8* grain = paper.release();
        layer->SetPaperImage(grain);
        layer->SetGrainDepth(f32(recording.grainDepth) / 512.0f);
        layer->SetGrainScale(GrainScaleForStep(recording.grainStep));
        canvas.zoom = recording.zoom;
        canvas.currentTool = tool;
        tool->SetSize(recording.size);
        tool->SetPressureResponse(recording.pressureResponse);

        CPaintCellNav cells(layer->GetCellMap());
        CImNav8 paperNav(grain ? grain : &noPaper);
        CStrokeContext context;
        context.cells = &cells;
        context.paper = &paperNav;
        context.grainDepth = recording.grainDepth;
        context.grainStep = recording.grainStep;
        ReplayClock clock;
        u32 answer = Play(recording, *tool, canvas, context, clock);
        cells.Unlock();
        if (answer != 0)
            status = Fail(1, "the tool answered " + std::to_string(answer));
    }
    if (status == 0) {
        const CPaintCellMap& map = *canvas.GetLayer(0)->GetCellMap();
        std::printf("cells %016llx\n", static_cast<unsigned long long>(HashCells(map)));
        CImage colour, thickness, wetness;
        std::error_code made_folder;
        std::filesystem::create_directories(folder, made_folder);
        eResult result = ColourPicture(map, &colour);
        if (result == eSuccess)
            result = ThicknessPicture(map, &thickness);
        if (result == eSuccess)
            result = WetnessPicture(map, &wetness);
        if (result == eSuccess)
            result = canvas.Render(canvas.displayImage, true, -1);
        CImage sheet;
        const CImage* four[4] = { &colour, canvas.displayImage, &thickness, &wetness };
        if (result == eSuccess)
            result = ContactSheet(four, &sheet);
        const std::pair<CImage*, const char*> files[] = { { &colour, "colour.png" }, { &thickness, "thickness.png" },
            { &wetness, "wetness.png" }, { canvas.displayImage, "lit.png" }, { &sheet, "sheet.png" } };
        for (const auto& [image, name] : files)
            if (result == eSuccess)
                result = WritePng(image, (folder / name).string());
        if (result == eSuccess && !options.cells.empty())
            result = WriteCells(map, options.cells);
        if (result != eSuccess)
            status = Fail(1, "the pictures cannot be written (" + std::to_string(result) + ")");
    }
    canvas.currentTool = nullptr;
    delete made;
    SetToolBackbone(nullptr);
    return status;
}
