/*
 * Keeps a failure count and a not-before time per address, all under one mutex. The clock is the
 * caller's, so nowMs must come from the same millisecond clock in both calls.
 */
#include "login_backoff.h"

int LoginBackoff::WaitSeconds(const std::string& address, uint64_t nowMs)
{
    std::lock_guard<std::mutex> lock(m_);
    auto it = entries_.find(address);
    if (it == entries_.end() || nowMs >= it->second.notBeforeMs) return 0;
    // Rounds up, so 1 ms left gives 1 and never 0.
    return static_cast<int>((it->second.notBeforeMs - nowMs + 999) / 1000);
}

void LoginBackoff::Failed(const std::string& address, uint64_t nowMs)
{
    std::lock_guard<std::mutex> lock(m_);
    if (!entries_.count(address) && entries_.size() >= kAddresses) {
        auto oldest = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.lastMs < oldest->second.lastMs) oldest = it;
        entries_.erase(oldest);
    }
    Entry& e = entries_[address];
    if (e.failures < 1000) ++e.failures;
    e.lastMs = nowMs;
    if (e.failures >= kFreeFailures) {
        const unsigned shift = e.failures - kFreeFailures;
        // The tenth failure waits 1 s, the eleventh 2 s, the sixteenth and later 64 s.
        const uint64_t waitS = shift >= 6 ? kLongestWaitS : (1u << shift);
        e.notBeforeMs = nowMs + waitS * 1000;
    }
}

void LoginBackoff::Succeeded(const std::string& address)
{
    std::lock_guard<std::mutex> lock(m_);
    entries_.erase(address);
}
