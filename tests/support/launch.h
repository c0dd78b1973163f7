// How the test support starts a program: forked and executed with exactly
// the environment given, its output to one descriptor, its input empty.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace bbtest {

// Starts `path` with `args` and the environment `env`; standard output and
// errors go to `outFd` (inherited when it is -1), standard input reads
// /dev/null. group 0: the program leads a process group of its own;
// otherwise it joins that group. Returns the pid, -1 when the fork fails.
pid_t Launch(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env,
             int outFd, pid_t group = 0);

}  // namespace bbtest
