#pragma once

#include <memory>
#include <string>

#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Platform/vPrintHost.h"

class CImage;
class vCString;

// Prints the painting: one print host, and with it one page format, kept for
// the life of the document controller; the page setup dialog on request;
// the lit painting printed as a single page, centred and scaled to fill
// nine tenths of the page in its limiting direction.
class CDVXPrintManager : public vCCmdTarget {
public:
    // Where a width × height image goes on a page of pageWidth × pageHeight
    // whole points.
    static vPrintRect PlaceImage(i32 pageWidth, i32 pageHeight, i32 width, i32 height);

    CDVXPrintManager() = default;
    ~CDVXPrintManager() override;

    // Answers 0 to every message.
    u32 HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;

    // Makes the print host from the installed platform and its page format
    // from the defaults: 0, or 24 with nothing made.
    virtual eResult Init();
    // The page setup dialog over the kept page format: 0 whether the user
    // accepted or cancelled, 24 when it cannot be shown (told when memory
    // was short for it: kPageSetupFailedText under the memory's message).
    eResult PageSetup();
    // Prints `image`, the painting as the window shows it (straight 32-bit
    // pixels), through the print dialog. Always 0: a job that is cancelled
    // is simply not printed, one that fails is shown (what the host says of
    // the file and why, then the text kPrintFailedText). The name only
    // labels the job.
    eResult Print(const vCString& name, CImage* image);

    static constexpr u32 kPrintFailedText = 3000001204u;
    static constexpr u32 kPageSetupFailedText = 3000001280u;
    u32 printReady { 0 };

private:
    static void ReportFailure(eResult code, const std::string& hostText, u32 textID);

    std::unique_ptr<vPrintHost> m_printHost;
};
