// Captures what the platform's log prints in this process while it lives.
#pragma once
#include <cstdio>
#include <string>
#include <unistd.h>

#include "trace.h"

namespace bbtest {

class LogCapture {
public:
    LogCapture() : file_(std::tmpfile()) { BBLogSetStream(file_); }
    ~LogCapture()
    {
        BBLogSetStream(stdout);
        std::fclose(file_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything captured so far. The log writes and flushes each line
    // whole under its lock; this reads the file beside it, never touching
    // the stream other threads write through.
    std::string Text() const
    {
        std::string out;
        char buf[4096];
        ssize_t n;
        for (off_t at = 0; (n = ::pread(::fileno(file_), buf, sizeof buf, at)) > 0; at += n) out.append(buf, size_t(n));
        return out;
    }
    // Everything captured so far; the capture starts again empty.
    std::string Take()
    {
        FILE* next = std::tmpfile();
        BBLogSetStream(next);  // no line goes to the old file after this
        std::string out = Text();
        std::fclose(file_);
        file_ = next;
        return out;
    }

private:
    FILE* file_;
};

}  // namespace bbtest
