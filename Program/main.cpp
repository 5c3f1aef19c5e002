#include <cstdio>

#include "Interface/CDVXApp.h"
#include "Interface/CStartupTrace.h"
#include "Update/RegisterUpdate.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"

// The one application object lives in main's scope, so it is made after the
// platform is installed and gone before it is removed. A start-up that fails
// has shown its alert and ends the process with status 1; a launch that
// hands its files to a running Velmora ends with 0.
int main(int argc, char** argv)
{
    CStartupTrace::Mark("main");
    if (!vPlatformGtk::InitToolkit()) {
        fprintf(stderr, "velmora: cannot open a display\n");
        return 1;
    }
    CStartupTrace::Mark("toolkit-ready");
    vPlatformGtk platform;
    vPlatform::Install(&platform);
    // The update library gives the application its update client.
    RegisterUpdate();
    int status = 0;
    {
        CDVXApp app;
        status = RunApplication(app, "org.velmora.Velmora", argc, argv);
    }
    vPlatform::Install(nullptr);
    return status;
}
