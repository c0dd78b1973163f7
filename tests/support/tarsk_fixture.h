// The real supervisor in a fresh sandbox, the programs it starts replaced by
// stand-ins that only run until they are stopped (each start noted in
// tmp/started.log): the test answers for them on the message queues.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

#include "sandbox.h"

namespace bbtest {

class TarskWithStandIns : public ::testing::Test {
protected:
    explicit TarskWithStandIns(std::vector<std::string> standIns = {"quonta", "zorail", "fenwik"});
    void SetUp() override;
    // Stops the supervisor if it still runs, and ends what is left of the unit.
    void TearDown() override;

    // Replaces the program `name` of the install tree with a stand-in.
    void StandIn(const std::string& name);
    // Starts the supervisor of this build and waits for its state machine
    // (of this start: the earlier runs in this sandbox count too). Sets pid_.
    pid_t StartTarsk(const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {});

    std::string Log() const { return sb_.log("tarsk"); }
    bool Logged(const std::string& text) const { return LogCount(text) > 0; }
    size_t LogCount(const std::string& text) const;
    // Until the log holds `text` at least `times` times.
    bool WaitLogged(const std::string& text, size_t times = 1, std::chrono::seconds wait = std::chrono::seconds(20));
    // The stand-ins started so far, a line each ("PATH ARGS").
    std::string Started() const { return sb_.read("/tmp/started.log"); }

    Sandbox sb_;
    std::string bin_;  // the install tree's programs
    pid_t pid_ = -1;

private:
    std::vector<std::string> standIns_;
};

}  // namespace bbtest
