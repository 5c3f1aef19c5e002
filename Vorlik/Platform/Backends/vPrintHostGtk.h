#pragma once

#include <gtk/gtk.h>

#include <string>

#include "Vorlik/Platform/vPrintHost.h"

class vPlatformGtk;

// Printing through GTK: a GtkPageSetup and GtkPrintSettings kept from job
// to job, gtk_print_run_page_setup_dialog, and a GtkPrintOperation of one
// page over the whole paper (use_full_page) in points.
class vPrintHostGtk final : public vPrintHost {
public:
    explicit vPrintHostGtk(const vPlatformGtk& platform)
        : m_platform(platform)
    {
    }
    ~vPrintHostGtk() override;
    vPrintHostGtk(const vPrintHostGtk&) = delete;
    vPrintHostGtk& operator=(const vPrintHostGtk&) = delete;

    eResult Init() override;
    eResult PageSetup() override;
    f64 GetPaperWidth() const override;
    f64 GetPaperHeight() const override;
    eResult PrintOnePage(const std::string& jobName, vPrintPageDrawer& drawer) override;
    std::string GetFailure() const override { return m_failure; }

    // Jobs are exported straight to this PDF file (UTF-8 path) with no
    // dialog, as GTK's export action does; empty brings the print dialog
    // back.
    void SetExportPath(const std::string& path) { m_exportPath = path; }
    // Replaces the kept page format, as an accepted page setup would.
    void SetPageSetup(GtkPageSetup* setup);

private:
    // A job's drawer, and whether it failed its page.
    struct RunningJob {
        vPrintPageDrawer& drawer;
        bool undrawn;
    };
    static void OnDrawPage(GtkPrintOperation* operation, GtkPrintContext* context, gint page, gpointer job);
    // What a failed job says: the file it went to, when it went to one,
    // and GTK's reason.
    std::string DescribeFailure(GtkPrintOperation* operation, const GError* error) const;

    const vPlatformGtk& m_platform;
    GtkPageSetup* m_pageSetup { nullptr };
    GtkPrintSettings* m_settings { nullptr };
    std::string m_exportPath;
    std::string m_failure;
};
