// The simulated card slots of the host build. "/mnt/mmc" is slot 0 and
// "/mnt/mmc1" slot 1, described by BB_ROOT/sim/sd0 and sim/sd1 (key=value
// lines, written by scripts/mkroot.d/00-base.sh, bbsim card and the fake card
// tools):
//   inserted=1|0   size=BYTES   fs=vfat|exfat|none   wp=0|1   ro=0|1
//   mounted=1|0    optional; when absent a card counts as mounted when it is
//                  inserted and has a file system
//   cluster=BYTES  optional cluster size; default 32 KiB on vfat, 128 KiB on exfat
//   dev=PATH       optional: the device the mount was made from (unit path)
//   label=TEXT     optional: volume label of the last format
//   busy=1|0       optional fault: the mount cannot be unmounted
//   ioerror=1|0    optional fault: writes to the card's device fail
// Host only: the unit has real slots. Only *_host.cpp files and the host
// tools use it.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

// The description of a simulated slot, as in sim/sdN above.
struct BBSimCard {
    bool inserted = false;
    uint64_t size = 0;
    std::string fs = "none";
    bool wp = false;
    bool ro = false;
    int mounted = -1;      // -1: no "mounted" line (see above)
    uint64_t cluster = 0;  // 0: the file system's default
    std::string dev;
    std::string label;
    bool busy = false;
    bool ioerror = false;
    std::map<std::string, std::string> other;  // lines of keys we do not know, kept
};

// A "0" or "1" of the description's switches that a user may set (wp, ro,
// busy, ioerror, mounted) into `card`: true when `key` is one of them, *ok
// then false for any other value (the card unchanged).
bool BBSimCardTakeSwitch(const std::string& key, const std::string& value, BBSimCard* card, bool* ok);
// "0" or "1" as false or true; false for any other text.
bool BBSimCardFlag(const std::string& value, bool* out);

// The slot whose mount point the unit or host path names, -1 for any other.
int BBSimCardSlot(const std::string& path);
// Whether the described card counts as mounted.
bool BBSimCardMounted(const BBSimCard& card);
// The cluster size statfs reports for it.
uint64_t BBSimCardCluster(const BBSimCard& card);
// The space the files under hostDir (the mount point of slot `slot`) take
// with clusters of `cluster` bytes: each regular file in whole clusters,
// each folder below the root one cluster, as on FAT. Kept per folder in
// sim/sdN.usage (sim_card_usage_host.cpp): a query lists again only the
// folders that changed since and looks at the files written lately, so it
// costs about the same whatever the card holds.
uint64_t BBSimCardUsedBytes(int slot, const std::string& hostDir, uint64_t cluster);
// Reads sim/sdN. A missing file is an empty slot (true, defaults); false
// with errno EINVAL for a description we do not understand.
bool BBSimCardRead(int slot, BBSimCard* card);
// Read-modify-write of sim/sdN under the slot's lock (sim/sdN.lock, which
// the fake card tools take as well); the file is replaced in one piece.
// `change` may return false to leave the file as it was. False on failure.
bool BBSimCardUpdate(int slot, const std::function<bool(BBSimCard*)>& change);
