#pragma once

#include <string>

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

// A rectangle on a printed page, in points from the paper's top-left corner.
struct vPrintRect {
    f64 x { 0 };
    f64 y { 0 };
    f64 width { 0 };
    f64 height { 0 };
};

// The one page being printed: the whole sheet of paper, in points, with its
// origin at the paper's top-left corner (no margins are taken off).
class vPrintPage {
public:
    virtual ~vPrintPage() = default;
    // The paper's size in points, turned as the page format says.
    virtual f64 GetWidth() const = 0;
    virtual f64 GetHeight() const = 0;
    // Draws an image of straight 0xAARRGGBB pixels, whose row r starts at
    // pixels + r × rowPixels, stretched over `target`. Converted to
    // premultiplied colour the way windows show images, so print matches
    // screen. False when the image cannot be drawn (no memory, too large).
    virtual bool DrawImage(const u32* pixels, i64 rowPixels, i32 width, i32 height, const vPrintRect& target) = 0;
};

// Draws the page of a print job, when the job gets that far.
class vPrintPageDrawer {
public:
    virtual ~vPrintPageDrawer() = default;
    // False when the page could not be drawn whole (no memory for its
    // picture): the host then gives the job up rather than print a page
    // without it.
    virtual bool DrawPage(vPrintPage& page) = 0;
};

// The host's printing: one page format kept from job to job, its page setup
// dialog, and one-page print jobs through the print dialog.
class vPrintHost {
public:
    virtual ~vPrintHost() = default;

    // Makes the print settings and the page format from the defaults: 0, or
    // 24 when the host cannot print at all.
    virtual eResult Init() = 0;
    // The page setup dialog over the kept page format, which keeps what the
    // user accepts: 0 whether accepted or cancelled (GTK's dialog does not
    // tell them apart), 24 when no dialog can be shown.
    virtual eResult PageSetup() = 0;
    // The kept page format's paper size in points (0 × 0 before Init).
    virtual f64 GetPaperWidth() const = 0;
    virtual f64 GetPaperHeight() const = 0;
    // A job of one page named `jobName` (UTF-8): the print dialog, then the
    // drawer for the page. 0 printed, 2 when the user cancelled (nothing
    // drawn), 5 when the drawer could not draw the page (nothing printed),
    // 24 when the job failed.
    virtual eResult PrintOnePage(const std::string& jobName, vPrintPageDrawer& drawer) = 0;
    // Why the last job failed, in the host's words (UTF-8): the file it
    // was printed into, in quotes, and the reason as the system gave it;
    // empty after a job that did not fail, or when the host cannot tell.
    virtual std::string GetFailure() const { return {}; }
};
