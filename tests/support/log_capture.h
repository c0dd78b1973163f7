// Captures what the platform's log prints in this process while it lives.
#pragma once
#include <cstdio>
#include <string>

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

    // Everything captured so far.
    std::string Text()
    {
        std::fflush(file_);
        std::string out;
        std::rewind(file_);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
        std::fseek(file_, 0, SEEK_END);
        return out;
    }
    // Everything captured so far; the capture starts again empty.
    std::string Take()
    {
        std::string out = Text();
        std::fclose(file_);
        file_ = std::tmpfile();
        BBLogSetStream(file_);
        return out;
    }

private:
    FILE* file_;
};

}  // namespace bbtest
