#include <cstdio>

#include "Vorlik/Platform/Backends/vPlatformGtk.h"

int main()
{
    if (!vPlatformGtk::InitToolkit()) {
        fprintf(stderr, "velmora: cannot open a display\n");
        return 1;
    }
    vPlatformGtk platform;
    vPlatform::Install(&platform);
    // The application object and its window arrive with the application
    // library; until then the program only proves that it builds and starts.
    printf("Velmora is built; its painting window is not there yet.\n");
    vPlatform::Install(nullptr);
    return 0;
}
