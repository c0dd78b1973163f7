// One module's log: a tag, a level read from its BB_DEBUG_ variable at Init,
// and one line buffer from the platform allocator so that a line goes out
// whole. The recorder's RecordLog ("[RECORD] ") and pipeline layer's log
// ("[RECORD-PZR] ") and the player's logs are of these.
#pragma once
#include <atomic>
#include <cstdarg>
#include <mutex>

class ModuleLog {
public:
    ModuleLog(const char* tag, const char* levelVariable) : tag_(tag), variable_(levelVariable) {}
    void Init();
    void Deinit();
    void Write(int level, const char* fmt, va_list ap);
    void Print(int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    int Level() const { return level_; }
    bool Ready() const { return ready_; }

private:
    static constexpr int kLineSize = 1024;
    const char* const tag_;
    const char* const variable_;
    std::mutex mutex_;
    char* line_ = nullptr;
    std::atomic<int> level_{0};
    std::atomic<bool> ready_{false};
};
