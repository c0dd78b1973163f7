#include "cmd_runner.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"

extern char** environ;

namespace {

// ---------------------------------------------------------------- logging

int CmdLevel()
{
    const char* v = std::getenv("BB_DEBUG_CMD");
    return v && *v ? std::atoi(v) : 0;
}

void CmdLog(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void CmdLog(int level, const char* fmt, ...)
{
    if (level > CmdLevel()) return;
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    // One write per line so lines of several threads do not interleave.
    std::fprintf(stdout, "[CMD] %s\n", buf);
    std::fflush(stdout);
}

std::string JoinForLog(const std::vector<std::string>& argv, const std::vector<size_t>& hidden)
{
    std::string s;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i) s += ' ';
        bool secret = false;
        for (size_t h : hidden) secret = secret || h == i;
        s += secret ? std::string("***") : argv[i];
    }
    return s;
}

std::string BaseName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---------------------------------------------------------------- commands

// Where an output descriptor (1 or 2) of the command goes.
struct Target {
    enum Kind { Inherit, Capture, File } kind = Inherit;
    int index = 0;  // Inherit: our descriptor; File: index into Command::files
};

struct Command {
    struct OutFile {
        std::string path;  // host path, already mapped
        bool append = false;
    };
    std::vector<std::string> argv;
    std::vector<OutFile> files;
    Target target[3];  // [1] stdout, [2] stderr
    bool background = false;
};

void DefaultTargets(Command* cmd, bool capture)
{
    cmd->target[1].kind = capture ? Target::Capture : Target::Inherit;
    cmd->target[1].index = 1;
    cmd->target[2].kind = Target::Inherit;
    cmd->target[2].index = 2;
}

// ---------------------------------------------------------------- host-mode parsing

// One word of the line as the shell would see it after quote removal.
// `pattern` is the same word for glob(3): characters that were quoted or
// escaped carry a backslash so that only unquoted *, ? and [ match.
struct Word {
    std::string text;
    std::string pattern;
    bool glob = false;
    bool started = false;  // "" is a word too
    bool quoted = false;
};

struct ParsedLine {
    std::vector<Word> words;
    struct Redir {
        int fd = 1;
        enum { Out, Append, Dup } op = Out;
        int dupFd = 1;
        Word target;
    };
    // Words and redirections in line order: redirections apply left to right.
    std::vector<Redir> redirs;
    bool background = false;
};

bool IsGlobChar(char c)
{
    return c == '*' || c == '?' || c == '[';
}

void AddLiteral(Word* w, char c)
{
    w->text += c;
    if (IsGlobChar(c) || c == '\\' || c == ']') w->pattern += '\\';
    w->pattern += c;
    w->started = true;
}

void AddUnquoted(Word* w, char c)
{
    w->text += c;
    w->pattern += c;
    w->started = true;
    if (IsGlobChar(c)) w->glob = true;
}

bool DollarExpands(const std::string& s, size_t i)
{
    // s[i] == '$': a shell would expand $NAME, ${..}, $(..), $1, $?, $$ ...
    if (i + 1 >= s.size()) return false;
    char n = s[i + 1];
    return std::isalnum(static_cast<unsigned char>(n)) || n == '_' || n == '{' || n == '(' ||
           std::strchr("?$!#@*-", n) != nullptr;
}

class Lexer {
public:
    explicit Lexer(const std::string& line) : s_(line) {}

    // Fills *out; on failure *why says what was not accepted.
    bool Parse(ParsedLine* out, std::string* why)
    {
        Word cur;
        bool pendingRedir = false;
        ParsedLine::Redir redir;
        auto finishWord = [&]() {
            if (!cur.started) return;
            if (pendingRedir) {
                redir.target = cur;
                out->redirs.push_back(redir);
                pendingRedir = false;
            } else {
                out->words.push_back(cur);
            }
            cur = Word();
        };
        size_t i = 0;
        while (i < s_.size()) {
            char c = s_[i];
            if (c == ' ' || c == '\t') {
                finishWord();
                ++i;
                continue;
            }
            if (c == '\'') {
                size_t end = s_.find('\'', i + 1);
                if (end == std::string::npos) return Fail(why, "unterminated single quote");
                for (size_t k = i + 1; k < end; ++k) AddLiteral(&cur, s_[k]);
                cur.started = cur.quoted = true;
                i = end + 1;
                continue;
            }
            if (c == '"') {
                size_t k = i + 1;
                for (;; ++k) {
                    if (k >= s_.size()) return Fail(why, "unterminated double quote");
                    char d = s_[k];
                    if (d == '"') break;
                    if (d == '`') return Fail(why, "backticks are not supported");
                    if (d == '$' && DollarExpands(s_, k)) return Fail(why, "'$' expansion is not supported");
                    if (d == '\\' && k + 1 < s_.size() && std::strchr("\"\\$`\n", s_[k + 1])) {
                        ++k;
                        d = s_[k];
                    }
                    AddLiteral(&cur, d);
                }
                cur.started = cur.quoted = true;
                i = k + 1;
                continue;
            }
            if (c == '\\') {
                if (i + 1 >= s_.size()) return Fail(why, "trailing backslash");
                AddLiteral(&cur, s_[i + 1]);
                cur.quoted = true;
                i += 2;
                continue;
            }
            if (c == '#' && !cur.started) break;  // comment to the end of the line
            if (c == '\n' || c == '\r') return Fail(why, "several lines are not supported");
            if (c == ';') return Fail(why, "';' is not supported");
            if (c == '|') return Fail(why, "'|' is not supported");
            if (c == '<') return Fail(why, "'<' is not supported");
            if (c == '(' || c == ')') return Fail(why, "'(' and ')' are not supported");
            if (c == '`') return Fail(why, "backticks are not supported");
            if (c == '$' && DollarExpands(s_, i)) return Fail(why, "'$' expansion is not supported");
            if (c == '&') {
                if (i + 1 < s_.size() && s_[i + 1] == '&') return Fail(why, "'&&' is not supported");
                if (s_.find_first_not_of(" \t", i + 1) != std::string::npos)
                    return Fail(why, "'&' is supported only at the end");
                finishWord();
                out->background = true;
                break;
            }
            if (c == '>') {
                if (pendingRedir) return Fail(why, "redirection without a file");
                // "2>" : the digits just before '>' name the descriptor.
                int fd = 1;
                if (cur.started) {
                    if (cur.quoted || cur.text.find_first_not_of("0123456789") != std::string::npos) {
                        finishWord();
                    } else {
                        fd = std::atoi(cur.text.c_str());
                        cur = Word();
                    }
                }
                if (fd != 1 && fd != 2) return Fail(why, "only descriptors 1 and 2 can be redirected");
                redir = ParsedLine::Redir();
                redir.fd = fd;
                ++i;
                if (i < s_.size() && s_[i] == '>') {
                    redir.op = ParsedLine::Redir::Append;
                    ++i;
                } else if (i < s_.size() && s_[i] == '&') {
                    ++i;
                    if (i >= s_.size() || (s_[i] != '1' && s_[i] != '2') ||
                        (i + 1 < s_.size() && !std::strchr(" \t>&", s_[i + 1])))
                        return Fail(why, "only '>&1' and '>&2' are supported");
                    redir.op = ParsedLine::Redir::Dup;
                    redir.dupFd = s_[i] - '0';
                    out->redirs.push_back(redir);
                    ++i;
                    continue;
                } else if (i < s_.size() && s_[i] == '|') {
                    return Fail(why, "'>|' is not supported");
                }
                pendingRedir = true;
                continue;
            }
            AddUnquoted(&cur, c);
            ++i;
        }
        finishWord();
        if (pendingRedir) return Fail(why, "redirection without a file");
        if (out->words.empty()) return Fail(why, "no command");
        return true;
    }

private:
    static bool Fail(std::string* why, const char* text)
    {
        *why = text;
        return false;
    }
    const std::string& s_;
};

std::string GlobEscape(const std::string& s)
{
    std::string r;
    for (char c : s) {
        if (IsGlobChar(c) || c == '\\' || c == ']') r += '\\';
        r += c;
    }
    return r;
}

// Absolute paths, and the "if=/dev/x" form of dd-style options, point into
// the sandbox before they reach a fake.
std::string MapUnitPath(const std::string& path)
{
    return BBPath(BBNormalUnitPath(path));
}

std::string MapArgument(const std::string& arg)
{
    if (!arg.empty() && arg[0] == '/') return MapUnitPath(arg);
    size_t eq = arg.find('=');
    if (eq != std::string::npos && eq > 0 && eq + 1 < arg.size() && arg[eq + 1] == '/') {
        bool name = !std::isdigit(static_cast<unsigned char>(arg[0]));
        for (size_t k = 0; k < eq && name; ++k)
            name = std::isalnum(static_cast<unsigned char>(arg[k])) || arg[k] == '_';
        if (name) return arg.substr(0, eq + 1) + MapUnitPath(arg.substr(eq + 1));
    }
    return arg;
}

std::string MapRedirTarget(const std::string& path)
{
    // The host's null device is harmless and has no sandbox stand-in.
    const std::string unit = BBNormalUnitPath(path);
    if (unit == "/dev/null") return unit;
    return BBPath(unit);
}

void ExpandWord(const Word& w, std::vector<std::string>* out)
{
    if (w.glob) {
        std::string pattern = w.pattern;
        if (!pattern.empty() && pattern[0] == '/' && BBHostMode())
            pattern = GlobEscape(BBRoot()) + BBNormalUnitPath(BBUnitPath(pattern));
        glob_t g;
        std::memset(&g, 0, sizeof g);
        if (glob(pattern.c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0) {
            for (size_t k = 0; k < g.gl_pathc; ++k) out->push_back(MapArgument(g.gl_pathv[k]));
            globfree(&g);
            return;
        }
        globfree(&g);
    }
    out->push_back(MapArgument(w.text));
}

// ---------------------------------------------------------------- running

// Moves a descriptor above 2 so that setting up 1 and 2 in the child can
// never clobber a source.
int AboveStdio(int fd)
{
    if (fd < 0 || fd > 2) return fd;
    int hi = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return hi;
}

struct Prepared {
    std::vector<int> fileFds;
    int pipeRead = -1;
    int pipeWrite = -1;
    int src[3] = {-1, -1, -1};
    std::vector<int> owned;  // closed by the parent afterwards

    ~Prepared()
    {
        for (int fd : owned) close(fd);
        if (pipeRead >= 0) close(pipeRead);
    }
};

bool OpenTargets(const Command& cmd, Prepared* p)
{
    for (const auto& f : cmd.files) {
        int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (f.append ? O_APPEND : O_TRUNC);
        int fd = AboveStdio(open(f.path.c_str(), flags, 0644));
        if (fd < 0) {
            CmdLog(-1, "cannot open %s: %s", BBUnitPath(f.path).c_str(), std::strerror(errno));
            return false;
        }
        p->fileFds.push_back(fd);
        p->owned.push_back(fd);
    }
    for (int n = 1; n <= 2; ++n) {
        const Target& t = cmd.target[n];
        if (t.kind == Target::Capture && p->pipeWrite < 0) {
            int fds[2];
            if (pipe2(fds, O_CLOEXEC) != 0) return false;
            p->pipeRead = AboveStdio(fds[0]);
            p->pipeWrite = AboveStdio(fds[1]);
            p->owned.push_back(p->pipeWrite);
        }
        switch (t.kind) {
            case Target::Capture:
                p->src[n] = p->pipeWrite;
                break;
            case Target::File:
                p->src[n] = p->fileFds[size_t(t.index)];
                break;
            case Target::Inherit:
                if (t.index == n) {
                    p->src[n] = n;
                } else {
                    int fd = fcntl(t.index, F_DUPFD_CLOEXEC, 3);
                    if (fd < 0) return false;
                    p->src[n] = fd;
                    p->owned.push_back(fd);
                }
                break;
        }
    }
    return true;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ExecChild(const Prepared& p, const char* file, char* const* argv, char* const* envp, bool searchPath)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);
    sigaction(SIGCHLD, &dfl, nullptr);
    for (int n = 1; n <= 2; ++n) {
        if (p.src[n] != n && dup2(p.src[n], n) < 0) _exit(127);
    }
    if (searchPath) {
        execvp(file, argv);
    } else {
        execve(file, argv, envp);
    }
    _exit(127);
}

int WaitStatus(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Runs `file` with the command's argv and redirections. searchPath: execvp
// (unit only); otherwise `file` is a full path run with `env`.
int Spawn(const Command& cmd, const std::string& file, bool searchPath, const std::vector<std::string>* env,
          std::string* out)
{
    Prepared p;
    if (!OpenTargets(cmd, &p)) return -1;

    std::vector<char*> argv;
    for (const auto& a : cmd.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (env) {
        for (const auto& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }

    pid_t pid = fork();
    if (pid < 0) {
        CmdLog(-1, "fork failed: %s", std::strerror(errno));
        return -1;
    }
    if (pid == 0) {
        if (cmd.background) {
            // Detach: the middle process exits at once, the tool is
            // re-parented and never left as our zombie.
            pid_t g = fork();
            if (g != 0) _exit(g < 0 ? 127 : 0);
        }
        ExecChild(p, file.c_str(), argv.data(), env ? envp.data() : environ, searchPath);
    }
    for (int fd : p.owned) close(fd);
    p.owned.clear();
    if (p.pipeRead >= 0 && out) {
        char buf[4096];
        for (;;) {
            ssize_t n = read(p.pipeRead, buf, sizeof buf);
            if (n > 0) {
                out->append(buf, size_t(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
    }
    int rc = WaitStatus(pid);
    if (cmd.background) return rc == 0 ? 0 : -1;
    return rc;
}

bool WriteAll(int fd, const std::string& s)
{
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// The shell's echo: options -n (no newline), -e (escapes), -E (none).
std::string EchoText(const std::vector<std::string>& argv)
{
    bool newline = true, escapes = false;
    size_t i = 1;
    for (; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a.size() < 2 || a[0] != '-' || a.find_first_not_of("neE", 1) != std::string::npos) break;
        for (size_t k = 1; k < a.size(); ++k) {
            if (a[k] == 'n') newline = false;
            if (a[k] == 'e') escapes = true;
            if (a[k] == 'E') escapes = false;
        }
    }
    std::string text;
    for (size_t first = i; i < argv.size(); ++i) {
        if (i > first) text += ' ';
        if (!escapes) {
            text += argv[i];
            continue;
        }
        const std::string& a = argv[i];
        for (size_t k = 0; k < a.size(); ++k) {
            if (a[k] != '\\' || k + 1 >= a.size()) {
                text += a[k];
                continue;
            }
            char e = a[++k];
            switch (e) {
                case 'n':
                    text += '\n';
                    break;
                case 't':
                    text += '\t';
                    break;
                case 'r':
                    text += '\r';
                    break;
                case '\\':
                    text += '\\';
                    break;
                case 'c':
                    return text;  // no further output
                case '0': {
                    int v = 0, d = 0;
                    while (d < 3 && k + 1 < a.size() && a[k + 1] >= '0' && a[k + 1] <= '7') {
                        v = v * 8 + (a[++k] - '0');
                        ++d;
                    }
                    text += char(v);
                    break;
                }
                default:
                    text += '\\';
                    text += e;
                    break;
            }
        }
    }
    if (newline) text += '\n';
    return text;
}

// "echo" in host mode: the text goes where descriptor 1 points. A plain
// "> file" replaces the content the way a sysfs write does, so a reader of
// the simulated board never sees an empty file.
int RunEcho(const Command& cmd, std::string* out)
{
    const std::string text = EchoText(cmd.argv);
    const Target& t = cmd.target[1];
    if (t.kind == Target::Capture) {
        if (out) out->append(text);
        return 0;
    }
    if (t.kind == Target::Inherit) {
        if (t.index == 1) std::fflush(stdout);
        return WriteAll(t.index, text) ? 0 : 1;
    }
    const Command::OutFile& f = cmd.files[size_t(t.index)];
    size_t slash = f.path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && BBHostMode()) {
        std::string dir = f.path.substr(0, slash);
        if (dir.compare(0, BBRoot().size(), BBRoot()) == 0) BBMakeDirs(dir);
    }
    if (!f.append && f.path != "/dev/null") {
        if (!BBWriteFile(f.path, text)) {
            CmdLog(-1, "echo: cannot write %s: %s", BBUnitPath(f.path).c_str(), std::strerror(errno));
            return 1;
        }
        return 0;
    }
    int fd = open(f.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        CmdLog(-1, "echo: cannot open %s: %s", BBUnitPath(f.path).c_str(), std::strerror(errno));
        return 1;
    }
    bool ok = WriteAll(fd, text);
    close(fd);
    return ok ? 0 : 1;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program a host-mode command may run: the fake in sim/bin, or one of
// the sandbox's own installed programs. "" when neither exists.
std::string ResolveHostTool(const std::string& tool)
{
    const std::string base = BaseName(tool);
    if (base.empty() || base == "." || base == "..") return std::string();
    const std::string fake = BBPath("/sim/bin/" + base);
    if (IsExecutableFile(fake)) return fake;
    if (tool[0] == '/') {
        const std::string mapped = MapUnitPath(tool);
        if (BBUnitPath(mapped).compare(0, 18, "/mnt/blackbox/bin/") == 0 && IsExecutableFile(mapped)) return mapped;
    }
    return std::string();
}

std::vector<std::string> HostEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, "BB_ROOT=", 8) == 0) continue;
        env.emplace_back(*e);
    }
    env.push_back("BB_ROOT=" + BBRoot());
    return env;
}

// Host mode: argv is final (paths mapped), redirections resolved.
int RunHost(Command cmd, const std::vector<size_t>& hidden, std::string* out)
{
    const std::string tool = cmd.argv[0];
    if (BaseName(tool) == "echo" && (tool == "echo" || tool == "/bin/echo" || tool == "/usr/bin/echo")) {
        if (cmd.background) {
            RunEcho(cmd, nullptr);
            return 0;
        }
        return RunEcho(cmd, out);
    }
    const std::string path = ResolveHostTool(tool);
    if (path.empty()) {
        CmdLog(-1, "refused: %s (no fake in sim/bin)", BaseName(tool).c_str());
        return -1;
    }
    cmd.argv[0] = path;
    const std::vector<std::string> env = HostEnvironment();
    int rc = Spawn(cmd, path, false, &env, out);
    if (rc != 0) CmdLog(1, "%s: exit %d", JoinForLog(cmd.argv, hidden).c_str(), rc);
    return rc;
}

int HostSystem(const std::string& line, std::string* out)
{
    ParsedLine parsed;
    std::string why;
    if (!Lexer(line).Parse(&parsed, &why)) {
        CmdLog(-1, "refused: %s: %s", why.c_str(), line.c_str());
        return -1;
    }
    Command cmd;
    DefaultTargets(&cmd, out != nullptr && !parsed.background);
    cmd.background = parsed.background;
    // argv[0] stays as written: it names the tool, it is not a board path.
    cmd.argv.push_back(parsed.words[0].text);
    for (size_t k = 1; k < parsed.words.size(); ++k) ExpandWord(parsed.words[k], &cmd.argv);
    for (const auto& r : parsed.redirs) {
        Target t;
        if (r.op == ParsedLine::Redir::Dup) {
            t = cmd.target[r.dupFd];
        } else {
            Command::OutFile f;
            f.path = MapRedirTarget(r.target.text);
            f.append = r.op == ParsedLine::Redir::Append;
            cmd.files.push_back(f);
            t.kind = Target::File;
            t.index = int(cmd.files.size() - 1);
        }
        cmd.target[r.fd] = t;
    }
    return RunHost(std::move(cmd), {}, out);
}

}  // namespace

int BBSystem(const std::string& commandLine)
{
    return BBSystemOutput(commandLine, nullptr);
}

int BBSystemOutput(const std::string& commandLine, std::string* out)
{
    if (out) out->clear();
    CmdLog(1, "run: %s", commandLine.c_str());
    if (BBHostMode()) return HostSystem(commandLine, out);
    Command cmd;
    DefaultTargets(&cmd, out != nullptr);
    cmd.argv = {"/bin/sh", "-c", commandLine};
    return Spawn(cmd, "/bin/sh", false, nullptr, out);
}

int BBRunArgv(const std::vector<std::string>& argv, std::string* out)
{
    return BBRunArgv(argv, out, {});
}

int BBRunArgv(const std::vector<std::string>& argv, std::string* out, const std::vector<size_t>& hidden)
{
    if (out) out->clear();
    if (argv.empty() || argv[0].empty()) {
        CmdLog(-1, "refused: empty command");
        return -1;
    }
    CmdLog(1, "run: %s", JoinForLog(argv, hidden).c_str());
    Command cmd;
    DefaultTargets(&cmd, out != nullptr);
    if (BBHostMode()) {
        cmd.argv.push_back(argv[0]);
        for (size_t k = 1; k < argv.size(); ++k) cmd.argv.push_back(MapArgument(argv[k]));
        return RunHost(std::move(cmd), hidden, out);
    }
    cmd.argv = argv;
    return Spawn(cmd, argv[0], true, nullptr, out);
}
