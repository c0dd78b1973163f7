// Timing and memory helpers of the benchmark programs.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace bbbench {

// Wall time of one call, in microseconds.
inline double Micros(const std::function<void()>& f)
{
    const auto a = std::chrono::steady_clock::now();
    f();
    const auto b = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// Microseconds between two points of the steady clock.
inline double Micros(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// Milliseconds of a span of the steady clock, and between two of its points.
inline double Millis(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}
inline double Millis(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return Millis(b - a);
}

// The value at fraction `p` (0 to 1) of a run sorted, the nearest rank; 0 for
// an empty run.
inline double Percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = size_t(p * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// The median and the 99th percentile of a run of timings.
struct Figures {
    double median;
    double p99;
};
inline Figures Summarise(std::vector<double> us)
{
    if (us.empty()) return {0, 0};
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Peak resident memory of this process (VmHWM, KiB), -1 when unknown.
inline long PeakRssKiB()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    std::fclose(f);
    return kib;
}

}  // namespace bbbench
