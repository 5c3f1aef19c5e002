#include "Document/Print/CDVXPrintManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Platform/vPlatform.h"
#include "Vorlik/Platform/vPrintRoom.h"

namespace {

// Draws the locked image on the page the job gives.
class CImagePageDrawer final : public vPrintPageDrawer {
public:
    explicit CImagePageDrawer(CImage& image)
        : m_image(image)
    {
    }

    // A picture without pixels leaves the page blank; one that has them
    // and cannot be drawn (the page's copy of it found no memory) fails
    // the page, which is not printed blank in its place.
    bool DrawPage(vPrintPage& page) override
    {
        const u32* pixels = LockedPixels();
        if (!pixels)
            return true;
        bool drawn = true;
        if (m_image.hasPixels && m_image.bitsPerPixel == 32 && m_image.width > 0 && m_image.height > 0) {
            // The page's bounds in whole points, as the placement counts them.
            i32 pageWidth = i32(std::lround(page.GetWidth()));
            i32 pageHeight = i32(std::lround(page.GetHeight()));
            vPrintRect target = CDVXPrintManager::PlaceImage(pageWidth, pageHeight, m_image.width, m_image.height);
            drawn = page.DrawImage(pixels, m_image.rowPixels, m_image.width, m_image.height, target);
        }
        m_image.Unlock();
        return drawn;
    }

private:
    // The image's first row, locked; null (and unlocked) when it has none.
    // Kept apart so that no address of a local of DrawPage reaches the
    // image, which GCC cannot see is not kept past the call.
    const u32* LockedPixels()
    {
        void* base = nullptr;
        if (m_image.Lock(&base) == eSuccess && base)
            return static_cast<const u32*>(base);
        m_image.Unlock();
        return nullptr;
    }

    CImage& m_image;
};

std::string JobName(const vCString& name)
{
    std::string text;
    if (char* utf8 = name.NewUtf8()) {
        text = utf8;
        MemHookFree(utf8);
    }
    return text;
}

} // namespace

CDVXPrintManager::~CDVXPrintManager() = default;

u32 CDVXPrintManager::HandleMessage(vMessageID, vCCmdTarget*, i64, u32)
{
    return 0;
}

vPrintRect CDVXPrintManager::PlaceImage(i32 pageWidth, i32 pageHeight, i32 width, i32 height)
{
    vPrintRect place;
    if (width <= 0 || height <= 0)
        return place;
    f64 scale = std::min(f64(pageWidth) / width, f64(pageHeight) / height) * 0.9;
    place.width = width * scale;
    place.height = height * scale;
    place.x = std::trunc(f64(pageWidth / 2) - place.width / 2);
    place.y = std::trunc(f64(pageHeight / 2) - place.height / 2);
    return place;
}

eResult CDVXPrintManager::Init()
{
    if (printReady)
        return eSuccess;
    vPlatform* platform = vPlatform::Get();
    if (!platform)
        return eCreateFailed;
    std::unique_ptr<vPrintHost> host = platform->NewPrintHost();
    if (!host || host->Init() != eSuccess)
        return eCreateFailed;
    m_printHost = std::move(host);
    printReady = 1;
    return eSuccess;
}

// A page setup that could not be shown for want of memory says so; the
// page format stays.
eResult CDVXPrintManager::PageSetup()
{
    if (!printReady)
        return eCreateFailed;
    eResult shown = m_printHost->PageSetup();
    if (shown == eOutOfMemory)
        ReportFailure(shown, std::string(), kPageSetupFailedText);
    return shown == eSuccess ? eSuccess : eCreateFailed;
}

// A job that fails is told, with what the host knows of why: printing to
// a file goes wrong as saving does.
eResult CDVXPrintManager::Print(const vCString& name, CImage* image)
{
    if (!printReady || !image)
        return eSuccess;
    // A job that could not be finished is refused before the print dialog
    // asks anything of the painter.
    if (image->hasPixels && image->width > 0 && image->height > 0 && !vPrintRoom::Fits(image->width, image->height)) {
        ReportFailure(eOutOfMemory, std::string(), kPrintFailedText);
        return eSuccess;
    }
    CImagePageDrawer drawer(*image);
    if (eResult printed = m_printHost->PrintOnePage(JobName(name), drawer); printed != eSuccess && printed != eHandled)
        ReportFailure(printed, m_printHost->GetFailure(), kPrintFailedText);
    return eSuccess;
}

void CDVXPrintManager::ReportFailure(eResult code, const std::string& hostText, u32 textID)
{
    vCString detail;
    if (!hostText.empty()) {
        detail.SetFromUtf8(hostText.c_str());
        detail += u16('\n');
    }
    vCAppServices* services = GetAppServices();
    vCStringTable* table = services ? services->GetStringTable() : nullptr;
    if (table)
        detail += table->GetString(textID);
    if (CAppBase* app = CAppBase::Get()) {
        app->ShowErrorMessage(code, detail);
        return;
    }
    // Without the application the standard alert tells it, the detail
    // copied out of the shared conversion buffer first.
    std::string said = detail.GetCString();
    ReportError(i32(code), said.empty() ? nullptr : said.c_str());
}
