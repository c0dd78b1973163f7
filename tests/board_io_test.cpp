// Board access through files: GPIO pins shared between processes, value
// files replaced in place, integers parsed strictly, paths kept inside the
// sandbox.
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"
#include "sandbox.h"

namespace {

// Gives the child's exit status as it is and a death by signal as 100 plus its number, so SIGKILL
// (9) comes back as 109 and stays apart from the small codes the children use. A failed wait is
// -1.
int WaitChild(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(BoardIo, GpioPinsAreSharedWithAnotherProcess)
{
    bbtest::Sandbox sb(false);
    EXPECT_LT(GpioSetValue(21, 1), 0);  // not exported yet
    EXPECT_LT(GpioGetValue(21), 0);

    ASSERT_EQ(GpioExport(21), 0);
    EXPECT_EQ(sb.read("/sys/class/gpio/gpio21/direction"), "in\n");
    EXPECT_EQ(GpioGetValue(21), 0);
    ASSERT_EQ(GpioSetDirection(21, 1), 0);
    EXPECT_EQ(sb.read("/sys/class/gpio/gpio21/direction"), "out\n");
    ASSERT_EQ(GpioSetValue(21, 1), 0);
    EXPECT_EQ(sb.read("/sys/class/gpio/gpio21/value"), "1\n");
    // Exporting again keeps the pin's state.
    ASSERT_EQ(GpioExport(21), 0);
    EXPECT_EQ(GpioGetValue(21), 1);

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The other process sees our level and drives the pin itself.
        int seen = GpioGetValue(21);
        // The level was read before this write, so the exit status tells what the parent had set;
        // 50 marks a failed write and cannot be taken for a level.
        if (GpioSetValue(21, 0) != 0) _exit(50);
        _exit(seen);
    }
    EXPECT_EQ(WaitChild(pid), 1);
    // This process last wrote 1, so reading 0 shows that the level comes from the shared file and
    // not from memory.
    EXPECT_EQ(GpioGetValue(21), 0);

    // A board file a test writes by hand is read the same way.
    sb.write("/sys/class/gpio/gpio21/value", "1");
    EXPECT_EQ(GpioGetValue(21), 1);
    sb.write("/sys/class/gpio/gpio21/value", "x\n");
    EXPECT_LT(GpioGetValue(21), 0);
    EXPECT_LT(GpioExport(-1), 0);
}

// An attribute kept open (the LED dimming file) takes each value as the
// kernel's attribute does: the new text replaces the old, whatever its length.
TEST(BoardIo, AKeptAttributeTakesEachValueWhole)
{
    bbtest::Sandbox sb(false);
    sb.write("/sys/devices/platform/led_dimming/mode", "0");
    const int fd = BBOpenKeptAttribute("/sys/devices/platform/led_dimming/mode");
    ASSERT_GE(fd, 0);
    // Shorter values follow longer ones on purpose: without truncation, 5 written over 10 would
    // leave 50, and 7 over 255 would leave 755.
    for (const char* value : {"10", "5", "255", "7"}) {
        EXPECT_EQ(BBWriteKeptAttribute(fd, value), long(std::string(value).size()));
        EXPECT_EQ(sb.read("/sys/devices/platform/led_dimming/mode"), value);
    }
    close(fd);
    // The descriptor is closed by now, so the write has to report failure.
    EXPECT_LT(BBWriteKeptAttribute(fd, "1"), 0);
    EXPECT_LT(BBOpenKeptAttribute("/sys/devices/platform/none/mode"), 0);
}

// A child flips the pin 3000 times while the parent reads it. A writer that emptied the file
// before filling it would let some read find no number.
TEST(BoardIo, AReaderNeverSeesAPinWithoutAValue)
{
    bbtest::Sandbox sb(false);
    ASSERT_EQ(GpioExport(3), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (int i = 0; i < 3000; ++i) {
            if (GpioSetValue(3, i & 1) != 0) _exit(1);
        }
        _exit(0);
    }
    int bad = 0, reads = 0, status = 0;
    // With WNOHANG the call gives 0 while the child runs. The round that reaps it ends the loop
    // and fills in status for the check below.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        int v = GpioGetValue(3);
        // A failed read is negative, so it counts as bad too.
        if (v != 0 && v != 1) ++bad;
        ++reads;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
}

TEST(BoardIo, AWriteReplacesTheContentAlsoForAnOpenDescriptor)
{
    bbtest::Sandbox sb(false);
    const std::string file = "/sys/devices/platform/gpadc_iio/gp1data";
    ASSERT_TRUE(BBMakeDirs("/sys/devices/platform/gpadc_iio"));
    ASSERT_TRUE(BBWriteFile(file, "1234567890\n"));

    // Opened before the write: the descriptor sees the new text only if the same file is
    // rewritten. A new file renamed over it would leave the old digits here.
    int fd = open(sb.path(file).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(BBWriteInt(file, 7));
    EXPECT_EQ(sb.read(file), "7\n");
    char buf[32] = {};
    ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    close(fd);
    // Without truncation the old tail would show as well, as 7, a new line and then 34567890.
    EXPECT_EQ(std::string(buf, n > 0 ? size_t(n) : 0), "7\n");

    std::string text;
    ASSERT_TRUE(BBWriteFile(file, ""));
    ASSERT_TRUE(BBReadFile(file, &text));
    // An empty file is a successful read of no text, unlike the missing file below.
    EXPECT_EQ(text, "");
    EXPECT_FALSE(BBReadFile("/sys/missing", &text));
    // A missing folder is not made on the way; the write fails.
    EXPECT_FALSE(BBWriteFile("/no/such/dir/file", "1"));
}

TEST(BoardIo, IntegersAreReadStrictly)
{
    bbtest::Sandbox sb(false);
    struct Case {
        const char* content;
        bool ok;
        long value;
    };
    // Blanks around the number are allowed and 010 is decimal ten, not octal eight. No digits,
    // letters after the digits and a number too large for a long are refused.
    const Case cases[] = {
        {"45000\n", true, 45000}, {" -12 \n", true, -12}, {"0", true, 0},
        {"010\n", true, 10},      {"", false, 0},         {"\n", false, 0},
        {"abc\n", false, 0},      {"12abc\n", false, 0},  {"99999999999999999999999\n", false, 0},
    };
    for (const auto& c : cases) {
        sb.write("/sys/v", c.content);
        // No case expects -999, so a result that was never stored cannot pass.
        long v = -999;
        EXPECT_EQ(BBReadInt("/sys/v", &v), c.ok) << c.content;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.content;
        }
    }
    long v = 0;
    EXPECT_FALSE(BBReadInt("/sys/none", &v));
    ASSERT_TRUE(BBWriteInt("/sys/v", -3));
    ASSERT_TRUE(BBReadInt("/sys/v", &v));
    EXPECT_EQ(v, -3);
}

TEST(BoardIo, PathsStayInsideTheSandbox)
{
    bbtest::Sandbox sb(false);
    // The process id keeps a file left in the host's /tmp by another run from looking like an
    // escape.
    const std::string name = "bbescape-io-" + std::to_string(getpid());
    ASSERT_TRUE(BBMakeDirs("/mnt/mmc/INF/deep/"));
    EXPECT_TRUE(BBFileExists("/mnt/mmc/INF/deep"));
    EXPECT_TRUE(sb.exists("/mnt/mmc/INF/deep"));
    EXPECT_FALSE(BBFileExists("/mnt/mmc/EVENT"));

    ASSERT_TRUE(BBMakeDirs("/tmp"));
    // More steps up than the path is deep: they stop at the sandbox root, and tmp is then taken
    // from there.
    ASSERT_TRUE(BBWriteFile("/mnt/mmc/../../../../../../../tmp/" + name, "x"));
    EXPECT_EQ(sb.read("/tmp/" + name), "x");
    struct stat st;
    // Plain stat looks at the host's own path, past the mapping.
    EXPECT_NE(::stat(("/tmp/" + name).c_str(), &st), 0) << "wrote outside the sandbox";

    struct Case {
        const char* in;
        const char* out;
    };
    // Steps above the root stay at the root, a trailing slash is kept, and a relative path is
    // handed back unchanged.
    const Case cases[] = {
        {"/mnt/mmc/../../etc", "/etc"}, {"/..", "/"}, {"//a//b/./c/", "/a/b/c/"}, {"/a/b/..", "/a"},
        {"rel/../x", "rel/../x"},       {"/", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(BBNormalUnitPath(c.in), c.out) << c.in;
    // A path that already carries the sandbox root keeps it; only the part behind it is
    // normalised, so the steps up cannot eat into the root.
    EXPECT_EQ(BBNormalUnitPath(sb.root() + "/../../x"), sb.root() + "/x");
}

// The root is taken once: a later change of the environment moves nothing,
// only BBSetRoot does (and hands the new root to the programs started).
TEST(BoardIo, TheRootIsReadOnceAndMovedOnlyOnPurpose)
{
    bbtest::Sandbox a(false), b(false);
    BBSetRoot(a.root());
    setenv("BB_ROOT", b.root().c_str(), 1);
    EXPECT_EQ(BBRoot(), a.root());
    EXPECT_EQ(BBPath("/sim/x"), a.root() + "/sim/x");
    // The extra slashes must be gone both from BBRoot and from the variable the children inherit.
    BBSetRoot(b.root() + "//");
    EXPECT_EQ(BBRoot(), b.root());
    EXPECT_STREQ(std::getenv("BB_ROOT"), b.root().c_str());
    // The way back from BBPath: the root is taken off and the unit's path remains.
    EXPECT_EQ(BBUnitPath(b.root() + "/mnt/mmc"), "/mnt/mmc");
}

}  // namespace
