#pragma once

#include <optional>
#include <string>

// Sets or clears one environment variable of the test's own process, and
// gives it back as it was when the object goes: a variable that was unset
// is unset again. The first Set after construction or after Restore takes
// the value to give back; later ones only change the variable.
class ScopedEnvironmentVariable {
public:
    // Takes nothing yet: the variable stays as it is until Set.
    explicit ScopedEnvironmentVariable(std::string name);
    // A null `value` clears the variable.
    ScopedEnvironmentVariable(std::string name, const char* value);
    ScopedEnvironmentVariable(std::string name, const std::string& value);
    ~ScopedEnvironmentVariable() { Restore(); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

    // A null `value` clears the variable.
    void Set(const char* value);
    void Set(const std::string& value) { Set(value.c_str()); }
    // Gives the variable back now (at most once until the next Set), for a
    // test that must see it back before something else happens.
    void Restore();

private:
    std::string m_name;
    bool m_taken { false };
    std::optional<std::string> m_saved;
};
