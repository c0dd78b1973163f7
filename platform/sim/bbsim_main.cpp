// bbsim: drives the simulated board of a sandbox (BB_ROOT) for people and tests.
#include "bbsim.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "bbclock.h"
#include "bbroot.h"
#include "board_io.h"

namespace bbsim {
namespace {

struct Command {
    const char* usage;
    const char* help;
    CommandFn fn;
};

// The map is built on first use because registrars run during static initialization, whose order
// across source files is unspecified; a plain global might not exist yet when the first one
// registers.
std::map<std::string, Command>& Commands()
{
    static std::map<std::string, Command> m;
    return m;
}

// A vector, so state sections print in registration order, whereas the command map lists its names
// sorted.
std::vector<std::pair<std::string, StateFn>>& States()
{
    static std::vector<std::pair<std::string, StateFn>> v;
    return v;
}

}  // namespace

Registrar::Registrar(const char* name, const char* usage, const char* help, CommandFn fn)
{
    // A name registered twice keeps only the later entry. The usage and help pointers are stored
    // without copying the text, so they must stay valid for the whole run.
    Commands()[name] = Command{usage, help, fn};
}

Registrar::Registrar(const char* name, StateFn fn)
{
    States().emplace_back(name, fn);
}

std::string Path(const std::string& unitPath)
{
    return BBPath(unitPath);
}

bool WriteText(const std::string& unitPath, const std::string& text)
{
    return BBWriteFile(unitPath, text);
}

std::string ReadText(const std::string& unitPath)
{
    std::string s;
    BBReadFile(unitPath, &s);
    return s;
}

bool ParseInt(const std::string& text, long lo, long hi, int* value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The bounds are tested while the value is still a long, so lo and hi must themselves fit an
    // int for the narrowing to be lossless. "12x" fails because end stops at the x, and an
    // overflowing number fails through errno.
    if (errno || !end || *end || v < lo || v > hi) return false;
    *value = int(v);
    return true;
}

bool ParseNumber(const std::string& text, double lo, double hi, double* value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // strtod also accepts "nan" and "inf"; a NaN would pass both range comparisons, hence the
    // isfinite test.
    if (errno || !end || *end || !std::isfinite(v) || v < lo || v > hi) return false;
    *value = v;
    return true;
}

int Usage(const char* name)
{
    auto it = Commands().find(name);
    if (it != Commands().end()) std::fprintf(stderr, "usage: bbsim %s %s\n", name, it->second.usage);
    return 2;
}

}  // namespace bbsim

// The virtual wall clock every program of the sandbox reads.
BBSIM_COMMAND(time, "\"YYYY-MM-DD hh:mm:ss\"", "set the unit's wall clock")
{
    if (args.size() != 1) return bbsim::Usage("time");
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    if (!strptime(args[0].c_str(), "%Y-%m-%d %H:%M:%S", &tm)) return bbsim::Usage("time");
    // The cleared structure would claim standard time; -1 marks daylight saving as unknown.
    tm.tm_isdst = -1;
    if (Clock_SetSystemTimeTM(&tm) < 0) {
        std::fprintf(stderr, "bbsim: cannot set the clock\n");
        return 1;
    }
    return 0;
}

BBSIM_STATE(clock)
{
    struct tm tm;
    Clock_GetSystemTimeTM(&tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    out << "clock: " << buf << "\n";
}

BBSIM_STATE(power)
{
    std::string log = bbsim::ReadText("/sim/power.log");
    out << "power log:" << (log.empty() ? " (empty)\n" : "\n" + log);
}

int main(int argc, char** argv)
{
    using namespace bbsim;
    // Tested before the arguments are looked at, so even help needs a sandbox.
    if (BBRoot().empty()) {
        std::fprintf(stderr, "bbsim: BB_ROOT is not set; bbsim acts only on a sandbox\n");
        return 2;
    }
    if (argc < 2 || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        std::fprintf(stderr, "usage: bbsim COMMAND [ARGS]\n  state  print lines, LEDs and the power log\n");
        for (auto& c : Commands())
            std::fprintf(stderr, "  %s %s  %s\n", c.first.c_str(), c.second.usage, c.second.help);
        return argc < 2 ? 2 : 0;
    }
    std::string cmd = argv[1];
    Args args(argv + 2, argv + argc);
    // Handled ahead of the lookup, so a registered command named "state" would never run.
    if (cmd == "state") {
        for (auto& s : States()) s.second(std::cout);
        return 0;
    }
    auto it = Commands().find(cmd);
    if (it == Commands().end()) {
        std::fprintf(stderr, "bbsim: unknown command '%s'\n", cmd.c_str());
        return 2;
    }
    // The command's result becomes the exit status: for the clock command, 0 when set, 1 when
    // setting fails and 2 for bad usage.
    return it->second.fn(args);
}
