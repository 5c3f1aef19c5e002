#pragma once

#include <string>

#include "support/ShellCommands.h"
#include "support/TempFolder.h"

namespace bench_interface {

// A 4000 × 3000 PNG in folder, drawn by Pillow: a smooth picture with some
// noise, as a photograph compresses. Empty when Pillow could not write it.
inline std::string LargePng(TempFolder& folder)
{
    std::string path = folder.Path("large.png");
    if (!PythonSucceeds("import sys, numpy\n"
                        "from PIL import Image\n"
                        "y, x = numpy.mgrid[0:3000, 0:4000]\n"
                        "r = numpy.random.default_rng(7).integers(0, 24, (3000, 4000))\n"
                        "a = numpy.dstack([(x * 255 // 3999 + r) % 256, (y * 255 // 2999 + r) % 256, r * 8])\n"
                        "Image.fromarray(a.astype(numpy.uint8), 'RGB').save(sys.argv[1])\n",
            { path }))
        return "";
    return path;
}

}
