// scripts/run-unit in a test, run as a person runs it (without BB_ROOT of its
// own) on a sandbox's root, with the programs of this build as they are (no
// build step: a test must not relink programs other tests run). Its output
// goes to root/log/run-unit.log, which the sandbox scans for sanitizer
// reports at its end.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

#include "sandbox.h"

namespace bbtest {

class RunUnit {
public:
    // "run-unit OPTIONS... ROOT"; extraEnv: more NAME=VALUE entries
    // (BB_HTTP_PORT=0 for a free port).
    explicit RunUnit(const Sandbox& sb, const std::vector<std::string>& options = {},
                     const std::vector<std::string>& extraEnv = {});
    ~RunUnit();  // stops it when it still runs
    RunUnit(const RunUnit&) = delete;
    RunUnit& operator=(const RunUnit&) = delete;

    pid_t pid() const { return pid_; }
    std::string log() const;
    bool running();
    // Ctrl-C of a person (SIGTERM): run-unit stops the unit in order and
    // ends. True when it ended within `seconds`; otherwise it and the unit are
    // killed. *status gets its wait status.
    bool stop(int seconds = 30, int* status = nullptr);
    // Waits for it to end by itself (a power-off); then as stop().
    bool wait(int seconds, int* status = nullptr);

private:
    bool End(bool signal, int seconds, int* status);

    std::string root_;
    std::string logPath_;
    pid_t pid_ = -1;
};

}  // namespace bbtest
