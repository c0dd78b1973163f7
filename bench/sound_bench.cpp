// How long a queued sound takes to reach the player: from CAudio::Push to
// the fake aplay's "play" line in sim/sound.log, beside a bare start of the
// same fake (BBStartTool) to its "play" line, alternating, in one sandbox.
// The difference is what the sound driver adds (queue wait, path look-up,
// the speaker's temporary level, the start of the player). The sounds end
// at once (sim/aplay_fast).
//   sound_bench [N]   N rounds of each (default 200)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "audio.h"
#include "bench_timing.h"
#include "cmd_runner.h"
#include "sandbox.h"
#include "settings.h"
#include "settings_access.h"
#include "speaker.h"
#include "trace.h"

namespace {

using bbbench::Millis;
using bbbench::Percentile;

using Clock = std::chrono::steady_clock;

// Follows sim/sound.log: counts its "play" lines, woken by inotify.
class SoundLog {
public:
    explicit SoundLog(const std::string& path) : path_(path)
    {
        fd_ = inotify_init1(IN_CLOEXEC);
        inotify_add_watch(fd_, path.c_str(), IN_MODIFY);
    }
    ~SoundLog() { close(fd_); }
    size_t Plays()
    {
        std::string text;
        FILE* f = std::fopen(path_.c_str(), "rb");
        if (!f) return 0;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
        size_t plays = 0;
        for (size_t at = text.find("play "); at != std::string::npos; at = text.find("play ", at + 1))
            if (at == 0 || text[at - 1] == '\n') ++plays;
        return plays;
    }
    // Waits until there are `n` play lines; false after 5 s.
    bool WaitPlays(size_t n)
    {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Plays() < n) {
            if (Clock::now() > end) return false;
            struct pollfd p = {fd_, POLLIN, 0};
            if (poll(&p, 1, 5) > 0) {
                char events[4096];
                if (read(fd_, events, sizeof events) < 0) {}
            }
        }
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    bbtest::Sandbox box;
    box.write("/sim/aplay_fast", "");
    FILE* quiet = std::fopen("/dev/null", "w");
    BBLogSetStream(quiet);
    SetLanguageTypeValue(1);
    const std::string unitPath = "/mnt/blackbox/res/orbelin_wifi_no_lcd/wav/eng/start_system.wav";

    CSpeaker speaker(DRIVER_ID_SPEAKER, "Speaker Driver");
    CAudio audio(DRIVER_ID_AUDIO, &speaker, "Audio Driver");
    SoundLog log(box.path("/sim/sound.log"));
    std::vector<double> bare, queued;
    size_t plays = 0;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        int err = 0;
        const pid_t pid = BBStartTool("/usr/bin/aplay", {"aplay", "-twav", unitPath}, &err);
        if (pid < 0 || !log.WaitPlays(++plays)) {
            std::fprintf(stderr, "the bare player did not play (%d)\n", err);
            return 1;
        }
        bare.push_back(Millis(Clock::now() - t0));
        int status = 0;
        waitpid(pid, &status, 0);

        // Alternate which volume the sound asks for, so the speaker's level
        // is written every time, as for a prompt after another.
        t0 = Clock::now();
        audio.Push({0, -1, -1, i % 2 ? 60 : 70});
        if (!log.WaitPlays(++plays)) {
            std::fprintf(stderr, "the queued sound did not play\n");
            return 1;
        }
        queued.push_back(Millis(Clock::now() - t0));
        audio.WaitStopPowerOff();
    }
    BBLogSetStream(stdout);
    std::fclose(quiet);

    const double bareMedian = Percentile(bare, 0.5), bareP99 = Percentile(bare, 0.99);
    const double queuedMedian = Percentile(queued, 0.5), queuedP99 = Percentile(queued, 0.99);
    std::printf("sound_bench: %d rounds, start to \"play\" line in ms\n", rounds);
    std::printf("  bare BBStartTool of the fake aplay: median %.2f, p99 %.2f\n", bareMedian, bareP99);
    std::printf("  CAudio::Push:                       median %.2f, p99 %.2f\n", queuedMedian, queuedP99);
    std::printf("  added by the sound driver:          median %.2f (target < 3), p99 %.2f (target < 10)\n",
                queuedMedian - bareMedian, queuedP99 - bareP99);
    // The same, round by round: each queued sound against the bare start
    // just before it.
    std::vector<double> paired;
    for (size_t i = 0; i < queued.size(); ++i) paired.push_back(queued[i] - bare[i]);
    std::printf("  round by round:                     median %.2f, p99 %.2f\n", Percentile(paired, 0.5),
                Percentile(paired, 0.99));
    return 0;
}
