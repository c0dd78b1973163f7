// The space the files of a simulated card take (sim_card.h), kept per folder
// beside the slot's description so that a query does not look at every file
// of the card again.
//
// sim/sdN.usage holds, per folder, its identity and times (inode, birth,
// modification and change time), the clusters of its files that were quiet
// when it was read, its sub-folders and the files written lately (which may
// still grow: a recording being written, a log); sim/sdN.usage.d/ holds the
// quiet files of each folder (inode, size, name). A query looks at each
// folder (one stat) and at the files written lately; only a folder whose
// times changed (a file made, renamed or removed there) is listed again, and
// of its files only those not known by name and inode are looked at. A
// folder changed within the time stamps' resolution of its reading is listed
// again at the next query. What goes unseen: a quiet file rewritten in place
// to another size while its folder stays as it was.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bbroot.h"
#include "board_io.h"
#include "file_write.h"
#include "sim_card.h"

namespace {

constexpr const char* kMagic = "bbsim-card-usage 3";
// A file written within this time may still grow: it is looked at again.
constexpr int64_t kRecentNs = 120 * int64_t(1000000000);
// A folder changed this close to its reading may have changed again within
// the same time stamp: it is listed again next time.
constexpr int64_t kRacyNs = 100 * int64_t(1000000);
constexpr int kMaxDepth = 64;

struct File {
    uint64_t ino = 0;
    uint64_t size = 0;
    int64_t mtime = 0;  // kept for the files written lately only
};
using Files = std::map<std::string, File>;

struct Folder {
    uint64_t ino = 0;
    int64_t birth = 0;  // 0 where the file system does not keep it
    int64_t mtime = 0;
    int64_t ctime = 0;
    bool racy = false;
    uint64_t quiet = 0;  // clusters' bytes of the quiet files
    std::vector<std::string> subfolders;
    Files recent;
};
using Folders = std::map<std::string, Folder>;

int64_t Ns(const struct timespec& t)
{
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// When the folder was made: a folder made again (its inode number may be
// the old one's) is another folder.
int64_t BirthNs(const std::string& host)
{
    struct statx sx;
    if (::statx(AT_FDCWD, host.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME))
        return 0;
    return int64_t(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec;
}

int64_t NowNs()
{
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return Ns(t);
}

uint64_t RoundUp(uint64_t n, uint64_t unit)
{
    return (n + unit - 1) / unit * unit;
}

// Names go last on a line; bytes that would break a line or a file name
// ('/', '%') are written as %XX.
std::string Escape(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == '%' || c == '/' || c == 0x7f) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out.push_back(char(c));
        }
    }
    return out;
}

std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out.push_back(char(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Splits "N N ... NAME" into `count` numbers and the name after them.
bool Fields(const std::string& line, int count, long long* numbers, std::string* name)
{
    const char* p = line.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        errno = 0;
        numbers[i] = std::strtoll(p, &end, 10);
        if (end == p || errno || *end != ' ') return false;
        p = end + 1;
    }
    *name = Unescape(p);
    return true;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Replaced in one piece: other programs read while we write. A help only,
// so not flushed to the disk.
void WriteWhole(const std::string& unitPath, const std::string& text)
{
    BBReplaceOptions help;
    help.durable = false;
    BBReplaceFile(BBPath(unitPath), text, help);
}

class Usage {
public:
    Usage(int slot, const std::string& root, uint64_t cluster)
        : base_("/sim/sd" + std::to_string(slot) + ".usage"), root_(root), cluster_(cluster), now_(NowNs())
    {
        Load();
    }

    // Bytes of the folder `rel` ("" for the card's root) and all below it,
    // its own cluster aside.
    uint64_t Walk(const std::string& rel, int depth)
    {
        const std::string host = rel.empty() ? root_ : root_ + "/" + rel;
        struct stat st;
        if (depth > kMaxDepth || ::lstat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
        const int64_t birth = BirthNs(host);
        Folder d;
        auto it = kept_.find(rel);
        const bool known = it != kept_.end() && it->second.ino == st.st_ino && it->second.birth == birth;
        if (known && !it->second.racy && it->second.mtime == Ns(st.st_mtim) && it->second.ctime == Ns(st.st_ctim)) {
            d = it->second;
            LookAgain(rel, host, &d);
        } else {
            List(rel, host, st, birth, known ? &it->second : nullptr, &d);
            changed_ = true;
        }
        uint64_t bytes = d.quiet;
        for (const auto& r : d.recent) bytes += RoundUp(r.second.size, cluster_);
        const std::vector<std::string> subfolders = d.subfolders;
        fresh_[rel] = std::move(d);
        for (const std::string& s : subfolders) bytes += cluster_ + Walk(rel.empty() ? s : rel + "/" + s, depth + 1);
        return bytes;
    }

    void Save()
    {
        if (!changed_) return;
        std::string text = std::string(kMagic) + " " + std::to_string(cluster_) + "\n";
        for (const auto& kv : fresh_) {
            const Folder& d = kv.second;
            text += "D " + std::to_string(d.ino) + " " + std::to_string(d.birth) + " " + std::to_string(d.mtime) + " " +
                    std::to_string(d.ctime) + " " + (d.racy ? "1" : "0") + " " + std::to_string(d.quiet) + " " +
                    Escape(kv.first) + "\n";
            for (const auto& s : d.subfolders) text += "S " + Escape(s) + "\n";
            for (const auto& r : d.recent)
                text += "R " + std::to_string(r.second.ino) + " " + std::to_string(r.second.size) + " " +
                        std::to_string(r.second.mtime) + " " + Escape(r.first) + "\n";
        }
        WriteWhole(base_, text);
        // Folders gone from the card leave their lists behind.
        for (const auto& kv : kept_)
            if (!fresh_.count(kv.first)) ::unlink(BBPath(QuietPath(kv.first)).c_str());
    }

private:
    std::string QuietPath(const std::string& rel) const { return base_ + ".d/f" + Escape(rel); }

    bool IsRecent(int64_t mtime) const { return now_ - mtime < kRecentNs; }

    void Load()
    {
        std::string text;
        if (!BBReadFile(base_, &text)) return;
        const std::vector<std::string> lines = Lines(text);
        if (lines.empty() || lines[0] != std::string(kMagic) + " " + std::to_string(cluster_)) return;
        Folder* current = nullptr;
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            long long n[6];
            std::string name;
            bool ok = line.size() >= 2 && line[1] == ' ';
            if (ok && line[0] == 'D' && (ok = Fields(line.substr(2), 6, n, &name))) {
                current = &kept_[name];
                current->ino = uint64_t(n[0]);
                current->birth = n[1];
                current->mtime = n[2];
                current->ctime = n[3];
                current->racy = n[4] != 0;
                current->quiet = uint64_t(n[5]);
            } else if (ok && line[0] == 'S' && current) {
                current->subfolders.push_back(Unescape(line.substr(2)));
            } else if (ok && line[0] == 'R' && current && (ok = Fields(line.substr(2), 3, n, &name))) {
                current->recent[name] = File{uint64_t(n[0]), uint64_t(n[1]), n[2]};
            } else {
                ok = false;
            }
            if (!ok) {  // not ours to understand: the card is listed whole once
                kept_.clear();
                return;
            }
        }
    }

    Files LoadQuiet(const std::string& rel) const
    {
        Files files;
        std::string text;
        if (!BBReadFile(QuietPath(rel), &text)) return files;
        for (const std::string& line : Lines(text)) {
            long long n[2];
            std::string name;
            if (!Fields(line, 2, n, &name)) return Files();
            files[name] = File{uint64_t(n[0]), uint64_t(n[1]), 0};
        }
        return files;
    }

    void SaveQuiet(const std::string& rel, const Files& files) const
    {
        std::string text;
        for (const auto& f : files)
            text += std::to_string(f.second.ino) + " " + std::to_string(f.second.size) + " " + Escape(f.first) + "\n";
        BBMakeDirs(base_ + ".d");
        WriteWhole(QuietPath(rel), text);
    }

    // A folder listed again: its files known by name and inode keep their
    // sizes, the others are looked at. `before`: what was kept of this very
    // folder (null for a new one: its list on the disk, if any, is another's).
    void List(const std::string& rel, const std::string& host, const struct stat& st, int64_t birth,
              const Folder* before, Folder* d)
    {
        d->ino = st.st_ino;
        d->birth = birth;
        d->mtime = Ns(st.st_mtim);
        d->ctime = Ns(st.st_ctim);
        d->racy = now_ - std::max(d->mtime, d->ctime) < kRacyNs;
        const Files knownQuiet = before ? LoadQuiet(rel) : Files();
        Files quiet;
        DIR* dir = ::opendir(host.c_str());
        if (dir) {
            const int fd = ::dirfd(dir);
            while (const struct dirent* e = ::readdir(dir)) {
                const std::string name = e->d_name;
                if (name == "." || name == "..") continue;
                if (e->d_type == DT_DIR) {
                    d->subfolders.push_back(name);
                    continue;
                }
                if (e->d_type == DT_REG) {
                    auto k = knownQuiet.find(name);
                    if (k != knownQuiet.end() && k->second.ino == uint64_t(e->d_ino)) {
                        quiet[name] = k->second;
                        d->quiet += RoundUp(k->second.size, cluster_);
                        continue;
                    }
                } else if (e->d_type != DT_UNKNOWN) {
                    continue;  // links, devices: no clusters of their own here
                }
                struct stat fst;
                if (::fstatat(fd, name.c_str(), &fst, AT_SYMLINK_NOFOLLOW) != 0) continue;
                if (S_ISDIR(fst.st_mode)) {
                    d->subfolders.push_back(name);
                } else if (S_ISREG(fst.st_mode)) {
                    const File f{uint64_t(fst.st_ino), uint64_t(fst.st_size), Ns(fst.st_mtim)};
                    if (IsRecent(f.mtime)) {
                        d->recent[name] = f;
                    } else {
                        quiet[name] = f;
                        d->quiet += RoundUp(f.size, cluster_);
                    }
                }
            }
            ::closedir(dir);
        }
        std::sort(d->subfolders.begin(), d->subfolders.end());
        if (!before || quiet.size() != knownQuiet.size() ||
            !std::equal(quiet.begin(), quiet.end(), knownQuiet.begin(), [](const auto& a, const auto& b) {
                return a.first == b.first && a.second.ino == b.second.ino && a.second.size == b.second.size;
            }))
            SaveQuiet(rel, quiet);
    }

    // An unchanged folder: the files written lately are looked at again;
    // those quiet since join the quiet ones.
    void LookAgain(const std::string& rel, const std::string& host, Folder* d)
    {
        Files still;
        std::vector<std::pair<std::string, File>> settled;
        for (const auto& r : d->recent) {
            struct stat fst;
            if (::lstat((host + "/" + r.first).c_str(), &fst) != 0 || !S_ISREG(fst.st_mode)) {
                changed_ = true;
                continue;
            }
            const File f{uint64_t(fst.st_ino), uint64_t(fst.st_size), Ns(fst.st_mtim)};
            if (f.size != r.second.size || f.mtime != r.second.mtime || f.ino != r.second.ino) changed_ = true;
            if (IsRecent(f.mtime)) {
                still[r.first] = f;
            } else {
                settled.emplace_back(r.first, f);
                d->quiet += RoundUp(f.size, cluster_);
                changed_ = true;
            }
        }
        d->recent = std::move(still);
        if (settled.empty()) return;
        Files quiet = LoadQuiet(rel);
        for (auto& s : settled) quiet[s.first] = File{s.second.ino, s.second.size, 0};
        SaveQuiet(rel, quiet);
    }

    std::string base_;
    std::string root_;
    uint64_t cluster_;
    int64_t now_;
    Folders kept_;
    Folders fresh_;
    bool changed_ = false;
};

}  // namespace

uint64_t BBSimCardUsedBytes(int slot, const std::string& hostDir, uint64_t cluster)
{
    if (cluster == 0) cluster = 1;
    Usage usage(slot, hostDir, cluster);
    const uint64_t used = usage.Walk("", 0);
    usage.Save();
    return used;
}
