/*
 * Forks so that the work's cost falls on a child, which first reports over a pipe whether its
 * limit took and then exits with the work's answer. The parent reads that one byte, reaps the
 * child and fills the outcome from its wait status and resource usage. When the pipe, the fork or
 * the wait fails, the outcome returns with ran still false.
 */
#include "support/BoundedChild.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

#if !defined(__SANITIZE_ADDRESS__)
// The process's address space in bytes, from /proc/self/status.
u64 AddressSpaceBytes()
{
    FILE* f = fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    u64 kilobytes = 0;
    while (fgets(line, sizeof(line), f)) {
        if (strncmp(line, "VmSize:", 7) == 0)
            kilobytes = u64(atoll(line + 7));
    }
    fclose(f);
    return kilobytes * 1024;
}
#endif

bool LimitAddressSpace(u64 bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    (void)bytes;
    return false;
#else
    u64 held = AddressSpaceBytes();
    if (held == 0)
        return false;
    struct rlimit limit;
    // RLIMIT_AS counts the whole address space, so what is already mapped is added: 200 MB held
    // and 100 MB allowed give a limit of 300 MB.
    limit.rlim_cur = limit.rlim_max = rlim_t(held + bytes);
    return setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

}

BoundedOutcome RunBounded(const std::function<int()>& work, u64 bytes)
{
    BoundedOutcome outcome;
    // A pipe tells the parent whether the limit was set.
    int told[2];
    if (pipe(told) != 0)
        return outcome;
    // Text still buffered here would be copied by fork and could be printed twice.
    fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
        close(told[0]);
        close(told[1]);
        return outcome;
    }
    if (child == 0) {
        close(told[0]);
        char limited = LimitAddressSpace(bytes) ? 1 : 0;
        if (write(told[1], &limited, 1) != 1)
            _exit(125);
        close(told[1]);
        // _exit skips the exit handlers inherited from the test. Only the low 8 bits of the answer
        // survive: 256 arrives as 0.
        _exit(work());
    }
    close(told[1]);
    char limited = 0;
    outcome.limited = read(told[0], &limited, 1) == 1 && limited;
    close(told[0]);
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child)
        return outcome;
    outcome.ran = true;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    outcome.peakKilobytes = usage.ru_maxrss;
    return outcome;
}
