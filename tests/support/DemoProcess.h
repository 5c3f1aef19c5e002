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

// Screenshots of the X window `id` (ImageMagick's import, as a binary PPM)
// into `path` until two in a row are the same: what a window drew may still
// be on its way to the X server when the program says it has shown it.
// False when the window does not settle within `ms` or import fails.
bool ShootWhenSettled(const std::string& id, const std::string& path, int ms = 10000);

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
