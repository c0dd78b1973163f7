// The recorded-file manager on a full card: how long its start takes on a
// card that already holds 20,000 recordings (first start, which also makes
// the reserve files, and a start again), and how long naming a new file and
// completing it take once the folders rotate (the oldest file making room
// each time). In a scratch root on a simulated card.
//   fileman_bench [RECORDINGS] [NEW-FILES]   (default 20000 and 2000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bbroot.h"
#include "bench_cards.h"
#include "bench_timing.h"
#include "card_fs.h"
#include "fileman.h"
#include "record_pzr_file.h"
#include "storage_quota.h"

namespace {

using bbbench::Millis;

std::string root;

// An empty file last written at `when`, as the recording of that time was.
void Touch(const std::string& unitPath, time_t when)
{
    const int fd = open((root + unitPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    futimens(fd, times);
    close(fd);
}

// Recordings one a minute from 2022-01-01 on, `n` of them in `folder`.
void Fill(const char* folder, const char* prefix, int n, time_t from)
{
    mkdir((root + "/mnt/mmc/" + folder).c_str(), 0755);
    for (int i = 0; i < n; ++i) {
        const time_t t = from + time_t(i) * 60;
        Touch(std::string("/mnt/mmc/") + folder + "/" + bbbench::RecordingName(t, prefix, '1'), t);
    }
}

void RemoveTree(const std::string& path)
{
    const std::string cmd = "rm -rf '" + path + "'";
    if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const int total = argc > 1 ? atoi(argv[1]) : 20000;
    const int newFiles = argc > 2 ? atoi(argv[2]) : 2000;
    char tmpl[] = "/tmp/fileman_bench.XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    root = tmpl;
    BBSetRoot(root);
    setenv("BB_DEBUG_FILEMAN", "-2", 1);
    mkdir((root + "/sim").c_str(), 0755);
    mkdir((root + "/mnt").c_str(), 0755);
    mkdir((root + "/mnt/mmc").c_str(), 0755);

    // The unit's split (drive first) with its high-definition file sizes.
    const int inf = total * 7 / 10, evt = total * 2 / 10, prk = total - inf - evt;
    FileManParam p;
    memset(&p, 0, sizeof(p));
    p.fixedEnable = 1;
    p.fixedDrv[0] = 60211200;
    p.fixedEvt[0] = p.fixedPark[0] = p.fixedUser[0] = 30105600;
    p.fixedJpeg[0] = 524288;
    p.sd1_ratioDrive = 60;
    p.sd1_ratioEvent = 20;
    p.sd1_ratioPark = 20;
    p.sd1_numManual = 10;
    p.sd1_numUserJpeg = 100;
    p.sd1_infEnable = p.sd1_evtEnable = p.sd1_parkEnable = p.sd1_userEnable = p.sd1_ujpegEnable = 1;
    // A card whose continuous share holds the continuous recordings and 50 more.
    uint64_t reserve = BB_QUOTA_RESERVE_BYTES;
    reserve = BBQuotaAddCounted(reserve, p.sd1_numManual, uint64_t(p.fixedUser[0]), uint64_t(p.fixedUser[0]));
    reserve = BBQuotaAddCounted(reserve, p.sd1_numUserJpeg, uint64_t(p.fixedJpeg[0]), BB_QUOTA_JPEG_MARGIN_BYTES);
    const uint64_t card = reserve + (uint64_t(inf) + 52) * uint64_t(p.fixedDrv[0]) * 100 / 60;
    const std::string sd = "inserted=1\nsize=" + std::to_string(card) + "\nfs=vfat\nwp=0\nro=0\n";
    FILE* f = fopen((root + "/sim/sd0").c_str(), "w");
    if (!f) return 1;
    fputs(sd.c_str(), f);
    fclose(f);

    struct tm start = {};
    start.tm_year = 122;
    start.tm_mday = 1;
    const time_t from = timegm(&start);
    Fill("INF", "INF", inf, from);
    Fill("EVENT", "EVT", evt, from);
    Fill("PARK", "PRK", prk, from);

    QOR_FILEMAN_INFO entries[QOR_FILEMAN_MAX_ENTRIES];
    const int n = RECORD_PZR_FileMan_Entries(0, p, entries);
    QOR_FILEMAN_SHARED shared;
    memset(&shared, 0, sizeof(shared));
    shared.m_minFreeSize = int64_t(BB_QUOTA_RESERVE_BYTES);

    printf("card %.1f GiB with %d recordings (INF %d, EVENT %d, PARK %d)\n", card / 1073741824.0, total, inf, evt, prk);
    auto t0 = std::chrono::steady_clock::now();
    QOR_FILEMAN_HANDLE* h = QOR_FileMan_Init("/mnt/mmc", entries, n, 0, &shared);
    auto t1 = std::chrono::steady_clock::now();
    if (!h) return 1;
    QOR_FILEMAN_ENTRY_STATE s[3];
    const int types[3] = {1, 2, 4};
    int reserves = 0;
    for (int i = 0; i < 3; ++i) {
        QOR_FileMan_GetEntryState(h, types[i], &s[i]);
        reserves += s[i].reserves;
    }
    printf("first start (indexes, makes %d reserve files): %.1f ms, %d recordings indexed\n", reserves, Millis(t1 - t0),
           int(h->m_fileCount));
    QOR_FileMan_DeInit(h);

    t0 = std::chrono::steady_clock::now();
    h = QOR_FileMan_Init("/mnt/mmc", entries, n, 0, &shared);
    t1 = std::chrono::steady_clock::now();
    if (!h) return 1;
    printf("start again (indexes):                         %.1f ms, %d recordings indexed\n", Millis(t1 - t0),
           int(h->m_fileCount));
    {
        // On the unit statfs is one call; the simulated card keeps what its
        // folders hold (sim/sd0.usage) and looks again only at what changed:
        // the first query after the card was filled lists it, the next ones
        // cost about the same whatever the card holds.
        BBCardFsInfo fs;
        auto a = std::chrono::steady_clock::now();
        BBCardStatfsInfo("/mnt/mmc", &fs);
        auto b = std::chrono::steady_clock::now();
        printf("  the simulated card's statfs, first after filling: %.1f ms\n", Millis(b - a));
        a = std::chrono::steady_clock::now();
        BBCardStatfsInfo("/mnt/mmc", &fs);
        b = std::chrono::steady_clock::now();
        printf("  the simulated card's statfs, again: %.1f ms (target <= 5)\n", Millis(b - a));
    }
    QOR_FileMan_GetEntryState(h, 1, &s[0]);
    printf("continuous folder keeps %lld files (%d there)\n", static_cast<long long>(s[0].quota), s[0].finished);

    // New continuous files after the newest: the first fifty fill the share,
    // from then on the oldest makes room for each.
    std::vector<double> naming, completing;
    naming.reserve(size_t(newFiles));
    completing.reserve(size_t(newFiles));
    char name[QOR_FILEMAN_PATH_MAX], done[QOR_FILEMAN_PATH_MAX];
    for (int i = 0; i < newFiles; ++i) {
        const time_t t = from + time_t(inf + i) * 60;
        struct tm tm;
        localtime_r(&t, &tm);
        const auto a = std::chrono::steady_clock::now();
        const int rc = h->GetFileName(h, 1, &tm, "INF", 1, "tmp", name, RECORD_PZR_MakeFileName);
        const auto b = std::chrono::steady_clock::now();
        if (rc != QOR_FILEMAN_OK) {
            fprintf(stderr, "no name (%d)\n", rc);
            return 1;
        }
        h->RecDone(h, 1, name, "avi", 1, 0, done);
        const auto c = std::chrono::steady_clock::now();
        naming.push_back(Millis(b - a) * 1000);
        completing.push_back(Millis(c - b) * 1000);
    }
    auto report = [](const char* what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v) sum += x;
        printf("%s per new file: mean %.1f us, median %.1f us, 99%% %.1f us, max %.1f us\n", what, sum / v.size(),
               v[v.size() / 2], v[v.size() * 99 / 100], v.back());
    };
    report("naming (room made, name checked, file created)", naming);
    report("completion (renamed to .avi, indexed)         ", completing);
    QOR_FileMan_GetEntryState(h, 1, &s[0]);
    printf("continuous folder after %d new files: %d finished (keeps %lld)\n", newFiles, s[0].finished,
           static_cast<long long>(s[0].quota));
    QOR_FileMan_DeInit(h);
    RemoveTree(root);
    return 0;
}
