// The simulated card's used space, kept per folder (sim/sd0.usage): after
// every kind of change a query gives what a walk over every file gives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "card_fs.h"
#include "sandbox.h"
#include "sim_card.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kCluster = 32 * 1024;

// Every regular file in whole clusters, every folder below the root one.
uint64_t Walked(const std::string& dir, uint64_t cluster)
{
    uint64_t used = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_symlink()) continue;
        if (e.is_directory()) used += cluster;
        if (e.is_regular_file()) used += (e.file_size() + cluster - 1) / cluster * cluster;
    }
    return used;
}

void Write(const std::string& path, size_t bytes, std::ios::openmode mode = std::ios::trunc)
{
    std::ofstream(path, std::ios::binary | mode) << std::string(bytes, 'x');
}

// Makes a file look written an hour ago.
void Age(const std::string& path)
{
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(CardUsage, EveryChangeIsCountedAsAWalkCountsIt)
{
    bbtest::Sandbox sb;
    const std::string card = sb.path("/mnt/mmc");
    auto expect = [&](const char* what, uint64_t cluster = kCluster) {
        EXPECT_EQ(BBSimCardUsedBytes(0, card, cluster), Walked(card, cluster)) << what;
        // A second query, from what the first one kept, agrees.
        EXPECT_EQ(BBSimCardUsedBytes(0, card, cluster), Walked(card, cluster)) << what << " (again)";
    };
    expect("the laid-out card");
    fs::create_directories(card + "/INF");
    Write(card + "/INF/a.avi", 40000);
    Write(card + "/INF/b.avi", 1);
    // Two changes within one time stamp of the folder: the second is seen.
    EXPECT_EQ(BBSimCardUsedBytes(0, card, kCluster), Walked(card, kCluster));
    Write(card + "/INF/c.avi", 70000);
    expect("files made");
    Write(card + "/INF/a.avi", 100000, std::ios::app);
    expect("a file written lately grows in place");
    Age(card + "/INF/a.avi");
    Age(card + "/INF/b.avi");
    expect("files gone quiet");
    fs::rename(card + "/INF/b.avi", card + "/INF/b2.avi");
    expect("a quiet file renamed");
    Write(card + "/INF/new.tmp", 300000);
    Age(card + "/INF/new.tmp");
    fs::rename(card + "/INF/new.tmp", card + "/INF/a.avi");
    expect("a quiet file replaced by another of its name");
    fs::remove(card + "/INF/c.avi");
    expect("a file removed");
    fs::create_directories(card + "/EVENT/deep/er");
    Write(card + "/EVENT/deep/er/x 100%\nodd.avi", 5);
    expect("folders below folders, a name with blanks, a percent sign and a new line");
    fs::remove_all(card + "/EVENT/deep");
    expect("a folder removed with what it held");
    fs::remove_all(card + "/INF");
    fs::create_directories(card + "/INF");
    Write(card + "/INF/a.avi", 10);
    expect("a folder made again");
    expect("another cluster size", 128 * 1024);

    // What is kept is only a help: a broken file is read past.
    std::ofstream(sb.path("/sim/sd0.usage")) << "bbsim-card-usage 2 32768\nD 1 2\n";
    expect("a broken record");
}

TEST(CardUsage, StatfsOfTheCardCountsTheFilesOnIt)
{
    bbtest::Sandbox sb;
    BBCardFsInfo before, after;
    ASSERT_EQ(BBCardStatfsInfo("/mnt/mmc", &before), 0);
    ASSERT_TRUE(before.mounted);
    fs::create_directories(sb.path("/mnt/mmc/USER"));
    Write(sb.path("/mnt/mmc/USER/a.avi"), 3 * before.frsize + 1);
    ASSERT_EQ(BBCardStatfsInfo("/mnt/mmc", &after), 0);
    EXPECT_EQ(before.freeBlocks - after.freeBlocks, 5u);  // four clusters and the folder's
    EXPECT_TRUE(sb.exists("/sim/sd0.usage"));
}

}  // namespace
