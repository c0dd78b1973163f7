// bbsim firmware make|fail and the flash lines of bbsim state: the firmware
// file at the card's root and the write faults of the simulated flash
// (sim/nand/fail, read by the fake dd and the NAND boot requests).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <string>
#include <unistd.h>
#include <zlib.h>

#include "bbsim.h"
#include "card_fs.h"
#include "firmware_file.h"

namespace {

const char kFailList[] = "/sim/nand/fail";

// Image k: a few KiB of a pattern of its own.
std::string Pattern(int k, size_t size)
{
    // The factor 2k+3 is odd, so each run of 256 bytes holds every byte value once. The term i >>
    // 8 shifts each following run by one; without it the image would repeat every 256 bytes. For k
    // = 1, byte 0 is 37, byte 1 is 42 and byte 256 is 38.
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = char((i * size_t(2 * k + 3) + size_t(k) * 37 + (i >> 8)) & 0xFF);
    return s;
}

// Accepts exactly D.DD, such as "1.00". The casts matter because isdigit is undefined for negative
// char values.
bool VersionText(const std::string& v)
{
    return v.size() == 4 && std::isdigit((unsigned char)v[0]) && v[1] == '.' && std::isdigit((unsigned char)v[2]) &&
           std::isdigit((unsigned char)v[3]);
}

int Make(const bbsim::Args& args)
{
    std::string version = "1.00";
    bool keep = false, corrupt = false, badEntry = false;
    for (size_t k = 1; k < args.size(); ++k) {
        // A --version with no value, or with one of another form, fails this test and falls
        // through to the usage message. The ++k below steps over the value so that it is not taken
        // for an option.
        if (args[k] == "--version" && k + 1 < args.size() && VersionText(args[k + 1])) {
            version = args[++k];
        } else if (args[k] == "--keep") {
            keep = true;
        } else if (args[k] == "--corrupt") {
            corrupt = true;
        } else if (args[k] == "--bad-entry") {
            badEntry = true;
        } else {
            return bbsim::Usage("firmware");
        }
    }
    const size_t sizes[FW_ENTRY_COUNT] = {1500, 3072, 5000, 12000, 700, 256, 0};  // no MBR
    std::string images[FW_ENTRY_COUNT];
    for (int k = 0; k < FW_ENTRY_COUNT; ++k) images[k] = Pattern(k, sizes[k]);
    std::string file = FirmwareFileBuild("K47-R9M_1CH", ("v" + version).c_str(), images);
    if (badEntry) {
        // The rootfs image reaches 8 bytes into the trailer.
        FirmwareHeader h = FirmwareFileHeader(file);
        FirmwareImageEntry& e = h.entry[FW_ENTRY_ROOTFS];
        // The size is worked back from the entry's own offset, so the end lands at the same place
        // whatever the images before it measure. With a file of 20000 bytes, a trailer of 100 and
        // an offset of 5000 it is 14908: the image ends at 19908, while the trailer starts at
        // 19900.
        e.size = int32_t(file.size() - sizeof(FirmwareTrailer) - size_t(e.offset) + 8);
        FirmwareFileSetHeader(&file, h);
    }
    // Adding one always changes the byte, as 0xFF wraps to 0x00, and the file keeps its length.
    // This comes after the header change so that it acts on the finished file.
    if (corrupt) file.back() = char(uint8_t(file.back()) + 1);
    // The keep option changes only the file's name, not its contents.
    const std::string name =
        std::string(kFirmwareNamePrefix) + version + (keep ? kFirmwareNameKeepEnd : kFirmwareNamePlainEnd);
    if (!write_file("/mnt/mmc/" + name, file.data(), file.size())) {
        std::fprintf(stderr, "bbsim firmware: cannot write /mnt/mmc/%s\n", name.c_str());
        return 1;
    }
    std::printf("%s\n", name.c_str());
    return 0;
}

// The new list replaces the old one instead of adding to it, and "none" on its own empties it. All
// names are checked before the write, so one unknown target leaves the previous list untouched.
int Fail(const bbsim::Args& args)
{
    static const std::set<std::string> kTargets = {"nanda", "nandb", "nandc", "nandd", "boot0", "uboot"};
    std::string list;
    if (args.size() == 2 && args[1] == "none") {
        list.clear();
    } else {
        if (args.size() < 2) return bbsim::Usage("firmware");
        for (size_t k = 1; k < args.size(); ++k) {
            if (!kTargets.count(args[k])) return bbsim::Usage("firmware");
            list += args[k] + "\n";
        }
    }
    if (!bbsim::WriteText(kFailList, list)) {
        std::fprintf(stderr, "bbsim firmware: cannot write sim/nand/fail\n");
        return 1;
    }
    return 0;
}

// Size and CRC-32 of a flash file, read in pieces; false when it is missing.
bool Measure(const std::string& unitPath, unsigned long long* size, unsigned long* crc)
{
    const int fd = ::open(bbsim::Path(unitPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    *size = 0;
    *crc = crc32(0L, Z_NULL, 0);
    // Static to keep 64 KiB off the stack; calls therefore share the buffer and must not overlap.
    static unsigned char buf[1 << 16];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) {
        *crc = crc32(*crc, buf, uInt(n));
        *size += (unsigned long long)n;
    }
    ::close(fd);
    // Zero means the end of the file was reached. A read error leaves n negative and also gives
    // false, so the state line then says "not present".
    return n == 0;
}

}  // namespace

BBSIM_COMMAND(firmware,
              "make [--version D.DD] [--keep] [--corrupt] [--bad-entry] | fail TARGET...|none "
              "(nanda nandb nandc nandd boot0 uboot)",
              "firmware file at the card's root; flash write faults")
{
    if (args.empty()) return bbsim::Usage("firmware");
    if (args[0] == "make") return Make(args);
    if (args[0] == "fail") return Fail(args);
    return bbsim::Usage("firmware");
}

BBSIM_STATE(flash)
{
    const char* const kFiles[] = {"/dev/nanda", "/dev/nandb",      "/dev/nandc",
                                  "/dev/nandd", "/sim/nand/boot0", "/sim/nand/uboot"};
    for (const char* f : kFiles) {
        // The part after the last slash, so "/sim/nand/boot0" is shown as "boot0", the same name
        // that the fail command takes.
        const std::string name = std::string(f).substr(std::string(f).rfind('/') + 1);
        unsigned long long size = 0;
        unsigned long crc = 0;
        char line[96];
        if (Measure(f, &size, &crc)) {
            std::snprintf(line, sizeof line, "flash %s: %llu bytes, crc32 %08lx\n", name.c_str(), size, crc);
        } else {
            std::snprintf(line, sizeof line, "flash %s: not present\n", name.c_str());
        }
        out << line;
    }
    const std::string fail = bbsim::ReadText(kFailList);
    std::string targets;
    // One target per line becomes one line of output: "nanda\nboot0\n" turns into "nanda boot0 ",
    // and the loop below drops the last space. An empty list is shown as "none".
    for (char c : fail) targets += c == '\n' ? ' ' : c;
    while (!targets.empty() && targets.back() == ' ') targets.pop_back();
    out << "flash faults: " << (targets.empty() ? "none" : targets) << "\n";
}
