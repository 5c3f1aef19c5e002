#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Filters/ImageBlur.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"

namespace effect_tests {

// A colour widget of a given size, alone (no parent), so effects can be
// attached and drawn without a tree around them.
inline CCoWidget* MakeBox(i32 w, i32 h)
{
    CCoWidget* widget = new CCoWidget;
    widget->visible = 1;
    widget->rect = CIntRect(0, 0, w, h);
    widget->effectArea = widget->rect;
    return widget;
}

// A colour widget that hands its image to its effects, the way image
// widgets do.
class CImageHolderWidget : public CCoWidget {
public:
    CImage* image { nullptr };

    eResult UpdateEffect(CWidgetEffectBase* effect, u32 redraw) override
    {
        eResult result = effect->Update(image);
        if (result != eSuccess)
            return result;
        RecalcEffectArea();
        InvalidateVisible(redraw);
        return eSuccess;
    }
};

// A target image whose pixel (x, y) shows widget point (x - margin,
// y - margin), filled with one colour or a pattern.
inline void MakeTarget(CImage& target, i32 w, i32 h, i32 margin, CPixel fill)
{
    ASSERT_EQ(target.SetSize(w + 2 * margin, h + 2 * margin), eSuccess);
    target.offsetX = margin;
    target.offsetY = margin;
    CImNav nav(&target);
    ASSERT_TRUE(nav.locked);
    nav.Fill(fill);
}

inline std::vector<u32> Pixels(CImage& image)
{
    std::vector<u32> out(size_t(image.width) * size_t(image.height));
    CImNav nav(&image);
    for (i32 y = 0; y < nav.height; ++y) {
        for (i32 x = 0; x < nav.width; ++x)
            out[size_t(y) * size_t(image.width) + size_t(x)] = nav.Row32(y)[x];
    }
    return out;
}

inline void SetPixels(CImage& image, const std::vector<u32>& pixels)
{
    CImNav nav(&image);
    for (i32 y = 0; y < nav.height; ++y) {
        for (i32 x = 0; x < nav.width; ++x)
            nav.Row32(y)[x] = pixels[size_t(y) * size_t(image.width) + size_t(x)];
    }
}

inline bool WriteRaw(const std::string& path, const std::vector<u32>& pixels)
{
    return WriteFileBytes(path, pixels.data(), pixels.size() * 4);
}

inline std::vector<u32> ReadRaw(const std::string& path)
{
    std::vector<u8> bytes = ReadFileBytes(path);
    std::vector<u32> out(bytes.size() / 4);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = u32(bytes[4 * i]) | u32(bytes[4 * i + 1]) << 8 | u32(bytes[4 * i + 2]) << 16 | u32(bytes[4 * i + 3]) << 24;
    return out;
}

// Runs the oracle script with a command and its arguments; the status must
// be 0.
inline std::string RunOracle(const std::vector<std::string>& arguments)
{
    int status = -1;
    std::string out = RunPythonScript(
        std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Widgets/Effects/oracles/effect_models.py", arguments, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// Per-channel differences (red, green, blue) between two images of the
// same size: the largest and the mean.
struct ChannelError {
    int largest { 0 };
    double mean { 0.0 };
    size_t worstIndex { 0 };
};

inline ChannelError CompareColour(const std::vector<u32>& got, const std::vector<u32>& want)
{
    ChannelError e;
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            int d = std::abs(int((got[i] >> (8 * c)) & 0xFF) - int((want[i] >> (8 * c)) & 0xFF));
            if (d > e.largest) {
                e.largest = d;
                e.worstIndex = i;
            }
            sum += d;
            ++count;
        }
    }
    e.mean = count ? sum / double(count) : 0.0;
    return e;
}

// The standard deviation of the box-blur cascade at a radius, per axis:
// the fractional three-tap pass at the step adds 2 × weight × step², each
// exact (1, 2, 1) / 4 pass at step t adds t² / 2.
inline double CascadeSigma(f32 radius)
{
    BlurParams p = ComputeBlurParams(radius);
    if (!p.valid)
        return 0.0;
    double variance = 2.0 * (double(p.weight) / 65536.0) * double(p.step) * double(p.step);
    for (i32 i = 0; i < p.level; ++i)
        variance += std::ldexp(1.0, 2 * i) / 2.0;
    return std::sqrt(variance);
}

// Decodes an image file through the program's own codecs.
inline eResult LoadImageFile(const std::string& path, CImage* image)
{
    std::vector<u8> bytes = ReadFileBytes(path);
    vCMemFile stream;
    if (bytes.empty() || stream.Write(bytes.data(), i32(bytes.size())) != eSuccess || stream.SeekToStart() != eSuccess)
        return eFileIOError;
    return LoadImageFromStream(&stream, image);
}

inline std::string Num(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

}
