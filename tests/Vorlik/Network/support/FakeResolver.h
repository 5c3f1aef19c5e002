#pragma once

#include <map>
#include <string>
#include <vector>

// A GIO resolver that answers from a table instead of the system, installed as
// the default for its lifetime. A name in the table answers its addresses
// (texts as GInetAddress reads them, IPv4 or IPv6, possibly none); any other
// name answers "not found". Answers come from the main loop, as the system
// resolver's do; every request is counted.
class FakeResolver {
public:
    FakeResolver();
    ~FakeResolver();
    FakeResolver(const FakeResolver&) = delete;
    FakeResolver& operator=(const FakeResolver&) = delete;

    std::map<std::string, std::vector<std::string>> answers;
    std::vector<std::string> asked;
    // Flags of the last request (GResolverNameLookupFlags).
    int lastFlags { -1 };
    // How long an answer takes to come.
    unsigned delayMs { 0 };

private:
    void* m_resolver { nullptr };
    void* m_previous { nullptr };
};
