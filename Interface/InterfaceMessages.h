#pragma once

#include "Vorlik/Core/vCCmdTarget.h"

// The messages the main root widget sends, answers or passes on.

// To the application target (the document controller).
constexpr vMessageID kInitControllerMessage = 0xFF000001;
constexpr vMessageID kNewPaintingMessage = 0xFF000002;
constexpr vMessageID kSavePaintingMessage = 0xFF000003;
constexpr vMessageID kOpenPaintingMessage = 0xFF000004;
constexpr vMessageID kProjectInfoMessage = 0xFF000005;
constexpr vMessageID kUndoMessage = 0xFF000007;
constexpr vMessageID kRedoMessage = 0xFF000008;
constexpr vMessageID kModifiedFlagMessage = 0xFF00000E;
constexpr vMessageID kSelectToolMessage = 0xFF000036;
constexpr vMessageID kViewPanMessage = 0xFF003024;
constexpr vMessageID kLayersChangedFlagMessage = 0xFF001001;

// To the view target (this root widget).
constexpr vMessageID kStrokeSampleViewMessage = 0xFF00000F;
constexpr vMessageID kStrokeBeginsViewMessage = 0xFF000010;
constexpr vMessageID kStrokeEndedViewMessage = 0xFF000011;
constexpr vMessageID kToggleAllPanesMessage = 0xFF000018;
constexpr vMessageID kHideAllPanesMessage = 0xFF000019;
constexpr vMessageID kShowAllPanesMessage = 0xFF00001A;
constexpr vMessageID kAskToSaveMessage = 0xFF00001C;
constexpr vMessageID kPromptSaveMessage = 0xFF00001D;
constexpr vMessageID kPromptDontSaveMessage = 0xFF00001E;
constexpr vMessageID kPromptCancelMessage = 0xFF00001F;
constexpr vMessageID kPlaySoundMessage = 0xFF000023;
constexpr vMessageID kDocumentTitleMessage = 0xFF00105B;

// What the user was doing when the save prompt came up; the prompt hands it
// back with its answer.
enum ePendingAction : i64 {
    kPendingQuit = 0,
    kPendingOpen = 1,
    kPendingNew = 2,
    kPendingOpenImage = 3,
};

// The interface sounds, sent with kPlaySoundMessage; sound n is resource
// 90000 + n.
enum vUISound : i64 {
    kSoundButton = 0,
    kSoundUnused = 1,
    kSoundPromptOpens = 2,
    kSoundPromptCloses = 3,
    kSoundCleanBrush = 4,
};
constexpr u32 kFirstUISoundID = 90000;
constexpr i32 kUISoundCount = 5;
