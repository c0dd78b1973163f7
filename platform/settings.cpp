// Settings store: the values of settings_table.h kept in one text file.
//
// File format (one line each, '\n' separated):
//   BBSETTING 1            header and format version
//   model=K47-R9M_1CH      the model that wrote the file (optional)
//   0=2  # Rec. definition one "id=value" per setting; "# ..." is a comment
//   end                    closing line: a file without it was cut short
// Empty lines and lines starting with '#' are ignored. A line that cannot be
// read is skipped with a log line, and a setting whose value cannot be read
// falls back to its default alone, like one out of range: one bad line never
// costs the others their values. Only a file without the header or the end
// line is corrupt. Ids the table does not know are skipped (a newer firmware
// may have written them); ids the file lacks keep their defaults.
//
// SettingSave replaces the file in one piece (BBReplaceFile), so a reader (or
// a crash) sees the old file or the new one, never a mix.
// The file it replaces is kept as "setting.cfg.bak" when it was sound;
// SettingBackupLoad falls back to that copy when the file is missing or
// corrupt. SettingLoad reads the file only.
#include "settings.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bbroot.h"
#include "file_write.h"
#include "trace.h"

namespace {

struct SettingRow {
    int id;
    const char* name;
    int def;
    int min;
    int max;
};

constexpr SettingRow kRows[] = {
#define BB_SETTING(SYMBOL, ID, NAME, DEFAULT, MIN, MAX) {(ID), (NAME), (DEFAULT), (MIN), (MAX)},
#include "settings_table.h"
#undef BB_SETTING
};
constexpr int kRowCount = int(sizeof kRows / sizeof kRows[0]);

constexpr bool RowsValid()
{
    for (int i = 0; i < kRowCount; ++i) {
        if (kRows[i].id < 0 || kRows[i].min > kRows[i].def || kRows[i].def > kRows[i].max) return false;
        for (int j = i + 1; j < kRowCount; ++j)
            if (kRows[i].id == kRows[j].id) return false;
    }
    return true;
}
static_assert(RowsValid(), "settings table: ids must be unique and >= 0, defaults within their range");

constexpr const char* kUnitPath = "/mnt/userdata/setting.cfg";
constexpr const char* kBackupSuffix = ".bak";
constexpr const char* kHeader = "BBSETTING";
constexpr int kVersion = 1;
constexpr const char* kEndLine = "end";
// The file holds a few hundred short lines at most; anything far larger is not ours.
constexpr off_t kMaxFileSize = 256 * 1024;

struct Store {
    std::mutex lock;
    int values[kRowCount];
    bool loaded = false;
    std::atomic<int> updated{0};
    int debugFlag = 0;
    std::string model;      // ours, from SettingSetDebeg
    std::string tag;        // prefix of our log lines
    std::string fileModel;  // the model named by the file last loaded
    std::string path;       // host path of the file, fixed on first use

    Store() { SetDefaults(); }
    void SetDefaults()
    {
        for (int i = 0; i < kRowCount; ++i) values[i] = kRows[i].def;
    }
    const std::string& Path()
    {
        if (path.empty()) path = BBPath(kUnitPath);
        return path;
    }
};

// Never destroyed: other threads may still read settings while the process exits.
Store& S()
{
    static Store* s = new Store;
    return *s;
}

int RowIndex(int id)
{
    for (int i = 0; i < kRowCount; ++i)
        if (kRows[i].id == id) return i;
    return -1;
}

// Caller holds s.lock (the tag is read from the store).
void Log(Store& s, int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void Log(Store& s, int level, const char* fmt, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (s.tag.empty())
        QOR_Trace("SETTING", level, "%s\n", text);
    else
        QOR_Trace("SETTING", level, "%s: %s\n", s.tag.c_str(), text);
}

// ---------------------------------------------------------------- parsing

struct ParsedFile {
    std::string model;
    struct Entry {
        int id;
        int value;
        bool readable;
        std::string text;  // the value as written, when it could not be read
    };
    std::vector<Entry> entries;        // in file order
    std::vector<int> unreadableLines;  // line numbers skipped
};

bool ParseInt(const char*& p, int* out)
{
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L) return false;
    *out = int(v);
    p = end;
    return true;
}

std::string Trim(const std::string& line)
{
    size_t b = 0, e = line.size();
    while (b < e && (line[b] == ' ' || line[b] == '\t')) ++b;
    while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t' || line[e - 1] == '\r')) --e;
    return line.substr(b, e - b);
}

// Returns false with a short reason when the text is not a settings file of
// our format; values are not range-checked here.
bool ParseSettings(const std::string& text, ParsedFile* out, std::string* why)
{
    if (text.find('\0') != std::string::npos) {
        *why = "binary data";
        return false;
    }
    size_t pos = 0;
    int lineNo = 0;
    bool sawEnd = false;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = Trim(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
        pos = nl == std::string::npos ? text.size() : nl + 1;
        ++lineNo;
        if (lineNo == 1) {
            const size_t hl = std::strlen(kHeader);
            const char* p = line.c_str() + hl;
            int version = 0;
            if (line.compare(0, hl, kHeader) != 0 || (*p != ' ' && *p != '\t') || !ParseInt(p, &version) || *p) {
                *why = "no header";
                return false;
            }
            if (version != kVersion) {
                *why = "unknown version " + std::to_string(version);
                return false;
            }
            continue;
        }
        if (sawEnd) {
            if (line.empty()) continue;
            *why = "text after the end line " + std::to_string(lineNo);
            return false;
        }
        if (line.empty() || line[0] == '#') continue;
        if (line == kEndLine) {
            sawEnd = true;
            continue;
        }
        if (line.compare(0, 6, "model=") == 0) {
            out->model = line.substr(6);
            continue;
        }
        const char* p = line.c_str();
        int id = 0, value = 0;
        if (!ParseInt(p, &id) || *p != '=') {
            out->unreadableLines.push_back(lineNo);
            continue;
        }
        const char* text = ++p;
        bool ok = ParseInt(p, &value);
        if (ok) {
            while (*p == ' ' || *p == '\t') ++p;
            ok = *p == '\0' || *p == '#';
        }
        if (!ok) {
            std::string shown(text, std::strcspn(text, "#"));
            while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\t')) shown.pop_back();
            out->entries.push_back({id, 0, false, shown.substr(0, 32)});
            continue;
        }
        out->entries.push_back({id, value, true, ""});
    }
    if (lineNo == 0) {
        *why = "empty file";
        return false;
    }
    if (!sawEnd) {
        *why = "cut short (no end line)";
        return false;
    }
    return true;
}

std::string Serialize(Store& s)
{
    std::string text = std::string(kHeader) + " " + std::to_string(kVersion) + "\n";
    std::string model = s.model.empty() ? s.fileModel : s.model;
    if (!model.empty()) {
        for (char& c : model)
            if (c == '\n' || c == '\r') c = '_';
        text += "model=" + model + "\n";
    }
    for (int i = 0; i < kRowCount; ++i)
        text += std::to_string(kRows[i].id) + "=" + std::to_string(s.values[i]) + "\t# " + kRows[i].name + "\n";
    text += std::string(kEndLine) + "\n";
    return text;
}

// ---------------------------------------------------------------- files

// 0 with the contents, or an errno (ENOENT: no such file; EFBIG: too large).
int ReadFile(const std::string& path, std::string* text)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    if (!S_ISREG(st.st_mode)) {
        // What is in the file's place, not whatever errno held before.
        ::close(fd);
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    if (st.st_size > kMaxFileSize) {
        ::close(fd);
        return EFBIG;
    }
    text->clear();
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            return err;
        }
        if (n == 0) break;
        text->append(buf, size_t(n));
        if (off_t(text->size()) > kMaxFileSize) {
            ::close(fd);
            return EFBIG;
        }
    }
    ::close(fd);
    return 0;
}

std::string DirOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void MakeDirs(const std::string& dir)
{
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') ::mkdir(dir.substr(0, i).c_str(), 0755);
    }
}

// ---------------------------------------------------------------- loading

struct LoadOutcome {
    int result = SETTING_LOAD_NO_FILE;
    std::string why;  // for CORRUPT and OTHER_MODEL
};

// Reads one file into `values` (all rows; out-of-range values replaced by the
// default with a log line naming the id). Touches the store only on success.
LoadOutcome TryLoad(Store& s, const std::string& path)
{
    LoadOutcome out;
    std::string text;
    int err = ReadFile(path, &text);
    if (err == ENOENT) return out;
    if (err != 0) {
        out.result = SETTING_LOAD_CORRUPT;
        out.why = std::string("unreadable: ") + std::strerror(err);
        return out;
    }
    ParsedFile parsed;
    if (!ParseSettings(text, &parsed, &out.why)) {
        out.result = SETTING_LOAD_CORRUPT;
        return out;
    }
    if (!s.model.empty() && !parsed.model.empty() && parsed.model != s.model) {
        out.result = SETTING_LOAD_OTHER_MODEL;
        out.why = "written for model " + parsed.model + ", this is " + s.model;
        return out;
    }
    int values[kRowCount];
    for (int i = 0; i < kRowCount; ++i) values[i] = kRows[i].def;
    for (int lineNo : parsed.unreadableLines)
        Log(s, -1, "%s: line %d unreadable, skipped", BBUnitPath(path).c_str(), lineNo);
    for (const auto& e : parsed.entries) {
        int idx = RowIndex(e.id);
        if (idx < 0) {
            Log(s, 1, "%s: unknown setting id %d skipped", BBUnitPath(path).c_str(), e.id);
            continue;
        }
        const SettingRow& row = kRows[idx];
        if (!e.readable) {
            Log(s, -1, "%s: setting %d (%s) value '%s' unreadable, using default %d", BBUnitPath(path).c_str(), row.id,
                row.name, e.text.c_str(), row.def);
            values[idx] = row.def;
            continue;
        }
        if (e.value < row.min || e.value > row.max) {
            Log(s, -1, "%s: setting %d (%s) value %d out of range %d..%d, using default %d", BBUnitPath(path).c_str(),
                row.id, row.name, e.value, row.min, row.max, row.def);
            values[idx] = row.def;
            continue;
        }
        values[idx] = e.value;
    }
    std::memcpy(s.values, values, sizeof values);
    s.fileModel = parsed.model;
    out.result = SETTING_LOAD_OK;
    return out;
}

void LogOutcome(Store& s, const std::string& hostPath, const LoadOutcome& o, const char* then)
{
    const std::string path = BBUnitPath(hostPath);
    switch (o.result) {
        case SETTING_LOAD_NO_FILE:
            Log(s, 0, "%s: no settings file, %s", path.c_str(), then);
            break;
        case SETTING_LOAD_CORRUPT:
            Log(s, -1, "%s: corrupt settings file (%s), %s", path.c_str(), o.why.c_str(), then);
            break;
        case SETTING_LOAD_OTHER_MODEL:
            Log(s, -1, "%s: settings file %s, %s", path.c_str(), o.why.c_str(), then);
            break;
        default:
            if (s.debugFlag > 0) Log(s, 0, "%s: loaded", path.c_str());
            break;
    }
}

int LoadLocked(Store& s)
{
    const std::string& path = s.Path();
    LoadOutcome o = TryLoad(s, path);
    if (o.result != SETTING_LOAD_OK) {
        s.SetDefaults();
        s.fileModel.clear();
    }
    LogOutcome(s, path, o, "using defaults");
    s.loaded = true;
    return o.result;
}

int BackupLoadLocked(Store& s)
{
    const std::string path = s.Path();
    LoadOutcome o = TryLoad(s, path);
    s.loaded = true;
    if (o.result == SETTING_LOAD_OK) {
        LogOutcome(s, path, o, "");
        return SETTING_BACKUP_MAIN;
    }
    if (o.result == SETTING_LOAD_OTHER_MODEL) {
        s.SetDefaults();
        s.fileModel.clear();
        LogOutcome(s, path, o, "using defaults");
        return SETTING_BACKUP_DEFAULTS;
    }
    const std::string backup = path + kBackupSuffix;
    LoadOutcome b = TryLoad(s, backup);
    if (b.result == SETTING_LOAD_OK) {
        LogOutcome(s, path, o, "trying the backup copy");
        Log(s, -1, "%s: loaded the backup copy", BBUnitPath(backup).c_str());
        return SETTING_BACKUP_COPY;
    }
    s.SetDefaults();
    s.fileModel.clear();
    // A missing file with no backup is the first start: one info line only.
    if (o.result == SETTING_LOAD_NO_FILE && b.result == SETTING_LOAD_NO_FILE) {
        LogOutcome(s, path, o, "using defaults");
    } else {
        LogOutcome(s, path, o, "trying the backup copy");
        LogOutcome(s, backup, b, "using defaults");
    }
    return SETTING_BACKUP_DEFAULTS;
}

// Every access to the values loads the saved settings first, so that a save
// before any load never writes the defaults over the user's file.
void EnsureLoaded(Store& s)
{
    if (!s.loaded) BackupLoadLocked(s);
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

void SettingSetDebeg(int flag, const char* model, const char* tag)
{
    Store& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.debugFlag = flag;
    s.model = model ? model : "";
    s.tag = tag ? tag : "";
}

int SettingBackupLoad(void)
{
    Store& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    return BackupLoadLocked(s);
}

int IsSystemSettingLoad(void)
{
    Store& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    return s.loaded ? 1 : 0;
}

// The argument tells on the unit whether the card is ready; the settings live
// in the unit's own storage here, so it does not change where they are read.
int SettingLoad(int arg)
{
    Store& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    return LoadLocked(s);
}

int SettingSave(int arg)
{
    Store& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    EnsureLoaded(s);
    const std::string path = s.Path();
    MakeDirs(DirOf(path));

    // Keep the file being replaced as the backup, unless it is corrupt: a bad
    // file must not push out the last good copy.
    std::string old;
    ParsedFile parsed;
    std::string why;
    if (ReadFile(path, &old) == 0 && ParseSettings(old, &parsed, &why)) {
        const std::string backup = path + kBackupSuffix;
        if (!BBReplaceFile(backup, old))
            Log(s, -1, "%s: backup copy not written: %s", BBUnitPath(backup).c_str(), std::strerror(errno));
    }

    if (!BBReplaceFile(path, Serialize(s))) {
        Log(s, -1, "%s: save failed: %s (the previous file is unchanged)", BBUnitPath(path).c_str(),
            std::strerror(errno));
        return -1;
    }
    if (s.debugFlag > 0) Log(s, 0, "%s: saved", BBUnitPath(path).c_str());
    return 1;
}

int MakeDefaultSetting(void)
{
    Store& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.SetDefaults();
    // Defaults are a complete set of values: no later lazy load replaces them.
    s.loaded = true;
    return 1;
}

// ---------------------------------------------------------------- by id

int GetSettingValue(int id)
{
    int idx = RowIndex(id);
    if (idx < 0) return -1;
    Store& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    EnsureLoaded(s);
    return s.values[idx];
}

int SaveSettingValue(int id, int value)
{
    Store& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    int idx = RowIndex(id);
    if (idx < 0) {
        Log(s, -1, "refused: unknown setting id %d (value %d)", id, value);
        return -1;
    }
    const SettingRow& row = kRows[idx];
    if (value < row.min || value > row.max) {
        Log(s, -1, "refused: setting %d (%s) value %d out of range %d..%d", id, row.name, value, row.min, row.max);
        return 0;
    }
    EnsureLoaded(s);
    s.values[idx] = value;
    return 1;
}

int GetSettingDefaultValue(int id)
{
    int idx = RowIndex(id);
    return idx < 0 ? -1 : kRows[idx].def;
}

int SettingValueAllowed(int id, int value)
{
    const int idx = RowIndex(id);
    return idx >= 0 && value >= kRows[idx].min && value <= kRows[idx].max ? 1 : 0;
}

int CloseSetting(int arg)
{
    return IsSettingUpdate() ? SettingSave(arg) : 1;
}

void SettingSetWifiPassword(void) {}

// ---------------------------------------------------------------- updated flag

// The flag is the callers' marker; SettingSave leaves it as it is.
void SetSettingUpdate(void)
{
    S().updated.store(1);
}
int IsSettingUpdate(void)
{
    return S().updated.load();
}
void ClearSettingUpdate(void)
{
    S().updated.store(0);
}

const char* SettingFilePath(void)
{
    Store& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    return s.Path().c_str();
}

void SettingResetForTest(void)
{
    Store& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.SetDefaults();
    s.loaded = false;
    s.updated.store(0);
    s.debugFlag = 0;
    s.model.clear();
    s.tag.clear();
    s.fileModel.clear();
    s.path.clear();
}
