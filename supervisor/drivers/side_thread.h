// A driver's second thread beside its main one (the card replay of the GPS
// and OBD drivers, the microcontroller's command and upgrade threads): the
// running flag its loop watches, its start and its join.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <pthread.h>

class DriverSideThread {
public:
    DriverSideThread() = default;
    DriverSideThread(const DriverSideThread&) = delete;
    DriverSideThread& operator=(const DriverSideThread&) = delete;

    // Joins an earlier thread that has ended, sets the flag and starts
    // `entry`(arg): 0, or pthread_create's error with the flag clear again.
    int Start(void* (*entry)(void*), void* arg);
    // The same for a thread that runs `Body` of `owner`.
    template <class Owner, void (Owner::*Body)()>
    int Start(Owner* owner)
    {
        return Start(&Run<Owner, Body>, owner);
    }
    // Joins a thread that has ended by itself or been told to.
    void Join();
    // Clears the flag; when it was set, calls `wake` (when given) and gives
    // the loop 1 ms to see it; then joins. True when it was set.
    bool Stop(const std::function<void()>& wake = nullptr);

    pthread_t Id() const { return thread_; }

    std::atomic<int32_t> running{0};

private:
    template <class Owner, void (Owner::*Body)()>
    static void* Run(void* owner)
    {
        (static_cast<Owner*>(owner)->*Body)();
        return nullptr;
    }

    pthread_t thread_{};
    bool joinable_ = false;
};
