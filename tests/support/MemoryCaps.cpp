/*
 * Forks a copy of the process, caps its memory and reports how its work ended. RunCapped and the
 * copy keep in step through two pipes: on one the parent says whether the copy may go on, on the
 * other the copy says whether its limit is in force, and the work starts only after both. A
 * control group is made before the fork and joined from the parent, while an address space limit
 * is set by the copy itself. LiftMemoryCap uses the same group lookup inside the copy, where it
 * finds the copy's own group.
 */
#include "support/MemoryCaps.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

i64 AddressSpaceBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The kernel gives the figure in kB: `VmSize: 2048 kB` becomes 2048 * 1024 = 2097152 bytes,
    // atoll skipping the blanks after the 7 characters of the label.
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::atoll(line.c_str() + 7) * 1024;
    return -1;
}

namespace {

bool WriteValue(const std::string& path, const std::string& value)
{
    std::ofstream file(path);
    file << value;
    // A control file refuses a value only when it is written, so the buffer is flushed before the
    // stream's state is read.
    file.flush();
    return bool(file);
}

// The folder of the test's own memory control group in the older
// hierarchy, from /proc/self/cgroup; empty without one.
std::string OwnMemoryGroup()
{
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        size_t first = line.find(':');
        size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        // In `4:cpu,memory:/a` the controllers lie between the first two colons; the added commas
        // make the match a whole name. The newer hierarchy's `0::/a` names none and is passed
        // over.
        std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        if (controllers.find(",memory,") == std::string::npos)
            continue;
        std::string path = line.substr(second + 1);
        std::string folder = "/sys/fs/cgroup/memory" + (path == "/" ? std::string() : path);
        struct stat info;
        return stat((folder + "/memory.limit_in_bytes").c_str(), &info) == 0 ? folder : std::string();
    }
    return std::string();
}

// A memory control group made for one copy and removed with it.
class OwnGroup {
public:
    explicit OwnGroup(i64 bytes)
    {
        std::string parent = OwnMemoryGroup();
        if (parent.empty()) {
            why = "no memory control group of the older hierarchy to make one under";
            return;
        }
        static int made = 0;
        folder = parent + "/velmora-test-" + std::to_string(getpid()) + "-" + std::to_string(++made);
        if (mkdir(folder.c_str(), 0755) != 0) {
            why = "cannot make " + folder + ": " + strerror(errno);
            // An empty folder keeps the destructor from removing a folder this object did not
            // make.
            folder.clear();
            return;
        }
        // Without swap the kernel has nothing to do past the limit but end
        // the copy; with it, the swap is held to the same limit.
        WriteValue(folder + "/memory.swappiness", "0");
        if (!WriteValue(folder + "/memory.limit_in_bytes", std::to_string(bytes))) {
            why = "cannot set the limit of " + folder;
            return;
        }
        // The limit with swap may not be below the plain one, so when lowering it comes second.
        // Its result is not checked: a kernel without swap accounting lacks the file.
        WriteValue(folder + "/memory.memsw.limit_in_bytes", std::to_string(bytes));
        ready = true;
    }
    // A group can be removed only once no process is in it, so RunCapped reaps the copy before its
    // OwnGroup goes.
    ~OwnGroup()
    {
        if (!folder.empty())
            rmdir(folder.c_str());
    }
    bool Take(pid_t pid) const { return ready && WriteValue(folder + "/cgroup.procs", std::to_string(pid)); }

    bool ready { false };
    std::string why;

private:
    std::string folder;
};

}

bool LiftMemoryCap(eMemoryCap kind)
{
    if (kind == eMemoryCap::kAddressSpace) {
        struct rlimit limit;
        if (getrlimit(RLIMIT_AS, &limit) != 0)
            return false;
        limit.rlim_cur = limit.rlim_max;
        return setrlimit(RLIMIT_AS, &limit) == 0;
    }
    // The limit with swap is never below the other: it goes first.
    std::string folder = OwnMemoryGroup();
    if (folder.empty())
        return false;
    WriteValue(folder + "/memory.memsw.limit_in_bytes", "-1");
    return WriteValue(folder + "/memory.limit_in_bytes", "-1");
}

const char* MemoryCapName(eMemoryCap kind)
{
    return kind == eMemoryCap::kAddressSpace ? "an address space limit" : "a memory control group";
}

CappedOutcome RunCapped(eMemoryCap kind, i64 bytes, const std::function<int()>& work)
{
    CappedOutcome outcome;
    OwnGroup group(kind == eMemoryCap::kControlGroup ? bytes : 0);
    if (kind == eMemoryCap::kControlGroup && !group.ready) {
        outcome.why = group.why;
        return outcome;
    }
    // The copy waits until it is in its group, and says whether its limit
    // was set.
    int go[2], told[2];
    if (pipe(go) != 0 || pipe(told) != 0) {
        outcome.why = "no pipe";
        return outcome;
    }
    fflush(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child < 0) {
        outcome.why = "no fork";
        return outcome;
    }
    if (child == 0) {
        close(go[1]);
        close(told[0]);
        char ready = 0;
        if (read(go[0], &ready, 1) != 1 || !ready)
            _exit(125);
        char capped = 1;
        if (kind == eMemoryCap::kAddressSpace) {
            struct rlimit limit;
            i64 held = AddressSpaceBytes();
            capped = held > 0 && getrlimit(RLIMIT_AS, &limit) == 0 ? 1 : 0;
            // With 200 MiB held and 64 MiB asked for, the soft limit becomes 264 MiB.
            limit.rlim_cur = rlim_t(held + bytes);
            capped = capped && setrlimit(RLIMIT_AS, &limit) == 0 ? 1 : 0;
        }
        if (write(told[1], &capped, 1) != 1 || !capped)
            _exit(125);
        // _exit leaves out the inherited exit handlers and static destructors. The answer keeps
        // only its low 8 bits, so 256 would read as 0.
        _exit(work());
    }
    // With the parent's hold on these ends closed, a copy that dies before answering gives end of
    // file below instead of an endless wait.
    close(go[0]);
    close(told[1]);
    char ready = kind == eMemoryCap::kControlGroup ? (group.Take(child) ? 1 : 0) : 1;
    char capped = 0;
    bool sent = write(go[1], &ready, 1) == 1;
    close(go[1]);
    outcome.capped = sent && ready && read(told[0], &capped, 1) == 1 && capped;
    close(told[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!outcome.capped) {
        outcome.why = ready ? "the limit could not be set in the copy" : "the copy could not join its group";
        return outcome;
    }
    if (WIFEXITED(status))
        outcome.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    return outcome;
}
