#include "tarsk_fixture.h"

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "text_order.h"

namespace bbtest {

TarskWithStandIns::TarskWithStandIns(std::vector<std::string> standIns) : standIns_(std::move(standIns)) {}

void TarskWithStandIns::SetUp()
{
    bin_ = sb_.root() + "/mnt/blackbox/bin";
    const std::string tarsk = bin_ + "/tarsk";
    ::unlink(tarsk.c_str());
    ASSERT_EQ(::symlink((BinDir() + "/tarsk").c_str(), tarsk.c_str()), 0);
    for (const std::string& name : standIns_) StandIn(name);
}

void TarskWithStandIns::TearDown()
{
    if (pid_ > 0 && sb_.running(pid_)) sb_.stop(pid_, SIGTERM);
    for (pid_t p : UnitProcesses(sb_.root())) ::kill(p, SIGKILL);
}

void TarskWithStandIns::StandIn(const std::string& name)
{
    const std::string path = bin_ + "/" + name;
    ::unlink(path.c_str());
    std::ofstream(path) << "#!/bin/bash\n"
                           "echo \"$0 $*\" >> \"$BB_ROOT/tmp/started.log\"\n"
                           "trap 'exit 0' TERM INT\n"
                           "while :; do sleep 0.1; done\n";
    ::chmod(path.c_str(), 0755);
}

pid_t TarskWithStandIns::StartTarsk(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    const size_t runs = LogCount("run App Ui Thread");
    pid_ = sb_.start(bin_ + "/tarsk", args, env);
    EXPECT_GT(pid_, 0);
    EXPECT_TRUE(WaitLogged("run App Ui Thread", runs + 1)) << Log();
    return pid_;
}

size_t TarskWithStandIns::LogCount(const std::string& text) const
{
    return Count(Log(), text);
}

bool TarskWithStandIns::WaitLogged(const std::string& text, size_t times, std::chrono::seconds wait)
{
    return WaitFor([&] { return LogCount(text) >= times; }, wait);
}

}  // namespace bbtest
