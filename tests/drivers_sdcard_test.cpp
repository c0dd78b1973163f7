// The SD card driver on the simulated card: the verdict for each kind of
// card, the status report, insertion and removal through bbsim's uevents,
// format with the fake mkfs.fat, and the refused second slot.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app_device.h"
#include "app_ids.h"
#include "driver_manager.h"
#include "sandbox.h"
#include "sdcard.h"
#include "sdcard_text.h"
#include "system_msg.h"
#include "text_order.h"
#include "trace.h"
#include "uevent.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// Runs the SD card driver against a sandboxed card and compares what it reports with what the card
// was made to be. A driver test builds a Unit, which prepares the card and the log, then calls
// Start() and checks the system messages, the driver's log and the files under /sim and /dev. The
// card has to be set before Start(), because the first report describes it as the driver finds it.
// Later changes go through bbsim or sandbox files, and the tests wait for a message or log line
// before they read the driver's state.
const char kLabel[] = "K47-R9M_1CH";
// Generous: a card that does not mount is retried with a fake tool per try,
// which is slow under ThreadSanitizer on a busy host.
constexpr int kWaitMs = 60000;

// Next() copies the data block into words and frees it, so a Message stays valid after the
// SYSTEM_MSG it came from. Without a data block, words is empty.
struct Message {
    int id = 0;
    int param1 = 0;
    std::vector<int32_t> words;  // the data block as int32 words
};

// A sandbox with the driver's log captured and the system-message queue
// empty. The driver is started by Start() and destroyed before the sandbox.
class Unit {
public:
    // An empty list runs no bbsim command and keeps the sandbox's own card. The queue is cleared
    // first, so a message left by an earlier test cannot pass for this driver's report.
    explicit Unit(const std::vector<std::string>& card = {})
    {
        SystemMessageInit(0x5dca4d, "sdcard-test");
        SystemMessageClear(0);
        if (!card.empty()) Bbsim(card);
        logPath_ = sb.path("/log/sdcard.log");
        log_ = std::fopen(logPath_.c_str(), "w");
        BBLogSetStream(log_);
    }
    ~Unit()
    {
        // The driver goes first, while its log stream is still open; closing the file before that
        // would leave it writing to a closed stream.
        drv.reset();
        BBLogSetStream(nullptr);
        if (log_) std::fclose(log_);
        SystemMessageClear(0);
    }

    // Puts "card" in front, so {"set", "size=64G"} runs bbsim card set size=64G. A failed
    // assertion returns from this helper alone; the calling test goes on with the card unchanged.
    void Bbsim(std::vector<std::string> args)
    {
        std::string out;
        args.insert(args.begin(), "card");
        ASSERT_EQ(sb.run("bbsim", args, &out), 0) << out;
    }

    // Starts the driver and waits for its first status report.
    SdStatusRecord Start()
    {
        // Call once per Unit: make_unique builds the new driver before the old one is destroyed,
        // and two drivers in one sandbox compete for the uevent socket.
        drv = std::make_unique<CSDcard>(DRIVER_ID_SDCARD, "SDcard Driver", kLabel);
        drv->Enable();
        Message m;
        // The value -9 is no status or size that a test expects, so a missing report, or one
        // without exactly four words, fails the caller's comparison.
        SdStatusRecord rec = {-9, -9, -9, -9};
        if (Next(APP_MSG_ID_UI_SD_STATUS, &m) && m.words.size() == 4)
            rec = SdStatusRecord{m.words[0], m.words[1], m.words[2], m.words[3]};
        return rec;
    }

    // The next system message with this id (others are skipped).
    bool Next(int id, Message* out, int timeoutMs = kWaitMs)
    {
        // The deadline is fixed once, so skipped messages do not prolong the wait. Skipped
        // messages are lost, so a test has to ask for ids in the order in which they arrive.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < until) {
            SYSTEM_MSG msg;
            // Waits in slices of 100 ms so that the deadline is looked at again; the total can
            // overrun by about one slice.
            if (SystemMessageReceiveTimed(&msg, APP_MSG_TYPE_UI, 100) <= 0) continue;
            Message m;
            m.id = msg.id;
            m.param1 = msg.param1;
            if (msg.data && msg.param2 > 0) {
                // param2 is the block's length in bytes: a status report of 16 bytes gives 4
                // words, and a remainder below 4 bytes is cut off.
                m.words.resize(size_t(msg.param2) / 4);
                std::memcpy(m.words.data(), msg.data, m.words.size() * 4);
            }
            // The receiver has to free the block, also for a message that is skipped; the words
            // were copied just before.
            bbMemFree(msg.data);
            if (m.id == id) {
                *out = m;
                return true;
            }
        }
        return false;
    }

    // Whether a message with this id is waiting now.
    bool Pending(int id)
    {
        SYSTEM_MSG msg;
        bool found = false;
        // Drains the queue of UI messages even after a match, so a later Next() sees only what is
        // posted after this call.
        while (SystemMessageReceive(&msg, APP_MSG_TYPE_UI, 1) > 0) {
            found = found || msg.id == id;
            bbMemFree(msg.data);
        }
        return found;
    }

    std::string Log() const
    {
        // Opens the file anew for each call, so the text includes what the driver has written
        // since the last one.
        std::ifstream in(logPath_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool LogHas(const std::string& text, int timeoutMs = kWaitMs) const
    {
        // Polls the log, which is how a test waits for an event that leaves a line but no message.
        return bbtest::WaitFor([&] { return Log().find(text) != std::string::npos; },
                               std::chrono::milliseconds(timeoutMs));
    }
    std::string Calls() const { return sb.read("/sim/calls.log"); }
    int TypeByte() const
    {
        std::string sector = sb.read("/dev/mmcblk0");
        // Offset 0x1C2 is the type byte of the first partition entry: the table starts at 0x1BE
        // and the type is at offset 4 of an entry. The cast keeps values from 0x80 up positive, so
        // they cannot be mistaken for the -1 of a short read.
        return sector.size() >= 512 ? static_cast<unsigned char>(sector[0x1C2]) : -1;
    }
    size_t Count(const std::string& text) const { return bbtest::Count(Log(), text); }

    // Declared before drv: members are built in this order and destroyed in reverse, so the driver
    // has its sandbox for its whole life.
    bbtest::Sandbox sb;
    std::unique_ptr<CSDcard> drv;

private:
    std::string logPath_;
    FILE* log_ = nullptr;
};

std::string StatusLine(int status, int size, int sd1)
{
    // StatusLine(4, 7584, -1) gives "[EVENT] SD STATUS(SD0:4,7584M,SD1:-1,0M)". The second slot's
    // size is fixed at 0.
    return "[EVENT] SD STATUS(SD0:" + std::to_string(status) + "," + std::to_string(size) +
           "M,SD1:" + std::to_string(sd1) + ",0M)";
}

// ---------------------------------------------------------------- verdicts

struct VerdictCase {
    const char* name;
    // An empty list means the sandbox's own card.
    std::vector<std::string> card;  // bbsim card set ...
    // Runs after the bbsim command and before the driver starts; null when the card arguments are
    // enough.
    std::function<void(Unit&)> prepare;
    int status;
    int sizeMB;
    const char* verdict;
};

TEST(SdcardVerdict, EachKindOfCardGetsItsStatusAndReport)
{
    // Status 5 stands for three different rows: wrong cluster size, mounted read-only and no file
    // system. The size (32768 against 0) and the verdict line are what tell them apart.
    const VerdictCase cases[] = {
        {"32 GiB FAT32 with 32 KB clusters, mounted before start", {}, nullptr, 1, 32768, "[EVENT] SD0 INSERT"},
        {"32 GiB FAT32, not yet mounted", {"set", "mounted=0"}, nullptr, 1, 32768, "[EVENT] SD0 INSERT"},
        {"64 GiB FAT32 with 64 KB clusters",
         {"set", "size=64G", "cluster=64K"},
         nullptr,
         1,
         65536,
         "[EVENT] SD0 INSERT"},
        {"8 GB card (7600 MB)", {"set", "size=7600M"}, nullptr, 4, 7584, "[EVENT] SD0 NOT SUPPORT"},
        {"32 GiB with 16 KB clusters", {"set", "cluster=16K"}, nullptr, 5, 32768, "[EVENT] SD0 NEED FORMAT"},
        {"exFAT through mount.exfat", {"set", "fs=exfat", "mounted=0"}, nullptr, 7, 0, "[EVENT] SD0 EXFAT"},
        {"write-protect switch on", {"protect", "on"}, nullptr, 8, 0, "[EVENT] SD0 Write Protect ERROR"},
        {"mounted read-only by the kernel", {"set", "ro=1"}, nullptr, 5, 0, "[EVENT] SD0 Read-Only ERROR"},
        {"no file system: does not mount", {"set", "fs=none"}, nullptr, 5, 0, "[EVENT] SD0 NEED FORMAT"},
        {"empty slot", {"remove"}, nullptr, 0, 0, "[EVENT] SD0 EMPTY"},
        {"card detected but no block device",
         {"remove"},
         [](Unit& u) { u.sb.write("/sys/devices/platform/soc/sdc0/sunxi_insert", "inserted\n"); },
         2,
         0,
         "[EVENT] SD0 ERROR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Unit per row gives it its own sandbox, log and driver, so a verdict found in the
        // log cannot come from an earlier row.
        Unit u(c.card);
        if (c.prepare) c.prepare(u);
        SdStatusRecord rec = u.Start();
        EXPECT_EQ(rec.sd0Status, c.status);
        EXPECT_EQ(rec.sd0SizeMB, c.sizeMB);
        EXPECT_EQ(rec.sd1Status, -1);
        EXPECT_EQ(rec.sd1SizeMB, 0);
        EXPECT_EQ(u.drv->GetSDStatus(0), c.status);
        // Ready means status 1 and nothing else: a card with status 4 or 5 is present but not
        // ready.
        EXPECT_EQ(u.drv->SDReady(0), c.status == 1 ? 1 : 0);
        // Read once without waiting, so the test also holds the driver to writing both lines
        // before it posts the report.
        const std::string log = u.Log();
        EXPECT_THAT(log, HasSubstr(c.verdict));
        EXPECT_THAT(log, HasSubstr(StatusLine(c.status, c.sizeMB, -1)));
    }
}

TEST(SdcardVerdict, ACardMountedBeforeStartIsNotMountedAgain)
{
    {
        Unit u;
        ASSERT_EQ(u.Start().sd0Status, 1);
        EXPECT_THAT(u.Log(), HasSubstr("SD[0] is FAT(/mnt/mmc:0x4d44). already sd is mount(1)."));
        // The driver takes over the existing mount: no mount command was run, yet its state says
        // FAT.
        EXPECT_THAT(u.Calls(), Not(HasSubstr("mount -t vfat")));
        EXPECT_EQ(u.drv->MountState(0), SD_MOUNT_FAT);
    }
    {
        Unit u({"set", "fs=exfat", "mounted=0"});
        ASSERT_EQ(u.Start().sd0Status, 7);
        const std::string calls = u.Calls();
        EXPECT_THAT(calls,
                    HasSubstr("mount.exfat -o nonempty " + u.sb.root() + "/dev/mmcblk0p1 " + u.sb.root() + "/mnt/mmc"));
        // The exFAT card stays mounted although its status is 7 and it does not count as ready.
        EXPECT_EQ(u.drv->MountState(0), SD_MOUNT_EXFAT);
    }
}

TEST(SdcardVerdict, DiskInfoAndFreeSpaceFollowTheCard)
{
    Unit u;
    // With 32 KB clusters these 3 MiB take 96 clusters, which is 3 MB of the free space checked
    // below.
    u.sb.write("/mnt/mmc/INF/20240101_000000_INF_1.avi", std::string(3 * 1024 * 1024, 'x'));
    ASSERT_EQ(u.Start().sd0Status, 1);
    int32_t info[3] = {};
    ASSERT_EQ(u.drv->GetDiskInfo(0, info), 1);
    EXPECT_EQ(info[0], 32768);
    EXPECT_EQ(info[1], 32);
    EXPECT_LT(info[2], 32768);  // the file and its folder take clusters
    EXPECT_GT(info[2], 32700);
    // The bounds above admit 32701 to 32767 of 32768 MB, which is 99.8 to just under 100 percent.
    // The expected 99 therefore shows that the percentage is cut, not rounded.
    EXPECT_EQ(u.drv->GetFreePercent(0), 99);
    EXPECT_EQ(u.drv->GetClusterSize(0), 32);
}

TEST(SdcardText, WriteProtectBitsAreTheLowBitsOfTheFourthDigitFromTheEnd)
{
    const std::string digits = "0123456789abcdefABCDEF";
    for (char d : digits) {
        // 28 digits, the digit under test and 3 more make the 32 hex digits of a 128-bit CSD
        // register.
        std::string csd = std::string("400e00325b590000edc87f800a40") + d + "06f";
        char seen = 0;
        int value = -1;
        // Setting bit 0x20 turns a capital into its small letter, so 'B' and 'b' both give 11. 11
        // & 3 is 3, which is protected; 4 & 3 is 0, which is not.
        const int v = (d <= '9') ? d - '0' : (d | 0x20) - 'a' + 10;
        EXPECT_EQ(SdWriteProtectOf(csd, &seen, &value), (v & 3) ? 1 : 0) << csd;
        EXPECT_EQ(seen, d);
        EXPECT_EQ(value, v);
    }
    EXPECT_EQ(SdWriteProtectOf("5ff", nullptr, nullptr), 0);  // too short to hold the bits
    // Four digits are the shortest text that has a fourth digit from the end: here 7, and 7 & 3 is
    // 3.
    EXPECT_EQ(SdWriteProtectOf("7000", nullptr, nullptr), 1);
}

TEST(SdcardText, MountOptionsAndUeventsAreReadAsTheToolsWould)
{
    const std::string list =
        "/dev/root on / type ext4 (rw,relatime)\n"
        "/dev/mmcblk0p1 on /mnt/mmc type vfat (ro,relatime,fmask=0022)\n"
        "tmpfs on /mnt/ramdisk type tmpfs (rw,size=1024k)\n";
    // The result runs from behind the opening parenthesis to the end of the line, closing
    // parenthesis included. A second opening parenthesis ends it earlier, as the "rw,a" case
    // shows. A device that is not listed gives an empty text.
    EXPECT_EQ(SdMountOptionsOf(list, "/dev/mmcblk0p1"), "ro,relatime,fmask=0022)");
    EXPECT_EQ(SdMountOptionsOf(list, "/dev/mmcblk1p1"), "");
    EXPECT_EQ(SdMountOptionsOf("/dev/mmcblk0 on /mnt/mmc type vfat (rw,a(b)\n", "/dev/mmcblk0"), "rw,a");

    EXPECT_TRUE(SdUeventHas("add@/devices/platform/soc/sdc0/mmc_host/mmc0/mmc0:59b4/block/mmcblk0", "add@"));
    EXPECT_TRUE(SdUeventHas("remove@/devices/.../block/mmcblk1/mmcblk1p1", "remove@"));
    // The action alone is not enough: this is the card's own event, whose path stops before
    // block/mmcblk0.
    EXPECT_FALSE(SdUeventHas("add@/devices/platform/soc/sdc0/mmc_host/mmc0/mmc0:59b4", "add@"));
    EXPECT_FALSE(SdUeventHas("change@/devices/.../block/mmcblk0", "add@"));
}

// ---------------------------------------------------------------- uevents

TEST(SdcardUevent, RemovalAndInsertionThroughBbsimReachTheDriver)
{
    Unit u;
    ASSERT_EQ(u.Start().sd0Status, 1);

    u.Bbsim({"remove"});
    Message m;
    ASSERT_TRUE(u.Next(APP_MSG_ID_SYSTEM_SD_REMOVE, &m));
    EXPECT_EQ(m.param1, 0);
    // Read without waiting, so the status has to be changed before the removal message is posted.
    EXPECT_EQ(u.drv->GetSDStatus(0), 0);
    // Partition and disk each send their message; the removal is told once.
    ASSERT_TRUE(u.LogHas("SD[0] is already removed(NO DISK)"));
    // These checks mean something only after the line awaited above, which shows that the second
    // uevent was handled too.
    EXPECT_EQ(u.Count("[EVENT] SD0 REMOVE"), 1u);
    EXPECT_FALSE(u.Pending(APP_MSG_ID_SYSTEM_SD_REMOVE));
    EXPECT_EQ(u.drv->MountState(0), SD_MOUNT_NONE);

    u.Bbsim({"insert"});
    ASSERT_TRUE(u.Next(APP_MSG_ID_UI_SD_RE_INSERT, &m));
    EXPECT_EQ(m.param1, 0);
    EXPECT_EQ(u.drv->GetSDStatus(0), 1);
    // Waits for the second uevent of the insertion, so that a repeated READY line or message would
    // be seen below.
    ASSERT_TRUE(u.LogHas("SD[0] is already ready(READY)"));
    EXPECT_EQ(u.Count("[EVENT] SD0 READY"), 1u);
    EXPECT_FALSE(u.Pending(APP_MSG_ID_UI_SD_RE_INSERT));
    const std::string root = u.sb.root();
    // After an insertion the driver has to run mount itself, unlike for the card that was already
    // mounted at the start.
    EXPECT_THAT(u.Calls(), HasSubstr("mount -t vfat " + root + "/dev/mmcblk0p1 " + root + "/mnt/mmc"));
    EXPECT_EQ(u.drv->MountState(0), SD_MOUNT_FAT);
}

TEST(SdcardUevent, ACardThatDoesNotMountIsNotReportedReady)
{
    Unit u;
    ASSERT_EQ(u.Start().sd0Status, 1);
    u.Bbsim({"remove"});
    Message m;
    ASSERT_TRUE(u.Next(APP_MSG_ID_SYSTEM_SD_REMOVE, &m));
    // The file system is removed while the card is out, so the driver first meets the change on
    // insertion.
    u.Bbsim({"set", "fs=none"});
    u.Bbsim({"insert"});

    // Start() already took the first report, so this one belongs to the insertion. The unmountable
    // card is announced by a status message and not by RE_INSERT.
    ASSERT_TRUE(u.Next(APP_MSG_ID_UI_SD_STATUS, &m));
    ASSERT_EQ(m.words.size(), 4u);
    EXPECT_EQ(m.words[0], 5);
    EXPECT_EQ(u.drv->GetSDStatus(0), 5);
    EXPECT_EQ(u.drv->SDReady(0), 0);
    ASSERT_TRUE(u.LogHas("SD[0] is already reported(NEED FORMAT)"));
    EXPECT_THAT(u.Log(), HasSubstr("[EVENT] SD0 NEED FORMAT"));
    EXPECT_THAT(u.Log(), Not(HasSubstr("[EVENT] SD0 READY")));
    EXPECT_FALSE(u.Pending(APP_MSG_ID_UI_SD_RE_INSERT));
}

TEST(SdcardUevent, MessagesFromAnotherUserAreDropped)
{
    // Changing the user id in the child below needs root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
    Unit u;
    ASSERT_EQ(u.Start().sd0Status, 1);
    const std::string path = BBUeventSocketPath();
    ASSERT_TRUE(bbtest::WaitFor([&] { return u.sb.exists("/sim/uevent.sock"); }));
    // The socket's mode already keeps others out; open it to test the
    // credentials check behind it.
    ASSERT_EQ(chmod(u.sb.root().c_str(), 0711), 0);
    // Mode 0711 lets other users pass through a directory without listing it. Sending to a Unix
    // socket also needs write permission on the socket file, hence 0666 below.
    ASSERT_EQ(chmod(u.sb.path("/sim").c_str(), 0711), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    sockaddr_un addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    // The fields are separated by zero bytes, so the length has to come from sizeof; strlen would
    // stop after the first field.
    static const char forged[] =
        "remove@/devices/platform/soc/sdc0/mmc_host/mmc0/mmc0:59b4/block/mmcblk0\0"
        "ACTION=remove\0SUBSYSTEM=block\0DEVNAME=mmcblk0";
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int rc = 1;
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (setgid(65534) == 0 && setuid(65534) == 0) {
            int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
            if (fd >= 0 && sendto(fd, forged, sizeof forged, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr) ==
                               ssize_t(sizeof forged))
                rc = 0;
        }
        // _exit skips destructors and exit handlers, so the child does not tear down its copy of
        // the sandbox and the driver.
        _exit(rc);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {}
    // Tells a message that was not sent from one that the driver dropped; without this the test
    // could not explain a missing log line.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the forged message was not sent";
    ASSERT_TRUE(u.LogHas("uevent from a sender other than the kernel dropped"));
    EXPECT_EQ(u.drv->GetSDStatus(0), 1);
    EXPECT_FALSE(u.Pending(APP_MSG_ID_SYSTEM_SD_REMOVE));
}

TEST(SdcardUevent, WithoutItsSocketTheDriverStillReportsTheCard)
{
    Unit u;
    ASSERT_EQ(u.Start().sd0Status, 1);
    // A second driver in the same sandbox finds the socket taken.
    CSDcard second(DRIVER_ID_SDCARD, "SDcard Driver", kLabel);
    Message m;
    // Start() took the first driver's report, so this one comes from the second, which reports
    // although Enable() was not called on it.
    ASSERT_TRUE(u.Next(APP_MSG_ID_UI_SD_STATUS, &m));
    EXPECT_EQ(m.words[0], 1);
    EXPECT_THAT(u.Log(), HasSubstr("bind error("));
    // Without its socket the second driver's thread ends by itself, and Enable() refuses from then
    // on.
    ASSERT_TRUE(bbtest::WaitFor([&] { return second.IsRunning() == 0; }));
    EXPECT_EQ(second.Enable(), 0);
    EXPECT_THAT(u.Log(), HasSubstr("thread enable error - already destroy"));
    // The first one still hears the board.
    u.Bbsim({"remove"});
    EXPECT_TRUE(u.Next(APP_MSG_ID_SYSTEM_SD_REMOVE, &m));
}

// ---------------------------------------------------------------- format

TEST(SdcardFormat, MakesFat32WithTheModelLabelMarksThePartitionAndMountsAgain)
{
    // The 16 KB clusters make the driver ask for a format, and mbr=07 gives the partition a type
    // byte that the format has to change.
    Unit u({"set", "cluster=16K", "mbr=07"});
    u.sb.write("/mnt/mmc/INF/20240101_000000_INF_1.avi", "old recording");
    ASSERT_EQ(u.Start().sd0Status, 5);
    ASSERT_EQ(u.TypeByte(), 0x07);

    EXPECT_GT(u.drv->Format(0), 0);
    const std::string root = u.sb.root();
    const std::string calls = u.Calls();
    // -s64 means 64 sectors of 512 bytes, so 32 KB per cluster, the size that the check at the end
    // expects.
    const std::string mkfs = "mkfs.fat -I -v -n K47-R9M_1CH -s64 -F32 " + root + "/dev/mmcblk0p1";
    const size_t umountAt = calls.find("umount " + root + "/mnt/mmc");
    const size_t mkfsAt = calls.find(mkfs);
    // Searched from the mkfs.fat call onwards, so a mount made before the format does not count.
    const size_t mountAt = calls.find("mount -t vfat " + root + "/dev/mmcblk0p1", mkfsAt);
    ASSERT_NE(mkfsAt, std::string::npos) << calls;
    // A missing umount gives npos, the largest value, so this comparison fails for that as well as
    // for a wrong order.
    EXPECT_LT(umountAt, mkfsAt);
    EXPECT_NE(mountAt, std::string::npos);
    EXPECT_EQ(u.TypeByte(), 0x0C);
    const std::string log = u.Log();
    // The partition's type byte has to be verified before the card is mounted again.
    EXPECT_LT(log.find("MMCBLOCK(/dev/mmcblk0) Verify OK. 0C"), log.find("SD[0] Format Mount:1"));
    EXPECT_EQ(u.drv->GetSDStatus(0), 1);
    EXPECT_EQ(u.drv->MountState(0), SD_MOUNT_FAT);
    EXPECT_FALSE(u.sb.exists("/mnt/mmc/INF/20240101_000000_INF_1.avi"));

    // The card now passes the check it failed.
    u.drv->CheckCard(0);
    EXPECT_EQ(u.drv->GetSDStatus(0), 1);
    EXPECT_EQ(u.drv->GetClusterSize(0), 32);
}

struct NoFormatCase {
    const char* name;
    std::vector<std::string> card;
    int status;  // at start, and still after the failed format
    // Tells the two failures of an inserted card apart: a busy card is given up before mkfs.fat is
    // called.
    bool mkfsRuns;
    bool mountedAfter;
};

TEST(SdcardFormat, NothingFormattedIsAFailureAndTheRecordingsStay)
{
    const NoFormatCase cases[] = {
        {"mkfs.fat fails", {"set", "cluster=16K", "mbr=07", "ioerror=1"}, 5, true, true},
        {"the card cannot be unmounted", {"set", "cluster=16K", "mbr=07", "busy=1"}, 5, false, true},
        {"no card", {"remove"}, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Unit u(c.card);
        const char* file = "/mnt/mmc/EVENT/20240101_000000_EVT_1.avi";
        u.sb.write(file, "kept");
        ASSERT_EQ(u.Start().sd0Status, c.status);
        // Compared with its own earlier value rather than with 07, so the row without a card can
        // share the check.
        const int typeBefore = u.TypeByte();

        EXPECT_EQ(u.drv->Format(0), 0);
        EXPECT_EQ(u.Calls().find("mkfs.fat") != std::string::npos, c.mkfsRuns);
        EXPECT_EQ(u.sb.read(file), "kept");
        EXPECT_EQ(u.TypeByte(), typeBefore);
        EXPECT_EQ(u.drv->GetSDStatus(0), c.status);
        EXPECT_EQ(u.drv->MountState(0) != SD_MOUNT_NONE, c.mountedAfter);
        EXPECT_THAT(u.Log(), HasSubstr("Format Error"));
    }
}

// ---------------------------------------------------------------- slots, wake-up

TEST(SdcardSlots, TheSecondSlotIsRefusedWithAnIndexError)
{
    Unit u;
    ASSERT_EQ(u.Start().sd0Status, 1);
    CSDcard& sd = *u.drv;
    // The sevens show whether a refused GetDiskInfo() writes to the caller's array.
    int32_t info[3] = {7, 7, 7};
    struct Refused {
        const char* text;
        std::function<bool()> call;  // true when the refusal's result came back
    };
    const Refused calls[] = {
        {"SetSDStatus sd index error : 1",
         [&] {
             // SetSDStatus() gives back nothing to compare, so for this row and the next the log
             // line is the evidence.
             sd.SetSDStatus(1, 1);
             return true;
         }},
        {"SetSDStatus sd index error : -1",
         [&] {
             sd.SetSDStatus(-1, 0);
             return true;
         }},
        {"SDReady sd index error : 1", [&] { return sd.SDReady(1) == 0; }},
        {"GetSDStatus sd index error : 1", [&] { return sd.GetSDStatus(1) == -1; }},
        {"GetSDDevName sd index error : 1", [&] { return sd.GetSDDevName(1) == nullptr; }},
        {"GetSDMountPathName sd index error : 1", [&] { return sd.GetSDMountPathName(1) == nullptr; }},
        {"GetDiskInfo sd index error : 1", [&] { return sd.GetDiskInfo(1, info) == 0 && info[0] == 7; }},
        {"GetFreePercent sd index error : 1", [&] { return sd.GetFreePercent(1) == 0; }},
        {"IsInserted sd index error : 1", [&] { return sd.IsInserted(1) == 0; }},
        {"WriteProtectCheck sd index error : 1", [&] { return sd.WriteProtectCheck(1) == 0; }},
        {"Format sd index error : 1", [&] { return sd.Format(1) == 0; }},
    };
    for (const auto& c : calls) {
        EXPECT_TRUE(c.call()) << c.text;
        // The log grows from row to row, but each text names its method and index, so an earlier
        // row's line cannot match.
        EXPECT_THAT(u.Log(), HasSubstr(c.text));
    }
    EXPECT_EQ(sd.GetSDStatus(0), 1);
    EXPECT_THAT(u.Calls(), Not(HasSubstr("mkfs.fat")));
}

TEST(SdcardWakeup, ACardGoneDuringSleepIsReportedEmpty)
{
    Unit u;
    ASSERT_EQ(u.Start().sd0Status, 1);
    // A plain pointer that DeviceDrvWakeup() uses to reach the driver; it does not own it and is
    // cleared before the Unit is destroyed.
    g_driverRefs.sdcard = u.drv.get();
    AppSetSleepMode(1, 2);

    DeviceDrvWakeup();  // card still in: reported as it is
    Message m;
    ASSERT_TRUE(u.Next(APP_MSG_ID_UI_SD_STATUS, &m));
    // Here the second slot is reported as 0, while the report after a start has -1 for it.
    EXPECT_EQ(m.words, (std::vector<int32_t>{1, 32768, 0, 0}));
    EXPECT_EQ(AppGetSleepType(), 2);

    // Changes the detection file without sending a uevent, so the driver learns of the removal
    // from the wake-up alone.
    u.sb.write("/sys/devices/platform/soc/sdc0/sunxi_insert", "removed\n");
    DeviceDrvWakeup();
    ASSERT_TRUE(u.Next(APP_MSG_ID_UI_SD_STATUS, &m));
    EXPECT_EQ(m.words[0], 0);
    EXPECT_EQ(u.drv->GetSDStatus(0), 0);
    EXPECT_EQ(AppGetSleepMode(), 0);
    EXPECT_EQ(AppGetSleepType(), 7);
    // The line carries the size measured before the sleep, next to the new status 0.
    EXPECT_THAT(u.Log(), HasSubstr("[EVENT] SD STATUS(SD0:0,32768M,SD1:0,0M)"));

    // Both are globals of the process and would otherwise reach the tests that follow.
    g_driverRefs.sdcard = nullptr;
    AppSetSleepMode(0, 0);
}

}  // namespace
