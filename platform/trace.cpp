/*
 * Filters log messages by level and writes each in one piece. QOR_Trace looks the level up on
 * every call: the module's variable first, then the level from QOR_TraceSet, then QOR_TRACE. It
 * and BBLog both end in BBLogV, where g_logLock keeps writers and stream changes apart.
 */
#include "trace.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_logLock;
// Null stands for stdout.
std::atomic<FILE*> g_logStream{nullptr};
std::atomic<bool> g_traceSet{false};
std::atomic<int> g_traceLevel{0};

bool ReadLevel(const std::string& var, int* level)
{
    const char* v = std::getenv(var.c_str());
    // An empty variable counts as unset, so the caller's fallback goes on; a value of 0 counts as
    // set and ends it.
    if (!v || !*v) return false;
    *level = std::atoi(v);
    return true;
}

// BB_DEBUG_<module> as written, else in capitals ("Gui" finds BB_DEBUG_GUI).
bool ModuleLevel(const char* module, int* level)
{
    if (!module || !*module) return false;
    std::string name(module);
    if (ReadLevel("BB_DEBUG_" + name, level)) return true;
    std::string upper;
    for (char c : name) upper += char(std::toupper(static_cast<unsigned char>(c)));
    // A name already in capitals is not looked up twice.
    return upper != name && ReadLevel("BB_DEBUG_" + upper, level);
}

}  // namespace

int BBDebugLevel(const char* module)
{
    int level = 0;
    return ModuleLevel(module, &level) ? level : 0;
}

int QOR_TraceInit(int)
{
    return 0;
}

int QOR_TraceSet(const char* level)
{
    if (!level || !*level) return 0;
    // The level is stored before the flag, so a thread that sees the flag set does not pick up the
    // older level.
    g_traceLevel = std::atoi(level);
    g_traceSet = true;
    return 0;
}

int QOR_TraceDeinit(void)
{
    g_traceSet = false;
    return 0;
}

const char* QOR_GetEnv(const char* name)
{
    return name ? std::getenv(name) : nullptr;
}

void QOR_Trace(const char* module, int level, const char* fmt, ...)
{
    int current = 0;
    if (!ModuleLevel(module, &current)) {
        if (g_traceSet)
            current = g_traceLevel;
        else
            ReadLevel("QOR_TRACE", &current);
    }
    // Leaves before the tag is built, which keeps suppressed messages cheap.
    if (level > current) return;
    std::string name(module ? module : "");
    std::string tag = "[" + name + "] ";
    va_list ap;
    va_start(ap, fmt);
    BBLogV(current, level, tag.c_str(), fmt, ap);
    va_end(ap);
}

void BBLogV(int current, int level, const char* tag, const char* fmt, va_list ap)
{
    if (level > current || !fmt) return;
    // Format outside the lock, write the line in one piece.
    char small[512];
    va_list copy;
    // Formatting uses up a va_list, so the first pass works on a copy and ap stays fresh for a
    // second.
    va_copy(copy, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return;
    std::vector<char> big;
    const char* text = small;
    // n excludes the NUL: 511 characters still fit in small, while 512 need a second pass into 513
    // bytes.
    if (size_t(n) >= sizeof small) {
        big.resize(size_t(n) + 1);
        std::vsnprintf(big.data(), big.size(), fmt, ap);
        text = big.data();
    }
    std::lock_guard<std::mutex> lock(g_logLock);
    FILE* out = g_logStream.load();
    if (!out) out = stdout;
    if (tag) std::fputs(tag, out);
    std::fwrite(text, 1, size_t(n), out);
    std::fflush(out);
}

void BBLog(int current, int level, const char* tag, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    BBLogV(current, level, tag, fmt, ap);
    va_end(ap);
}

void BBLogSetStream(FILE* stream)
{
    // Under the writers' lock: once this returns, no line goes to the
    // stream it replaced, which the caller may then close.
    std::lock_guard<std::mutex> lock(g_logLock);
    g_logStream.store(stream);
}
