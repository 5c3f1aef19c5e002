#pragma once

// A same-run reference timed in the same way as the code it stands beside:
// the median of 31 runs of 50 calls, so that one slow run on a busy machine
// does not move the figure.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

// Seconds of one call of step (given the call's index), the median of 31
// runs of 50.
template<typename Step>
double MedianSeconds(Step step)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    for (int run = 0; run < 31; ++run) {
        auto start = Clock::now();
        for (int i = 0; i < 50; ++i)
            step(i);
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count() / 50.0);
    }
    std::nth_element(times.begin(), times.begin() + 15, times.end());
    return times[15];
}

// The CPU time this thread has used, in user and kernel mode.
inline double ThreadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The same median in the thread's CPU time: on a machine shared with other
// work the wall clock also counts the time the thread waited for a core.
template<typename Step>
double MedianCpuSeconds(Step step)
{
    std::vector<double> times;
    for (int run = 0; run < 31; ++run) {
        double start = ThreadCpuSeconds();
        for (int i = 0; i < 50; ++i)
            step(i);
        times.push_back((ThreadCpuSeconds() - start) / 50.0);
    }
    std::nth_element(times.begin(), times.begin() + 15, times.end());
    return times[15];
}
