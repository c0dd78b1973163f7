// What the two command runners (cmd_runner_unit.cpp, cmd_runner_host.cpp)
// share: the command with its redirections, the log and the spawn.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace cmdrunner {

// Logs at `level` of BB_DEBUG_CMD (-1: always) as one "[CMD] " line.
void Log(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The argument vector for a log line, with the arguments at `hidden` as "***".
std::string JoinForLog(const std::vector<std::string>& argv, const std::vector<size_t>& hidden);
std::string BaseName(const std::string& path);

// Where an output descriptor (1 or 2) of the command goes.
struct Target {
    enum Kind { Inherit, Capture, File } kind = Inherit;
    int index = 0;  // Inherit: our descriptor; File: index into Command::files
};

struct Command {
    struct OutFile {
        std::string path;  // host path, already mapped
        bool append = false;
    };
    std::vector<std::string> argv;
    std::vector<OutFile> files;
    Target target[3];  // [1] stdout, [2] stderr
    bool background = false;
};

inline void DefaultTargets(Command* cmd, bool capture)
{
    cmd->target[1].kind = capture ? Target::Capture : Target::Inherit;
    cmd->target[1].index = 1;
    cmd->target[2].kind = Target::Inherit;
    cmd->target[2].index = 2;
}

// Runs `file` with the command's argv and redirections. searchPath: execvp;
// otherwise `file` is a full path run with `env` (null: ours). Returns the
// exit status, 128 + signal, or -1.
int Spawn(const Command& cmd, const std::string& file, bool searchPath, const std::vector<std::string>* env,
          std::string* out);

// posix_spawn of `file` with argv, left running: no blocked signals,
// default dispositions; `env` null: ours. The pid, or -1 with *error set.
pid_t SpawnRunning(const std::string& file, const std::vector<std::string>& argv, const std::vector<std::string>* env,
                   int* error);

// The seam: a shell line and an argument vector, run by the build's runner,
// and a tool started and left running.
int RunLine(const std::string& commandLine, std::string* out);
int RunArgv(const std::vector<std::string>& argv, const std::vector<size_t>& hidden, std::string* out);
pid_t StartTool(const std::string& program, const std::vector<std::string>& argv, int* error);

}  // namespace cmdrunner
