// The integrity screen's delete check on a full deletion log: 30,000
// recorded-file paths of which half are still on the card.
//   delete check: CKSIntegrity::DeleteIntegirity (every record read, looked
//                 up, listed, the missing ones written to delete_list.txt)
//   plain stat:   the same lines read with fgets and each path stat'ed
//                 (target: the check within 1.5x)
// One run of interleaved rounds, medians.
//   gui_integrity_bench [ROUNDS]   (default 9)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bbroot.h"
#include "bench_timing.h"
#include "gui_context.h"
#include "ks_integrity.h"
#include "sandbox.h"

using bbbench::Median;
using bbbench::Micros;

namespace {

constexpr int kRecords = 30000;

bool Fill(const bbtest::Sandbox& box)
{
    const std::string dir = box.path("/mnt/mmc/EVENT");
    mkdir(box.path("/mnt").c_str(), 0755);
    mkdir(box.path("/mnt/mmc").c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    mkdir(box.path("/mnt/userdata").c_str(), 0755);
    FILE* log = std::fopen(box.path("/mnt/userdata/logfile.txt").c_str(), "wb");
    if (!log) return false;
    for (int i = 0; i < kRecords; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "2024%04d_%06d_EVT_1.avi", 101 + i % 28, i);
        std::fprintf(log, "/mnt/mmc/EVENT/%s\r\n", name);
        if (i % 2 == 0) {
            const int fd = open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) close(fd);
        }
    }
    std::fclose(log);
    return true;
}

int PlainStat()
{
    FILE* in = std::fopen(BBPath("/mnt/userdata/logfile.txt").c_str(), "rb");
    if (!in) return -1;
    char line[128];
    int found = 0;
    struct stat st;
    while (std::fgets(line, sizeof line, in)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        found += stat(BBPath(line).c_str(), &st) == 0;
    }
    std::fclose(in);
    return found;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
    bbtest::Sandbox box(false);
    if (!Fill(box)) {
        std::fprintf(stderr, "gui_integrity_bench: cannot write the deletion log\n");
        return 1;
    }
    GuiContextInit();
    CKSIntegrity screen(9, "KS Integrity App", nullptr, nullptr);
    std::vector<double> check, plain;
    int found = 0;
    for (int r = 0; r < rounds; ++r) {
        plain.push_back(Micros([&] { found = PlainStat(); }));
        check.push_back(Micros([&] { screen.DeleteIntegirity(); }));
    }
    if (screen.ListTotal() != kRecords || screen.OkCount() != found) {
        std::fprintf(stderr, "gui_integrity_bench: listed %d, OK %d, found %d\n", screen.ListTotal(), screen.OkCount(),
                     found);
        return 1;
    }
    const double c = Median(check), p = Median(plain);
    std::printf("%d records, %d present, %d rounds (medians)\n", kRecords, found, rounds);
    std::printf("delete check %.0f us, plain stat %.0f us: %.2fx (target 1.5x)\n", c, p, c / p);
    screen.Exit();
    GuiContextDeinit();
    return 0;
}
