// The GUI's recorded-file list on a full first card: four recording folders
// (INF, PARK, USER, EVENT) of 4,000 names each, made in shuffled order.
//   scan: PlaySDScanInit(0) against a plain readdir of the same folders with
//         regexec of every name (the pattern compiled once) (target: 2x);
//   sort: MakePlayList(0, 0) (copy of the four lists, newest first) against
//         std::sort of a copy of its 16,000 items by the same keys (target: 3x).
// Interleaved rounds in one run, medians.
//   filelist_bench [ROUNDS]   (default 40)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <random>
#include <regex.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench_cards.h"
#include "bench_timing.h"
#include "file_list.h"
#include "sandbox.h"

using bbbench::Median;
using bbbench::Micros;

namespace {

constexpr int kPerFolder = 4000;
const char* const kFolders[] = {"INF", "PARK", "USER", "EVENT"};
const char* const kPrefixes[] = {"INF", "PRK", "USR", "EVT"};

void Fill(const bbtest::Sandbox& box)
{
    std::mt19937 random(7);
    for (int f = 0; f < 4; ++f) {
        const std::string dir = box.path(std::string("/mnt/mmc/") + kFolders[f]);
        mkdir(box.path("/mnt").c_str(), 0755);
        mkdir(box.path("/mnt/mmc").c_str(), 0755);
        mkdir(dir.c_str(), 0755);
        std::vector<int> order(kPerFolder);
        for (int i = 0; i < kPerFolder; ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        for (int i : order) {
            // Two channels a minute, the folders interleaved in time.
            const time_t t = 1704067200 + time_t(i / 2) * 60 + f * 7;
            bbbench::MakeEmptyFile(dir + "/" + bbbench::RecordingName(t, kPrefixes[f], i % 2 ? '2' : '1'));
        }
    }
}

int PlainScan(const bbtest::Sandbox& box, const regex_t* re)
{
    int matched = 0;
    for (const char* folder : kFolders) {
        DIR* d = opendir(box.path(std::string("/mnt/mmc/") + folder).c_str());
        if (!d) continue;
        while (struct dirent* e = readdir(d))
            if (regexec(re, e->d_name, 0, nullptr, 0) == 0) ++matched;
        closedir(d);
    }
    return matched;
}

// Newest first, equal times by ascending channel (inlined, as a functor).
struct NewestFirst {
    bool operator()(const FileListItem& a, const FileListItem& b) const
    {
        const int32_t ta = a.time, tb = b.time;
        return ta != tb ? ta > tb : a.channel < b.channel;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 40;
    bbtest::Sandbox box(false);
    Fill(box);
    setenv("BB_DEBUG_FILESCAN", "-1", 1);  // errors only: the scan's own lines are not measured
    FileListInit();
    regex_t re;
    if (regcomp(&re, FILE_LIST_PATTERN_RECORD, REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) return 1;

    std::vector<double> scan, plain, make, sort;
    int listed = 0, matched = 0;
    std::vector<FileListItem> items;
    for (int r = 0; r < rounds; ++r) {
        plain.push_back(Micros([&] { matched = PlainScan(box, &re); }));
        scan.push_back(Micros([&] { PlaySDScanInit(0); }));
        make.push_back(Micros([&] { listed = MakePlayList(PLAY_FILE_LIST_ALL, FILE_LIST_SORT_NEWEST); }));
        // The same items as the play list is made of: the four lists one after the other.
        items.clear();
        for (int type : {0, 2, 1, 3}) {
            FileListItem item;
            for (int i = 1; i <= GetFileListItemTotal(type) && GetFileListItem(type, i, &item); ++i)
                items.push_back(item);
        }
        sort.push_back(Micros([&] { std::sort(items.begin(), items.end(), NewestFirst()); }));
    }
    regfree(&re);
    FileListDeinit();
    if (listed != 4 * kPerFolder || matched != 4 * kPerFolder || items.size() != size_t(listed)) {
        std::fprintf(stderr, "filelist_bench: listed %d, matched %d, sorted %zu of %d\n", listed, matched, items.size(),
                     4 * kPerFolder);
        return 1;
    }
    const double s = Median(scan), p = Median(plain), m = Median(make), q = Median(sort);
    std::printf("%d names in 4 folders, %d rounds (medians)\n", listed, rounds);
    std::printf("scan: PlaySDScanInit %.0f us, readdir + regexec %.0f us: %.2fx (target 2x)\n", s, p, s / p);
    std::printf("sort: MakePlayList(0, 0) %.0f us, std::sort of a copy %.0f us: %.2fx (target 3x)\n", m, q, m / q);
    return 0;
}
