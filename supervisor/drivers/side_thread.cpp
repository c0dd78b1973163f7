/*
 * Runs one pthread at a time, with running as the loop's signal and joinable_ marking a handle
 * that still needs its join.
 */
#include "side_thread.h"

#include <unistd.h>

int DriverSideThread::Start(void* (*entry)(void*), void* arg)
{
    Join();
    // Set before the thread exists, or its loop could read 0 and end at once.
    running = 1;
    const int rc = pthread_create(&thread_, nullptr, entry, arg);
    if (rc != 0) {
        running = 0;
        return rc;
    }
    joinable_ = true;
    return 0;
}

void DriverSideThread::Join()
{
    if (!joinable_) return;
    pthread_join(thread_, nullptr);
    joinable_ = false;
}

bool DriverSideThread::Stop(const std::function<void()>& wake)
{
    const bool was = running.exchange(0) != 0;
    if (was) {
        if (wake) wake();
        usleep(1000);
    }
    Join();
    return was;
}
