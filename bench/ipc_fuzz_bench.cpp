// The long IPC fuzz run: the running unit (supervisor, recorder, link
// manager, under the build's sanitizers) in a sandbox during drive
// recording is sent N random records (default 30000) from a fixed seed on
// types 1000, 4000, 7000 and 9000 (tests/support/ipc_fuzz.h), then checked:
// no program ended, no restart, no format, an older recording still there,
// recording goes on. Prints the rate and the verdict; exits 1 when harmed.
//   ipc_fuzz_bench [N] [SEED]
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ipc_fuzz.h"
#include "sandbox.h"

int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::atol(argv[1]) : 30000;
    const uint32_t seed = argc > 2 ? uint32_t(std::strtoul(argv[2], nullptr, 10)) : 20240917u;
    const char* kept = "/mnt/mmc/EVENT/20200101_000000_EVT_1.avi";
    bbtest::Sandbox box;
    box.write("/sim/media/config", "fps=10\nspeed=20\n");
    box.write(kept, "old recording");
    const pid_t tarsk = box.start(box.path("/mnt/blackbox/bin/tarsk"), {}, {"BB_DEBUG_APP=2", "BB_HTTP_PORT=0"});
    if (!bbtest::WaitFor([&] { return box.log("tarsk").find("APP_MSG_ID_UI_ENCODING_STARTED(") != std::string::npos; },
                         std::chrono::seconds(60))) {
        std::printf("the unit did not start recording\n");
        return 1;
    }
    IPCMessageInit(0, "ipc-fuzz-bench");
    bbtest::IpcFuzz fuzz(seed);
    const auto start = std::chrono::steady_clock::now();
    long sent = 0;
    for (; sent < count; ++sent) {
        const bbtest::FuzzRecord r = fuzz.Next();
        if (!bbtest::SendRecord(r.type, r.id, r.payload, r.length)) break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string harm = bbtest::UnitHarm(box, tarsk, kept, "old recording");
    std::printf("ipc fuzz: seed %u, %ld of %ld records in %.1f s (%.0f records/s)\n", seed, sent, count, seconds,
                seconds > 0 ? double(sent) / seconds : 0.0);
    std::printf("unit: %s\n", harm.empty() ? "unharmed" : harm.c_str());
    if (!harm.empty() || sent != count) {
        // The end of the unit's log, for what went wrong.
        const std::string log = box.log("tarsk");
        size_t from = log.size();
        for (int lines = 0; from > 0 && lines < 80; --from)
            if (log[from - 1] == '\n') ++lines;
        std::printf("--- the unit's log, last lines ---\n%s\n", log.substr(from).c_str());
    }
    box.stop(tarsk, SIGTERM, std::chrono::seconds(30));
    IPCMessageDeinit();
    return harm.empty() && sent == count ? 0 : 1;
}
