#pragma once

#include <string>
#include <vector>

#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/CImage.h"
#include "Vorlik/Imaging/CImage8.h"
#include "Vorlik/Imaging/CPixel.h"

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

// Runs `script` under Debian's Python 3 with the given arguments; false when
// it is not available or fails. Imports of PIL are the script's affair.
bool RunPython(const std::string& script, const std::vector<std::string>& args);
bool PillowAvailable();
// A fresh private folder for fixture files, removed by the destructor.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    bool ok() const { return !m_path.empty(); }

private:
    std::string m_path;
};

bool WriteFile(const std::string& path, const void* bytes, size_t size);
bool ReadFile(const std::string& path, std::vector<u8>* bytes);
