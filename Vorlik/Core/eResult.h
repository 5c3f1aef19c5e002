#pragma once

#include "Vorlik/Core/Types.h"

// Every operation that can fail answers one of these codes; 0 is success.
enum eResult : u32 {
    eSuccess = 0,
    eGenericFailure = 1,
    eHandled = 2,
    eCompleted = 3,
    eUserCancelled = 4,
    eOutOfMemory = 5,
    eBadParameter = 6,
    eObjectBusy = 7,
    eInvalidObject = 8,
    eFileNotFound = 9,
    eNotImplemented = 10,
    ePrefsError = 11,
    eOutOfRange = 12,
    eBufferOverrun = 13,
    eFileOpenError = 14,
    eFileCloseError = 15,
    eFileIOError = 16,
    eInvalidFile = 17,
    eFileExists = 18,
    ePathError = 19,
    eTextResError = 20,
    eResWriteError = 21,
    eResNotFound = 22,
    eResReadError = 23,
    eCreateFailed = 24,
    eObjectDamaged = 25,
    eBadTaste = 26,
    eNetWarning = 27,
    eNetError = 28,
    eDuplicateKey = 29,
    eBadCompare = 30,
    eKeyNotFound = 31,
};

constexpr i32 kResultCodeCount = 32;

// The fixed message of a code; codes outside 0..31 get the message of code 1.
const char* GetResultMessage(i64 code);
