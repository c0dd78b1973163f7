// CDriverBase: the platform's driver base class, shared by the supervisor's
// device drivers and the GUI's touch reader.
#pragma once
#include <cstdarg>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <pthread.h>

// Virtual slots, in order: the destructor (complete and deleting), GetID,
// GetName, Create, Destroy, Enable, Disable, IsEnabled and the two DrvDebug
// forms. Besides the name, debug level,
// running flag, mutex and condition of the contract it keeps the id, enabled
// flag and thread of the common driver frame, with helpers for the steps that
// every driver repeats.
class CDriverBase {
public:
    CDriverBase();
    virtual ~CDriverBase();
    CDriverBase(const CDriverBase&) = delete;
    CDriverBase& operator=(const CDriverBase&) = delete;

    virtual int GetID();
    virtual const char* GetName();
    virtual int Create() = 0;
    virtual int Destroy() = 0;
    virtual int Enable() = 0;
    virtual int Disable() = 0;
    virtual int IsEnabled();
    // Prints "[name] " and the formatted text at level 0.
    virtual void DrvDebug(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Prints when level <= the driver's debug level: with no BB_DEBUG_<X> set,
    // errors and events (-1) and state changes (0) print, the rest is silent.
    virtual void DrvDebug(int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    // An event line between two rules of 60 `rule` characters, the text in
    // bold red when `red` (the colour ends before the line does).
    void DrvBannerV(int level, char rule, bool red, const char* fmt, va_list ap);
    // One line in bold red: the text framed by "\33[1m\33[31m" and "\33[0m"
    // (a newline is added when the text has none).
    void DrvRed(int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    // An event of the key, rear-camera and Wi-Fi drivers: DrvRed between two
    // rules of 60 dashes.
    void DrvEvent(int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    void DrvRedV(int level, bool rules, const char* fmt, va_list ap);
    // An event of the GPS and OBD drivers: three lines each in bold red, a
    // rule of `width` dashes (at most 60), the text and the rule again,
    // followed by an empty line when `blankAfter`.
    void DrvRedLinesV(int level, int width, bool blankAfter, const char* fmt, va_list ap);
    void DrvRedLines(int level, int width, bool blankAfter, const char* fmt, ...) __attribute__((format(printf, 5, 6)));

    int DebugLevel() const { return debugLevel_; }
    int IsRunning() const { return running_.load(); }

protected:
    // Construction steps 2 to 4: debug level from `debugVar`, id, name buffer,
    // and the construction line "%s, ID:%d, Dbg:%d\n" at level 0.
    void InitDriver(int id, const char* name, const char* debugVar);
    // Steps 2 and 3 only, for drivers with their own construction line.
    void SetIdentity(int id, const char* name, const char* debugVar);

    // The generic Enable / Disable of a threaded driver: only while running,
    // else the "already destroy" error line.
    int ThreadEnable();
    int ThreadDisable();
    // Both: `on` 1 or 0, `what` "enable" or "disable" in the lines.
    int ThreadSwitch(uint8_t on, const char* what);

    // Starts the driver thread on `entry`(this) with default attributes and
    // logs the result; returns the creation result (0 ok).
    int StartThread(void* (*entry)(void*));
    // Destroy of a threaded driver: when running, clear running and enabled,
    // wake the thread, sleep 1 ms, join it and log "thread - destroy\n".
    void StopThread();
    // The last step of Create and Destroy for a driver that may also be
    // built without its thread (`threaded` false) and stepped by hand: set
    // running and start the thread (its creation result, 0 without one), and
    // stop the thread or just clear running and enabled.
    int StartRunning(void* (*entry)(void*), bool threaded);
    void StopRunning(bool threaded);
    // Sleeps 1 ms at a time, up to `count` times, until the running flag is
    // clear: 0 once clear, 1 when the count runs out.
    int WaitStopped(int count);
    // The cycle timing of the polling threads: sleeps until the next cycle is
    // due after `*lastMs`; false when the running flag was cleared meanwhile,
    // else `*lastMs` becomes now and the cycle may run.
    bool WaitNextCycle(uint64_t* lastMs, int intervalMs);
    // The plain poll sleep of the other threads: `ms`, cut short when the
    // running flag is cleared; false then.
    bool SleepPoll(int ms);

    char* name_ = nullptr;
    int debugLevel_ = 0;
    int id_ = 0;
    std::atomic<uint8_t> enabled_{0};
    std::atomic<int32_t> running_{0};
    std::mutex mutex_;
    std::condition_variable cond_;

    pthread_t thread_{};
    int threadCreate_ = -1;  // pthread_create result; 0 while a thread is to be joined
    int pollInterval_ = 0;   // ms
};

// How long a polling thread sleeps before its next cycle: the whole interval
// when the last cycle lies after now (a clock step), 1 ms when the interval
// (less 1 ms) has already passed, otherwise the time left until then.
int DriverCycleSleepMs(uint64_t lastMs, uint64_t nowMs, int intervalMs);

// Reads `atoi(getenv(var))`, 0 when unset.
int DriverDebugLevel(const char* var);
