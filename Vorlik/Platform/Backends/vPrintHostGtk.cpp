#include "Vorlik/Platform/Backends/vPrintHostGtk.h"

#include <cstdio>

#include "Vorlik/Platform/Backends/vDialogRoom.h"
#include "Vorlik/Platform/Backends/vHeldElsewhere.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/Backends/vPrintPageCairo.h"

vPrintHostGtk::~vPrintHostGtk()
{
    if (m_pageSetup)
        g_object_unref(m_pageSetup);
    if (m_settings)
        g_object_unref(m_settings);
}

eResult vPrintHostGtk::Init()
{
    if (m_pageSetup)
        return eSuccess;
    if (!gdk_display_get_default())
        return eCreateFailed;
    // The page format starts with the locale's default paper.
    GtkPageSetup* setup = gtk_page_setup_new();
    GtkPrintSettings* settings = gtk_print_settings_new();
    if (!setup || !settings || !(gtk_page_setup_get_paper_width(setup, GTK_UNIT_POINTS) > 0)
        || !(gtk_page_setup_get_paper_height(setup, GTK_UNIT_POINTS) > 0)) {
        if (setup)
            g_object_unref(setup);
        if (settings)
            g_object_unref(settings);
        return eCreateFailed;
    }
    m_pageSetup = setup;
    m_settings = settings;
    return eSuccess;
}

void vPrintHostGtk::SetPageSetup(GtkPageSetup* setup)
{
    if (!setup)
        return;
    g_object_ref(setup);
    if (m_pageSetup)
        g_object_unref(m_pageSetup);
    m_pageSetup = setup;
}

eResult vPrintHostGtk::PageSetup()
{
    if (!m_pageSetup || !gdk_display_get_default())
        return eCreateFailed;
    // Without the room it needs the dialog would end the program.
    vDialogRoom::Lend room(vDialogRoom::kPrintBytes);
    if (!room.HasRoom())
        return eOutOfMemory;
    // A cancelled dialog gives back a copy of the format it was shown.
    GtkPageSetup* chosen = gtk_print_run_page_setup_dialog(m_platform.GetMainWindow(), m_pageSetup, m_settings);
    if (!chosen)
        return eCreateFailed;
    SetPageSetup(chosen);
    g_object_unref(chosen);
    return eSuccess;
}

f64 vPrintHostGtk::GetPaperWidth() const
{
    return m_pageSetup ? gtk_page_setup_get_paper_width(m_pageSetup, GTK_UNIT_POINTS) : 0;
}

f64 vPrintHostGtk::GetPaperHeight() const
{
    return m_pageSetup ? gtk_page_setup_get_paper_height(m_pageSetup, GTK_UNIT_POINTS) : 0;
}

void vPrintHostGtk::OnDrawPage(GtkPrintOperation* operation, GtkPrintContext* context, gint, gpointer job)
{
    // With the full page in points, the context's origin is the paper's
    // corner and its unit the point; the paper follows the orientation.
    GtkPageSetup* setup = gtk_print_context_get_page_setup(context);
    vPrintPageCairo page(gtk_print_context_get_cairo_context(context),
        gtk_page_setup_get_paper_width(setup, GTK_UNIT_POINTS), gtk_page_setup_get_paper_height(setup, GTK_UNIT_POINTS));
    auto* running = static_cast<RunningJob*>(job);
    if (running->drawer.DrawPage(page))
        return;
    // Nothing is sent rather than a page without its picture.
    running->undrawn = true;
    gtk_print_operation_cancel(operation);
}

eResult vPrintHostGtk::PrintOnePage(const std::string& jobName, vPrintPageDrawer& drawer)
{
    if (!m_pageSetup)
        return eCreateFailed;
    m_failure.clear();
    // Without the room it needs the print dialog, or the export the job
    // makes, would end the program: nothing is asked for before.
    vDialogRoom::Lend room(vDialogRoom::kPrintBytes);
    if (!room.HasRoom())
        return eOutOfMemory;
    GtkPrintOperation* operation = gtk_print_operation_new();
    gtk_print_operation_set_job_name(operation, jobName.c_str());
    gtk_print_operation_set_n_pages(operation, 1);
    gtk_print_operation_set_use_full_page(operation, TRUE);
    gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
    gtk_print_operation_set_default_page_setup(operation, m_pageSetup);
    gtk_print_operation_set_print_settings(operation, m_settings);
    RunningJob job { drawer, false };
    g_signal_connect(operation, "draw-page", G_CALLBACK(OnDrawPage), &job);
    GtkPrintOperationAction action = GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG;
    if (!m_exportPath.empty()) {
        gtk_print_operation_set_export_filename(operation, m_exportPath.c_str());
        action = GTK_PRINT_OPERATION_ACTION_EXPORT;
    }
    GError* error = nullptr;
    GtkPrintOperationResult result = gtk_print_operation_run(operation, action, m_platform.GetMainWindow(), &error);
    vHeldElsewhere::NoteHeldNow();
    eResult answer = eSuccess;
    if (job.undrawn) {
        // GTK has begun the file of an export by then: a page without its
        // picture is not left behind.
        if (!m_exportPath.empty())
            std::remove(m_exportPath.c_str());
        answer = eOutOfMemory;
    } else if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
        answer = eCreateFailed;
        m_failure = DescribeFailure(operation, error);
    } else if (result == GTK_PRINT_OPERATION_RESULT_CANCEL) {
        answer = eHandled;
    } else if (GtkPrintSettings* used = gtk_print_operation_get_print_settings(operation)) {
        // The printer and options chosen stay for the next job.
        g_object_ref(used);
        g_object_unref(m_settings);
        m_settings = used;
    }
    if (error)
        g_error_free(error);
    g_object_unref(operation);
    return answer;
}

// GTK gives a failure of its own job as the operation's error, not
// always through the run's.
std::string vPrintHostGtk::DescribeFailure(GtkPrintOperation* operation, const GError* error) const
{
    GError* own = nullptr;
    if (!error) {
        gtk_print_operation_get_error(operation, &own);
        error = own;
    }
    std::string file = m_exportPath;
    GtkPrintSettings* used = gtk_print_operation_get_print_settings(operation);
    const char* uri = used ? gtk_print_settings_get(used, GTK_PRINT_SETTINGS_OUTPUT_URI) : nullptr;
    if (file.empty() && uri) {
        if (char* path = g_filename_from_uri(uri, nullptr, nullptr)) {
            file = path;
            g_free(path);
        }
    }
    std::string text;
    if (!file.empty()) {
        char* name = g_filename_display_basename(file.c_str());
        text = std::string("\u201C") + name + "\u201D";
        g_free(name);
    }
    if (error && error->message) {
        if (!text.empty())
            text += ": ";
        text += error->message;
    }
    if (own)
        g_error_free(own);
    return text;
}
