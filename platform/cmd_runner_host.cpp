// The host's command runner: no line ever reaches a shell (cmd_runner.h).
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"
#include "cmd_runner_spawn.h"
#include "file_write.h"
#include "power_model.h"

// HostEnvironment copies this list when a tool is started.
extern char** environ;

using namespace cmdrunner;

namespace {

// One word of the line as the shell would see it after quote removal.
// `pattern` is the same word for glob(3): characters that were quoted or
// escaped carry a backslash so that only unquoted *, ? and [ match.
struct Word {
    std::string text;
    std::string pattern;
    bool glob = false;
    bool started = false;  // "" is a word too
    // Set by quotes and by a backslash. Parse needs it at '>': in 2>f the 2 names a descriptor, in
    // "2">f it is an ordinary argument.
    bool quoted = false;
};

// What Lexer::Parse makes of a line and HostSystem turns into a Command. After a failed Parse it
// may be partly filled, so it must not be used then.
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

// For quoted or escaped characters: a quoted * gives text "*" and pattern "\*", and leaves glob
// unset. ']' is escaped too, so that a quoted one cannot close an unquoted '['.
void AddLiteral(Word* w, char c)
{
    w->text += c;
    if (IsGlobChar(c) || c == '\\' || c == ']') w->pattern += '\\';
    w->pattern += c;
    w->started = true;
}

// For characters outside quotes. A ']' alone does not set glob, because without a '[' there is
// nothing to match.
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
    // A '$' before any other character, such as a blank or '%', stays an ordinary character, as
    // does one at the end of the line ("5$").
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
        // One pass over the line with three pieces of state: the word being built, whether a '>'
        // still waits for its file, and that redirection.
        Word cur;
        bool pendingRedir = false;
        ParsedLine::Redir redir;
        // Ends the current word, if there is one, and files it as the target of a waiting
        // redirection or else as an argument. Quotes do not call it, so a"b"'c' grows into the
        // single word abc.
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
                // Set here as well as in AddLiteral, because '' adds no character and must still
                // yield an empty argument.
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
                    // An escaped dollar never gets here: the backslash branch below consumes both
                    // characters in one step.
                    if (d == '$' && DollarExpands(s_, k)) return Fail(why, "'$' expansion is not supported");
                    // Inside double quotes a backslash disappears only before these characters. In
                    // "a\tb" it stays in the word, which lets echo -e interpret it later.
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
            // Only at the start of a word: a#b keeps its '#'.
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
                // Only blanks may follow, so "tool &  " is accepted and "a & b" is refused.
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
                // 2>err has "2" as the current word, which becomes the descriptor and is no
                // argument. With log2>x the word holds letters, so it is finished as an argument
                // and descriptor 1 is redirected. 3>x is refused below.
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
                    // The digit must be the whole descriptor: after it only the end of the line, a
                    // blank, '>' or '&' may come, so >&12 is refused.
                    if (i >= s_.size() || (s_[i] != '1' && s_[i] != '2') ||
                        (i + 1 < s_.size() && !std::strchr(" \t>&", s_[i + 1])))
                        return Fail(why, "only '>&1' and '>&2' are supported");
                    redir.op = ParsedLine::Redir::Dup;
                    redir.dupFd = s_[i] - '0';
                    // Stored at once, since a duplication has no file word to wait for.
                    out->redirs.push_back(redir);
                    ++i;
                    continue;
                } else if (i < s_.size() && s_[i] == '|') {
                    return Fail(why, "'>|' is not supported");
                }
                // The next finished word becomes the file. Blanks in between do no harm, because
                // finishWord ignores a word that has not started.
                pendingRedir = true;
                continue;
            }
            AddUnquoted(&cur, c);
            ++i;
        }
        finishWord();
        if (pendingRedir) return Fail(why, "redirection without a file");
        // Reached also by a line that holds only redirections, such as "> file".
        if (out->words.empty()) return Fail(why, "no command");
        return true;
    }

private:
    static bool Fail(std::string* why, const char* text)
    {
        *why = text;
        return false;
    }
    // A reference, so the line must outlive the Lexer. HostSystem uses a temporary Lexer within
    // one statement.
    const std::string& s_;
};

// Makes a literal path usable as the front of a glob pattern: /tmp/a[1] becomes /tmp/a\[1\], so
// special characters in the sandbox root match only themselves.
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
    // For NAME=/path only the part after '=' is mapped. NAME must be letters, digits and
    // underscores and not begin with a digit, so if=/dev/x is mapped while --file=/x and 2=/x pass
    // unchanged.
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
    // Left unmapped, which is also how RunEcho recognises it.
    if (unit == "/dev/null") return unit;
    return BBPath(unit);
}

void ExpandWord(const Word& w, std::vector<std::string>* out)
{
    if (w.glob) {
        // An absolute pattern is moved under the sandbox root before matching, otherwise glob
        // would list the host's own files. The root is escaped, the rest keeps its wildcards.
        std::string pattern = w.pattern;
        if (!pattern.empty() && pattern[0] == '/')
            pattern = GlobEscape(BBRoot()) + BBNormalUnitPath(BBUnitPath(pattern));
        glob_t g;
        // Zeroed so that globfree below has no stray pointer to release when glob fails.
        std::memset(&g, 0, sizeof g);
        // With flags 0 the backslashes in the pattern act as escapes and the matches come back
        // sorted. When nothing matches, the word is passed on as written, as a shell does.
        if (glob(pattern.c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0) {
            for (size_t k = 0; k < g.gl_pathc; ++k) out->push_back(MapArgument(g.gl_pathv[k]));
            globfree(&g);
            return;
        }
        globfree(&g);
    }
    out->push_back(MapArgument(w.text));
}

// The shell's echo: options -n (no newline), -e (escapes), -E (none).
std::string EchoText(const std::vector<std::string>& argv)
{
    bool newline = true, escapes = false;
    size_t i = 1;
    for (; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // An argument counts as options only if every letter after '-' is n, e or E. A lone "-" or
        // "-nx" is text and ends the options. Of several e and E the last one wins.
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
            // A backslash at the very end of an argument has nothing to escape and is printed.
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
                    // Drops the rest of this argument, the arguments after it and the final
                    // newline.
                    return text;  // no further output
                case '0': {
                    int v = 0, d = 0;
                    // Takes at most three octal digits after the 0: \0101 gives 1*64 + 0*8 + 1 =
                    // 65, the letter A. With no digits a NUL byte is added.
                    while (d < 3 && k + 1 < a.size() && a[k + 1] >= '0' && a[k + 1] <= '7') {
                        v = v * 8 + (a[++k] - '0');
                        ++d;
                    }
                    text += char(v);
                    break;
                }
                // An unknown escape keeps its backslash.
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

// An echo into a board file (a unit path under /sys or /proc) is also
// recorded, a line each, in sim/sysfs.log: "echo TEXT > PATH", so that a
// sequence of writes to one attribute can be seen afterwards.
void RecordBoardEcho(const std::string& text, const Command::OutFile& f)
{
    // The path in f is already a sandbox path, so it is turned back before the prefixes are
    // compared and before it is logged.
    const std::string unitPath = BBUnitPath(f.path);
    if (unitPath.compare(0, 5, "/sys/") != 0 && unitPath.compare(0, 6, "/proc/") != 0) return;
    std::string shown = text;
    // Echo's own newline would split the record, since the line adds one after the path.
    if (!shown.empty() && shown.back() == '\n') shown.pop_back();
    const std::string line = "echo " + shown + (f.append ? " >> " : " > ") + unitPath + "\n";
    int fd = open(BBPath("/sim/sysfs.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // The record is only an aid: if the log cannot be opened, the echo itself still goes on.
    if (fd < 0) return;
    BBWriteAll(fd, line);
    close(fd);
}

// "echo" in host mode: the text goes where descriptor 1 points. A plain
// "> file" replaces the content the way a sysfs write does, so a reader of
// the simulated board never sees an empty file.
int RunEcho(const Command& cmd, std::string* out)
{
    const std::string text = EchoText(cmd.argv);
    // The meaning of index depends on kind: a descriptor number for Inherit, a position in
    // cmd.files for File.
    const Target& t = cmd.target[1];
    if (t.kind == Target::Capture) {
        if (out) out->append(text);
        return 0;
    }
    if (t.kind == Target::Inherit) {
        // Text still in the stdio buffer must go out first, because the write below bypasses that
        // buffer and would overtake it.
        if (t.index == 1) std::fflush(stdout);
        return BBWriteAll(t.index, text) ? 0 : 1;
    }
    const Command::OutFile& f = cmd.files[size_t(t.index)];
    // Recorded before the write, so the entry is in the log even while a write to the power state
    // has not yet returned, or if the write fails.
    RecordBoardEcho(text, f);
    size_t slash = f.path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        std::string dir = f.path.substr(0, slash);
        // Directories are created only below the sandbox root. For /dev/null the directory is
        // /dev, which fails this test when the root lies elsewhere.
        if (dir.compare(0, BBRoot().size(), BBRoot()) == 0) BBMakeDirs(dir);
    }
    // Only replacing writes reach the power model. Appends and /dev/null take the open() path
    // below.
    if (!f.append && f.path != "/dev/null") {
        if (!BBWriteFile(f.path, text)) {
            Log(-1, "echo: cannot write %s: %s", BBUnitPath(f.path).c_str(), std::strerror(errno));
            return 1;
        }
        // The board acts on some attributes: "mem" into the power state
        // returns only once the simulated SoC wakes again.
        PowerModelBoardWrite(BBUnitPath(f.path), text);
        return 0;
    }
    int fd = open(f.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log(-1, "echo: cannot open %s: %s", BBUnitPath(f.path).c_str(), std::strerror(errno));
        return 1;
    }
    bool ok = BBWriteAll(fd, text);
    close(fd);
    return ok ? 0 : 1;
}

// stat follows symbolic links, so a link to an executable file counts. The S_ISREG test keeps out
// directories, whose execute bit means something else.
bool IsExecutableFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program a host-mode command may run: the fake in sim/bin, or one of
// the sandbox's own installed programs. "" when neither exists.
std::string ResolveHostTool(const std::string& tool)
{
    // Only the last path component selects the fake: /sbin/tool and tool both lead to
    // /sim/bin/tool, and a fake wins over an installed program.
    const std::string base = BaseName(tool);
    if (base.empty() || base == "." || base == "..") return std::string();
    const std::string fake = BBPath("/sim/bin/" + base);
    if (IsExecutableFile(fake)) return fake;
    if (tool[0] == '/') {
        const std::string mapped = MapUnitPath(tool);
        // The prefix, 18 characters long, is compared with the mapped path turned back into a unit
        // path, not with the text as the caller wrote it.
        if (BBUnitPath(mapped).compare(0, 18, "/mnt/blackbox/bin/") == 0 && IsExecutableFile(mapped)) return mapped;
    }
    return std::string();
}

// Passes on this process's environment with any inherited BB_ROOT replaced, so that the child gets
// one entry, naming the root in use here.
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
    // These three spellings are handled in this process. Any other path ending in echo needs a
    // program like every other tool.
    if (BaseName(tool) == "echo" && (tool == "echo" || tool == "/bin/echo" || tool == "/usr/bin/echo")) {
        // Runs to its end before returning, but reports 0 whatever the write gave, like a shell
        // that has put a command in the background.
        if (cmd.background) {
            RunEcho(cmd, nullptr);
            return 0;
        }
        return RunEcho(cmd, out);
    }
    const std::string path = ResolveHostTool(tool);
    if (path.empty()) {
        Log(-1, "refused: %s (no fake in sim/bin)", BaseName(tool).c_str());
        // The same value HostSystem returns for a line it does not accept. Nothing has been
        // started in either case.
        return -1;
    }
    // The program sees its resolved sandbox path as argv[0], and the log line below shows it too.
    cmd.argv[0] = path;
    const std::vector<std::string> env = HostEnvironment();
    int rc = Spawn(cmd, path, false, &env, out);
    if (rc != 0) Log(1, "%s: exit %d", JoinForLog(cmd.argv, hidden).c_str(), rc);
    return rc;
}

int HostSystem(const std::string& line, std::string* out)
{
    ParsedLine parsed;
    std::string why;
    if (!Lexer(line).Parse(&parsed, &why)) {
        Log(-1, "refused: %s: %s", why.c_str(), line.c_str());
        return -1;
    }
    Command cmd;
    // A background line is not captured, even when the caller passes out.
    DefaultTargets(&cmd, out != nullptr && !parsed.background);
    cmd.background = parsed.background;
    // argv[0] stays as written: it names the tool, it is not a board path.
    cmd.argv.push_back(parsed.words[0].text);
    // One word can become several arguments here, when a pattern matches more than one file.
    for (size_t k = 1; k < parsed.words.size(); ++k) ExpandWord(parsed.words[k], &cmd.argv);
    for (const auto& r : parsed.redirs) {
        Target t;
        if (r.op == ParsedLine::Redir::Dup) {
            // Copies where dupFd points at this moment, which is why order counts. ">f 2>&1" sends
            // both descriptors to f; "2>&1 >f" gives 2 the earlier target of 1 and moves only 1 to
            // f.
            t = cmd.target[r.dupFd];
        } else {
            Command::OutFile f;
            // Uses the plain text, so wildcards are not expanded: "> *.log" names a file called
            // *.log.
            f.path = MapRedirTarget(r.target.text);
            f.append = r.op == ParsedLine::Redir::Append;
            cmd.files.push_back(f);
            t.kind = Target::File;
            // A position, not a pointer, so it stays right when files grows and when cmd is moved
            // into RunHost. With ">a >b" both files are listed and descriptor 1 ends on b.
            t.index = int(cmd.files.size() - 1);
        }
        cmd.target[r.fd] = t;
    }
    return RunHost(std::move(cmd), {}, out);
}

}  // namespace

namespace cmdrunner {

int RunLine(const std::string& commandLine, std::string* out)
{
    return HostSystem(commandLine, out);
}

int RunArgv(const std::vector<std::string>& argv, const std::vector<size_t>& hidden, std::string* out)
{
    Command cmd;
    DefaultTargets(&cmd, out != nullptr);
    // argv must not be empty. The name stays unmapped, because RunHost compares it with the echo
    // spellings and resolves it itself.
    cmd.argv.push_back(argv[0]);
    // Each argument yields exactly one, with no wildcard expansion, so the positions in hidden
    // still fit when RunHost logs the command.
    for (size_t k = 1; k < argv.size(); ++k) cmd.argv.push_back(MapArgument(argv[k]));
    return RunHost(std::move(cmd), hidden, out);
}

pid_t StartTool(const std::string& program, const std::vector<std::string>& argv, int* error)
{
    // Echo gets no special treatment here: it needs an executable like any other tool.
    const std::string path = ResolveHostTool(program);
    if (path.empty()) {
        Log(-1, "refused: %s (no fake in sim/bin)", BaseName(program).c_str());
        *error = ENOENT;
        return -1;
    }
    std::vector<std::string> args;
    // Takes the place of argv[0], which is ignored; an empty argv therefore starts the tool
    // without arguments.
    args.push_back(path);
    for (size_t k = 1; k < argv.size(); ++k) args.push_back(MapArgument(argv[k]));
    const std::vector<std::string> env = HostEnvironment();
    return SpawnRunning(path, args, &env, error);
}

}  // namespace cmdrunner
