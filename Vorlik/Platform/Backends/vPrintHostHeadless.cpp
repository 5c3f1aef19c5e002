/*
 * Plays the print dialogs from a shared script and turns an accepted job into a one-page PDF. Init
 * has to succeed first, since it copies the script's default paper into the host; PageSetup may
 * then replace that paper, and PrintOnePage draws on whichever is current. Both append a record on
 * every call, but use up a queued answer only once Init has succeeded. ExportPdf lets cairo stream
 * through WritePdf into a temporary file, and system errors reach GetFailure by way of Refuse.
 */
#include "Vorlik/Platform/Backends/vPrintHostHeadless.h"

#include <cairo-pdf.h>
#include <glib.h>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "Vorlik/Platform/Backends/vPrintPageCairo.h"

namespace {

struct PdfFile {
    int fd;
    bool ok;
    // The system's reason for the first refused write.
    int error;
};

// A write may take fewer bytes than offered, so the loop goes on from where it stopped: 1000 taken
// of 4096 leaves 3096 to write.
cairo_status_t WritePdf(void* closure, const unsigned char* data, unsigned int length)
{
    auto* file = static_cast<PdfFile*>(closure);
    while (length > 0) {
        ssize_t wrote = write(file->fd, data, length);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A return of zero sets no errno, so error stays 0 and Refuse then gives the file name
        // alone.
        if (wrote <= 0) {
            file->ok = false;
            if (wrote < 0 && !file->error)
                file->error = errno;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += wrote;
        length -= unsigned(wrote);
    }
    return CAIRO_STATUS_SUCCESS;
}

bool IsPaperSize(f64 width, f64 height)
{
    // Infinity would pass the comparisons with zero, hence the finite test.
    return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
}

} // namespace

eResult vPrintHostHeadless::Init()
{
    if (m_script.failInit || !IsPaperSize(m_script.defaultWidth, m_script.defaultHeight))
        return eCreateFailed;
    m_width = m_script.defaultWidth;
    m_height = m_script.defaultHeight;
    m_ready = true;
    return eSuccess;
}

eResult vPrintHostHeadless::PageSetup()
{
    // Filled before an answer is applied, so it keeps the paper the dialog opened with. A
    // cancelled dialog leaves both the paper and eSuccess as they are.
    vPrintScript::SetupRecord record { m_width, m_height, eSuccess };
    if (!m_ready) {
        record.answer = eCreateFailed;
    } else if (!m_script.setupAnswers.empty()) {
        vPrintScript::SetupAnswer answer = m_script.setupAnswers.front();
        m_script.setupAnswers.pop_front();
        if (answer.noRoom) {
            record.answer = eOutOfMemory;
        } else if (answer.fail || (!answer.cancel && !IsPaperSize(answer.width, answer.height))) {
            record.answer = eCreateFailed;
        } else if (!answer.cancel) {
            m_width = answer.width;
            m_height = answer.height;
        }
    }
    m_script.setups.push_back(record);
    return record.answer;
}

eResult vPrintHostHeadless::PrintOnePage(const std::string& jobName, vPrintPageDrawer& drawer)
{
    m_failure.clear();
    // eHandled stands for a cancelled job and remains when no answer is queued.
    vPrintScript::JobRecord record { jobName, m_width, m_height, eHandled };
    if (!m_ready) {
        record.answer = eCreateFailed;
    } else if (!m_script.printAnswers.empty()) {
        vPrintScript::PrintAnswer answer = m_script.printAnswers.front();
        m_script.printAnswers.pop_front();
        if (answer.fail)
            record.answer = eCreateFailed;
        else if (!answer.cancel)
            record.answer = ExportPdf(drawer);
    }
    m_script.jobs.push_back(record);
    return record.answer;
}

eResult vPrintHostHeadless::Refuse(int error)
{
    char* name = g_filename_display_basename(m_script.pdfPath.c_str());
    m_failure = std::string("\u201C") + name + "\u201D";
    if (error != 0)
        m_failure += std::string(": ") + g_strerror(error);
    g_free(name);
    return eCreateFailed;
}

eResult vPrintHostHeadless::ExportPdf(vPrintPageDrawer& drawer)
{
    if (m_script.pdfPath.empty())
        return eCreateFailed;
    // Written beside the target, synced, then renamed over it, so a failed
    // job leaves whatever file was there.
    std::string partial = m_script.pdfPath + ".XXXXXX";
    // mkstemp replaces the six X's in place, so partial then names the real file for the later
    // rename or unlink.
    int fd = mkstemp(partial.data());
    if (fd < 0)
        return Refuse(errno);
    PdfFile file { fd, true, 0 };
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(WritePdf, &file, m_width, m_height);
    cairo_t* cr = cairo_create(surface);
    bool pageDrawn = true;
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
        vPrintPageCairo page(cr, m_width, m_height);
        pageDrawn = drawer.DrawPage(page);
        cairo_show_page(cr);
    }
    cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing can still send data through WritePdf, so file and fd must be alive here and the
    // surface's status is read only afterwards.
    cairo_surface_finish(surface);
    cairo_status_t written = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    bool complete = drawn == CAIRO_STATUS_SUCCESS && written == CAIRO_STATUS_SUCCESS && file.ok && fsync(fd) == 0;
    int error = file.error;
    // The descriptor is closed in any case, but its errno counts only if nothing failed earlier.
    if (close(fd) != 0 && complete) {
        complete = false;
        error = errno;
    }
    // A page without its picture is no print of the painting.
    if (complete && !pageDrawn) {
        unlink(partial.c_str());
        return eOutOfMemory;
    }
    if (complete && std::rename(partial.c_str(), m_script.pdfPath.c_str()) != 0) {
        complete = false;
        error = errno;
    }
    if (!complete) {
        unlink(partial.c_str());
        return Refuse(error);
    }
    return eSuccess;
}
