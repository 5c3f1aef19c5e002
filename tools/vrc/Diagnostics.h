#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vrc {

// Where something stands in a source file; lines and columns count from 1.
struct SourceLocation {
    std::string file;
    int line { 0 };
    int column { 0 };
};

// Collects every error of a run, so that one pass over the sources shows all
// of them, each as "file:line:column: error: text" the way editors expect.
class Diagnostics {
public:
    void Error(const SourceLocation& where, const std::string& text);
    void Error(const std::string& text);

    // Something the program would accept but that is probably not meant;
    // it does not stop the output from being written.
    void Warning(const SourceLocation& where, const std::string& text);

    bool HasErrors() const { return !m_messages.empty(); }
    const std::vector<std::string>& Messages() const { return m_messages; }
    const std::vector<std::string>& Warnings() const { return m_warnings; }

private:
    std::vector<std::string> m_messages;
    std::vector<std::string> m_warnings;
};

std::string FormatLocation(const SourceLocation& where);

}
