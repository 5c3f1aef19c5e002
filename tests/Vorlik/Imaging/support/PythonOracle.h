#pragma once

#include <cstdio>
#include <string>

// Runs one of the reference scripts in this folder with Debian's Python and
// gives its standard output as a stream (too long, for some, to be held
// whole), or null when no Python is there. `arguments` are shell words. The
// caller closes it with ClosePythonOracle, which answers the exit status as
// RunCommand does.
FILE* OpenPythonOracle(const std::string& script, const std::string& arguments);
int ClosePythonOracle(FILE* stream);

// Read exactly count values; false at a short read.
bool ReadOracleFloats(FILE* stream, float* values, size_t count);
bool ReadOracleDoubles(FILE* stream, double* values, size_t count);
