/*
 * Keeps the codec's state in one text file that is parsed whole and rewritten whole, with nothing
 * held in memory between calls. A read takes the shared lock for as long as it reads and parses. A
 * set holds the exclusive lock from its read to its rewrite, so two sets at once cannot lose each
 * other's change. The lock lasts as long as the CodecLock object in the caller's scope.
 */
#include "sim_codec.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"
#include "file_write.h"
#include "key_value.h"

namespace {

// Held while the codec file is read or rewritten: sim/codec.lock, beside
// the file (the layout may replace the file itself).
class CodecLock {
public:
    explicit CodecLock(int op)
    {
        fd_ = ::open(BBPath(SIM_CODEC_PATH ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0) {
            // A signal that breaks the wait only starts it again.
            while (::flock(fd_, op) != 0 && errno == EINTR) {}
        }
    }
    ~CodecLock()
    {
        // Closing the descriptor also gives up the flock.
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time and end the lock early.
    CodecLock(const CodecLock&) = delete;
    CodecLock& operator=(const CodecLock&) = delete;

private:
    int fd_ = -1;
};

bool ParseLong(const std::string& s, long* out)
{
    // strtol turns an empty string into 0 with end at the terminator, which would pass the check
    // below.
    if (s.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success.
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0') return false;
    *out = v;
    return true;
}

bool ParseLine(const std::string& line, SimCodecElement* e)
{
    // Split at the last ": ", so a name may hold one itself: "A: B: playback-volume=5 0..31" gives
    // the name "A: B", the value 5 and the range 0..31.
    const size_t colon = line.rfind(": ");
    if (colon == std::string::npos || colon == 0) return false;
    e->name = line.substr(0, colon);
    std::string rest = line.substr(colon + 2);
    const size_t eq = rest.find('=');
    if (eq == std::string::npos) return false;
    e->control = rest.substr(0, eq);
    rest = rest.substr(eq + 1);
    const size_t blank = rest.find(' ');
    // Without a range blank is npos, and substr then takes all of the rest.
    if (!ParseLong(rest.substr(0, blank), &e->value)) return false;
    e->ranged = false;
    if (blank != std::string::npos) {
        const std::string range = rest.substr(blank + 1);
        const size_t dots = range.find("..");
        if (dots == std::string::npos || !ParseLong(range.substr(0, dots), &e->min) ||
            !ParseLong(range.substr(dots + 2), &e->max) || e->min > e->max)
            return false;
        e->ranged = true;
    }
    return true;
}

bool IsSwitch(const std::string& control)
{
    return control == "playback-switch" || control == "capture-switch";
}

// Rewrites the file in place (the caller holds the lock): a rename over it
// would make ext4 flush the new file's data at every level change.
bool Rewrite(int fd, const std::string& text)
{
    // Written first, then cut: when 10 becomes 9 the text is one byte shorter, and the old last
    // byte would stay behind without the cut.
    return BBWriteAllAt(fd, text.data(), text.size(), 0) && ::ftruncate(fd, off_t(text.size())) == 0;
}

bool ReadFd(int fd, std::string* out)
{
    out->clear();
    char buf[4096];
    off_t at = 0;
    for (;;) {
        // Reads at its own offset, so a short read just goes on from where it ended; 0 bytes mean
        // the end of the file.
        ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out->append(buf, size_t(n));
        at += n;
    }
}

}  // namespace

std::vector<SimCodecElement> SimCodecParse(const std::string& text)
{
    std::vector<SimCodecElement> out;
    BBEachLine(text, [&](const std::string& line) {
        SimCodecElement e;
        if (ParseLine(line, &e)) out.push_back(e);
        return true;
    });
    return out;
}

std::string SimCodecFormat(const std::vector<SimCodecElement>& elements)
{
    std::string text;
    for (const SimCodecElement& e : elements) {
        text += e.name + ": " + e.control + "=" + std::to_string(e.value);
        if (e.ranged) text += " " + std::to_string(e.min) + ".." + std::to_string(e.max);
        text += "\n";
    }
    return text;
}

bool SimCodecRead(std::vector<SimCodecElement>* out)
{
    CodecLock lock(LOCK_SH);
    std::string text;
    if (!BBReadFile(SIM_CODEC_PATH, &text)) return false;
    if (out) *out = SimCodecParse(text);
    return true;
}

const SimCodecElement* SimCodecFind(const std::vector<SimCodecElement>& elements, const std::string& name)
{
    for (const SimCodecElement& e : elements)
        if (e.name == name) return &e;
    return nullptr;
}

bool SimCodecSet(const std::string& name, const std::string& control, long value)
{
    CodecLock lock(LOCK_EX);
    int fd = ::open(BBPath(SIM_CODEC_PATH).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text;
    bool ok = ReadFd(fd, &text);
    std::vector<SimCodecElement> elements = SimCodecParse(text);
    SimCodecElement* found = nullptr;
    // The first element of the name counts, as in SimCodecFind; after a failed read none is taken.
    for (SimCodecElement& e : elements)
        if (ok && !found && e.name == name) found = &e;
    ok = found && found->control == control;
    if (ok) {
        if (IsSwitch(control)) value = value ? 1 : 0;
        // With a range of 0..31, 40 is stored as 31 and -3 as 0.
        if (found->ranged) value = value < found->min ? found->min : value > found->max ? found->max : value;
        // An unchanged value leaves the file alone.
        if (found->value != value) {
            found->value = value;
            ok = Rewrite(fd, SimCodecFormat(elements));
        }
    }
    ::close(fd);
    return ok;
}
