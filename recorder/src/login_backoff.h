// Slows password guessing down per client address. The first few wrong
// passwords from an address cost nothing; after those, each further wrong one
// makes the next try from that address wait, twice as long each time, up to
// about a minute. A right password clears the address; other addresses are
// never slowed. A bounded number of addresses is remembered (the least
// recently seen is forgotten first), so a flood of addresses cannot grow it.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class LoginBackoff {
public:
    static constexpr unsigned kFreeFailures = 10;
    static constexpr unsigned kLongestWaitS = 64;
    static constexpr size_t kAddresses = 256;

    // 0 when a try from `address` may be checked at `nowMs`, else the whole
    // seconds it still has to wait.
    int WaitSeconds(const std::string& address, uint64_t nowMs);
    void Failed(const std::string& address, uint64_t nowMs);
    void Succeeded(const std::string& address);

private:
    struct Entry {
        unsigned failures = 0;
        uint64_t notBeforeMs = 0;
        uint64_t lastMs = 0;
    };
    std::mutex m_;
    std::map<std::string, Entry> entries_;
};
