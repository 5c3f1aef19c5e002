#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Waiting on programs and files that a test started: a demo program run in
// the background with its settings in its environment, killed when the test
// ends before it does.

// Polls `done` every 50 ms until it holds (true) or `ms` have passed (false).
bool WaitFor(const std::function<bool()>& done, int ms);

// The file's size in bytes, or -1 when it does not exist.
long FileSize(const std::string& path);

// The text without its trailing newlines and spaces (a command's answer).
std::string Trimmed(std::string text);

class DemoProcess {
public:
    // Starts `program` with each (name, value) set in its environment; a
    // pair with an empty value is left unset. The test's own environment is
    // given back as it was once the program has started.
    DemoProcess(const char* program, const std::vector<std::pair<std::string, std::string>>& environment);
    ~DemoProcess();
    DemoProcess(const DemoProcess&) = delete;
    DemoProcess& operator=(const DemoProcess&) = delete;

    bool Started() const { return m_pid != 0; }
    // True once it ended within `ms`; its wait status then.
    bool Ended(int ms);
    int Status() const { return m_status; }

private:
    pid_t m_pid { 0 };
    bool m_done { false };
    int m_status { -1 };
};
