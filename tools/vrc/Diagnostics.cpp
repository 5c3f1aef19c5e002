/*
 * Formats each message as it is reported and appends it to the list of errors or of warnings.
 */
#include "Diagnostics.h"

namespace vrc {

std::string FormatLocation(const SourceLocation& where)
{
    std::string text = where.file;
    if (where.line > 0) {
        text += ':' + std::to_string(where.line);
        if (where.column > 0)
            text += ':' + std::to_string(where.column);
    }
    return text;
}

void Diagnostics::Error(const SourceLocation& where, const std::string& text)
{
    m_messages.push_back(FormatLocation(where) + ": error: " + text);
}

void Diagnostics::Warning(const SourceLocation& where, const std::string& text)
{
    m_warnings.push_back(FormatLocation(where) + ": warning: " + text);
}

void Diagnostics::Error(const std::string& text)
{
    m_messages.push_back("vrc: error: " + text);
}

}
