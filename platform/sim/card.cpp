// bbsim card insert|remove|protect|set: the first card slot of the simulated
// board. sim/sd0 describes the card (platform/card_fs.h); the device side is
// kept in step with it: /dev/mmcblk0 (the card's first sector with its
// partition table) and /dev/mmcblk0p1 exist while the card is in, the card
// detect line and the CSD register (write-protect bits) follow the card.
// Insertion and removal send the kernel's uevent strings to the SD driver
// through the sandbox (platform/uevent.h); a change of the write-protect
// switch, as on the unit, is seen at the next check of the card.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bbsim.h"
#include "board_io.h"
#include "card_fs.h"
#include "sim_card.h"
#include "uevent.h"

namespace {

const char kDisk[] = "/dev/mmcblk0";
const char kPart[] = "/dev/mmcblk0p1";
const char kSavedSector[] = "/sim/sd0.mbr";  // the first sector while the card is out
const char kDetect[] = "/sys/devices/platform/soc/sdc0/sunxi_insert";
const char kCsd[] = "/sys/block/mmcblk0/device/csd";
const char kSeq[] = "/sim/uevent.seq";
const char kMmcPath[] = "/devices/platform/soc/sdc0/mmc_host/mmc0/mmc0:59b4";
constexpr size_t kTypeOffset = 0x1C2;
constexpr size_t kSector = 512;

// CSD of a 32 GB SDHC card; the digit 4 places from the end holds bits 15
// to 12: COPY (0x4), and with the switch on also TMP_WRITE_PROTECT (0x1).
std::string CsdText(bool wp)
{
    return std::string("400e00325b590000edc87f800a40") + (wp ? "5" : "4") + "06f\n";
}

uint8_t TypeByteOf(const std::string& fs)
{
    if (fs == "vfat") return 0x0C;
    if (fs == "exfat") return 0x07;
    return 0x00;
}

bool ReadSector(const std::string& unitPath, std::vector<uint8_t>* sector)
{
    std::string text;
    if (!BBReadFile(unitPath, &text) || text.size() < kSector) return false;
    sector->assign(text.begin(), text.begin() + kSector);
    return true;
}

bool WriteSector(const std::string& unitPath, const std::vector<uint8_t>& sector)
{
    return BBWriteFile(unitPath, std::string(sector.begin(), sector.end()));
}

// A fresh partition table: one partition from sector 8192 to the card's end.
std::vector<uint8_t> NewSector(const BBSimCard& card)
{
    std::vector<uint8_t> s(kSector, 0);
    uint64_t sectors = card.size / kSector;
    uint32_t start = 8192, count = sectors > start ? uint32_t(std::min<uint64_t>(sectors - start, 0xffffffffu)) : 0;
    s[kTypeOffset] = TypeByteOf(card.fs);
    for (int i = 0; i < 4; ++i) {
        s[0x1C6 + i] = uint8_t(start >> (8 * i));
        s[0x1CA + i] = uint8_t(count >> (8 * i));
    }
    s[0x1FE] = 0x55;
    s[0x1FF] = 0xAA;
    return s;
}

bool WriteDeviceSide(const BBSimCard& card)
{
    bool ok = BBMakeDirs("/sys/devices/platform/soc/sdc0") && BBMakeDirs("/sys/block/mmcblk0/device");
    ok = ok && BBWriteFile(kDetect, card.inserted ? "inserted\n" : "removed\n");
    ok = ok && BBWriteFile(kCsd, CsdText(card.wp));
    return ok;
}

int Seq()
{
    long seq = 0;
    BBReadInt(kSeq, &seq);
    ++seq;
    BBWriteInt(kSeq, seq);
    return int(seq);
}

// One uevent as the kernel words it: "ACTION@DEVPATH" and the environment,
// each string ending in a zero byte.
std::string Uevent(const std::string& action, const std::string& devpath, const std::vector<std::string>& env)
{
    std::string m = action + "@" + devpath;
    m.push_back('\0');
    std::vector<std::string> all = {"ACTION=" + action, "DEVPATH=" + devpath};
    all.insert(all.end(), env.begin(), env.end());
    all.push_back("SEQNUM=" + std::to_string(Seq()));
    for (const auto& e : all) {
        m += e;
        m.push_back('\0');
    }
    return m;
}

// The kernel's messages of a card coming (disk before partition) or going
// (partition before disk).
std::vector<std::string> CardUevents(bool add)
{
    const std::string action = add ? "add" : "remove";
    const std::string disk = std::string(kMmcPath) + "/block/mmcblk0";
    std::vector<std::string> v;
    std::string mmc = Uevent(action, kMmcPath, {"SUBSYSTEM=mmc", "MMC_TYPE=SD", "MMC_NAME=SD32G"});
    std::string d =
        Uevent(action, disk, {"SUBSYSTEM=block", "MAJOR=179", "MINOR=0", "DEVNAME=mmcblk0", "DEVTYPE=disk"});
    std::string p =
        Uevent(action, disk + "/mmcblk0p1",
               {"SUBSYSTEM=block", "MAJOR=179", "MINOR=1", "DEVNAME=mmcblk0p1", "DEVTYPE=partition", "PARTN=1"});
    if (add) {
        v = {mmc, d, p};
    } else {
        v = {p, d, mmc};
    }
    return v;
}

int SendUevents(bool add)
{
    int sent = 0;
    for (const auto& m : CardUevents(add)) {
        if (BBUeventSend(m.data(), m.size()) == 0) {
            ++sent;
        } else if (errno != ECONNREFUSED && errno != ENOENT) {
            std::fprintf(stderr, "bbsim card: uevent not sent: %s\n", std::strerror(errno));
        }
    }
    // Not an error: the card is changed all the same, and a supervisor that
    // starts later finds it as it is, as after a change while the unit is off.
    if (sent == 0)
        std::fprintf(stderr, "bbsim card: card %s; nobody heard it (no supervisor listens), its next start finds it\n",
                     add ? "inserted" : "removed");
    return 0;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "bbsim card: cannot %s: %s\n", what, std::strerror(errno));
    return 1;
}

// Slot 0's card put in or taken out, unmounted either way (the kernel does
// not mount an inserted card; the SD driver does); *card its description.
bool MarkInserted(bool inserted, BBSimCard* card)
{
    return BBSimCardUpdate(0, [&](BBSimCard* c) {
        c->inserted = inserted;
        c->mounted = 0;
        c->dev.clear();
        *card = *c;
        return true;
    });
}

int Insert()
{
    BBSimCard card;
    if (!MarkInserted(true, &card)) return Fail("update sim/sd0");
    std::vector<uint8_t> sector;
    if (!ReadSector(kSavedSector, &sector)) sector = NewSector(card);
    if (!BBMakeDirs("/dev") || !WriteSector(kDisk, sector) || !BBWriteFile(kPart, ""))
        return Fail("make the card's device");
    ::unlink(BBPath(kSavedSector).c_str());
    if (!WriteDeviceSide(card)) return Fail("write the card detect line");
    return SendUevents(true);
}

int Remove()
{
    BBSimCard card;
    if (!MarkInserted(false, &card)) return Fail("update sim/sd0");
    // The card keeps its partition table for the next insertion.
    std::vector<uint8_t> sector;
    if (ReadSector(kDisk, &sector)) WriteSector(kSavedSector, sector);
    ::unlink(BBPath(kPart).c_str());
    ::unlink(BBPath(kDisk).c_str());
    if (!WriteDeviceSide(card)) return Fail("write the card detect line");
    return SendUevents(false);
}

int Protect(bool on)
{
    BBSimCard card;
    if (!BBSimCardUpdate(0, [&](BBSimCard* c) {
            c->wp = on;
            card = *c;
            return true;
        }))
        return Fail("update sim/sd0");
    return WriteDeviceSide(card) ? 0 : Fail("write the CSD register");
}

// "123", "7600M" (MiB), "32G" (GiB), "16K" (KiB).
bool ParseSize(const std::string& v, uint64_t* out)
{
    if (v.empty() || v[0] == '-') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long n = std::strtoull(v.c_str(), &end, 10);
    if (errno || end == v.c_str()) return false;
    std::string unit(end);
    uint64_t mul = unit.empty()  ? 1
                   : unit == "K" ? 1024ull
                   : unit == "M" ? 1024ull * 1024
                   : unit == "G" ? 1024ull * 1024 * 1024
                                 : 0;
    if (!mul) return false;
    *out = uint64_t(n) * mul;
    return true;
}

int Set(const bbsim::Args& kv)
{
    int mbr = -1;
    bool bad = false;
    BBSimCard card;
    auto apply = [&](BBSimCard* c) {
        for (const auto& a : kv) {
            size_t eq = a.find('=');
            std::string key = a.substr(0, eq), v = eq == std::string::npos ? "" : a.substr(eq + 1);
            bool ok = eq != std::string::npos;
            if (!ok) {
            } else if (BBSimCardTakeSwitch(key, v, c, &ok)) {
            } else if (key == "size") {
                ok = ParseSize(v, &c->size);
            } else if (key == "cluster") {
                ok = ParseSize(v, &c->cluster);
            } else if (key == "fs") {
                ok = v == "vfat" || v == "exfat" || v == "none";
                if (ok) {
                    c->fs = v;
                    if (mbr < 0) mbr = TypeByteOf(v);
                }
            } else if (key == "mbr") {
                char* end = nullptr;
                long b = std::strtol(v.c_str(), &end, 16);
                ok = !v.empty() && end && *end == '\0' && b >= 0 && b <= 255;
                mbr = int(b);
            } else {
                ok = false;
            }
            if (!ok) {
                std::fprintf(stderr, "bbsim card set: bad setting '%s'\n", a.c_str());
                bad = true;
                return false;
            }
        }
        card = *c;
        return true;
    };
    if (!BBSimCardUpdate(0, apply)) return bad ? bbsim::Usage("card") : Fail("update sim/sd0");
    if (mbr >= 0) {
        // The partition table is on the card: in the slot or kept aside.
        const char* where = card.inserted ? kDisk : kSavedSector;
        std::vector<uint8_t> sector;
        if (!ReadSector(where, &sector)) sector = NewSector(card);
        sector[kTypeOffset] = uint8_t(mbr);
        if (!BBMakeDirs("/dev") || !WriteSector(where, sector)) return Fail("write the partition table");
    }
    return WriteDeviceSide(card) ? 0 : Fail("write the CSD register");
}

}  // namespace

BBSIM_COMMAND(card, "insert|remove|protect [on|off]|set KEY=VALUE...",
              "first card slot; set: size=32G fs=vfat|exfat|none cluster=16K wp= ro= busy= ioerror= mounted= "
              "mbr=HEX")
{
    if (args.empty()) return bbsim::Usage("card");
    const std::string& cmd = args[0];
    if (cmd == "insert" && args.size() == 1) return Insert();
    if (cmd == "remove" && args.size() == 1) return Remove();
    if (cmd == "protect" && args.size() <= 2) {
        if (args.size() == 1 || args[1] == "on") return Protect(true);
        if (args[1] == "off") return Protect(false);
    }
    if (cmd == "set" && args.size() >= 2) return Set(bbsim::Args(args.begin() + 1, args.end()));
    return bbsim::Usage("card");
}

BBSIM_STATE(card)
{
    BBSimCard c;
    if (!BBSimCardRead(0, &c)) {
        out << "card: sim/sd0 unreadable\n";
        return;
    }
    std::vector<uint8_t> sector;
    char type[8] = "-";
    if (ReadSector(c.inserted ? kDisk : kSavedSector, &sector))
        std::snprintf(type, sizeof type, "0x%02X", sector[kTypeOffset]);
    out << "card: " << (c.inserted ? "inserted" : "empty") << " size=" << c.size / (1024 * 1024) << "M fs=" << c.fs
        << " cluster=" << BBSimCardCluster(c) / 1024 << "K wp=" << c.wp << " ro=" << c.ro
        << " mounted=" << (BBSimCardMounted(c) ? 1 : 0) << " type=" << type << "\n";
}
