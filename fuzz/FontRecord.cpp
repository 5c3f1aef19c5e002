// libFuzzer target over the font record reader and what draws with the
// font it makes: each input is the payload of one 'font' record (a byte
// count, then a font file), loaded into the font pool by id, then used to
// measure, break and draw a fixed text at 16 pixels into 8-bit and 32-bit
// images. Seeds: fuzz/font_seeds.sh.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCSystemHost.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Text/CTextRenderer.h"
#include "Vorlik/Text/vCFont.h"
#include "Vorlik/Text/vFontLibrary.h"
#include "ResourceFileHarness.h"

namespace {

// The font pool, and the input's file as the second resource file.
class FontApp final : public fuzzing::QuietApp {
public:
    CResourcePool* GetResourcePool(i32 index) override { return index == kFontPool ? &fonts : nullptr; }
    vCStream* GetSecondResourceFile() override { return second; }

    CResourcePool fonts;
    vCStream* second { nullptr };
};

void Put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(value >> shift));
}

// One 'font' record, id 1, named "F", with the input as its payload.
std::vector<uint8_t> MakeRecord(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> record;
    Put32(record, MakeOSType('f', 'o', 'n', 't'));
    Put32(record, uint32_t(4 + 6 + size));
    Put32(record, 1);
    for (uint8_t byte : { uint8_t('F'), uint8_t(0), uint8_t('\n'), uint8_t(0), uint8_t('\r'), uint8_t(0) })
        record.push_back(byte);
    record.insert(record.end(), data, data + size);
    return record;
}

void Draw(CTextRenderer& renderer)
{
    vCString text;
    text.SetFromUtf8("Hamburg fonts, (0123) Жизнь\tΩ\nwrapped\vlines é€日本");
    CImage8 mask(120, 60);
    CImage colour(90, 40);
    for (u32 wrap : { 0u, 1u }) {
        renderer.wrap = wrap;
        renderer.RenderToImage(text, &mask, 0);
        renderer.RenderToImage(text, &colour, 0);
        renderer.GetTextHeight(text, 70);
    }
    renderer.wrap = 0;
    renderer.GetTextWidth(text);
    renderer.DrawTextAt(text, &colour, CFloatPoint(-3.5f, 7.0f), 60);
    i32 positions[64];
    vCString shortText("Wave");
    renderer.GetTextBounds(shortText, positions, 0);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzing::SilentHost host;
    SetSystemHost(&host);
    static FontApp app;
    SetAppServices(&app);
    if (InitFontLibrary() != eSuccess)
        abort();
    const std::vector<uint8_t> record = MakeRecord(data, size);
    const std::string& path = fuzzing::InputPath("/velmora-fuzz-font-", ".vrf");
    fuzzing::WithInputFile(path, record.data(), record.size(), [](vCFile& file) {
        app.second = &file;
        if (vCFont::CreateFromRes(1, nullptr, nullptr) == eSuccess) {
            CTextRenderer renderer;
            renderer.fontName = vCString("F");
            renderer.pixelSize = 16;
            Draw(renderer);
            renderer.underline = 1;
            renderer.justification = CTextRenderer::kJustifyFull;
            renderer.subPixel = 1;
            Draw(renderer);
        }
        app.fonts.RemoveAll();
        app.second = nullptr;
    });
    return 0;
}
