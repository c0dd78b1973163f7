// Registry of bbsim subcommands. A file registers a command with
//   BBSIM_COMMAND(acc, "on|off", "ignition line") { ...; return 0; }
// (args exclude the program and command names) and may add lines to
// "bbsim state" with BBSIM_STATE(name) { out << ...; }.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace bbsim {

using Args = std::vector<std::string>;
using CommandFn = int (*)(const Args& args);
using StateFn = void (*)(std::ostream& out);

struct Registrar {
    Registrar(const char* name, const char* usage, const char* help, CommandFn fn);
    Registrar(const char* name, StateFn fn);
};

// Sandbox helpers for the commands: unit path -> host path under BB_ROOT.
std::string Path(const std::string& unitPath);
bool WriteText(const std::string& unitPath, const std::string& text);  // replaces content
std::string ReadText(const std::string& unitPath);                     // "" when missing
int Usage(const char* name);                                           // prints usage, returns 2

// The whole of `text` as a decimal whole number, or as a finite number, in
// [lo, hi]; false (and `*value` untouched) for anything else.
bool ParseInt(const std::string& text, long lo, long hi, int* value);
bool ParseNumber(const std::string& text, double lo, double hi, double* value);

}  // namespace bbsim

#define BBSIM_CAT2(a, b) a##b
#define BBSIM_CAT(a, b) BBSIM_CAT2(a, b)
#define BBSIM_COMMAND(name, usage, help)                                                                   \
    static int BBSIM_CAT(bbsim_cmd_, name)(const bbsim::Args& args);                                       \
    static bbsim::Registrar BBSIM_CAT(bbsim_reg_, name)(#name, usage, help, &BBSIM_CAT(bbsim_cmd_, name)); \
    static int BBSIM_CAT(bbsim_cmd_, name)(const bbsim::Args& args)
#define BBSIM_STATE(name)                                                                        \
    static void BBSIM_CAT(bbsim_state_, name)(std::ostream & out);                               \
    static bbsim::Registrar BBSIM_CAT(bbsim_sreg_, name)(#name, &BBSIM_CAT(bbsim_state_, name)); \
    static void BBSIM_CAT(bbsim_state_, name)(std::ostream & out)
