/*
 * Passes ShowOpenOutcome a successful result with hand-filled findings, then compares the alert
 * recorded in the application's error list with the complete expected message and detail.
 */
#include <gtest/gtest.h>

#include <string>

#include "Document/Controller/COpenFindings.h"
#include "Interface/InterfaceText.h"
#include "support/InterfaceRig.h"
#include "support/TestText.h"

// What an open that succeeded says of the images it could not show: one
// alert, its first line naming what the painting lacks, then a line for
// each image with its reason and that it is kept, from the built string
// table.

namespace {

class OpenOutcomeText : public InterfaceRig { };

}

TEST_F(OpenOutcomeText, ImagesNotShownAreToldInOneAlertWithTheirReasons)
{
    const std::string file = "\u201Cpapered.vlmr\u201D\n";
    // Both eFileIOError and eInvalidFile lead to this one wording in the cases below, while a
    // paper image's reason changes for eOutOfMemory.
    const std::string tracingDamaged = "Its tracing image is damaged. The painting keeps it as the file holds it, and "
                                       "saving writes it back unchanged.";
    // Begins with a space because it continues the line of the paper image's reason.
    const std::string paperKept
        = " The layer shows its paper without it, keeps it as the file holds it, and saving writes it back unchanged.";
    struct Case {
        const char* name;
        // In either result, eSuccess means that image gets no line in the alert.
        eResult tracing;
        eResult paper;
        std::string message;
        std::string detail;
    };
    // With both images unshown the detail has three lines: the file name, the tracing image's,
    // then the paper image's.
    const Case cases[] = {
        { "a paper image damaged", eSuccess, eInvalidFile, "The painting opened without a layer's paper image.",
            file + "A layer's paper image is damaged." + paperKept },
        { "a paper image without memory", eSuccess, eOutOfMemory,
            "The painting opened without a layer's paper image.",
            file + "There is not enough memory to show a layer's paper image." + paperKept },
        { "a tracing image damaged", eFileIOError, eSuccess, "The painting opened without its tracing image.",
            file + tracingDamaged },
        { "both", eInvalidFile, eOutOfMemory,
            "The painting opened without its tracing image and without a layer's paper image.",
            file + tracingDamaged + "\nThere is not enough memory to show a layer's paper image." + paperKept },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the count of one below covers this call alone.
        app->errors.clear();
        COpenFindings found;
        found.tracingUnshown = c.tracing;
        found.paperUnshown = c.paper;
        ShowOpenOutcome(eSuccess, Utf8String("papered.vlmr"), 0, found);
        // Stops the test here on a wrong count, since the next lines index the first entry.
        ASSERT_EQ(app->errors.size(), 1u);
        EXPECT_EQ(app->errors[0].message, c.message);
        EXPECT_EQ(app->errors[0].detail, c.detail);
    }
    app->errors.clear();
    // Default findings report nothing unshown, so a successful open stays silent.
    ShowOpenOutcome(eSuccess, Utf8String("papered.vlmr"), 0, COpenFindings());
    EXPECT_TRUE(app->errors.empty());
}
