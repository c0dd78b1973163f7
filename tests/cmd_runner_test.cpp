// The command runner: in host mode nothing reaches a shell or a real tool;
// fakes in sim/bin get mapped arguments; echo, redirections and quoting
// behave as the shell's would for the forms the programs use.
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "board_io.h"
#include "cmd_runner.h"
#include "sandbox.h"

namespace {

// Takes a host path, past the sandbox mapping; a file that does not open reads as empty text.
std::string ReadHostFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Asks the host directly, so that a file written outside the sandbox is found.
bool HostExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void WriteScript(const std::string& path, const std::string& body)
{
    std::ofstream f(path, std::ios::trunc);
    f << "#!/usr/bin/env bash\n" << body << "\n";
    // Closed before anyone runs it: the text must be on file, and Linux refuses to execute a file
    // still open for writing.
    f.close();
    ASSERT_EQ(chmod(path.c_str(), 0755), 0) << path;
}

// Splits at new lines. The last one adds no entry but empty lines in between are kept, so
// "a\n\nb\n" gives a, an empty string and b; an empty argument in sim/args depends on that.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> v;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find('\n', i);
        // Text without a closing new line still gives its last line.
        if (j == std::string::npos) j = text.size();
        v.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return v;
}

// Replaces every '@' with the sandbox root.
std::string At(const std::string& s, const std::string& root)
{
    std::string r;
    for (char c : s) r += c == '@' ? root : std::string(1, c);
    return r;
}

// Everything written to our standard output while it lives (the runner's
// log lines, and the output of tools that inherit it).
class StdoutCapture {
public:
    StdoutCapture()
    {
        char tmpl[] = "/tmp/bbcmdlog.XXXXXX";
        fd_ = mkstemp(tmpl);
        path_ = tmpl;
        // Text buffered so far belongs to the old output and would otherwise land in the capture.
        fflush(stdout);
        saved_ = dup(1);
        // Descriptor 1 itself is swapped, not just the stdio stream, so that child processes write
        // to the file too.
        dup2(fd_, 1);
    }
    ~StdoutCapture()
    {
        Restore();
        close(fd_);
        unlink(path_.c_str());
    }
    std::string Take()
    {
        // Output goes back to its old place before the file is read, which also flushes what stdio
        // still holds. Checks made after Take therefore print normally.
        Restore();
        return ReadHostFile(path_);
    }

private:
    void Restore()
    {
        // -1 marks the output as given back, so the destructor does nothing more after a Take.
        if (saved_ < 0) return;
        // Flushed while descriptor 1 still leads to the file; after the dup2 the rest would go to
        // the old output.
        fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        saved_ = -1;
    }
    int fd_ = -1;
    int saved_ = -1;
    std::string path_;
};

// A sandbox with an empty sim/bin: only the fakes a test installs exist, so
// the refusals here do not depend on what the board's fragments install.
class BareUnit {
public:
    BareUnit() : sb(false)
    {
        mkdir(sb.path("/sim").c_str(), 0755);
        mkdir(sb.path("/sim/bin").c_str(), 0755);
        sb.write("/sim/calls.log", "");
    }
    // A fake that records its call and writes one argument per line to
    // sim/args (and BB_ROOT as it saw it to sim/env).
    void InstallArgDumper(const std::string& name, const std::string& extra = "")
    {
        std::string rec = bbtest::SourceDir() + "/scripts/fake/_record";
        // The script sources the shared recorder, logs the call, then dumps its arguments and
        // BB_ROOT. The extra text comes last, so an exit in it sets the fake's status without
        // losing the dump.
        WriteScript(sb.path("/sim/bin/" + name), ". '" + rec +
                                                     "'\nbb_record \"$@\"\n"
                                                     "printf '%s\\n' \"$@\" > \"$BB_ROOT/sim/args\"\n"
                                                     "printf '%s\\n' \"$BB_ROOT\" > \"$BB_ROOT/sim/env\"\n" +
                                                     extra);
    }
    std::vector<std::string> Args() const { return Lines(sb.read("/sim/args")); }

    bbtest::Sandbox sb;
};

// The host's own tools of these names must never run; a decoy of each sits
// first on PATH and would leave a mark.
class PathDecoys {
public:
    explicit PathDecoys(const std::vector<std::string>& tools)
    {
        char tmpl[] = "/tmp/bbdecoy.XXXXXX";
        dir_ = mkdtemp(tmpl);
        // Each decoy only leaves a ran- file named after its tool, which Ran looks for.
        for (const auto& t : tools) WriteScript(dir_ + "/" + t, "touch '" + dir_ + "/ran-" + t + "'");
        const char* p = std::getenv("PATH");
        oldPath_ = p ? p : "";
        // Put in front of the old PATH, so that a lookup by bare name finds the decoy before the
        // host's tool.
        setenv("PATH", (dir_ + ":" + oldPath_).c_str(), 1);
    }
    ~PathDecoys()
    {
        setenv("PATH", oldPath_.c_str(), 1);
        std::string cmd = "rm -rf '" + dir_ + "'";
        // The C library's system, not the runner, because this has to remove a host folder. PATH
        // is restored by then.
        if (system(cmd.c_str()) != 0) {}
    }
    bool Ran(const std::string& tool) const { return HostExists(dir_ + "/ran-" + tool); }

private:
    std::string dir_;
    std::string oldPath_;
};

// Tools that would change the host if one of them ran; none has a fake in a BareUnit.
const std::vector<std::string> kDangerous = {"reboot", "mount", "mkfs.fat", "insmod", "ifconfig"};

// Runs each line with no fake installed and looks for three things: the result -1, a refusal in
// the log that names the tool, and no mark from a decoy.
TEST(CmdRunnerHost, ToolsWithoutAFakeAreRefusedAndLogged)
{
    BareUnit u;
    PathDecoys decoys(kDangerous);
    struct Case {
        const char* line;
        const char* tool;
    };
    // The refusal names the last part of the path, so /sbin/reboot and the climb out of the
    // install tree both end up as reboot. Options, redirections and a trailing & change nothing.
    const Case cases[] = {
        {"reboot", "reboot"},
        {"reboot -nf", "reboot"},
        {"/sbin/reboot -f", "reboot"},
        {"mount -t vfat /dev/mmcblk0p1 /mnt/mmc", "mount"},
        {"mkfs.fat -F 32 -s 64 /dev/mmcblk0p1", "mkfs.fat"},
        {"insmod /lib/modules/8188eu.ko", "insmod"},
        {"ifconfig wlan0 192.168.100.1 up", "ifconfig"},
        {"/etc/init.d/S01app restart", "S01app"},
        {"mount -o remount,ro /mnt/mmc > /dev/null 2>&1", "mount"},
        {"reboot &", "reboot"},
        // A way out of the sandbox's install tree is no way to a host tool.
        {"/mnt/blackbox/bin/../../../../../../../../sbin/reboot", "reboot"},
    };
    for (const auto& c : cases) {
        // A new capture each round, so that a refusal logged for an earlier line cannot satisfy
        // this one.
        StdoutCapture cap;
        EXPECT_EQ(BBSystem(c.line), -1) << c.line;
        EXPECT_NE(cap.Take().find(std::string("[CMD] refused: ") + c.tool + " (no fake in sim/bin)"), std::string::npos)
            << c.line;
    }
    for (const auto& t : kDangerous) {
        StdoutCapture cap;
        // The argv form skips the line parser but must refuse in the same way.
        EXPECT_EQ(BBRunArgv({t, "/dev/mmcblk0p1"}), -1) << t;
        EXPECT_NE(cap.Take().find("[CMD] refused: " + t + " (no fake in sim/bin)"), std::string::npos);
    }
    for (const auto& t : kDangerous) EXPECT_FALSE(decoys.Ran(t)) << t << " ran from PATH";
    // Only fakes write to this log, so it stays empty when nothing ran.
    EXPECT_EQ(u.sb.read("/sim/calls.log"), "");

    // A file in sim/bin that cannot be executed is no fake either.
    u.sb.write("/sim/bin/mount", "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(BBSystem("mount /dev/mmcblk0p1 /mnt/mmc"), -1);
}

TEST(CmdRunnerHost, AFakeRunsWithMappedArgumentsAndItsExitStatus)
{
    BareUnit u;
    PathDecoys decoys({"mkfs.fat"});
    // The status comes from FAKE_RC, which the fake inherits from this process; unset, it is 0.
    u.InstallArgDumper("mkfs.fat", "exit ${FAKE_RC:-0}");
    const std::string root = u.sb.root();

    ASSERT_EQ(BBSystem("mkfs.fat -F 32 -n 'NO NAME' /dev/mmcblk0p1"), 0);
    // The quotes are gone and NO NAME is still one argument; the device path has the root in
    // front, the plain options do not.
    EXPECT_EQ(u.Args(), (std::vector<std::string>{"-F", "32", "-n", "NO NAME", root + "/dev/mmcblk0p1"}));
    EXPECT_EQ(u.sb.read("/sim/env"), root + "\n");
    // The recorder joins the arguments with blanks, so the log no longer shows where NO NAME began
    // and ended.
    EXPECT_EQ(u.sb.read("/sim/calls.log"), "mkfs.fat -F 32 -n NO NAME " + root + "/dev/mmcblk0p1\n");

    // The argv form: a full tool path still means the fake; paths map alike.
    ASSERT_EQ(BBRunArgv({"/sbin/mkfs.fat", "-v", "/dev/mmcblk0p1", "of=/mnt/mmc/x"}), 0);
    // In a name=path argument only the part after the equals sign is mapped.
    EXPECT_EQ(u.Args(), (std::vector<std::string>{"-v", root + "/dev/mmcblk0p1", "of=" + root + "/mnt/mmc/x"}));
    EXPECT_FALSE(decoys.Ran("mkfs.fat"));

    setenv("FAKE_RC", "3", 1);
    EXPECT_EQ(BBSystem("mkfs.fat /dev/mmcblk0p1"), 3);
    unsetenv("FAKE_RC");

    WriteScript(u.sb.path("/sim/bin/dies"), "kill -TERM $$");
    // A tool ended by a signal gives 128 plus its number, as in a shell: 143 for SIGTERM.
    EXPECT_EQ(BBSystem("dies"), 128 + 15);
}

TEST(CmdRunnerHost, TheBoardsRebootFakeOnlyRecords)
{
    // Made without the false that BareUnit passes, because this test needs the board's own reboot
    // fake in sim/bin.
    bbtest::Sandbox sb;
    PathDecoys decoys({"reboot"});
    ASSERT_EQ(BBSystem("reboot -nf"), 0);
    ASSERT_EQ(BBRunArgv({"/sbin/reboot"}), 0);
    // Both forms are recorded under the bare name, the full path included.
    EXPECT_EQ(sb.read("/sim/power.log"), "reboot -nf\nreboot\n");
    EXPECT_NE(sb.read("/sim/calls.log").find("reboot -nf\n"), std::string::npos);
    EXPECT_FALSE(decoys.Ran("reboot"));
}

TEST(CmdRunnerHost, EchoWritesTheMappedFile)
{
    BareUnit u;
    // Makes the names of the escape attempts unique, so a leftover in the host's /tmp cannot fail
    // the checks below.
    const std::string pid = std::to_string(getpid());
    struct Case {
        std::vector<std::string> lines;
        std::string unitPath;
        std::string expected;
    };
    // The rows cover truncation (1 after 12345678), appending with and without blanks, -n and -e,
    // and blanks that survive only when quoted or escaped. In the last two, the steps up stop at
    // the sandbox root.
    const std::vector<Case> cases = {
        {{"echo 12345678 > /sys/class/gpio/gpio7/value", "echo 1 > /sys/class/gpio/gpio7/value"},
         "/sys/class/gpio/gpio7/value",
         "1\n"},
        {{"echo 84A4  > /sys/class/axp/axp_reg"}, "/sys/class/axp/axp_reg", "84A4\n"},
        {{"echo 3 >/proc/sys/kernel/printk"}, "/proc/sys/kernel/printk", "3\n"},
        {{"echo a > /tmp/log", "echo b >> /tmp/log", "echo c>>/tmp/log"}, "/tmp/log", "a\nb\nc\n"},
        {{"echo -n 0 > /sys/x"}, "/sys/x", "0"},
        {{"echo \"a  b\" 'c d' e\\ \\ f > /tmp/q"}, "/tmp/q", "a  b c d e  f\n"},
        {{"echo -e 'x\\ty' > /tmp/e"}, "/tmp/e", "x\ty\n"},
        {{"echo 7 > /sys/y 2>/dev/null"}, "/sys/y", "7\n"},
        {{"echo 5 > /../../../../../../tmp/bbescape-" + pid}, "/tmp/bbescape-" + pid, "5\n"},
        {{"echo 6 >> /mnt/../../../../../../tmp/bbescape2-" + pid}, "/tmp/bbescape2-" + pid, "6\n"},
    };
    for (const auto& c : cases) {
        // The lines of a case run in order on the same file, and only the final content is
        // compared.
        for (const auto& line : c.lines) EXPECT_EQ(BBSystem(line), 0) << line;
        EXPECT_EQ(u.sb.read(c.unitPath), c.expected) << c.lines.back();
    }
    // Nothing outside the sandbox was written.
    EXPECT_FALSE(HostExists("/tmp/bbescape-" + pid));
    EXPECT_FALSE(HostExists("/tmp/bbescape2-" + pid));

    std::string out;
    EXPECT_EQ(BBSystemOutput("echo hello   world", &out), 0);
    // Unquoted blanks separate words, and echo joins the words with one blank each.
    EXPECT_EQ(out, "hello world\n");

    // Each echo into a board file, in order, also in sim/sysfs.log; the
    // rest (/tmp, captured output) not.
    EXPECT_EQ(u.sb.read("/sim/sysfs.log"),
              "echo 12345678 > /sys/class/gpio/gpio7/value\n"
              "echo 1 > /sys/class/gpio/gpio7/value\n"
              "echo 84A4 > /sys/class/axp/axp_reg\n"
              "echo 3 > /proc/sys/kernel/printk\n"
              "echo 0 > /sys/x\n"
              "echo 7 > /sys/y\n");
}

TEST(CmdRunnerHost, RedirectionsOfAToolApplyLeftToRight)
{
    BareUnit u;
    // One line on each stream, so that the file and the captured text show where each of them
    // went.
    WriteScript(u.sb.path("/sim/bin/talk"), "echo out\necho err >&2");
    struct Case {
        const char* line;
        const char* file;      // expected content of /tmp/o
        const char* captured;  // expected standard output
    };
    // Order decides: in ">/tmp/o 2>&1" errors copy an output already moved to the file, so both
    // land there. In "2>&1 > /tmp/o" they copy the captured output first and only out moves. In
    // "1>&2 2>/tmp/o" out goes to the old error stream, so neither column shows it.
    const Case cases[] = {
        {"talk", "", "out\n"},
        {"talk > /tmp/o", "out\n", ""},
        {"talk >/tmp/o 2>&1", "out\nerr\n", ""},
        {"talk 2>&1 > /tmp/o", "out\n", "err\n"},
        {"talk 2>&1", "", "out\nerr\n"},
        {"talk 1>&2 2>/tmp/o", "err\n", ""},
        {"talk 2> /tmp/o", "err\n", "out\n"},
        {">/dev/null 2>&1 talk", "", ""},
        {"talk >/dev/null 2>&1", "", ""},
    };
    for (const auto& c : cases) {
        // Emptied each round: rows that do not write the file expect it empty.
        u.sb.write("/tmp/o", "");
        // Old text in the string must be replaced, also when the command prints nothing.
        std::string out = "stale";
        EXPECT_EQ(BBSystemOutput(c.line, &out), 0) << c.line;
        EXPECT_EQ(u.sb.read("/tmp/o"), c.file) << c.line;
        EXPECT_EQ(out, c.captured) << c.line;
    }
    // Appending keeps what was there, and each run adds its line behind it.
    u.sb.write("/tmp/o", "old\n");
    EXPECT_EQ(BBSystem("talk >> /tmp/o"), 0);
    EXPECT_EQ(BBSystem("talk >> /tmp/o"), 0);
    EXPECT_EQ(u.sb.read("/tmp/o"), "old\nout\nout\n");
}

// Lines with status 0 must reach the fake with exactly the listed arguments; the others must be
// refused before anything in them runs.
TEST(CmdRunnerHost, QuotingAndShellSyntaxTable)
{
    BareUnit u;
    u.InstallArgDumper("mkfs.fat");
    PathDecoys decoys({"reboot", "tee"});
    struct Case {
        std::string line;
        int rc;
        std::vector<std::string> args;  // '@' stands for the sandbox root
    };
    // Quoted or escaped, shell characters are plain text; bare, they refuse the whole line. A
    // dollar sign is plain only when no name, digit or bracket follows, so cost=$ passes and $1
    // does not. Open quotes, a trailing backslash, unfinished redirections and lines without a
    // command are refused as well.
    const std::vector<Case> cases = {
        {"mkfs.fat 'a b' \"c  d\" e\\ f", 0, {"a b", "c  d", "e f"}},
        {"mkfs.fat '$(reboot)' ';' '|' \\&\\& \\`x\\`", 0, {"$(reboot)", ";", "|", "&&", "`x`"}},
        {"mkfs.fat \"it's\" 'say \"hi\"' \"\\$HOME \\\"q\\\"\"", 0, {"it's", "say \"hi\"", "$HOME \"q\""}},
        {"mkfs.fat '' x", 0, {"", "x"}},
        {"  mkfs.fat\ta   # a comment; reboot", 0, {"a"}},
        {"mkfs.fat cost=$ 100%", 0, {"cost=$", "100%"}},
        {"mkfs.fat if=/dev/mmcblk0 of=/tmp/img.bin", 0, {"if=@/dev/mmcblk0", "of=@/tmp/img.bin"}},
        {"mkfs.fat /mnt/mmc/../../../../../../../etc/passwd /./dev//mmcblk0", 0, {"@/etc/passwd", "@/dev/mmcblk0"}},
        {"mkfs.fat /dev/x; reboot", -1, {}},
        {"mkfs.fat a | tee b", -1, {}},
        {"mkfs.fat a && reboot", -1, {}},
        {"mkfs.fat a || reboot", -1, {}},
        {"mkfs.fat `reboot`", -1, {}},
        {"mkfs.fat $(reboot)", -1, {}},
        {"mkfs.fat \"$(reboot)\"", -1, {}},
        {"mkfs.fat \"`reboot`\"", -1, {}},
        {"mkfs.fat ${HOME}", -1, {}},
        {"mkfs.fat $HOME", -1, {}},
        {"mkfs.fat $1", -1, {}},
        {"mkfs.fat < /etc/passwd", -1, {}},
        {"mkfs.fat a & reboot", -1, {}},
        {"mkfs.fat a && reboot &", -1, {}},
        {"(mkfs.fat a)", -1, {}},
        {"mkfs.fat a\nreboot", -1, {}},
        {"mkfs.fat 'open", -1, {}},
        {"mkfs.fat \"open", -1, {}},
        {"mkfs.fat a\\", -1, {}},
        {"mkfs.fat a >", -1, {}},
        {"mkfs.fat a > > b", -1, {}},
        {"mkfs.fat a &> /tmp/x", -1, {}},
        {"mkfs.fat a 3> /tmp/x", -1, {}},
        {"mkfs.fat a >&3", -1, {}},
        {"mkfs.fat a >| /tmp/x", -1, {}},
        {"", -1, {}},
        {"   ", -1, {}},
        {"> /tmp/x", -1, {}},
    };
    for (const auto& c : cases) {
        // A mark the fake would overwrite: if it is still there, not even the first command of a
        // refused line was run.
        u.sb.write("/sim/args", "untouched");
        StdoutCapture cap;
        EXPECT_EQ(BBSystem(c.line), c.rc) << c.line;
        std::string log = cap.Take();
        if (c.rc == 0) {
            std::vector<std::string> expected;
            for (const auto& a : c.args) expected.push_back(At(a, u.sb.root()));
            EXPECT_EQ(u.Args(), expected) << c.line;
        } else {
            EXPECT_EQ(u.sb.read("/sim/args"), "untouched") << c.line;
            EXPECT_NE(log.find("[CMD] refused: "), std::string::npos) << c.line;
        }
    }
    EXPECT_FALSE(decoys.Ran("reboot"));
    EXPECT_FALSE(decoys.Ran("tee"));
    // Several refused lines redirect to this file; it must not have been created on the way.
    EXPECT_FALSE(u.sb.exists("/tmp/x"));
}

TEST(CmdRunnerHost, GlobsMatchInsideTheSandbox)
{
    BareUnit u;
    // This rm only dumps its arguments, so the files are still there for the later patterns.
    u.InstallArgDumper("rm");
    for (const char* f : {"/mnt/mmc/INF/a.TMP", "/mnt/mmc/INF/b.TMP", "/mnt/mmc/INF/c.avi"}) u.sb.write(f, "x");
    const std::string r = u.sb.root();

    ASSERT_EQ(BBSystem("rm -f /mnt/mmc/INF/*.TMP"), 0);
    // The matches arrive sorted and with the root in front; c.avi does not fit the pattern.
    EXPECT_EQ(u.Args(), (std::vector<std::string>{"-f", r + "/mnt/mmc/INF/a.TMP", r + "/mnt/mmc/INF/b.TMP"}));
    // A quoted or escaped star is an ordinary character, so both words arrive unexpanded although
    // matching files exist.
    ASSERT_EQ(BBSystem("rm '/mnt/mmc/INF/*.TMP' /mnt/mmc/INF/\\*.avi"), 0);
    EXPECT_EQ(u.Args(), (std::vector<std::string>{r + "/mnt/mmc/INF/*.TMP", r + "/mnt/mmc/INF/*.avi"}));
    ASSERT_EQ(BBSystem("rm /mnt/mmc/none/*.x"), 0);  // no match: the word as written
    EXPECT_EQ(u.Args(), (std::vector<std::string>{r + "/mnt/mmc/none/*.x"}));
}

TEST(CmdRunnerHost, ABackgroundCommandReturnsWithoutWaiting)
{
    BareUnit u;
    // The fake finishes only after the test lets it, so a runner that waited
    // would never return.
    WriteScript(u.sb.path("/sim/bin/slow"),
                "for i in $(seq 500); do [ -e \"$BB_ROOT/tmp/go\" ] && break; sleep 0.02; done\n"
                "echo \"$@\" > \"$BB_ROOT/tmp/done\"");
    mkdir(u.sb.path("/tmp").c_str(), 0755);
    ASSERT_EQ(BBSystem("slow /mnt/mmc &"), 0);
    // The fake waits for /tmp/go, which does not exist yet, so a finished run here would mean that
    // it had not waited.
    EXPECT_FALSE(u.sb.exists("/tmp/done"));
    // Lets the fake finish. Its own wait is limited to 500 rounds of 0.02 s, about 10 s, so it
    // does not linger if the test stops early.
    u.sb.write("/tmp/go", "");
    // Polled, since the end of a background command is not reported; the text also shows that its
    // path was mapped.
    ASSERT_TRUE(bbtest::WaitFor([&] { return u.sb.read("/tmp/done") == u.sb.root() + "/mnt/mmc\n"; }));
}

TEST(CmdRunnerHost, TheSandboxsOwnProgramsRunFromItsInstallTree)
{
    BareUnit u;
    ASSERT_TRUE(BBMakeDirs("/mnt/blackbox/bin"));
    // Writes the path it was started by as well as its arguments, which shows where the runner
    // found it.
    WriteScript(u.sb.path("/mnt/blackbox/bin/prog"), "echo \"$0 $*\" > \"$BB_ROOT/sim/prog\"");

    ASSERT_EQ(BBSystem("/mnt/blackbox/bin/prog -r2 -c2"), 0);
    EXPECT_EQ(u.sb.read("/sim/prog"), u.sb.root() + "/mnt/blackbox/bin/prog -r2 -c2\n");
    // A path that already starts with the sandbox root must not get the root a second time.
    ASSERT_EQ(BBSystem(u.sb.root() + "/mnt/blackbox/bin/prog x &"), 0);
    EXPECT_TRUE(bbtest::WaitFor([&] { return u.sb.read("/sim/prog").find(" x\n") != std::string::npos; }));
    EXPECT_EQ(BBSystem("prog"), -1);  // a bare name is looked up in sim/bin only
    // A full path outside the install tree is looked up by its last part in sim/bin, where there
    // is no prog.
    EXPECT_EQ(BBSystem("/usr/bin/prog"), -1);
}

TEST(CmdRunnerHost, HiddenArgumentsStayOutOfTheLog)
{
    BareUnit u;
    u.InstallArgDumper("control_ap", "exit 1");
    setenv("BB_DEBUG_CMD", "1", 1);
    StdoutCapture cap;
    // The last list holds the positions to hide, counted with the tool as 0, so 4 is the
    // passphrase.
    int rc = BBRunArgv({"control_ap", "start", "192.168.100", "DashCam", "s3cr3t-pass", "1", "11"}, nullptr, {4});
    // Taken before the checks, so that their own messages are not caught in the log.
    std::string log = cap.Take();
    unsetenv("BB_DEBUG_CMD");
    EXPECT_EQ(rc, 1);
    // The fake still gets the real value. Its arguments are counted without the tool name, hence 3
    // here and 4 above.
    EXPECT_EQ(u.Args()[3], "s3cr3t-pass");
    EXPECT_NE(log.find("control_ap start 192.168.100 DashCam *** 1 11"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos) << log;
}

}  // namespace
