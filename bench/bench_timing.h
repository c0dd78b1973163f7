// Timing helpers of the benchmark programs.
#pragma once
#include <algorithm>
#include <chrono>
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

inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace bbbench
