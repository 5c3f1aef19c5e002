/*
 * Starts a program with a changed environment, polls for its end and makes sure it does not
 * outlive its DemoProcess. WaitFor is the shared polling loop, on which Ended builds.
 * ShootWhenSettled keeps its own loop, comparing each screenshot with the one before.
 */
#include "support/DemoProcess.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <list>
#include <thread>

#include "support/ScopedEnvironmentVariable.h"
#include "support/ShellCommands.h"
#include "support/WholeFiles.h"

extern char** environ;

bool WaitFor(const std::function<bool()>& done, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the clock, so even with 0 ms it gets one try.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool ShootWhenSettled(const std::string& id, const std::string& path, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string before;
    for (;;) {
        int status = -1;
        RunCommand("import -window " + id + " ppm:" + Quote(path) + " 2>&1", &status);
        if (status != 0)
            return false;
        std::string shot = ReadFileText(path);
        // The first shot meets an empty `before`, so success takes at least two shots; an empty
        // file never counts as settled.
        if (!shot.empty() && shot == before)
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        before = std::move(shot);
    }
}

long FileSize(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? long(info.st_size) : -1;
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

DemoProcess::DemoProcess(const char* program, const std::vector<std::pair<std::string, std::string>>& environment)
{
    // The program takes a copy of the environment as it starts.
    std::list<ScopedEnvironmentVariable> variables;
    for (const auto& [name, value] : environment)
        variables.emplace_back(name, value.empty() ? nullptr : value.c_str());
    char* argv[] = { const_cast<char*>(program), nullptr };
    // posix_spawn returns an error number and may leave the pid undefined, so 0 is set to mark a
    // program that never started.
    if (posix_spawn(&m_pid, program, nullptr, nullptr, argv, environ) != 0)
        m_pid = 0;
}

DemoProcess::~DemoProcess()
{
    // A reaped child's pid may already belong to another process, so only one not yet waited for
    // is killed.
    if (m_pid && !m_done) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool DemoProcess::Ended(int ms)
{
    // m_done is tested first because a child can be reaped once only: a second waitpid would fail
    // and lose the true answer.
    return WaitFor([&] { return m_done || (m_done = waitpid(m_pid, &m_status, WNOHANG) == m_pid); }, ms);
}
