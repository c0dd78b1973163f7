/*
 * Runs a table of periodic timers on one thread, which calls back with the index of each due
 * timer. StartTimer and KillTimer edit the table under the lock, and the thread sleeps until the
 * earliest due time or until a start wakes it. Callbacks run one after another with the lock
 * released, so a slow one delays the rest. TimerInit has to come first, and it ends a previous set
 * of timers before making its own.
 */
#include "timer_service.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include "trace.h"

namespace {

using Clock = std::chrono::steady_clock;

int LogLevel()
{
    static const int level = BBDebugLevel("TIMER");
    return level;
}

#define TIMER_LOG(level, ...) BBLog(LogLevel(), (level), "[TIMER] ", __VA_ARGS__)

struct Timer {
    // Stays set after firing: a timer repeats until it is killed.
    bool armed = false;
    std::chrono::milliseconds period{0};
    Clock::time_point due;
};

struct Service {
    std::mutex lock;
    std::condition_variable changed;  // wakes the service thread
    std::condition_variable idle;     // a callback has returned
    std::vector<Timer> timers;
    TimerCallback callback = nullptr;
    std::thread thread;
    // Kept apart from the thread object, which TimerDestroy moves out while the thread may still
    // be running.
    std::thread::id threadId;
    bool initialised = false;
    bool stop = false;
    // Index of the timer whose callback is running, -1 for none.
    int inCallback = -1;
    std::string name;
};

// Never destroyed: a program may exit with its timers still running.
Service& S()
{
    static Service* s = new Service;
    return *s;
}

bool OnServiceThread(const Service& s)
{
    return std::this_thread::get_id() == s.threadId;
}

// After KillTimer returns no callback of that timer is running or will run,
// unless the caller is the callback itself.
void WaitCallbackDone(Service& s, std::unique_lock<std::mutex>& lk, int id)
{
    // A callback that waited here would wait for its own return.
    if (OnServiceThread(s)) return;
    // An id of -1 waits until no callback runs at all. KillTimer(2) does not wait for the callback
    // of timer 0.
    s.idle.wait(lk, [&] { return s.inCallback < 0 || (id >= 0 && s.inCallback != id); });
}

void Run()
{
    Service& s = S();
    std::unique_lock<std::mutex> lk(s.lock);
    while (!s.stop) {
        const auto now = Clock::now();
        bool any = false;
        Clock::time_point next = Clock::time_point::max();
        for (const Timer& t : s.timers) {
            if (t.armed && t.due < next) next = t.due;
            any = any || t.armed;
        }
        if (!any) {
            // StartTimer arms under the same lock, which wait gives up atomically, so a start
            // cannot slip in unnoticed. A spurious wake only causes another scan.
            s.changed.wait(lk);
            continue;
        }
        if (next > now) {
            s.changed.wait_until(lk, next);
            continue;
        }
        // The pass uses one reading of now. A timer started by a callback is due later than that
        // and waits for the next pass.
        for (size_t i = 0; i < s.timers.size() && !s.stop; ++i) {
            Timer& t = s.timers[i];
            if (!t.armed || t.due > now) continue;
            // Fixed rate; periods missed while the thread was held up are
            // skipped, not fired in a burst.
            t.due += t.period;
            // Due at 100 with period 10 and now 135: 110 is past, so the next is 145. With now 102
            // it would stay 110, keeping the rate.
            if (t.due <= now) t.due = now + t.period;
            TimerCallback cb = s.callback;
            // Set before unlocking, so a KillTimer on another thread sees the callback and waits
            // for it.
            s.inCallback = int(i);
            // Unlocked, so the callback may start or kill timers itself.
            lk.unlock();
            if (cb) cb(int(i));
            lk.lock();
            s.inCallback = -1;
            s.idle.notify_all();
        }
    }
}

bool ValidLocked(const Service& s, int id)
{
    return s.initialised && id >= 0 && size_t(id) < s.timers.size();
}

}  // namespace

int TimerInit(const char* name, int count, TimerCallback callback)
{
    if (count <= 0 || !callback) return -1;
    Service& s = S();
    {
        std::lock_guard<std::mutex> lk(s.lock);
        // From a callback, TimerDestroy would have to join the calling thread itself, so this is
        // refused.
        if (s.initialised && OnServiceThread(s)) return -1;
    }
    // Called without the lock, which TimerDestroy takes itself and the old thread needs in order
    // to finish.
    TimerDestroy();
    std::lock_guard<std::mutex> lk(s.lock);
    s.timers.assign(size_t(count), Timer{});
    s.callback = callback;
    s.name = name ? name : "timer";
    s.stop = false;
    s.inCallback = -1;
    s.initialised = true;
    // The new thread blocks on the lock held here, so threadId is set before a callback can run.
    s.thread = std::thread(Run);
    s.threadId = s.thread.get_id();
    // Linux allows 15 characters and a null in a thread name and refuses longer ones.
    pthread_setname_np(s.thread.native_handle(), s.name.substr(0, 15).c_str());
    return 0;
}

int StartTimer(int id, int ms)
{
    Service& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    if (!ValidLocked(s, id) || ms <= 0) {
        TIMER_LOG(-1, "%s: cannot start timer %d with %d ms\n", s.name.c_str(), id, ms);
        return -1;
    }
    Timer& t = s.timers[size_t(id)];
    t.armed = true;
    t.period = std::chrono::milliseconds(ms);
    // Starting a timer that already runs restarts its period from now.
    t.due = Clock::now() + t.period;
    // The thread may be asleep until a later due time, or with no timer armed.
    s.changed.notify_one();
    return 0;
}

int KillTimer(int id)
{
    Service& s = S();
    std::unique_lock<std::mutex> lk(s.lock);
    if (!ValidLocked(s, id)) return -1;
    // Disarmed before the wait, so a callback still running is the last one unless the timer is
    // started again.
    s.timers[size_t(id)].armed = false;
    WaitCallbackDone(s, lk, id);
    return 0;
}

int IsTimerStart(int id)
{
    Service& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    if (!ValidLocked(s, id)) return 0;
    return s.timers[size_t(id)].armed ? 1 : 0;
}

int KillAllTimer(void)
{
    Service& s = S();
    std::unique_lock<std::mutex> lk(s.lock);
    if (!s.initialised) return -1;
    for (Timer& t : s.timers) t.armed = false;
    WaitCallbackDone(s, lk, -1);
    return 0;
}

int TimerDestroy(void)
{
    Service& s = S();
    std::thread thread;
    {
        std::lock_guard<std::mutex> lk(s.lock);
        if (!s.initialised) return 0;
        if (OnServiceThread(s)) {
            TIMER_LOG(-1, "%s: TimerDestroy from a timer callback refused\n", s.name.c_str());
            return -1;
        }
        s.stop = true;
        // Makes StartTimer and KillTimer refuse while the thread winds down.
        s.initialised = false;
        for (Timer& t : s.timers) t.armed = false;
        // Moved out so that the join happens without the lock, which the thread needs to leave its
        // loop.
        thread = std::move(s.thread);
    }
    s.changed.notify_all();
    if (thread.joinable()) thread.join();
    std::lock_guard<std::mutex> lk(s.lock);
    s.threadId = std::thread::id();
    // Cleared only after the join, since Run indexes this table.
    s.timers.clear();
    s.callback = nullptr;
    return 0;
}
