#pragma once

#include <map>
#include <string>

// Desktop lookups that GLib caches for the whole process (the configuration
// folder, the user-dirs file, the MIME and application databases) are tested
// in a fresh copy of the test program, started with its own environment.
//
// A test file registers a child role with a static ChildRole; when the
// program starts with VELMORA_CHILD_ROLE naming it, the role runs before
// GoogleTest does, prints its findings and exits with its status.
using ChildRoleFunc = int (*)(const char* argument);

struct ChildRole {
    ChildRole(const char* name, ChildRoleFunc run);
};

struct ChildOutcome {
    bool started { false };
    int status { -1 };
    std::string output;
};

// Runs this program in `role` with `argument`; `environment` is added to the
// current environment (an empty value removes the variable).
ChildOutcome RunChild(const char* role, const std::string& argument,
    const std::map<std::string, std::string>& environment);
