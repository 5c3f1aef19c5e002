#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCString.h"

// The texts of the undo history's failures, each one sentence of the string
// table that tells what happened and why.
constexpr u32 kUndoPaintNotKeptText = 3000000320u;
constexpr u32 kUndoChangeNotMadeText = 3000000321u;
constexpr u32 kUndoDiskRefusedText = 3000000322u;
constexpr u32 kUndoMemoryRanOutText = 3000000323u;
constexpr u32 kUndoOffThisSessionText = 3000000324u;
constexpr u32 kUndoFirstNotKeptText = 3000000325u;
constexpr u32 kLayerNotClearedText = 3000000330u;
constexpr u32 kImageNotPastedText = 3000000331u;
constexpr u32 kImageNotPaintedText = 3000000332u;
constexpr u32 kUndoNotWrittenText = 3000000333u;
constexpr u32 kLayerNotClearedAloneText = 3000000340u;
constexpr u32 kImageNotPastedAloneText = 3000000341u;
constexpr u32 kImageNotPaintedAloneText = 3000000342u;
// The detail under the result's own message (for memory, "There is not
// enough memory to do this.") when an undo or redo step could not be had
// whole and was not taken.
constexpr u32 kUndoNotTakenText = 3000000343u;
constexpr u32 kRedoNotTakenText = 3000000344u;
// The details under the memory's own message when a whole-layer edit could
// not have the memory it needed and was not made, and when a change made
// on a painting with nothing to undo could not have the memory for its
// record.
constexpr u32 kLayerNotClearedShortText = 3000000360u;
constexpr u32 kImageNotPastedShortText = 3000000361u;
constexpr u32 kImageNotPaintedShortText = 3000000362u;
constexpr u32 kFirstNotKeptShortText = 3000000363u;

// The form of a whole-layer command's refusal text for a painting with
// nothing to undo, where "what was done before it can still be undone"
// would promise what is not there; other texts as they are.
u32 RefusalTextWithoutHistory(u32 id);
// The text that tells the same refusal when the memory, not the disk,
// refused the record: what was not made, under the memory's own message.
u32 ShortOfMemoryText(u32 id);

// Shows the text `id` alone in the alert, its "^0" replaced by the
// system's words for `systemError` (the disk's refusal when that is 0) and
// its "^1" by `detail`. Without the string table's text, the code's own
// message with the reason after it: the user still hears why.
void ReportUndoAlert(eResult code, u32 id, int systemError, const vCString& detail = vCString());

// Shows a change not made, or not kept, for want of memory as every command
// short of memory is shown: the result's own message ("There is not enough
// memory to do this.") with the text `id` under it, which says what was
// not done.
void ReportShortOfMemory(u32 id);

// While held, the first alert waits for ReleaseUndoAlerts to show it (any
// later one is shown at once): the program's start holds it until the
// window shows its painting and the splash is gone, so the painter reads
// it over what it is about rather than over an empty window.
void HoldUndoAlerts();
void ReleaseUndoAlerts();
