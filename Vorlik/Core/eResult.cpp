/*
 * Turns a numeric result code into a fixed English sentence by a bounds-checked index into a
 * constant table.
 */
#include "Vorlik/Core/eResult.h"

namespace {

// The position of a string is its code, so the order must follow eResult: entry 5, the memory
// message, answers eOutOfMemory = 5. A new code needs its string here and a larger
// kResultCodeCount; a forgotten string would leave a null entry at the end, while one too many
// does not compile.
const char* const kResultMessages[kResultCodeCount] = {
    "Success!",
    "Generic Failure.",
    "Handled result.",
    "Operation completed successfully",
    "User has cancelled operation.",
    "Not enough memory to perform action.",
    "Bad parameter has been passed.",
    "An object couldn't be accessed because it was busy or in use already.",
    "A function call has been made to an object that is invalid.",
    "A file could not be located.",
    "The function has not been written yet.",
    "A system preference couldn't be read/written.",
    "A parameter was out of sensible range.",
    "A buffer has been accessed past its end.",
    "An error occurred opening the requested file.",
    "An error occurred on attempting to close a file stream.",
    "An error occurred on attempting to read/write data from/to a file stream.",
    "The file being accessed is invalid.",
    "The target file already existed.",
    "An error occurred on attempting to return a path name.",
    "An error occurred parsing data from a text resource file.",
    "An error occurred writing data to a binary resource file.",
    "A requested resource was not found.",
    "An error occurred reading data from a binary resource file.",
    "An error occurred on attempting to create an object.",
    "The object being accessed is damaged (overwritten?).",
    "Whatever you did, it was in really bad taste,\nwe implore you to reconsider.",
    "A network operation has failed - not fatal, execution may continue",
    "A network error occurred - networking is probably no longer functional.",
    "An object which has a key value that's already present in the dictionary cannot be inserted.",
    "The comparison callback for this dictionary returned an invalid result.",
    "An action that required a valid key to be found failed due to no key of that value being present in the dictionary.",
};

}

// The result points at a string literal, so it is never null, stays valid for the whole run and
// must not be freed. Nothing is allocated, which lets ReportError fall back on it when memory has
// run out.
const char* GetResultMessage(i64 code)
{
    // The 64-bit parameter keeps an i32 of -1 negative and a large u32 positive, so both are
    // caught here; 31 is the last code to pass.
    if (code < 0 || code >= kResultCodeCount)
        return kResultMessages[eGenericFailure];
    return kResultMessages[code];
}
