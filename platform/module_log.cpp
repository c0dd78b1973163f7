/*
 * Builds each log line in one buffer under a mutex and hands it to BBLog whole. Init reads the
 * level and allocates the buffer; before it and after Deinit, Write drops its lines.
 */
#include "module_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system_msg.h"
#include "trace.h"

void ModuleLog::Init()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const char* v = std::getenv(variable_);
    level_ = v ? std::atoi(v) : 0;
    // A repeated Init keeps the buffer and only rereads the level.
    if (!line_) line_ = static_cast<char*>(bbMemAlloc(kLineSize));
    if (line_) std::memset(line_, 0, kLineSize);
    ready_ = line_ != nullptr;
}

void ModuleLog::Deinit()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ready_ = false;
    if (line_) bbMemFree(line_);
    line_ = nullptr;
}

void ModuleLog::Write(int level, const char* fmt, va_list ap)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!line_ || level > level_) return;
    const size_t tagLength = std::strlen(tag_);
    std::memcpy(line_, tag_, tagLength + 1);
    // Overwrites the tag's terminator and cuts long text: after the 9 characters of "[RECORD] ",
    // 1014 still fit.
    std::vsnprintf(line_ + tagLength, kLineSize - tagLength, fmt, ap);
    BBLog(0, 0, nullptr, "%s", line_);  // whole line at once, serialised with the other logs
}

void ModuleLog::Print(int level, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    Write(level, fmt, ap);
    va_end(ap);
}
