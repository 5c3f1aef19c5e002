#pragma once

#include <string>
#include <vector>

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

// Deterministic test images: a small xorshift generator, so every run and
// every oracle sees the same pixels.
class TestRandom {
public:
    explicit TestRandom(u32 seed)
        : m_state(seed ? seed : 1)
    {
    }
    u32 Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

private:
    u32 m_state;
};

CPixel& At(CImage& image, i32 x, i32 y);
u8& At(CImage8& image, i32 x, i32 y);

// Noise in every channel, alpha included.
void FillNoise(CImage& image, u32 seed);
void FillNoise(CImage8& image, u32 seed);
// Flat bands, transparent stretches of varying colour and short literals:
// an image that compresses.
void FillBands(CImage& image, u32 seed);
// Smooth gradients with a little noise, as photographs are.
void FillPhoto(CImage& image, u32 seed);

std::vector<CPixel> PixelsOf(const CImage& image);
std::vector<u8> PixelsOf(const CImage8& image);

// True when Debian's Python 3 can import Pillow (asked once).
bool PillowAvailable();
