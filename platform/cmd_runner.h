// Runs the shell-style commands the programs issue ("mkfs.fat ...",
// "echo V > /sys/...", "reboot -nf"). On the unit the line goes to /bin/sh.
// In host mode no string ever reaches a shell: the line is split into words,
// absolute paths are mapped under BB_ROOT, "> file" / ">> file" redirections
// and "echo" are handled here, and the tool runs only from BB_ROOT/sim/bin/
// (a fake that records its arguments and acts on the simulated board). A tool
// with no fake is refused and logged.
//
// Host mode understands: words with '...', "..." and backslash escapes;
// unquoted globs (*, ?, [..]) matched inside the sandbox; "> f", ">> f",
// "N> f", "N>> f", "N>&M" for the output descriptors 1 and 2; "#" comments;
// one trailing "&" (run in the background, return 0 at once). Anything else
// a shell would interpret (";", "|", "&&", "||", "<", "(", ")", backticks,
// "$(...)", "${...}", "$NAME") is refused with -1. An absolute program path
// inside the sandbox's install tree ("/mnt/blackbox/bin/quonta") runs that
// program when sim/bin has no fake of the same name.
//
// Every command is logged at level 1 of BB_DEBUG_CMD; refusals at -1.
#pragma once
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

// Returns the tool's exit status (0 success), or -1 when refused or failed.
// A tool killed by a signal returns 128 + the signal number.
int BBSystem(const std::string& commandLine);
// Same, capturing standard output into *out (may be null).
int BBSystemOutput(const std::string& commandLine, std::string* out);
// Runs a tool with an argument vector (argv[0] is the tool name or path);
// host mode maps it to sim/bin as above. Never uses a shell.
int BBRunArgv(const std::vector<std::string>& argv, std::string* out = nullptr);
// Same, with the arguments at the positions in `hidden` (pass phrases, keys)
// written as "***" in every log line.
int BBRunArgv(const std::vector<std::string>& argv, std::string* out, const std::vector<size_t>& hidden);
// Starts a tool from an argument vector and leaves it running (the sound
// player): `program` is the tool's path on the unit ("/usr/bin/aplay"),
// `argv` its arguments with argv[0]. On the unit posix_spawn of `program`;
// in host mode the sim/bin fake of its base name (none: refused and logged),
// absolute arguments mapped as above. The tool starts with no blocked
// signals and default dispositions. Returns the pid, or -1 with *error set
// to an errno code. The caller reaps the child (waitpid) and may end it with
// KillApp(name, pid).
pid_t BBStartTool(const std::string& program, const std::vector<std::string>& argv, int* error = nullptr);
