#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Outside tools, Python modules, the public test images, locales and
// file-system features that some tests compare against or need. Without them
// a test is skipped on a developer's machine; CI sets VELMORA_REQUIRE_ORACLES=1
// (.ci/run), under which every such test fails instead, naming what is
// missing, so a broken machine cannot pass by running less.

// True when VELMORA_REQUIRE_ORACLES is set to anything but "" or "0".
bool OraclesRequired();

// "" when `name` is a command on the PATH, otherwise a phrase naming it.
std::string MissingTool(const std::string& name);
// "" when Debian's python3 runs and imports every module of `modules`,
// otherwise a phrase naming the first thing missing.
std::string MissingPython(const std::vector<std::string>& modules = {});

// The folder of the public test images (../shared/corpora beside the
// checkout), or a path inside it, or "" when that folder is absent.
std::string CorporaPath(const std::string& relative = "");

// Skips the calling test (fails it when oracles are required) if the
// expression, a phrase from the functions above, is not empty.
#define SKIP_IF_MISSING(missing_expression)                                                            \
    do {                                                                                               \
        const std::string velmora_missing_ = (missing_expression);                                    \
        if (!velmora_missing_.empty()) {                                                               \
            if (OraclesRequired())                                                                     \
                GTEST_FAIL() << velmora_missing_ << " is missing, and VELMORA_REQUIRE_ORACLES is set"; \
            GTEST_SKIP() << velmora_missing_ << " is missing";                                         \
        }                                                                                              \
    } while (0)

// Skips the calling test when the public test images are absent.
#define REQUIRE_CORPORA() SKIP_IF_MISSING(CorporaPath().empty() ? "the public test images (../shared/corpora)" : "")

// For a check that adds to a test with other checks of its own: true when
// `missing` is empty; otherwise false, after failing the test when oracles
// are required, or printing a note that the check is left out.
inline bool OracleAvailable(const std::string& missing)
{
    if (missing.empty())
        return true;
    if (OraclesRequired())
        ADD_FAILURE() << missing << " is missing, and VELMORA_REQUIRE_ORACLES is set";
    else
        std::printf("note: %s is missing; its check is left out\n", missing.c_str());
    return false;
}
