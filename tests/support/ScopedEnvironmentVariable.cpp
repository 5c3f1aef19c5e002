/*
 * Changes one environment variable through setenv and unsetenv, with a null pointer standing for
 * "unset" both when setting and when giving back. m_taken tells whether m_saved holds a state
 * still to be given back.
 */
#include "support/ScopedEnvironmentVariable.h"

#include <cstdlib>
#include <utility>

namespace {

void Apply(const std::string& name, const char* value)
{
    if (value)
        setenv(name.c_str(), value, 1);
    else
        unsetenv(name.c_str());
}

}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name)
    : m_name(std::move(name))
{
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const char* value)
    : m_name(std::move(name))
{
    Set(value);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::string& value)
    : ScopedEnvironmentVariable(std::move(name), value.c_str())
{
}

void ScopedEnvironmentVariable::Set(const char* value)
{
    if (!m_taken) {
        const char* old = getenv(m_name.c_str());
        // Copied into a string at once, since the setenv that follows may invalidate what getenv
        // pointed to.
        m_saved = old ? std::optional<std::string>(old) : std::nullopt;
        m_taken = true;
    }
    Apply(m_name, value);
}

void ScopedEnvironmentVariable::Restore()
{
    if (!m_taken)
        return;
    m_taken = false;
    Apply(m_name, m_saved ? m_saved->c_str() : nullptr);
}
