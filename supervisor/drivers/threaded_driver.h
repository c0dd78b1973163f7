// The frame of a driver whose work runs on a thread of its own: the thread's
// entry, which runs the driver's ThreadBody (Create starts it through
// StartThread or StartRunning), and the generic Enable and Disable of a
// threaded driver. A driver keeps its own where it needs more.
#pragma once
#include "driver_base.h"

template <class Driver>
class CThreadedDriver : public CDriverBase {
public:
    int Enable() override { return ThreadEnable(); }
    int Disable() override { return ThreadDisable(); }

protected:
    // `self` is the driver as StartThread hands it over.
    static void* ThreadEntry(void* self)
    {
        static_cast<Driver*>(static_cast<CDriverBase*>(self))->ThreadBody();
        return nullptr;
    }
    // The guard of an enable or disable step of the driver's own: false,
    // with the "thread `what` error - already destroy" line, once the
    // thread has been destroyed.
    bool ThreadAlive(const char* what)
    {
        if (running_.load()) return true;
        DrvDebug(-1, "thread %s error - already destroy\n", what);
        return false;
    }
    // Joins a thread that ended by itself: it cleared the running flag, so
    // StopThread left it alone, and it still wants joining.
    void JoinEndedThread()
    {
        if (threadCreate_ != 0) return;
        pthread_join(thread_, nullptr);
        threadCreate_ = -1;
    }
};
