// Renders every noise kind and every blend mode into 16-bit grey tiles for a
// contact sheet (make_sheet.sh lays them out with ImageMagick), or prints the
// pinned checksums of the noise tests with --checksums.
//
//   noise_sheet <folder>      writes kind_NN.pgm, blend_NN.pgm and labels.txt
//   noise_sheet --checksums   prints the checksum tables as C++

#include <cstdio>
#include <cstring>
#include <string>

#include "Vorlik/Imaging/Images/CImNav16.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Imaging/Noise/CNoise.h"
#include "support/NoiseChecksum.h"

namespace {

constexpr int kTile = 160;

// Indexed by blend mode plus one, because modes run from -1 to 12: mode -1 reads "Replace" and
// mode 12 reads "Warp".
const char* const kBlendNames[14] = {
    "Replace", "Normal", "Add", "Subtract", "Multiply", "Difference", "Inverse difference", "Average",
    "Lighten", "Darken", "Overlay", "Refract", "Mask", "Warp",
};

bool WritePgm(const std::string& path, const CImage16& image)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fprintf(f, "P5\n%d %d\n65535\n", image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
        // rowBytes is a stride in bytes, so the offset is applied before the cast to 16-bit
        // samples.
        const u16* row = reinterpret_cast<const u16*>(image.pixels + ptrdiff_t(y) * image.rowBytes);
        for (int x = 0; x < image.width; ++x) {
            // PGM stores 16-bit samples high byte first, so each is split by hand whatever the
            // host's byte order: 0x1234 goes out as 0x12, 0x34.
            unsigned char bytes[2] = { u8(row[x] >> 8), u8(row[x]) };
            fwrite(bytes, 1, 2, f);
        }
    }
    // Closing flushes the buffered tail, so a full disk may only show up here.
    return fclose(f) == 0;
}

int PrintChecksums()
{
    CNoise fill; // fills the gradient vectors
    printf("const u32 kNoiseKindChecksums[kNoiseKindCount] = {\n");
    for (i32 type = 0; type < kNoiseKindCount; ++type)
        printf("    0x%08X, // %s\n", NoiseKindChecksum(type), NoiseKindNames[type + 1]);
    printf("};\n\nconst u32 kNoiseBlendChecksums[14] = {\n");
    // -1 to 12 gives 14 rows, which must agree with the 14 in the printed declaration.
    for (i32 mode = -1; mode <= 12; ++mode)
        printf("    0x%08X, // %s\n", NoiseBlendChecksum(mode), kBlendNames[mode + 1]);
    printf("};\n");
    return 0;
}

// Returns the process exit code. The folder must already exist, since fopen creates no
// directories; opening the labels first makes a bad path fail before any rendering.
int WriteTiles(const std::string& folder)
{
    std::string labelsPath = folder + "/labels.txt";
    FILE* labels = fopen(labelsPath.c_str(), "w");
    if (!labels)
        return 1;
    for (i32 type = 0; type < kNoiseKindCount; ++type) {
        CImage16 image(kTile, kTile);
        CNoise noise;
        noise.SetType(type);
        // The same seed for each kind, so the tiles differ by kind alone.
        noise.seed[0] = 0x5EED;
        CImNav16 nav(&image);
        noise.Render(&nav, 1.0f, f32(kTile), f32(kTile), 0.0f, 0.0f, 1);
        char name[64];
        snprintf(name, sizeof name, "kind_%02d.pgm", type);
        if (!WritePgm(folder + "/" + name, image))
            return 1;
        fprintf(labels, "%s\t%d %s\n", name, type, NoiseKindNames[type + 1]);
    }
    for (i32 mode = -1; mode <= 12; ++mode) {
        CImage16 image(kTile, kTile);
        RenderBlendSample(image, mode);
        char name[64];
        // The file number is shifted to start at zero while the label keeps the real mode:
        // blend_00.pgm is labelled "blend -1 Replace".
        snprintf(name, sizeof name, "blend_%02d.pgm", mode + 1);
        if (!WritePgm(folder + "/" + name, image))
            return 1;
        fprintf(labels, "%s\tblend %d %s\n", name, mode, kBlendNames[mode + 1]);
    }
    return fclose(labels) == 0 ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    // Tested first, because any other single argument is taken as a folder.
    if (argc == 2 && strcmp(argv[1], "--checksums") == 0)
        return PrintChecksums();
    if (argc == 2)
        return WriteTiles(argv[1]);
    fprintf(stderr, "usage: noise_sheet <folder> | --checksums\n");
    return 2;
}
