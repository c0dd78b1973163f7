/*
 * Converts a slot's key=value description to a BBSimCard and back, and derives from it the slot
 * number, mount state and cluster size. A read starts from an empty slot and parses the file over
 * it. An update does that read under the slot's lock, lets the caller change the struct, then
 * writes the whole description anew. Keys unknown here survive that round trip, and failures leave
 * their reason in errno.
 */
#include "sim_card.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"
#include "card_fs.h"
#include "key_value.h"

namespace {

// Cluster sizes the simulated cards are formatted with (those of the SD
// association's formatter for 32 GiB cards).
constexpr uint64_t kSimVfatCluster = 32 * 1024;
constexpr uint64_t kSimExfatCluster = 128 * 1024;

// The whole text must be a decimal number: "32K" stops at the K and fails, and overflow shows only
// through errno, hence its reset. The '-' test is needed because strtoull would turn "-1" into
// 2^64-1.
bool ParseBytes(const std::string& v, uint64_t* out)
{
    char* end = nullptr;
    errno = 0;
    unsigned long long n = std::strtoull(v.c_str(), &end, 10);
    if (v.empty() || v[0] == '-' || !end || *end != '\0' || errno != 0) return false;
    *out = n;
    return true;
}

// False (errno EINVAL) when the text is not a description we understand: a
// broken simulation must not pass for a card of some size.
bool ParseSimCard(const std::string& text, BBSimCard* card)
{
    // Values go straight into `card`, so after a failure it may hold the lines parsed before the
    // bad one.
    const bool understood = BBEachLine(text, [card](std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) return true;
        size_t eq = line.find('=');
        if (eq == std::string::npos) return false;
        // Split at the first '=' only, so "label=a=b" keeps the value "a=b".
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        bool ok = true;
        if (key == "inserted") {
            ok = BBSimCardFlag(value, &card->inserted);
        } else if (BBSimCardTakeSwitch(key, value, card, &ok)) {
        } else if (key == "size") {
            ok = ParseBytes(value, &card->size);
        } else if (key == "cluster") {
            ok = ParseBytes(value, &card->cluster);
        } else if (key == "fs") {
            card->fs = value;
        } else if (key == "dev") {
            card->dev = value;
        } else if (key == "label") {
            card->label = value;
        } else {
            // A repeated unknown key keeps its last value.
            card->other[key] = value;
        }
        return ok;
    });
    if (!understood) errno = EINVAL;
    return understood;
}

std::string SimCardText(const BBSimCard& c)
{
    auto flag = [](bool b) { return b ? "1" : "0"; };
    std::string t;
    t += std::string("inserted=") + flag(c.inserted) + "\n";
    t += "size=" + std::to_string(c.size) + "\n";
    t += "fs=" + c.fs + "\n";
    t += std::string("wp=") + flag(c.wp) + "\n";
    t += std::string("ro=") + flag(c.ro) + "\n";
    // -1 must stay unwritten: a "mounted" line would fix the state and end the default that
    // follows the card and its file system.
    if (c.mounted >= 0) t += std::string("mounted=") + flag(c.mounted > 0) + "\n";
    if (c.cluster) t += "cluster=" + std::to_string(c.cluster) + "\n";
    if (!c.dev.empty()) t += "dev=" + c.dev + "\n";
    if (!c.label.empty()) t += "label=" + c.label + "\n";
    if (c.busy) t += "busy=1\n";
    if (c.ioerror) t += "ioerror=1\n";
    for (const auto& kv : c.other) t += kv.first + "=" + kv.second + "\n";
    return t;
}

}  // namespace

int BBSimCardSlot(const std::string& path)
{
    // The whole path is compared, so a file or folder below a mount point gives -1.
    std::string p = BBNormalUnitPath(BBUnitPath(path));
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p == "/mnt/mmc") return 0;
    if (p == "/mnt/mmc1") return 1;
    return -1;
}

bool BBSimCardFlag(const std::string& value, bool* out)
{
    if (value != "0" && value != "1") return false;
    *out = value == "1";
    return true;
}

// The result tells whether the key was recognised, *ok whether its value was valid: "busy=2"
// returns true with *ok false. For other keys *ok is not touched, so the parser presets it to
// true.
bool BBSimCardTakeSwitch(const std::string& key, const std::string& value, BBSimCard* card, bool* ok)
{
    static const struct {
        const char* key;
        bool BBSimCard::*member;
    } kSwitches[] = {
        {"wp", &BBSimCard::wp}, {"ro", &BBSimCard::ro}, {"busy", &BBSimCard::busy}, {"ioerror", &BBSimCard::ioerror}};
    bool flag = false;
    if (key == "mounted") {
        *ok = BBSimCardFlag(value, &flag);
        if (*ok) card->mounted = flag ? 1 : 0;
        return true;
    }
    for (const auto& s : kSwitches) {
        if (key != s.key) continue;
        *ok = BBSimCardFlag(value, &(card->*s.member));
        return true;
    }
    return false;
}

bool BBSimCardMounted(const BBSimCard& card)
{
    bool hasFs = card.fs == "vfat" || card.fs == "exfat";
    // This outranks the switch: even mounted=1 does not count without a card or with fs=none.
    if (!card.inserted || !hasFs) return false;
    return card.mounted < 0 ? true : card.mounted > 0;
}

uint64_t BBSimCardCluster(const BBSimCard& card)
{
    if (card.cluster) return card.cluster;
    return card.fs == "exfat" ? kSimExfatCluster : kSimVfatCluster;
}

bool BBSimCardRead(int slot, BBSimCard* card)
{
    *card = BBSimCard();
    std::string text;
    if (!BBReadFile("/sim/sd" + std::to_string(slot), &text)) {
        // No description: the slot is empty.
        return errno == ENOENT;
    }
    return ParseSimCard(text, card);
}

bool BBSimCardUpdate(int slot, const std::function<bool(BBSimCard*)>& change)
{
    if (slot < 0 || !change) {
        errno = EINVAL;
        return false;
    }
    const std::string unit = "/sim/sd" + std::to_string(slot);
    // The lock has a file of its own because flock holds an open file, not a name; a lock on the
    // description itself would be lost when that is replaced.
    int lock = ::open(BBPath(unit + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0) return false;
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {}
    BBSimCard card;
    bool ok = BBSimCardRead(slot, &card);
    // When `change` declines, nothing is written and the update still returns true.
    if (ok && change(&card)) {
        const std::string text = SimCardText(card);
        ok = write_file(unit, text.data(), text.size()) == 1;
    }
    int err = errno;
    ::close(lock);
    // Closing the descriptor drops the lock, so it comes after the write; it may also alter errno,
    // so the earlier value is put back for the caller.
    errno = err;
    return ok;
}
