// The unit's command runner: lines go to /bin/sh, argument vectors to execvp,
// tools left running to posix_spawn.
#include "cmd_runner_spawn.h"

namespace cmdrunner {

int RunLine(const std::string& commandLine, std::string* out)
{
    Command cmd;
    DefaultTargets(&cmd, out != nullptr);
    cmd.argv = {"/bin/sh", "-c", commandLine};
    return Spawn(cmd, "/bin/sh", false, nullptr, out);
}

int RunArgv(const std::vector<std::string>& argv, const std::vector<size_t>& hidden, std::string* out)
{
    (void)hidden;
    Command cmd;
    DefaultTargets(&cmd, out != nullptr);
    cmd.argv = argv;
    return Spawn(cmd, argv[0], true, nullptr, out);
}

pid_t StartTool(const std::string& program, const std::vector<std::string>& argv, int* error)
{
    return SpawnRunning(program, argv, nullptr, error);
}

}  // namespace cmdrunner
