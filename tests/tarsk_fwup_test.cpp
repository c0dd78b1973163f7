// Firmware upgrade from the card. In the test process, on a sandbox card and
// flash: the file names the check accepts, the verification of the file
// (trailer, checksum, image entries), the images written to their targets
// and read back, a failing target stopping the sequence, the boot-area
// writer's answers and the upgrade log's levels. Then the real supervisor in
// upgrade mode: a plain-form file written and the unit rebooted, the keep
// form and a failed write ending in the power-off loop without a reboot, and
// an invalid file removed.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app_fwup.h"
#include "driver_manager.h"
#include "firmware_file.h"
#include "log_capture.h"
#include "sandbox.h"
#include "text_order.h"

namespace {

using bbtest::Contains;
using bbtest::InOrder;
using bbtest::LogCapture;

const char kPlain[] = "K47-R9M_1CH_firmware_v1.05.dat";
// A plain-form file is renamed to this path by the check, before it is verified and written. Like
// the other unit paths in these tests it leaves out the sandbox root.
const char kRenamed[] = "/mnt/mmc/firmware.bin";

// Image k of a test file: its own pattern, so that a mixed-up target shows.
std::string Image(int k, size_t size)
{
    std::string s(size, '\0');
    // Without the last term the pattern would repeat every 256 bytes. It adds 1 per block of 512,
    // so data shifted by a block shows too: for image 2, byte 1 is 7 + 82 = 89, and byte 513 is
    // 3591 + 82 + 1 = 3674, which is 90 modulo 256.
    for (size_t i = 0; i < size; ++i) s[i] = char((i * 7 + size_t(k) * 41 + (i >> 9)) & 0xFF);
    return s;
}

// Indexed by the FW_ENTRY_ values, the same index that the header's entry table uses.
struct Images {
    std::string image[FW_ENTRY_COUNT];
};

// Every image but the MBR, of a few KiB each.
Images AllImages()
{
    Images im;
    // The sizes all differ, so an image written with the length of another is noticed. The 0 at
    // the end is the MBR.
    const size_t sizes[FW_ENTRY_COUNT] = {2000, 3000, 4000, 9000, 800, 300, 0};
    for (int k = 0; k < FW_ENTRY_COUNT; ++k) im.image[k] = Image(k, sizes[k]);
    return im;
}

// The second id comes back in the log line of a successful check, which lets a test tell two
// otherwise equal files apart.
std::string Build(const Images& im, const char* id2 = "v1.05")
{
    return FirmwareFileBuild("K47-R9M_1CH", id2, im.image);
}

// The upgrade log in this process, at a level.
void FwupLogAt(const char* level)
{
    // The level is read from the environment by FWUpgradeLogInit, so the variable must be changed
    // before that call.
    if (level) {
        setenv("BB_DEBUG_FWUP", level, 1);
    } else {
        unsetenv("BB_DEBUG_FWUP");
    }
    FWUpgradeLogInit();
}

class FirmwareCard : public ::testing::Test {
protected:
    // The level is process-wide. It is put back to the default before and after the test, so that
    // one which changes it does not affect the next.
    void SetUp() override { FwupLogAt(nullptr); }
    void TearDown() override { FwupLogAt(nullptr); }

    // Gives a path as the unit sees it. The upgrade functions and the sandbox helpers take this
    // form; direct system calls need sb_.path() around it.
    std::string Card(const std::string& name) const { return "/mnt/mmc/" + name; }
    // Empties the card's root.
    void ClearCard()
    {
        const std::string root = sb_.path("/mnt/mmc");
        DIR* d = opendir(root.c_str());
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_NE(d, nullptr);
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            const std::string p = root + "/" + n;
            // rmdir fails on a plain file and unlink then removes it, so no look at the type is
            // needed. A folder must be empty to go.
            if (rmdir(p.c_str()) != 0) unlink(p.c_str());
        }
        closedir(d);
    }
    // The flash partitions are plain files in the sandbox, so what was written can be read back
    // whole.
    std::string Flash(const char* unitPath) const { return sb_.read(unitPath); }

    bbtest::Sandbox sb_;
};

// ------------------------------------------------------------ names

TEST_F(FirmwareCard, FileNamesOfBothFormsInAnyCase)
{
    struct Case {
        const char* name;
        bool directory;
        int answer;
        const char* path;  // the file to write after the check
        int keep;
    };
    // A name that matches is accepted in any mix of upper and lower case. The plain form ends up
    // as firmware.bin with keep 0. The keep form stays under its own name, in its own spelling,
    // with keep 1.
    const Case cases[] = {
        {kPlain, false, 1, kRenamed, 0},
        {"K47-R9M_1CH_FIRMWARE_V1.05.DAT", false, 1, kRenamed, 0},
        {"k47-r9m_1ch_firmware_v1.05_KEEP.dat", false, 1, "/mnt/mmc/k47-r9m_1ch_firmware_v1.05_KEEP.dat", 1},
        {"K47-R9M_1CH_firmware_v1.5.dat", false, 0, "", 0},   // one digit after the dot
        {"K47-R9M_1CH_firmware_v1_05.dat", false, 0, "", 0},  // no dot before the digits
        {"K47-R9M_1CH_firmware_v1.05xdat", false, 0, "", 0},  // no dot before dat
        {"K47-R9M_1CH_firmware_v1.05_keepxdat", false, 0, "", 0},
        {"K47-R9M_1CH_firmware_v1.05.dat.bak", false, 0, "", 0},  // longer
        {"X47-R9M_1CH_firmware_v1.05.dat", false, 0, "", 0},      // another model
        {kPlain, true, 0, "", 0},                                 // a folder of that name
    };
    // The content is the same valid image for all the names, so a refusal can only come from the
    // name or from the entry being a folder.
    const std::string file = Build(AllImages());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left a firmware.bin or a refused file, which the checks below
        // would find.
        ClearCard();
        if (c.directory) {
            ASSERT_EQ(mkdir(sb_.path(Card(c.name)).c_str(), 0755), 0);
        } else {
            sb_.write(Card(c.name), file);
        }
        LogCapture log;
        EXPECT_EQ(FWUpgradeFileCheck(), c.answer);
        const std::string text = log.Text();
        EXPECT_STREQ(FWUpgradeGetPath(0), c.path);
        EXPECT_EQ(FWUpgradeGetState().keepFirmware, c.keep);
        EXPECT_TRUE(Contains(text, "[FWUP] FWUpgradeFileCheck. Firmware File Check - /mnt/mmc\n")) << text;
        if (c.answer == 0) {
            EXPECT_TRUE(Contains(text, "[FWUP] FWUpgradeFileCheck. Found result:NONE\n")) << text;
            EXPECT_TRUE(sb_.exists(Card(c.name))) << "left as it was";
            EXPECT_FALSE(sb_.exists(kRenamed));
            continue;
        }
        EXPECT_TRUE(Contains(text, std::string("[FWUP] FWUpgradeFileCheck. Found result:") + c.path + "\n")) << text;
        // The rename must not touch the content.
        EXPECT_EQ(sb_.read(c.path), file);
        if (c.keep) {
            EXPECT_TRUE(Contains(text, std::string("[FWUP] don't remove firmware file:") + c.path + "\n")) << text;
        } else {
            EXPECT_TRUE(Contains(text, "[FWUP] rename ok:/mnt/mmc/firmware.bin\n")) << text;
            EXPECT_FALSE(sb_.exists(Card(c.name)));
            // Slot 0 is the file to write and slot 1 its name before the rename. The old name is
            // needed when a write fails and the file is given back under it.
            EXPECT_STREQ(FWUpgradeGetPath(1), Card(c.name).c_str()) << "the name it had is kept";
        }
    }
}

// Directory order is the order readdir gives, which need not follow the names or the order of
// creation. The test therefore reads the directory itself first and expects the check to choose
// the same file.
TEST_F(FirmwareCard, OfTwoFilesTheFirstInDirectoryOrderIsTaken)
{
    ClearCard();
    const char* names[] = {"K47-R9M_1CH_firmware_v1.05.dat", "K47-R9M_1CH_firmware_v2.00_keep.dat"};
    // The ids in the content show which file was analysed, since a plain file has lost its name by
    // then.
    sb_.write(Card(names[0]), Build(AllImages(), "first-plain"));
    sb_.write(Card(names[1]), Build(AllImages(), "first-keep"));
    std::string first;
    DIR* d = opendir(sb_.path("/mnt/mmc").c_str());
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] != '.') {
            first = e->d_name;
            break;
        }
    }
    closedir(d);
    // Both outcomes are right, depending on the file system. The expected id, the keep flag and
    // the file left over all follow from this.
    const bool plainFirst = first == names[0];

    LogCapture log;
    EXPECT_EQ(FWUpgradeFileCheck(), 1);
    EXPECT_TRUE(Contains(log.Text(), plainFirst ? "OK(K47-R9M_1CH, first-plain," : "OK(K47-R9M_1CH, first-keep,"))
        << first << "\n"
        << log.Text();
    EXPECT_EQ(FWUpgradeGetState().keepFirmware, plainFirst ? 0 : 1);
    EXPECT_TRUE(sb_.exists(Card(plainFirst ? names[1] : names[0]))) << "the other file is left alone";
}

// ------------------------------------------------------------ verification

// Entry k of a file image set to {offset, size}, the file sealed again.
void SetEntry(std::string* file, int k, int32_t offset, int32_t size)
{
    FirmwareHeader h = FirmwareFileHeader(*file);
    // Setting the header also renews the checksum. A refusal is then due to the entry and not to a
    // checksum that no longer fits.
    h.entry[k] = {offset, size};
    FirmwareFileSetHeader(file, h);
}

// The env image (the last) made to end `past` bytes after the image area.
void EnvEndsPastTheImages(std::string* file, int32_t past)
{
    const int32_t offset = FirmwareFileHeader(*file).entry[FW_ENTRY_ENV].offset;
    // The trailer takes the last 16 bytes. With past 0 the entry ends exactly where the trailer
    // begins, which is allowed; with past 1 it covers the trailer's first byte.
    SetEntry(file, FW_ENTRY_ENV, offset, int32_t(file->size()) - 16 - offset + past);
}

// Starts from a valid file and changes one thing per case. The answer is 1 only if the trailer,
// the checksum and the range of the entries in use are all right, and a file that fails is deleted
// from the card.
TEST_F(FirmwareCard, VerificationOfTrailerChecksumAndEntries)
{
    struct Case {
        const char* what;
        void (*change)(std::string* file);
        int answer;
    };
    // In the case beyond 32 bits, 0x7FFFFF00 twice gives 0xFFFFFE00. As a signed 32-bit number
    // that is -512, which would pass a simple test against the file size, so the sum has to be
    // formed in a wider type. An entry whose offset or size is 0 is not range-checked at all.
    const Case cases[] = {
        {"valid", [](std::string*) {}, 1},
        {"checksum one too high", [](std::string* f) { f->back() = char(uint8_t(f->back()) + 1); }, 0},
        {"trailer tag changed, checksum right",
         [](std::string* f) {
             (*f)[f->size() - 10] ^= 1;
             // The last byte is the checksum of those before it. It is renewed here so that only
             // the changed tag can cause the refusal.
             f->back() = char(FirmwareChecksum(reinterpret_cast<const uint8_t*>(f->data()), f->size() - 1));
         },
         0},
        {"entry reaching into the trailer", [](std::string* f) { EnvEndsPastTheImages(f, 1); }, 0},
        {"entry ending at the trailer", [](std::string* f) { EnvEndsPastTheImages(f, 0); }, 1},
        {"entry inside the header", [](std::string* f) { SetEntry(f, FW_ENTRY_LOGO, 40, 100); }, 0},
        {"negative size", [](std::string* f) { SetEntry(f, FW_ENTRY_BOOT, 200, -100); }, 0},
        {"negative offset", [](std::string* f) { SetEntry(f, FW_ENTRY_BOOT, -200, 100); }, 0},
        {"end beyond 32 bits", [](std::string* f) { SetEntry(f, FW_ENTRY_MBR, 0x7FFFFF00, 0x7FFFFF00); }, 0},
        {"offset 0 is no image", [](std::string* f) { SetEntry(f, FW_ENTRY_MBR, 0, 0x7FFFFF00); }, 1},
        {"size 0 is no image", [](std::string* f) { SetEntry(f, FW_ENTRY_MBR, 0x7FFFFF00, 0); }, 1},
        {"shorter than a header", [](std::string* f) { f->resize(95); }, 0},
    };
    const char* path = "/mnt/mmc/firmware.bin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = Build(AllImages());
        c.change(&file);
        sb_.write(path, file);
        LogCapture log;
        EXPECT_EQ(FWUpgradeFileAnalyze(path), c.answer);
        const std::string text = log.Text();
        EXPECT_TRUE(
            Contains(text, "[FWUP] FWUpgradeFileAnalyze /mnt/mmc/firmware.bin - " + std::to_string(file.size()) + "\n"))
            << text;
        const uint8_t sum = FirmwareChecksum(reinterpret_cast<const uint8_t*>(file.data()), file.size() - 1);
        // The state keeps the sum worked out from the content, not the byte stored in the file. It
        // is set for refused files too, as in the case with the checksum one too high, where the
        // two differ.
        EXPECT_EQ(FWUpgradeGetState().checksum, sum);
        if (c.answer == 1) {
            char ok[64];
            std::snprintf(ok, sizeof ok, "[FWUP] FWUpgradeFileAnalyze OK(K47-R9M_1CH, v1.05, %02x)\n", sum);
            EXPECT_TRUE(Contains(text, ok)) << text;
            // After a good check the header stays in the state byte for byte; the writing step
            // takes its offsets and sizes from there.
            EXPECT_EQ(std::memcmp(&FWUpgradeGetState().header, file.data(), sizeof(FirmwareHeader)), 0);
            EXPECT_TRUE(sb_.exists(path));
        } else {
            EXPECT_TRUE(InOrder(text, {"[FWUP] FWUpgradeFileAnalyze Fail.\n",
                                       "[FWUP] FWUpgradeFileAnalyze /mnt/mmc/firmware.bin file delete success.\n"}))
                << text;
            EXPECT_FALSE(sb_.exists(path)) << "an invalid file is removed";
        }
    }
}

TEST_F(FirmwareCard, AFileThatCannotBeReadStaysAndAnswersZero)
{
    LogCapture log;
    EXPECT_EQ(FWUpgradeFileAnalyze("/mnt/mmc/none.dat"), 0);
    // Error 2 is ENOENT.
    EXPECT_TRUE(Contains(log.Text(), "[FWUP] FWUpgradeFileAnalyze stat fail:/mnt/mmc/none.dat, error:2\n"))
        << log.Text();

    // A folder of that name: its status and the open succeed, the read fails.
    ASSERT_EQ(mkdir(sb_.path("/mnt/mmc/folder.dat").c_str(), 0755), 0);
    EXPECT_EQ(FWUpgradeFileAnalyze("/mnt/mmc/folder.dat"), 0);
    EXPECT_TRUE(Contains(log.Text(), "[FWUP] FWUpgradeFileAnalyze read fail:/mnt/mmc/folder.dat")) << log.Text();
    // Unlike an invalid file, one that could not be read is not deleted, because its content was
    // never judged.
    EXPECT_TRUE(sb_.exists("/mnt/mmc/folder.dat"));
}

// ------------------------------------------------------------ writing

TEST_F(FirmwareCard, EveryImageGoesToItsTargetByteForByte)
{
    Images im = AllImages();
    // The file carries an MBR as well, to show that it is announced in the log and then skipped.
    im.image[FW_ENTRY_MBR] = Image(6, 512);
    std::string file = Build(im);
    // A boot entry with an offset but no size is no image.
    FirmwareHeader h = FirmwareFileHeader(file);
    // The offset stays as it was. A size of 0 alone must be enough to leave the target untouched.
    h.entry[FW_ENTRY_BOOT].size = 0;
    FirmwareFileSetHeader(&file, h);
    // What was there before is replaced, not overwritten in part.
    sb_.write("/dev/nandd", std::string(100000, 'x'));
    sb_.write(Card(kPlain), file);

    ASSERT_EQ(FWUpgradeFileCheck(), 1);
    LogCapture log;
    const char* failed = nullptr;
    EXPECT_EQ(FWUpgradeWriteImages(&failed), 1);
    EXPECT_EQ(failed, nullptr);
    const std::string text = log.Text();

    EXPECT_EQ(Flash("/dev/nanda"), im.image[FW_ENTRY_LOGO]);
    EXPECT_EQ(Flash("/sim/nand/uboot"), im.image[FW_ENTRY_UBOOT]);
    EXPECT_EQ(Flash("/dev/nandc"), "") << "no boot image";
    EXPECT_EQ(Flash("/dev/nandd"), im.image[FW_ENTRY_ROOTFS]);
    EXPECT_EQ(Flash("/sim/nand/boot0"), im.image[FW_ENTRY_BOOT0]);
    EXPECT_EQ(Flash("/dev/nandb"), im.image[FW_ENTRY_ENV]);

    // The same header that was sealed into the file, so the expected log lines carry the offsets
    // the writer really used.
    const FirmwareImageEntry* e = h.entry;
    auto start = [&](const char* label, int k) {
        return std::string("[FWUP] [FWUpgradeStart] ") + label + " - offset : " + std::to_string(e[k].offset) +
               ", size : " + std::to_string(e[k].size) + "\n";
    };
    // The order of the list is the order of writing. In the copy command skip_bytes makes skip
    // count bytes: 96 means byte 96, where without it dd would skip 96 blocks of 2000 bytes. One
    // block of the image's own size moves it in a single read and write.
    EXPECT_TRUE(
        InOrder(text, {"[FWUP] ========================= FWUpgrade Start ============================",
                       start("logo", FW_ENTRY_LOGO), "[FWUP] LOGO\n",
                       "[FWUP] cmd : /bin/dd if=/mnt/mmc/firmware.bin of=/dev/nanda ibs=2000 skip=96 "
                       "obs=2000 count=1 iflag=skip_bytes\n",
                       start("UBoot", FW_ENTRY_UBOOT), "[FWUP] UBOOT\n", start("rootfs", FW_ENTRY_ROOTFS),
                       "[FWUP] ROOTFS\n", start("boot0", FW_ENTRY_BOOT0), "[FWUP] BOOT0\n", start("Env", FW_ENTRY_ENV),
                       "[FWUP] ENV\n", start("MBR", FW_ENTRY_MBR), "[FWUP] FWUpgradeMtd MBR skip\n"}))
        << text;
    EXPECT_FALSE(Contains(text, "] boot - ")) << text;
    EXPECT_FALSE(Contains(text, "[FWUP] BOOT\n")) << text;
    // The two boot images do not go through dd. They reach the flash by a device request, which
    // the simulation records with its length, 3000 for UBoot and 800 for boot0.
    const std::string calls = sb_.read("/sim/calls.log");
    EXPECT_TRUE(Contains(calls, "nand-boot 0x7680 3000\n")) << calls;
    EXPECT_TRUE(Contains(calls, "nand-boot 0x767F 800\n")) << calls;
    EXPECT_TRUE(
        Contains(calls, "dd if=" + sb_.root() + "/mnt/mmc/firmware.bin of=" + sb_.root() + "/dev/nandd ibs=9000"))
        << calls;

    std::string state;
    // Asks the simulator for its own view of the flash. The CRC-32 of no bytes at all is 0, as for
    // nandc here.
    ASSERT_EQ(sb_.run("bbsim", {"state"}, &state), 0);
    EXPECT_TRUE(Contains(state, "flash nandd: 9000 bytes, crc32 ")) << state;
    EXPECT_TRUE(Contains(state, "flash nandc: 0 bytes, crc32 00000000")) << state;
}

// Makes one target fail per case and checks both sides of it: what comes before has been written,
// what comes after is empty. The label handed back names the image that failed.
TEST_F(FirmwareCard, AFailingTargetStopsTheSequence)
{
    struct Case {
        const char* fail;
        const char* label;
        std::vector<const char*> written;
        std::vector<const char*> untouched;
    };
    // A nand partition that fails is in neither list of its own row, because a broken copy can
    // leave part of the image there. The boot areas do count as untouched, since a refused request
    // writes nothing.
    const Case cases[] = {
        {"nanda", "logo", {}, {"/sim/nand/uboot", "/dev/nandc", "/dev/nandd", "/sim/nand/boot0", "/dev/nandb"}},
        {"uboot", "UBoot", {"/dev/nanda"}, {"/sim/nand/uboot", "/dev/nandc", "/dev/nandd", "/dev/nandb"}},
        {"nandd", "rootfs", {"/dev/nanda", "/sim/nand/uboot", "/dev/nandc"}, {"/sim/nand/boot0", "/dev/nandb"}},
        {"boot0", "boot0", {"/dev/nandd"}, {"/sim/nand/boot0", "/dev/nandb"}},
        {"nandb", "Env", {"/sim/nand/boot0"}, {}},
    };
    const Images im = AllImages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        // The targets are emptied first, so that content from the case before is not taken for a
        // write of this one.
        for (const char* f :
             {"/dev/nanda", "/dev/nandb", "/dev/nandc", "/dev/nandd", "/sim/nand/boot0", "/sim/nand/uboot"})
            sb_.write(f, "");
        ClearCard();
        sb_.write(Card(kPlain), Build(im));
        ASSERT_EQ(sb_.run("bbsim", {"firmware", "fail", c.fail}), 0);
        ASSERT_EQ(FWUpgradeFileCheck(), 1);
        LogCapture log;
        const char* failed = nullptr;
        EXPECT_EQ(FWUpgradeWriteImages(&failed), 0);
        EXPECT_STREQ(failed, c.label);
        for (const char* f : c.written) EXPECT_NE(Flash(f), "") << f;
        for (const char* f : c.untouched) EXPECT_EQ(Flash(f), "") << f;
        const std::string text = log.Text();
        // The nand targets are written by the copy tool, which ends with status 1. The others go
        // through the device request, which fails with error 5, EIO.
        if (c.fail[0] == 'n') {
            EXPECT_TRUE(Contains(text, "copy fail(1) - /dev/" + std::string(c.fail))) << text;
        } else {
            EXPECT_TRUE(Contains(text, "[ioctl] BLKREADBOOT0 error!![5]\n")) << text;
        }
    }
    // The half the failing copy left is there, and is never taken for the image.
    EXPECT_EQ(Flash("/dev/nandb"), im.image[FW_ENTRY_ENV].substr(0, 150));
    ASSERT_EQ(sb_.run("bbsim", {"firmware", "fail", "none"}), 0);
}

// The exit status of the copy tool is not enough. The target is read back and compared with the
// image, and a difference stops the sequence just as a failed copy does.
TEST_F(FirmwareCard, ACopyToolThatSaysDoneIsStillCheckedAgainstTheImage)
{
    // A copy tool that writes the wrong bytes and exits 0.
    const std::string dd = sb_.path("/sim/bin/dd");
    {
        std::ofstream f(dd, std::ios::trunc);
        // The script picks the of= argument out of its command line, strips the prefix and writes
        // seven bytes of text there.
        f << "#!/bin/bash\nfor a; do case $a in of=*) printf 'garbage' > \"${a#of=}\";; esac; done\nexit 0\n";
    }
    chmod(dd.c_str(), 0755);
    sb_.write(Card(kPlain), Build(AllImages()));
    ASSERT_EQ(FWUpgradeFileCheck(), 1);
    LogCapture log;
    const char* failed = nullptr;
    EXPECT_EQ(FWUpgradeWriteImages(&failed), 0);
    EXPECT_STREQ(failed, "logo");
    EXPECT_TRUE(Contains(log.Text(), "[FWUP] FWUpgradeMtd [4] : verify fail - /dev/nanda\n")) << log.Text();
    EXPECT_EQ(Flash("/sim/nand/uboot"), "") << "nothing after it";
}

// Calls the writer directly, without the checks that come before it in an upgrade. It answers 1 or
// -1 and has a message of its own for each step that can fail.
TEST_F(FirmwareCard, BootAreaWriterAnswers)
{
    const std::string file = Build(AllImages());
    const FirmwareImageEntry boot0 = FirmwareFileHeader(file).entry[FW_ENTRY_BOOT0];
    sb_.write("/mnt/mmc/fw.dat", file);
    struct Case {
        const char* what;
        int type;
        const char* path;
        int offset;
        int size;
        const char* fail;  // sim/nand/fail
        bool noDevice;
        int answer;
        const char* printed;
    };
    const int end = int(file.size());
    // The short read starts 10 bytes before the end of the file and asks for 20, so only half of
    // it is there. Types 1 and 8 get as far as the file and the device; type 2 is turned away as a
    // type error.
    const Case cases[] = {
        {"written", 1, "/mnt/mmc/fw.dat", boot0.offset, boot0.size, nullptr, false, 1, nullptr},
        {"no file", 1, "/mnt/mmc/none.dat", 96, 10, nullptr, false, -1,
         "[write_boot0_uboot] fopen error!![/mnt/mmc/none.dat]\n"},
        {"short read", 8, "/mnt/mmc/fw.dat", end - 10, 20, nullptr, false, -1,
         "[write_boot0_uboot] fread error!![/mnt/mmc/fw.dat - 10,20]\n"},
        {"no device", 8, "/mnt/mmc/fw.dat", 96, 10, nullptr, true, -1, "open failed. (errno 2)\n"},
        {"request fails", 1, "/mnt/mmc/fw.dat", 96, 10, "boot0", false, -1, "[ioctl] BLKREADBOOT0 error!![5]\n"},
        {"not a boot image", 2, "/mnt/mmc/fw.dat", 96, 10, nullptr, false, -1, "type error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sb_.write("/sim/nand/boot0", "");
        // The simulated flash looks here for the target that is to fail. It is rewritten for each
        // case, so a failure does not carry over.
        sb_.write("/sim/nand/fail", c.fail ? std::string(c.fail) + "\n" : "");
        const std::string nanda = sb_.path("/dev/nanda");
        if (c.noDevice) unlink(nanda.c_str());
        LogCapture log;
        EXPECT_EQ(write_boot0_uboot(c.type, "/dev/nanda", c.path, c.offset, c.size), c.answer);
        if (c.printed) {
            EXPECT_TRUE(Contains(log.Text(), c.printed)) << log.Text();
        }
        // On success the area holds exactly the requested stretch of the file. After any failure
        // it is still empty, so nothing is written before the checks are through.
        EXPECT_EQ(Flash("/sim/nand/boot0"), c.answer == 1 ? file.substr(size_t(c.offset), size_t(c.size)) : "");
        // The device file was removed for this case and has to be back for those that follow.
        if (c.noDevice) sb_.write("/dev/nanda", "");
    }

    LogCapture log;
    // An index that belongs to no target is refused with -1 before anything is copied.
    EXPECT_EQ(FWUpgradeMtd(3, "/mnt/mmc/fw.dat", 96, 10), -1);
    EXPECT_TRUE(Contains(log.Text(), "[FWUP] FWUpgradeMtd [3] : mtd index error.\n")) << log.Text();
}

// ------------------------------------------------------------ log levels

TEST_F(FirmwareCard, PatternLinesOnlyFromLevelFour)
{
    const char* other = "K47-R9M_1CH_firmware_v1_05.dat";  // 30 characters, not the form
    // The cast gives the null the type of the other elements; without it the type of the list
    // could not be deduced.
    for (const char* level : {static_cast<const char*>(nullptr), "3", "4"}) {
        SCOPED_TRACE(level ? level : "unset");
        FwupLogAt(level);
        // The unset case must be tested first, because atoi does not accept null.
        const bool detail = level && std::atoi(level) >= 4;
        ClearCard();
        sb_.write(Card(other), "x");
        LogCapture log;
        EXPECT_EQ(FWUpgradeFileCheck(), 0);
        EXPECT_EQ(Contains(log.Text(), std::string("[FWUP] PatternMatch not match  - ") + other + "\n"), detail)
            << log.Text();
        // The refused file is removed, so that the second check meets only the one that matches.
        ClearCard();
        sb_.write(Card(kPlain), Build(AllImages()));
        EXPECT_EQ(FWUpgradeFileCheck(), 1);
        const std::string text = log.Text();
        EXPECT_EQ(Contains(text, "[FWUP] PatternMatch success  - " + std::string(kPlain) + "\n"), detail) << text;
        EXPECT_TRUE(Contains(text, "[FWUP] rename ok:/mnt/mmc/firmware.bin\n")) << text;
    }
    LogCapture log;
    FwupLogAt("-1");
    // A lone parenthesis is not a valid regular expression. The answer is the same 0 as for a name
    // that does not match, but the message appears even at level -1.
    EXPECT_EQ(PatternMatch("(", "name"), 0);
    EXPECT_EQ(log.Text(), "[FWUP] PatternMatch regular expresstion fail  - name\n");
    sb_.write(Card(kPlain), Build(AllImages()));
    EXPECT_EQ(FWUpgradeFileCheck(), 1);
    // The check above found and renamed a file, yet the captured text has not grown by a line.
    EXPECT_EQ(log.Text(), "[FWUP] PatternMatch regular expresstion fail  - name\n") << "level 0 lines are filtered";
}

// ------------------------------------------------------------ the real unit

// The real supervisor started in upgrade mode on the sandbox's card.
class UpgradeUnit : public ::testing::Test {
protected:
    // The processes are found by the sandbox they run in, not by pid_, so those started by the
    // supervisor go too. This matters when a test stops early with the unit still up.
    void TearDown() override
    {
        for (pid_t p : bbtest::UnitProcesses(sb_.root())) kill(p, SIGKILL);
    }

    std::string Log() const { return sb_.log("tarsk"); }
    // Runs the simulator's command line tool and returns what it printed without the final
    // newlines, so that a file name can be compared and used in a path.
    std::string Bbsim(const std::vector<std::string>& args)
    {
        std::string out;
        EXPECT_EQ(sb_.run("bbsim", args, &out), 0) << out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // The card, the flash and any failure to simulate must be in place before this call, as the
    // unit begins the upgrade on its own.
    void Start() { pid_ = sb_.start("tarsk", {"-s", "UPGRADE"}); }
    // The simulated board is rebooted within a minute.
    bool Rebooted()
    {
        // Looks in the record of the simulated power supply and not in the unit's log, where the
        // word also turns up when no reboot takes place.
        return bbtest::WaitFor([&] { return Contains(sb_.read("/sim/power.log"), "reboot"); },
                               std::chrono::seconds(60));
    }
    // The unit ends by itself: a reboot or a power cut.
    void ExpectUnitGone()
    {
        EXPECT_TRUE(
            bbtest::WaitFor([&] { return bbtest::UnitProcesses(sb_.root()).empty(); }, std::chrono::seconds(60)))
            << Log();
    }
    // Waits for the power-off loop: the hold line released, then a pass.
    void ExpectPowerOffLoop()
    {
        // A failed ASSERT leaves only this helper. Despite its text, this line is also logged on
        // the paths that end without a reboot.
        ASSERT_TRUE(bbtest::WaitFor([&] { return Contains(Log(), "[FWUP] Reboot\n"); }, std::chrono::seconds(60)))
            << Log();
        EXPECT_EQ(sb_.read("/sys/class/gpio/gpio363/value"), "0\n") << "the power hold is released";
        // Letting go of the hold line is not enough to switch the unit off while the supply is
        // there. That is why the voltage is taken away next, and only then may the processes end.
        EXPECT_TRUE(bbtest::UnitProcesses(sb_.root()).size() > 0) << "the supply keeps it on";
        // The ignition off and the supply gone: the unit switches off.
        Bbsim({"volt", "0"});
        ExpectUnitGone();
        const std::string power = sb_.read("/sim/power.log");
        EXPECT_TRUE(Contains(power, "power off")) << power;
        EXPECT_FALSE(Contains(power, "reboot")) << power;
    }
    // The images of a file as they must appear on their targets.
    static std::string ImageOf(const std::string& file, int k)
    {
        // The expected bytes are cut out of the file by its own header, so the tests need not know
        // what images the tool puts in.
        const FirmwareImageEntry e = FirmwareFileHeader(file).entry[k];
        return file.substr(size_t(e.offset), size_t(e.size));
    }

    bbtest::Sandbox sb_;
    pid_t pid_ = -1;
};

TEST_F(UpgradeUnit, PlainFormIsWrittenRemovedAndTheUnitReboots)
{
    const std::string name = Bbsim({"firmware", "make", "--version", "1.05"});
    ASSERT_EQ(name, "K47-R9M_1CH_firmware_v1.05.dat");
    // Read before the start, because the upgrade deletes the file from the card.
    const std::string file = sb_.read("/mnt/mmc/" + name);
    Start();
    ASSERT_TRUE(Rebooted()) << Log();
    ExpectUnitGone();
    const std::string log = Log();
    // The file is deleted after the last image has been written and before the reboot is
    // announced.
    EXPECT_TRUE(InOrder(log, {"blackbox upgrade mode.", "[FWUP] rename ok:/mnt/mmc/firmware.bin\n",
                              "[FWUP] FWUpgradeFileAnalyze OK(K47-R9M_1CH, v1.05, ", "<<< Firmware-Upgrade:1 >>>",
                              "[FWUpgradeStart] logo - offset : 96, size : 1500\n", "[FWUpgradeStart] UBoot - ",
                              "[FWUpgradeStart] boot - ", "[FWUpgradeStart] rootfs - ", "[FWUpgradeStart] boot0 - ",
                              "[FWUpgradeStart] Env - ", "/mnt/mmc/firmware.bin firmware dat file delete success.\n",
                              "[FWUP] Firmware Upgrade Finished. System Reboot\n", "[System Reboot] reboot -nf"}))
        << log;
    EXPECT_EQ(sb_.read("/dev/nanda"), ImageOf(file, FW_ENTRY_LOGO));
    EXPECT_EQ(sb_.read("/sim/nand/uboot"), ImageOf(file, FW_ENTRY_UBOOT));
    EXPECT_EQ(sb_.read("/dev/nandc"), ImageOf(file, FW_ENTRY_BOOT));
    EXPECT_EQ(sb_.read("/dev/nandd"), ImageOf(file, FW_ENTRY_ROOTFS));
    EXPECT_EQ(sb_.read("/sim/nand/boot0"), ImageOf(file, FW_ENTRY_BOOT0));
    EXPECT_EQ(sb_.read("/dev/nandb"), ImageOf(file, FW_ENTRY_ENV));
    EXPECT_FALSE(sb_.exists("/mnt/mmc/firmware.bin"));
    EXPECT_FALSE(sb_.exists("/mnt/mmc/" + name));
    // The whole record is compared: one reboot and no other power event.
    EXPECT_EQ(sb_.read("/sim/power.log"), "reboot -nf\n");
}

// The keep form is written like the plain one, but the file stays and the unit ends in the
// power-off loop. The log still says "System Reboot" there, so the power record decides.
TEST_F(UpgradeUnit, KeepFormStaysOnTheCardAndTheUnitOnlyLetsGo)
{
    const std::string name = Bbsim({"firmware", "make", "--keep"});
    ASSERT_EQ(name, "K47-R9M_1CH_firmware_v1.00_keep.dat");
    const std::string file = sb_.read("/mnt/mmc/" + name);
    Start();
    ExpectPowerOffLoop();
    const std::string log = Log();
    EXPECT_TRUE(InOrder(log, {"[FWUP] don't remove firmware file:/mnt/mmc/" + name + "\n", "[FWUpgradeStart] Env - ",
                              "[FWUP] Firmware Upgrade Finished. System Reboot\n"}))
        << log;
    EXPECT_FALSE(Contains(log, "delete success")) << log;
    // Same name and same content: the keep form is neither renamed nor changed.
    EXPECT_EQ(sb_.read("/mnt/mmc/" + name), file);
    EXPECT_EQ(sb_.read("/dev/nandd"), ImageOf(file, FW_ENTRY_ROOTFS));
}

TEST_F(UpgradeUnit, AFailedImageKeepsTheFileAndNeverReboots)
{
    struct Case {
        const char* fail;
        const char* label;
        std::vector<const char*> untouched;
    };
    const Case cases[] = {
        {"nandd", "rootfs", {"/sim/nand/boot0", "/dev/nandb"}},
        {"boot0", "boot0", {"/sim/nand/boot0", "/dev/nandb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        // Both passes share one sandbox. The waits search the whole log, so a line left by the
        // first pass would satisfy them before the second unit has got that far.
        sb_.write("/log/tarsk.log", "");
        sb_.write("/sim/power.log", "");
        // The pass before ended with the supply at 0, and the unit needs it back to run.
        Bbsim({"volt", "12"});
        for (const char* f :
             {"/dev/nanda", "/dev/nandb", "/dev/nandc", "/dev/nandd", "/sim/nand/boot0", "/sim/nand/uboot"})
            sb_.write(f, "");
        const std::string name = Bbsim({"firmware", "make"});
        const std::string file = sb_.read("/mnt/mmc/" + name);
        Bbsim({"firmware", "fail", c.fail});
        Start();
        ExpectPowerOffLoop();
        const std::string log = Log();
        // The file gets its own name back after the failure and before the power-off loop begins,
        // so the card is in order by the time the supply may go.
        EXPECT_TRUE(InOrder(
            log, {"[FWUP] rename ok:/mnt/mmc/firmware.bin\n", std::string("[FWUpgradeStart] ") + c.label + " - ",
                  "[FWUP] rename ok:/mnt/mmc/" + name + "\n",
                  std::string("[FWUP] Firmware Upgrade Failed(") + c.label + "). Firmware file kept, no reboot\n",
                  "[FWUP] Reboot\n"}))
            << log;
        EXPECT_FALSE(Contains(log, "Firmware Upgrade Finished")) << log;
        EXPECT_FALSE(Contains(log, "[System Reboot]")) << log;
        for (const char* f : c.untouched) EXPECT_EQ(sb_.read(f), "") << f;
        // Whatever the point of failure, the content is as it was before the attempt.
        EXPECT_EQ(sb_.read("/mnt/mmc/" + name), file) << "back under its own name for the next try";
        EXPECT_FALSE(sb_.exists("/mnt/mmc/firmware.bin"));
        // The simulated failure stays set until it is cleared.
        Bbsim({"firmware", "fail", "none"});
    }
}

// Here the unit does reboot: with the invalid file gone, upgrade mode finds nothing to write and
// leaves by the restart. No image is touched, since the check comes before the first write.
TEST_F(UpgradeUnit, AnInvalidFileIsRemovedAndTheUnitRebootsUnwritten)
{
    for (const char* kind : {"--corrupt", "--bad-entry"}) {
        SCOPED_TRACE(kind);
        // Empties both records, or the reboot of the first pass would be taken for that of the
        // second.
        sb_.write("/log/tarsk.log", "");
        sb_.write("/sim/power.log", "");
        Bbsim({"firmware", "make", kind});
        Start();
        ASSERT_TRUE(Rebooted()) << Log();
        ExpectUnitGone();
        const std::string log = Log();
        EXPECT_TRUE(InOrder(log, {"[FWUP] FWUpgradeFileAnalyze Fail.\n",
                                  "[FWUP] FWUpgradeFileAnalyze /mnt/mmc/firmware.bin file delete success.\n",
                                  "App is upgrade mode. but upgrade file is not exist."}))
            << log;
        EXPECT_FALSE(Contains(log, "FWUpgrade Start")) << log;
        EXPECT_FALSE(sb_.exists("/mnt/mmc/firmware.bin"));
        EXPECT_EQ(sb_.read("/dev/nandd"), "");
    }
}

}  // namespace
