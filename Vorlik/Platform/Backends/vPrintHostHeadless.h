#pragma once

#include <deque>
#include <string>
#include <vector>

#include "Vorlik/Platform/vPrintHost.h"

// What the "user" does in the headless backend's print dialogs, and what
// they were shown; the headless platform keeps one for every print host it
// makes. Accepted jobs are exported as PDF files.
struct vPrintScript {
    struct SetupAnswer {
        bool cancel { false };
        // The dialog cannot be shown at all.
        bool fail { false };
        // The paper accepted, in points.
        f64 width { 0 };
        f64 height { 0 };
        // The dialog finds no room to be shown (5).
        bool noRoom { false };
    };
    struct PrintAnswer {
        bool cancel { false };
        bool fail { false };
    };
    struct SetupRecord {
        // The paper the dialog opened with.
        f64 width { 0 };
        f64 height { 0 };
        eResult answer { eSuccess };
    };
    struct JobRecord {
        std::string name;
        f64 width { 0 };
        f64 height { 0 };
        eResult answer { eSuccess };
    };

    // Init answers 24, as on a host without printing.
    bool failInit { false };
    // The default page format: ISO A4.
    f64 defaultWidth { 595.2755905511812 };
    f64 defaultHeight { 841.8897637795276 };
    // Where accepted jobs go; a job with nowhere to go fails.
    std::string pdfPath;
    // Dialogs without a queued answer are cancelled.
    std::deque<SetupAnswer> setupAnswers;
    std::deque<PrintAnswer> printAnswers;
    std::vector<SetupRecord> setups;
    std::vector<JobRecord> jobs;
};

// Printing without a display: the page format is a paper size, the dialogs
// answer from the script, and the page is drawn by cairo into a PDF file
// (written beside the target and renamed over it when complete).
class vPrintHostHeadless final : public vPrintHost {
public:
    explicit vPrintHostHeadless(vPrintScript& script)
        : m_script(script)
    {
    }

    eResult Init() override;
    eResult PageSetup() override;
    f64 GetPaperWidth() const override { return m_width; }
    f64 GetPaperHeight() const override { return m_height; }
    eResult PrintOnePage(const std::string& jobName, vPrintPageDrawer& drawer) override;
    std::string GetFailure() const override { return m_failure; }

private:
    eResult ExportPdf(vPrintPageDrawer& drawer);
    // A job that could not be written: the file's name and the system's
    // reason kept for GetFailure.
    eResult Refuse(int error);

    vPrintScript& m_script;
    bool m_ready { false };
    f64 m_width { 0 };
    f64 m_height { 0 };
    std::string m_failure;
};
