/*
 * Keeps the recordings of one card within their shares: it hands out names for new files, turns
 * finished ones into final recordings and removes the oldest when a folder is full.
 * QOR_FileMan_Init builds one Entry per recording type and one Folder per directory, and Rescan
 * fills their sets from the disk. GetFileName makes room, claims the file and puts its name in
 * Entry::open; RecDone later moves it to Entry::finished or discards it. Discarded files may
 * become numbered reserve files, which Claim renames into new recordings. QorFileMan::mu guards
 * this state, and removed paths are gathered under it but reported through Notify after it is
 * released.
 */
#include "fileman.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <regex.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bbclock.h"
#include "bbroot.h"
#include "card_fs.h"
#include "fileman_reserve.h"
#include "record_file_name.h"
#include "storage_quota.h"
#include "trace.h"

namespace {

const char* const kModule = "FILEMAN";

// Removals one name or completion may make: a folder over its share (after
// the split changed) comes back within it over the next files instead of
// holding up one name.
constexpr int kMaxRemovalsPerCall = 8;
// Recordings one removal may try when the oldest cannot be removed.
constexpr int kMaxRemovalTries = 4;
// Seconds the name of a new recording may move on before the card is deemed broken.
constexpr int kMaxNameTries = 86400;

// One callback for the whole process, shared by all handles. It is atomic because it is set and
// read without holding any handle's lock.
std::atomic<QOR_FileManRemovedCB> gRemovedCallback{nullptr};

// Seconds of a name's date and time as if UTC: an order for names, not a clock.
int64_t NameKey(const RecordFileName& f)
{
    int y = f.year;
    const int m = f.month;
    // January and February count as months of the year before, so the leap day becomes the last
    // day of a year and needs no special case.
    y -= m <= 2;
    // Integer division rounds towards zero; taking 399 off a negative year first makes it round
    // down, so yoe stays within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + f.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 shifts day 0 from 1 March of year 0 to 1 January 1970. For 1970-01-01, y is 1969, era
    // 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 gives 0.
    const int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
}

// Entries and folders keep unit paths, and the conversion happens here just before a system call.
// Traces, callbacks and returned names therefore carry the unit form.
std::string Host(const std::string& unitPath)
{
    return BBPath(unitPath);
}

// Uses lstat, so a symbolic link counts as existing even when its target is gone. Any failure of
// the call reads as absent.
bool Exists(const std::string& unitPath)
{
    struct stat st;
    return ::lstat(Host(unitPath).c_str(), &st) == 0;
}

// Renames without replacing what is there; errno EEXIST when the target exists.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, Host(from).c_str(), AT_FDCWD, Host(to).c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL and ENOSYS mean that the flag or the call is not supported. Other errors, EEXIST
    // among them, are real answers and go back to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without the flag: the manager is the only one naming
    // files in its folders, so a look first is enough.
    if (Exists(to)) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(Host(from).c_str(), Host(to).c_str());
}

// Owns a compiled pattern. regfree may run only on a pattern that compiled, which is what ok
// records; a copy would free the same pattern twice, so Entry and Folder, which hold one, live
// behind unique_ptr.
struct Regex {
    regex_t re;
    bool ok = false;
    ~Regex()
    {
        if (ok) regfree(&re);
    }
    bool Compile(const char* pattern, int flags)
    {
        // No pattern at all is a normal setting and leaves ok false without a trace.
        if (!pattern || !pattern[0]) return false;
        ok = regcomp(&re, pattern, REG_EXTENDED | REG_NOSUB | flags) == 0;
        if (!ok) QOR_Trace(kModule, -1, "pattern \"%s\" does not compile; names are checked without it\n", pattern);
        return ok;
    }
    // Without a compiled pattern every name matches. A caller that wants another test in that case
    // has to look at ok first, as ReserveNumber does.
    bool Match(const char* s) const { return !ok || regexec(&re, s, 0, nullptr, 0) == 0; }
};

// A finished recording as the sets order it: by the time in its name, then by the name itself. So
// begin() is the oldest and rbegin() the newest, and two recordings of the same second can both be
// held.
struct Rec {
    int64_t key;
    std::string name;
    bool operator<(const Rec& o) const { return key != o.key ? key < o.key : name < o.name; }
};

struct Folder;

// One recording type and its share of the card. Several entries may live in the same directory;
// they then point to one Folder and share its reserve files.
struct Entry {
    int type = 0;
    std::string dir;       // unit path of the folder
    std::string prefix;    // of its recordings' names
    std::string finalExt;  // "avi" or "jpg"
    int allocType = QOR_FILEMAN_ALLOC_RATIO;
    int32_t ratio = 0;
    int64_t fileNum = 0;
    uint64_t fileSize = 0;
    uint64_t minFree = 0;
    QOR_FileManRecoveryFn recovery = nullptr;
    Regex pattern;
    // How many files, finished and open together, the entry may hold. ComputeQuotas sets it and
    // does not let it fall below 1.
    int64_t quota = 1;
    std::set<Rec> finished;
    // Names handed out by GetFileName and not yet given to RecDone. They count against the quota,
    // but RemoveOldest does not look at them.
    std::map<std::string, int64_t> open;  // name being written -> key
    // Not owned: the Folder belongs to QorFileMan::folders.
    Folder* folder = nullptr;

    // The size used for quotas and reserve files. It is 0 when neither value was given, and such
    // an entry does not switch preallocation on.
    uint64_t SizeForShare() const { return fileSize ? fileSize : minFree; }
    int64_t Count() const { return int64_t(finished.size() + open.size()); }
};

// One directory with its reserve files. These belong to the directory and not to an entry, so any
// entry in it may take one.
struct Folder {
    std::string name;
    std::string dir;  // unit path
    bool prealloc = false;
    std::string reservePrefix = ".KRQ_REC_RESERVED";
    std::string reserveExt = "SYS";
    // Must equal the length of reservePrefix, since ReserveNumber looks for the digits at this
    // offset. The default prefix has 17 characters.
    int prefixLen = 17;
    int digits = 4;
    Regex reservePattern;
    // The largest SizeForShare of the folder's entries, so that a reserve file is big enough
    // whichever entry takes it.
    uint64_t reserveSize = 0;
    // Numbers of the reserve files believed to be on the card. Another program may have removed
    // one, so users of this set have to cope with ENOENT.
    std::set<int> reserves;
    std::vector<Entry*> entries;

    // How many different numbers the digits can express: 4 digits give 10000, from 0 to 9999. The
    // bound in the loop keeps the product within an int.
    int MaxReserves() const
    {
        int m = 1;
        for (int i = 0; i < digits && m < 100000000; ++i) m *= 10;
        return m;
    }
    std::string ReservePath(int n) const
    {
        // Room for 15 characters is enough because Init accepts at most 8 digits. With the
        // defaults, number 7 becomes ".KRQ_REC_RESERVED0007.SYS".
        char digitsText[16];
        snprintf(digitsText, sizeof(digitsText), "%0*d", digits, n);
        return dir + "/" + reservePrefix + digitsText + "." + reserveExt;
    }
    // The number of a reserve file's name, or -1 when the name is not one.
    int ReserveNumber(const char* n) const
    {
        const size_t len = strlen(n);
        // The exact length comes first, so the indexing below stays inside the name. With the
        // defaults it is 17 + 4 + 1 + 3 = 25.
        if (len != size_t(prefixLen + digits + 1) + reserveExt.size()) return -1;
        // A compiled pattern takes the place of the prefix comparison. The digits, the dot and the
        // extension are checked in both cases, because the number has to be read from a fixed
        // position.
        if (reservePattern.ok) {
            if (!reservePattern.Match(n)) return -1;
        } else if (strncmp(n, reservePrefix.c_str(), size_t(prefixLen)) != 0) {
            return -1;
        }
        int v = 0;
        for (int i = 0; i < digits; ++i) {
            const char c = n[prefixLen + i];
            if (c < '0' || c > '9') return -1;
            v = v * 10 + (c - '0');
        }
        if (n[prefixLen + digits] != '.' || strcmp(n + prefixLen + digits + 1, reserveExt.c_str()) != 0) return -1;
        return v;
    }
};

// Paths of recordings removed during one call, collected under the lock for Notify.
struct Removed {
    std::vector<std::string> paths;
};

}  // namespace

// The state behind a handle. Entries and folders sit in unique_ptr so that the raw pointers
// between them stay valid while the vectors grow.
struct QorFileMan {
    std::mutex mu;
    std::string mount;
    std::vector<std::unique_ptr<Entry>> entries;
    std::vector<std::unique_ptr<Folder>> folders;
    // Once set it stays set for the life of the handle: GetFileName then refuses to give names,
    // and Refresh no longer reads the folders.
    bool needFormat = false;
    uint64_t reserveBase = 0;
    QOR_FILEMAN_HANDLE* handle = nullptr;

    // Compares the type as a whole value, unlike QOR_FileMan_GetTotalFileNum, which treats it as
    // bits of a mask. Returns null when no entry has it.
    Entry* EntryFor(int type)
    {
        for (auto& e : entries)
            if (e->type == type) return e.get();
        return nullptr;
    }
    // Publishes the number of finished recordings in the handle; open ones are left out. The
    // caller holds the lock.
    void UpdateCount()
    {
        int32_t n = 0;
        for (auto& e : entries) n += int32_t(e->finished.size());
        handle->m_fileCount = n;
    }
};

namespace {

// Call it without the lock: the mutex is not recursive, so a callback that asks the manager
// something would otherwise deadlock. The callback is loaded once, so one batch goes to one
// receiver even if it is replaced meanwhile.
void Notify(const Removed& r, const std::string& owner)
{
    QOR_FileManRemovedCB cb = gRemovedCallback.load();
    if (!cb) return;
    for (const std::string& p : r.paths) cb(p.c_str(), owner.c_str());
}

// Reserve files the folder's shares still hold, with one recording of
// `leaving` about to go.
int64_t ReserveTarget(const Folder& f, const Entry* leaving)
{
    int64_t target = 0;
    if (!f.prealloc) return 0;
    for (const Entry* e : f.entries) {
        // With a quota of 10 and 9 finished plus 1 open, the room is 0; it is 1 when one of these
        // is about to leave. An entry over its share adds nothing, but does not take from the
        // others either.
        const int64_t room = e->quota - e->Count() + (e == leaving ? 1 : 0);
        if (room > 0) target += room;
    }
    // More reserve files than there are numbers could not be named.
    return target > f.MaxReserves() ? f.MaxReserves() : target;
}

// Makes a recording's place free: recycled into a reserve file where the
// folder preallocates and its share still wants one, removed otherwise. 0,
// or the errno of the failure (ENOENT: it was not there).
int Discard(Folder& f, const Entry* owner, const std::string& path)
{
    // `owner` is the entry that still counts this file, or null when the caller has already taken
    // it out. Passing it for a file no longer counted would ask for one reserve too many.
    if (f.prealloc && int64_t(f.reserves.size()) < ReserveTarget(f, owner)) {
        // The lowest free number is taken. One exists, because the set is smaller than the target
        // and the target is at most MaxReserves.
        int n = 0;
        while (f.reserves.count(n)) ++n;
        const std::string rp = f.ReservePath(n);
        if (RenameNoReplace(path, rp) == 0) {
            f.reserves.insert(n);
            // A failed resize is traced but not undone: the file already has its reserve name and
            // stays counted as one.
            if (FilemanResizeRecycled(Host(rp), f.reserveSize) != 0)
                QOR_Trace(kModule, 1, "reserve %s not resized: %s\n", rp.c_str(), strerror(errno));
            return 0;
        }
        // Nothing is left to unlink. After any other rename failure the file is removed the plain
        // way below.
        if (errno == ENOENT) return ENOENT;
        QOR_Trace(kModule, -1, "cannot recycle %s: %s\n", path.c_str(), strerror(errno));
    }
    if (::unlink(Host(path).c_str()) == 0) return 0;
    return errno;
}

// Removes the oldest finished recording of e that can be removed. False when
// none could be.
bool RemoveOldest(Entry& e, Removed* removed, const char* why)
{
    int tries = 0;
    for (auto it = e.finished.begin(); it != e.finished.end() && tries < kMaxRemovalTries; ++tries) {
        const std::string path = e.dir + "/" + it->name;
        const int err = Discard(*e.folder, &e, path);
        // A file that is already gone frees its slot just as well, so it ends the search too, but
        // it is not reported as a removal made here.
        if (err == 0 || err == ENOENT) {
            if (err == 0) {
                QOR_Trace(kModule, 0, "removed %s (%s)\n", path.c_str(), why);
                removed->paths.push_back(path);
            } else {
                QOR_Trace(kModule, 1, "%s was removed by someone else\n", path.c_str());
            }
            e.finished.erase(it);
            return true;
        }
        // Not removed, so not reported: it stays in the list and the next
        // oldest is tried instead.
        QOR_Trace(kModule, -1, "cannot remove %s: %s\n", path.c_str(), strerror(err));
        ++it;
    }
    return false;
}

// Creates a reserve file of the folder's size.
bool CreateReserve(Folder& f, int n)
{
    const std::string rp = f.ReservePath(n);
    const int fd = ::open(Host(rp).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return true;  // a name the scan did not take for a reserve file
        QOR_Trace(kModule, -1, "cannot create %s: %s\n", rp.c_str(), strerror(errno));
        return false;
    }
    const int rc = FilemanSizeReserve(fd, f.reserveSize);
    ::close(fd);
    // ReserveNumber judges a file by its name and not its size, so one left behind at the wrong
    // size would count as a full reserve at the next scan.
    if (rc != 0) {
        QOR_Trace(kModule, -1, "cannot size %s: %s\n", rp.c_str(), strerror(errno));
        ::unlink(Host(rp).c_str());
        return false;
    }
    f.reserves.insert(n);
    return true;
}

// Keeps the folder's reserve files at what its entries' shares still hold.
void Preallocate(Folder& f)
{
    const int64_t target = ReserveTarget(f, nullptr);
    while (int64_t(f.reserves.size()) > target) {
        // Surplus files go from the highest number down, which keeps the low numbers, the ones
        // Claim takes first.
        const int n = *f.reserves.rbegin();
        if (::unlink(Host(f.ReservePath(n)).c_str()) != 0 && errno != ENOENT) {
            QOR_Trace(kModule, -1, "cannot remove %s: %s\n", f.ReservePath(n).c_str(), strerror(errno));
            // The number stays in the set because its file is still on the card. Going on would
            // pick the same number again, so the rest waits for the next call.
            break;
        }
        f.reserves.erase(n);
    }
    int n = 0;
    while (int64_t(f.reserves.size()) < target) {
        while (f.reserves.count(n)) ++n;
        if (!CreateReserve(f, n)) break;
    }
}

// Which entry of the folder a name belongs to, or null.
Entry* Owner(Folder& f, const char* name, RecordFileName* rf)
{
    if (!RecordFileNameParse(name, rf)) return nullptr;
    // A file being written carries "tmp" and not its final extension, so for it the prefix and the
    // pattern decide. When several entries fit, the first one in the folder wins.
    const bool tmp = strcmp(rf->ext, "tmp") == 0;
    for (Entry* e : f.entries) {
        if (e->prefix != rf->prefix) continue;
        if (!tmp && e->finalExt != rf->ext) continue;
        if (!e->pattern.Match(name)) continue;
        return e;
    }
    return nullptr;
}

// A ".tmp" found by the scan, waiting for Recover. The name is a copy, since readdir may reuse its
// buffer.
struct Leftover {
    Entry* entry;
    std::string name;
};

// Creates the directory when it is missing, one level deep, so the mount itself has to exist. On
// false, Rescan leaves the folder unread.
bool EnsureFolder(QorFileMan& m, Folder& f)
{
    struct stat st;
    const std::string host = Host(f.dir);
    if (::lstat(host.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        QOR_Trace(kModule, -1, "%s is not a folder\n", f.dir.c_str());
        m.needFormat = true;
        return false;
    }
    if (::mkdir(host.c_str(), 0755) == 0 || errno == EEXIST) return true;
    QOR_Trace(kModule, -1, "cannot create %s: %s\n", f.dir.c_str(), strerror(errno));
    if (errno != EROFS) m.needFormat = true;
    return false;
}

// Rebuilds the folder's sets from the directory; `leftovers` is added to, not cleared, as one list
// serves all folders. An unreadable directory leaves the sets empty.
void ScanFolder(Folder& f, std::vector<Leftover>* leftovers)
{
    f.reserves.clear();
    for (Entry* e : f.entries) e->finished.clear();
    DIR* d = ::opendir(Host(f.dir).c_str());
    if (!d) {
        QOR_Trace(kModule, -1, "cannot read %s: %s\n", f.dir.c_str(), strerror(errno));
        return;
    }
    while (struct dirent* de = ::readdir(d)) {
        const char* n = de->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        // Some file systems report DT_UNKNOWN for everything; such entries pass here and are
        // judged by name alone.
        if (de->d_type == DT_DIR) continue;
        // Reserve names are sorted out first, so a reserve file is not indexed as a recording.
        const int r = f.ReserveNumber(n);
        if (r >= 0) {
            f.reserves.insert(r);
            continue;
        }
        RecordFileName rf;
        Entry* e = Owner(f, n, &rf);
        if (!e) continue;  // not ours: left alone
        if (e->open.count(n)) continue;
        // Leftovers are only noted here. Recovering one renames or unlinks files, and changing a
        // directory while readdir walks it can make names show up twice or not at all.
        if (strcmp(rf.ext, "tmp") == 0)
            leftovers->push_back({e, n});
        else
            e->finished.insert({NameKey(rf), n});
    }
    ::closedir(d);
}

// A ".tmp" nobody writes any more: recovered when its folder can recover it
// and the recovery says it plays, removed otherwise. Never indexed as a
// finished recording while it is a ".tmp".
void Recover(Leftover& l)
{
    Entry& e = *l.entry;
    const std::string path = e.dir + "/" + l.name;
    if (e.recovery) {
        char buf[QOR_FILEMAN_PATH_MAX];
        // The recovery function gets a writable copy of the path, because it may replace it with
        // the path of the file it produced. 0 means success.
        snprintf(buf, sizeof(buf), "%s", path.c_str());
        const int r = e.recovery(buf);
        std::string now(buf);
        const size_t slash = now.rfind('/');
        const std::string base = slash == std::string::npos ? now : now.substr(slash + 1);
        RecordFileName rf;
        // The result is accepted only when it lies directly in the same folder, has the entry's
        // prefix and final extension, and exists. Otherwise the set would hold a name that later
        // scans do not give to this entry.
        if (r == 0 && now.compare(0, e.dir.size() + 1, e.dir + "/") == 0 && slash == e.dir.size() &&
            RecordFileNameParse(base.c_str(), &rf) && e.finalExt == rf.ext && e.prefix == rf.prefix && Exists(now)) {
            QOR_Trace(kModule, 0, "recovered %s as %s\n", path.c_str(), base.c_str());
            e.finished.insert({NameKey(rf), base});
            // Recovery may have written a second file instead of renaming the first. The accepted
            // name has the final extension, so the ".tmp" removed here cannot be the result.
            if (Exists(path)) ::unlink(Host(path).c_str());
            return;
        }
        QOR_Trace(kModule, 0, "%s cannot be recovered (%d)\n", path.c_str(), r);
    }
    if (::unlink(Host(path).c_str()) == 0 || errno == ENOENT)
        QOR_Trace(kModule, 0, "removed unfinished %s\n", path.c_str());
    else
        QOR_Trace(kModule, -1, "cannot remove unfinished %s: %s\n", path.c_str(), strerror(errno));
}

uint64_t CardSize(const BBCardFsInfo& fs)
{
    // Caps the product at the largest value; wrapping around would make a huge card look small and
    // shrink every ratio share.
    if (fs.frsize && fs.blocks > UINT64_MAX / fs.frsize) return UINT64_MAX;
    return fs.blocks * fs.frsize;
}

void ComputeQuotas(QorFileMan& m, uint64_t cardSize)
{
    // Two passes, in this order: entries with a fixed count put their space aside first, and the
    // ratio entries then divide what is left. The basis is the size of the card, not its free
    // space, so the quotas do not change as the card fills.
    uint64_t reserve = m.reserveBase;
    for (auto& e : m.entries)
        if (e->allocType == QOR_FILEMAN_ALLOC_COUNT)
            reserve = BBQuotaAddCounted(reserve, e->fileNum, e->SizeForShare(), e->minFree);
    const uint64_t freeBytes = BBQuotaFreeBytes(cardSize, reserve);
    for (auto& e : m.entries) {
        int64_t q = e->allocType == QOR_FILEMAN_ALLOC_COUNT ? e->fileNum
                                                            : BBQuotaRatioCount(e->ratio, freeBytes, e->SizeForShare());
        if (q < 1) {
            // Every enabled folder keeps at least the recording being written.
            QOR_Trace(kModule, -1, "%s (type %d): its share holds no whole file; it keeps one\n", e->dir.c_str(),
                      e->type);
            q = 1;
        }
        e->quota = q;
        QOR_Trace(kModule, 1, "%s (type %d): %lld file(s) of %llu bytes\n", e->dir.c_str(), e->type,
                  static_cast<long long>(q), static_cast<unsigned long long>(e->SizeForShare()));
    }
}

// Reads every folder, settles the leftovers and the reserve files. Caller
// holds the lock, and tells of the removed recordings once it let go of it.
void Rescan(QorFileMan& m, uint64_t cardSize, Removed* removed)
{
    // Nothing is being written while the folders are read: a name given out
    // earlier and never finished is a leftover like any other.
    for (auto& e : m.entries) e->open.clear();
    // Quotas come first, because the trimming and Preallocate below read them.
    ComputeQuotas(m, cardSize);
    std::vector<Leftover> leftovers;
    for (auto& f : m.folders) {
        if (!EnsureFolder(m, *f)) continue;
        ScanFolder(*f, &leftovers);
    }
    // Runs before the trimming, since a recovered recording joins the finished ones and counts
    // against the share.
    for (Leftover& l : leftovers) Recover(l);
    // A folder over its share (the split changed) gives back its oldest now.
    for (auto& e : m.entries) {
        int n = 0;
        // At most 8 * 16 = 128 removals per entry, so a much smaller share does not hold the lock
        // for too long. The remainder goes as later names are asked for.
        while (e->Count() > e->quota && n++ < kMaxRemovalsPerCall * 16)
            if (!RemoveOldest(*e, removed, "over its share")) break;
    }
    // Last, because the number of reserve files follows from the counts the trimming leaves.
    for (auto& f : m.folders) Preallocate(*f);
    m.UpdateCount();
}

// Accepts a single path component of 1 to 32 bytes. A slash or ".." would place the folder
// somewhere other than directly under the mount.
bool ValidFolderName(const char* n)
{
    if (!n || !n[0] || strlen(n) > 32) return false;
    if (strcmp(n, ".") == 0 || strcmp(n, "..") == 0) return false;
    for (const char* p = n; *p; ++p)
        if (*p == '/') return false;
    return true;
}

// "/a/b/c.avi" gives "/a/b" and "c.avi". A path without a slash gives an empty folder, which
// equals no entry's folder.
void SplitPath(const std::string& path, std::string* dir, std::string* base)
{
    const size_t slash = path.rfind('/');
    *dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    *base = slash == std::string::npos ? path : path.substr(slash + 1);
}

// `out` must have room for QOR_FILEMAN_PATH_MAX bytes; a longer string is cut and still
// terminated.
void CopyOut(char* out, const std::string& s)
{
    if (!out) return;
    snprintf(out, QOR_FILEMAN_PATH_MAX, "%s", s.c_str());
}

// A name given out for a channel whose next name is asked for before the
// first was finished: its file was never opened (the pipeline writes one
// file of a type per channel at a time). When nothing was written into it,
// its place goes back to the folder, so that a pipeline retrying a file that
// will not open does not push finished recordings out one by one.
void ReleaseAbandoned(Entry& e, char channel)
{
    for (auto it = e.open.begin(); it != e.open.end();) {
        const std::string& n = it->first;
        struct stat st;
        const std::string path = e.dir + "/" + n;
        // The length test comes first so that position 20, the channel's character, can be read. A
        // file that stat cannot reach or that already holds blocks stays open.
        if (n.size() != RECORD_FILE_NAME_LENGTH || n[20] != channel || ::stat(Host(path).c_str(), &st) != 0 ||
            st.st_blocks != 0) {
            ++it;
            continue;
        }
        QOR_Trace(kModule, 1, "%s was never written; its place goes back\n", path.c_str());
        // The name leaves the open set before Discard, which is why Discard gets no owner: the
        // count has already dropped. `n` refers to the erased node, so only the copy in `path` is
        // used from here on.
        it = e.open.erase(it);
        if (Discard(*e.folder, nullptr, path) != 0) ::unlink(Host(path).c_str());
    }
}

// Claims a new file exclusively: a reserve file takes the name when the
// folder has one, else the file is created. 0, or errno (EEXIST: taken).
int Claim(Folder& f, const std::string& path)
{
    while (f.prealloc && !f.reserves.empty()) {
        // The lowest number first. The rename carries the reserve file's space over to the
        // recording, so no new space has to be found on the card.
        const int n = *f.reserves.begin();
        if (RenameNoReplace(f.ReservePath(n), path) == 0) {
            f.reserves.erase(n);
            return 0;
        }
        // The wanted name is taken, and another reserve file would meet the same result. This one
        // keeps its place, and the caller tries another name.
        if (errno == EEXIST) return EEXIST;
        if (errno != ENOENT) {
            QOR_Trace(kModule, -1, "cannot take %s for %s: %s\n", f.ReservePath(n).c_str(), path.c_str(),
                      strerror(errno));
            // Reserve files cannot be used just now; the file is created the ordinary way instead.
            break;
        }
        f.reserves.erase(n);  // gone: try the next one
    }
    // O_EXCL makes the check and the creation one step. The file is closed at once because it only
    // has to hold the name; the writer opens it by path.
    const int fd = ::open(Host(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

int GetFileName(QOR_FILEMAN_HANDLE* h, int type, const struct tm* time, const char* prefix, int channel,
                const char* extension, char* out, QOR_FileManNameMaker maker)
{
    // Emptied before any check, so a caller that ignores the result finds an empty string and not
    // an old name.
    if (out) out[0] = 0;
    if (!h || !h->m_impl || !out || !maker || !prefix || !extension) return QOR_FILEMAN_ERROR;
    QorFileMan& m = *h->m_impl;
    Removed removed;
    int result = QOR_FILEMAN_OK;
    {
        std::lock_guard<std::mutex> lock(m.mu);
        Entry* e = m.EntryFor(type);
        // This return and the next happen before anything is removed, so no removal goes
        // unreported.
        if (!e) return QOR_FILEMAN_NO_FOLDER;
        if (m.needFormat) return QOR_FILEMAN_ERROR;
        // Before making room: a place given back lowers the count and can spare a finished
        // recording.
        ReleaseAbandoned(*e, RecordFileChannelChar(channel));
        // Room first: the oldest finished recordings go. Recordings still
        // being written are never removed; when they alone fill the folder
        // the new one is let in over its share rather than lost.
        int removals = 0;
        bool blocked = false;
        // The comparison includes equality because the new file needs a place of its own. With a
        // quota of 10 and 10 files, one goes and the new one brings the count back to 10.
        while (e->Count() >= e->quota && !e->finished.empty() && removals < kMaxRemovalsPerCall) {
            if (!RemoveOldest(*e, &removed, "folder full")) {
                blocked = true;
                break;
            }
            ++removals;
        }
        // One successful removal is enough to go on, even when a later one failed. The call is
        // refused only when nothing could be removed at all.
        if (blocked && removals == 0) {
            QOR_Trace(kModule, -1, "%s is full and nothing in it can be removed\n", e->dir.c_str());
            result = QOR_FILEMAN_NO_OVERWRITE;
        }
        if (result == QOR_FILEMAN_OK) {
            struct tm t;
            if (time)
                t = *time;
            else
                Clock_GetSystemTimeTM(&t);
            result = QOR_FILEMAN_ERROR;
            for (int tries = 0; tries < kMaxNameTries; ++tries) {
                char name[QOR_FILEMAN_PATH_MAX] = "";
                maker(name, e->dir.c_str(), &t, prefix, channel, extension);
                // Ends the buffer by force, since the text comes from a function supplied by the
                // caller.
                name[QOR_FILEMAN_PATH_MAX - 1] = 0;
                std::string dir, base;
                SplitPath(name, &dir, &base);
                RecordFileName rf;
                // RecDone finds the recording again by this folder and prefix, so a name that does
                // not fit is refused before a file is made. Trying again would not help, as the
                // time is the only input that changes.
                if (dir != e->dir || !RecordFileNameParse(base.c_str(), &rf) || e->prefix != rf.prefix) {
                    QOR_Trace(kModule, -1, "name \"%s\" is not one of %s\n", name, e->dir.c_str());
                    break;
                }
                const int err = Claim(*e->folder, name);
                if (err == 0) {
                    // Registered under the same lock that covered the claim, so other calls on
                    // this handle see the file as being written.
                    e->open[base] = NameKey(rf);
                    CopyOut(out, name);
                    result = QOR_FILEMAN_OK;
                    break;
                }
                // Only a taken name is worth another try; a full or failing card would answer the
                // same for the next second.
                if (err != EEXIST) {
                    QOR_Trace(kModule, -1, "cannot create %s: %s\n", name, strerror(err));
                    break;
                }
                // Taken meanwhile: one second later than the name it got.
                struct tm next = RecordFileNameTime(rf, 1);
                // mktime carries a second past 59 over into the minute, hour and day, so the names
                // keep moving on across midnight.
                const time_t s = mktime(&next);
                localtime_r(&s, &t);
            }
        }
    }
    // Removals are reported even when no name could be claimed, because those files are gone
    // either way.
    Notify(removed, m.mount);
    return result;
}

// Closes a recording: a positive `bad` discards it, anything else gives it its final name.
// `finalName`, when given, needs QOR_FILEMAN_PATH_MAX bytes and is filled on success, possibly
// with a later second than the name passed in.
int RecDone(QOR_FILEMAN_HANDLE* h, int type, const char* name, const char* extension, int channel, int bad,
            char* finalName)
{
    if (finalName) finalName[0] = 0;
    if (!h || !h->m_impl || !name) return QOR_FILEMAN_ERROR;
    QorFileMan& m = *h->m_impl;
    Removed removed;
    int result = QOR_FILEMAN_ERROR;
    {
        std::lock_guard<std::mutex> lock(m.mu);
        Entry* e = m.EntryFor(type);
        std::string dir, base;
        SplitPath(BBNormalUnitPath(name), &dir, &base);
        RecordFileName rf;
        if (!e || dir != e->dir || !RecordFileNameParse(base.c_str(), &rf) || e->prefix != rf.prefix) {
            QOR_Trace(kModule, -1, "record done: %s is not a type %d recording of this card\n", name, type);
            return QOR_FILEMAN_ERROR;
        }
        const std::string stem = base.substr(0, base.rfind('.'));
        // The name stops being open whatever follows. wasOpen remembers whether it was, which
        // decides how Discard has to count it.
        const bool wasOpen = e->open.erase(base) > 0;
        const std::string path = dir + "/" + base;
        if (bad > 0) {
            // A finished recording is removed only when no recording of the
            // same name is still being written.
            if (!wasOpen && (e->open.count(stem + ".tmp") || e->open.count(stem + "." + e->finalExt))) {
                QOR_Trace(kModule, -1, "record done: %s is still being written; not removed\n", path.c_str());
                return QOR_FILEMAN_ERROR;
            }
            // A name that was open has just left the count, so no owner is passed. A finished one
            // is still in the set and leaves it below, once its file is gone.
            const int err = Discard(*e->folder, wasOpen ? nullptr : e, path);
            if (err == 0 || err == ENOENT) {
                e->finished.erase({NameKey(rf), base});
                if (err == 0) {
                    QOR_Trace(kModule, 0, "removed %s (rejected, %d)\n", path.c_str(), bad);
                    removed.paths.push_back(path);
                }
                result = QOR_FILEMAN_OK;
            } else {
                QOR_Trace(kModule, -1, "cannot remove %s: %s\n", path.c_str(), strerror(err));
            }
        } else {
            // An extension from the caller is used when it is valid. "tmp" is turned down because
            // it would leave the recording looking unfinished.
            const char* ext = extension && RecordFileExtValid(extension) && strcmp(extension, "tmp") != 0
                                  ? extension
                                  : e->finalExt.c_str();
            std::string target = stem + "." + ext;
            int rc = 0;
            if (target != base) {
                rc = RenameNoReplace(path, dir + "/" + target);
                // A recording of the same name finished meanwhile: the next free second.
                for (int sec = 1; rc != 0 && errno == EEXIST && sec < kMaxNameTries; ++sec) {
                    // Counts from the time in the original name, so a recording of 12:00:05 tries
                    // 12:00:06, then 12:00:07, and so on for up to a day.
                    struct tm t = RecordFileNameTime(rf, sec);
                    const time_t when = mktime(&t);
                    struct tm lt;
                    localtime_r(&when, &lt);
                    char n[RECORD_FILE_NAME_SIZE];
                    if (RecordFileNameFormat(n, sizeof(n), &lt, rf.prefix, rf.channel, ext) < 0) break;
                    const std::string candidate = n;
                    // The candidate belongs to a recording still being written, which will want
                    // this very name when it completes. Setting errno again keeps the loop going,
                    // since its condition reads it.
                    if (e->open.count(candidate.substr(0, candidate.rfind('.')) + ".tmp")) {
                        errno = EEXIST;
                        continue;
                    }
                    target = candidate;
                    rc = RenameNoReplace(path, dir + "/" + target);
                }
            } else if (!Exists(path)) {
                // The name is already final, so there is nothing to rename; a missing file still
                // has to count as a failure.
                rc = -1;
                errno = ENOENT;
            }
            if (rc == 0) {
                RecordFileName done;
                RecordFileNameParse(target.c_str(), &done);
                // The key is taken from the name finally given, which may lie some seconds after
                // the original.
                e->finished.insert({NameKey(done), target});
                CopyOut(finalName, dir + "/" + target);
                result = QOR_FILEMAN_OK;
                int n = 0;
                // Moving a file from open to finished does not change the count. It is over the
                // quota here when GetFileName let the recording in over its share, and this is
                // where that is made up for.
                while (e->Count() > e->quota && n++ < kMaxRemovalsPerCall)
                    if (!RemoveOldest(*e, &removed, "folder full")) break;
            } else {
                // It stays as it is, not a finished recording; the next
                // start recovers or removes it.
                QOR_Trace(kModule, -1, "cannot complete %s: %s\n", path.c_str(), strerror(errno));
            }
        }
        m.UpdateCount();
    }
    (void)channel;
    // After the lock's scope has ended, for the reason given at Notify.
    Notify(removed, m.mount);
    return result;
}

}  // namespace

// Returns null with errno EINVAL, ENODEV or EROFS when the arguments or the card do not allow a
// start. A card that needs formatting still gives a handle, so ask QOR_FileMan_IsNeedFormat
// afterwards. The handle belongs to the caller until QOR_FileMan_DeInit.
QOR_FILEMAN_HANDLE* QOR_FileMan_Init(const char* mount, const QOR_FILEMAN_INFO* entries, int count, int flags,
                                     const QOR_FILEMAN_SHARED* shared)
{
    (void)flags;
    if (!mount || !mount[0] || !entries || count <= 0 || count > QOR_FILEMAN_MAX_ENTRIES) {
        errno = EINVAL;
        return nullptr;
    }
    BBCardFsInfo fs;
    if (BBCardStatfsInfo(mount, &fs) != 0 || !fs.mounted) {
        QOR_Trace(kModule, -1, "no card at %s\n", mount);
        errno = ENODEV;
        return nullptr;
    }
    if (fs.readOnly) {
        QOR_Trace(kModule, -1, "the card at %s is read-only\n", mount);
        errno = EROFS;
        return nullptr;
    }
    auto m = std::make_unique<QorFileMan>();
    // Folder paths are compared as plain text later on, so the mount is kept in one form, without
    // a slash at its end.
    m->mount = BBNormalUnitPath(mount);
    while (m->mount.size() > 1 && m->mount.back() == '/') m->mount.pop_back();
    m->reserveBase = shared && shared->m_minFreeSize > 0 ? uint64_t(shared->m_minFreeSize) : 0;
    for (int i = 0; i < count; ++i) {
        const QOR_FILEMAN_INFO& in = entries[i];
        const char* prefix = RecordFilePrefix(in.m_recMode);
        // Negative sizes have to be refused here, because they become unsigned below, where -1
        // would turn into an enormous size.
        if (!ValidFolderName(in.m_mainPath) || !prefix ||
            (in.m_sizeAllocType != QOR_FILEMAN_ALLOC_RATIO && in.m_sizeAllocType != QOR_FILEMAN_ALLOC_COUNT) ||
            in.m_fileSize < 0 || in.m_fileNum < 0 || in.m_minFreeSize < 0) {
            QOR_Trace(kModule, -1, "entry %d (%s, type %d) is not valid\n", i, in.m_mainPath ? in.m_mainPath : "-",
                      in.m_recMode);
            errno = EINVAL;
            return nullptr;
        }
        auto e = std::make_unique<Entry>();
        e->type = in.m_recMode;
        e->dir = m->mount + "/" + in.m_mainPath;
        e->prefix = prefix;
        e->finalExt = (in.m_recMode == 16 || in.m_recMode == 32) ? "jpg" : "avi";
        e->allocType = in.m_sizeAllocType;
        e->ratio = in.m_ratio;
        e->fileNum = in.m_fileNum;
        e->fileSize = uint64_t(in.m_fileSize);
        e->minFree = uint64_t(in.m_minFreeSize);
        e->recovery = in.m_recovery;
        e->pattern.Compile(in.m_filePattern, REG_ICASE);
        Folder* f = nullptr;
        // Entries naming the same directory share one Folder. The naming of its reserve files
        // comes from the first of them; later ones can still switch preallocation on and raise the
        // size.
        for (auto& have : m->folders)
            if (have->name == in.m_mainPath) f = have.get();
        if (!f) {
            m->folders.push_back(std::make_unique<Folder>());
            f = m->folders.back().get();
            f->name = in.m_mainPath;
            f->dir = e->dir;
            if (in.m_reservePrefix && in.m_reservePrefix[0] && !strchr(in.m_reservePrefix, '/')) {
                f->reservePrefix = in.m_reservePrefix;
                // A given length may shorten the prefix: "ABCD" with length 3 becomes "ABC", and
                // the digits start at offset 3. A length of 0 or beyond the prefix means the whole
                // prefix.
                f->prefixLen = in.m_reservePrefixLen > 0 && size_t(in.m_reservePrefixLen) <= f->reservePrefix.size()
                                   ? in.m_reservePrefixLen
                                   : int(f->reservePrefix.size());
                f->reservePrefix.resize(size_t(f->prefixLen));
            }
            // The upper limit of 8 keeps the numbers within an int and within the text buffer of
            // ReservePath.
            if (in.m_reserveDigits > 0 && in.m_reserveDigits <= 8) f->digits = in.m_reserveDigits;
            if (in.m_reserveExt && in.m_reserveExt[0] && !strchr(in.m_reserveExt, '/')) f->reserveExt = in.m_reserveExt;
            f->reservePattern.Compile(in.m_reservePattern, 0);
        }
        // One entry is enough to turn preallocation on for the directory, but it needs a size, as
        // a reserve file of 0 bytes would hold no space.
        if (in.m_useRename > 0 && e->SizeForShare() > 0) f->prealloc = true;
        if (e->SizeForShare() > f->reserveSize) f->reserveSize = e->SizeForShare();
        e->folder = f;
        f->entries.push_back(e.get());
        // Moving the unique_ptr does not move the Entry, so the pointer just stored in the folder
        // stays valid.
        m->entries.push_back(std::move(e));
    }
    if (fs.fsType != "vfat" && fs.fsType != "exfat") {
        QOR_Trace(kModule, -1, "the card at %s is not FAT or exFAT (%s)\n", mount, fs.fsType.c_str());
        m->needFormat = true;
    }

    auto* h = new QOR_FILEMAN_HANDLE;
    h->m_fileCount = 0;
    h->GetFileName = GetFileName;
    h->RecDone = RecDone;
    // From here the handle owns the state, and QOR_FileMan_DeInit deletes both.
    h->m_impl = m.release();
    // Has to be set before Rescan, because UpdateCount writes through it.
    h->m_impl->handle = h;
    const uint64_t start = Clock_GetSystemElapseMSEC();
    Removed removed;
    {
        std::lock_guard<std::mutex> lock(h->m_impl->mu);
        // On a card that needs formatting no folder is created, recovered or trimmed, and the
        // counts stay 0.
        if (!h->m_impl->needFormat) Rescan(*h->m_impl, CardSize(fs), &removed);
    }
    Notify(removed, h->m_impl->mount);
    QOR_Trace(kModule, 0, "%s: %d recording(s), %s, %llu ms\n", h->m_impl->mount.c_str(), int(h->m_fileCount),
              h->m_impl->needFormat ? "needs format" : "ready",
              static_cast<unsigned long long>(Clock_GetSystemElapseMSEC() - start));
    return h;
}

// Can turn to 1 after a successful start as well, because Rescan sets the flag when it finds
// something other than a folder at a folder's path.
int QOR_FileMan_IsNeedFormat(QOR_FILEMAN_HANDLE* handle)
{
    if (!handle || !handle->m_impl) return 0;
    std::lock_guard<std::mutex> lock(handle->m_impl->mu);
    return handle->m_impl->needFormat ? 1 : 0;
}

// Looks at finished recordings across all entries and judges by the time in the name, not by the
// file's own times. False when there are none.
bool QOR_FileMan_GetLatestFilePath(QOR_FILEMAN_HANDLE* handle, char* out, size_t size)
{
    if (out && size) out[0] = 0;
    if (!handle || !handle->m_impl || !out || size == 0) return false;
    QorFileMan& m = *handle->m_impl;
    std::lock_guard<std::mutex> lock(m.mu);
    const Entry* best = nullptr;
    const Rec* rec = nullptr;
    for (auto& e : m.entries) {
        if (e->finished.empty()) continue;
        const Rec& r = *e->finished.rbegin();
        // The last element of an ordered set is its newest, so one comparison per entry is enough.
        // On equal times the earlier entry wins.
        if (!rec || r.key > rec->key) {
            rec = &r;
            best = e.get();
        }
    }
    if (!rec) return false;
    snprintf(out, size, "%s/%s", best->dir.c_str(), rec->name.c_str());
    return true;
}

// Null switches the reports off. A Notify that has already loaded the old callback may still call
// it after this returns.
void QOR_FileMan_SetRecFileRemovedCB(QOR_FileManRemovedCB callback)
{
    gRemovedCallback = callback;
}

// Call it only while nothing is being written: Rescan forgets the open names, so a ".tmp" in use
// would be recovered or removed as a leftover. The quotas are worked out again too. Returns 0 even
// when a card that needs formatting was left unread.
int QOR_FileMan_Refresh(QOR_FILEMAN_HANDLE* handle)
{
    if (!handle || !handle->m_impl) return -1;
    QorFileMan& m = *handle->m_impl;
    BBCardFsInfo fs;
    if (BBCardStatfsInfo(m.mount, &fs) != 0 || !fs.mounted) {
        QOR_Trace(kModule, -1, "refresh: no card at %s\n", m.mount.c_str());
        return -1;
    }
    Removed removed;
    {
        std::lock_guard<std::mutex> lock(m.mu);
        if (!m.needFormat) Rescan(m, CardSize(fs), &removed);
    }
    Notify(removed, m.mount);
    return 0;
}

// Takes no lock, so no other call on this handle may be running or follow. Files stay on the card;
// an unfinished ".tmp" is settled at the next start.
void QOR_FileMan_DeInit(QOR_FILEMAN_HANDLE* handle)
{
    if (!handle) return;
    delete handle->m_impl;
    delete handle;
}

// The mask selects types by bit: 48 counts types 16 and 32, and 0 counts everything. Open
// recordings are left out.
int QOR_FileMan_GetTotalFileNum(QOR_FILEMAN_HANDLE* handle, int typeMask)
{
    if (!handle || !handle->m_impl) return 0;
    QorFileMan& m = *handle->m_impl;
    std::lock_guard<std::mutex> lock(m.mu);
    int n = 0;
    for (auto& e : m.entries)
        if (typeMask == 0 || (typeMask & e->type)) n += int(e->finished.size());
    return n;
}

// Gives the unit path of the type's folder. A buffer that is too small gets a cut path and the
// result is still true.
bool QOR_FileMan_GetPath(QOR_FILEMAN_HANDLE* handle, int type, char* out, size_t size)
{
    if (out && size) out[0] = 0;
    if (!handle || !handle->m_impl || !out || size == 0) return false;
    QorFileMan& m = *handle->m_impl;
    std::lock_guard<std::mutex> lock(m.mu);
    const Entry* e = m.EntryFor(type);
    if (!e) return false;
    snprintf(out, size, "%s", e->dir.c_str());
    return true;
}

// Names come oldest first and without their folder. On false the caller's list is left as it was.
bool QOR_FileMan_GetRecFileNameAll(QOR_FILEMAN_HANDLE* handle, int type, std::vector<std::string>* names)
{
    if (!handle || !handle->m_impl || !names) return false;
    QorFileMan& m = *handle->m_impl;
    std::lock_guard<std::mutex> lock(m.mu);
    const Entry* e = m.EntryFor(type);
    if (!e) return false;
    names->clear();
    names->reserve(e->finished.size());
    for (const Rec& r : e->finished) names->push_back(r.name);
    return true;
}

// `folder` is the full unit path, as QOR_FileMan_GetPath gives it, and `name` a bare file name.
// Fails with -1 and errno: ENOENT for what is not a finished recording of that folder, EBUSY for
// one still being written.
int QOR_FileMan_DeleteFile(QOR_FILEMAN_HANDLE* handle, const char* folder, const char* name, int flags)
{
    (void)flags;
    if (!handle || !handle->m_impl || !folder || !name || std::strchr(name, '/')) {
        errno = EINVAL;
        return -1;
    }
    QorFileMan& m = *handle->m_impl;
    std::string dir = BBNormalUnitPath(folder);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    Removed removed;
    int err = 0;
    {
        std::lock_guard<std::mutex> lock(m.mu);
        Folder* f = nullptr;
        for (auto& candidate : m.folders)
            if (candidate->dir == dir) f = candidate.get();
        RecordFileName rf;
        Entry* e = f ? Owner(*f, name, &rf) : nullptr;
        if (!e || std::strcmp(rf.ext, "tmp") == 0) {
            errno = ENOENT;
            return -1;
        }
        const std::string base = name;
        const std::string stem = base.substr(0, base.rfind('.'));
        // Both forms are checked, because the recording may be open under its final name or as a
        // ".tmp" with the same stem.
        if (e->open.count(base) || e->open.count(stem + ".tmp")) {
            QOR_Trace(kModule, -1, "delete: %s/%s is still being written\n", dir.c_str(), name);
            errno = EBUSY;
            return -1;
        }
        const std::string path = dir + "/" + base;
        const auto it = e->finished.find({NameKey(rf), base});
        // A recording on the card that the index does not know takes up no counted place. It is
        // simply unlinked, since recycling it would be reckoned against a share it was not part
        // of.
        if (it == e->finished.end()) {
            err = ::unlink(Host(path).c_str()) == 0 ? 0 : errno;
        } else {
            err = Discard(*f, e, path);
            if (err == 0 || err == ENOENT) {
                // The iterator is still valid here, because Discard does not touch the finished
                // set.
                e->finished.erase(it);
                m.UpdateCount();
            }
        }
        if (err == 0) {
            QOR_Trace(kModule, 0, "removed %s (deleted)\n", path.c_str());
            removed.paths.push_back(path);
        } else if (err != ENOENT) {
            QOR_Trace(kModule, -1, "cannot delete %s: %s\n", path.c_str(), strerror(err));
        }
    }
    Notify(removed, m.mount);
    if (err) {
        // Set last, because the traces and the callback before it may have changed errno.
        errno = err;
        return -1;
    }
    return 0;
}

bool QOR_FileMan_GetEntryState(QOR_FILEMAN_HANDLE* handle, int type, QOR_FILEMAN_ENTRY_STATE* out)
{
    if (!handle || !handle->m_impl || !out) return false;
    QorFileMan& m = *handle->m_impl;
    std::lock_guard<std::mutex> lock(m.mu);
    Entry* e = m.EntryFor(type);
    if (!e) return false;
    out->quota = e->quota;
    out->finished = int32_t(e->finished.size());
    out->open = int32_t(e->open.size());
    // Reserve files belong to the folder, so entries sharing one report the same number; adding
    // them up would count the files twice.
    out->reserves = int32_t(e->folder->reserves.size());
    return true;
}
