// Whole-buffer writes and the one-piece file replacement every rewritten
// file goes through.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "file_write.h"
#include "sandbox.h"

namespace {

// Checks the file-writing helpers by running them on real files in a fresh sandbox folder for each
// test, then reading back contents, modes, errno and the folder listing. The listing is what shows
// a leftover temporary file, so it is compared as a whole, names in order. The tests cover
// replacement from a buffer, replacement by a file already written, a caller-chosen temporary
// name, concurrent writers, and plain writes to a descriptor. Errno is read straight after the
// failing call, before another call can change it.
std::vector<std::string> Entries(const std::string& dir)
{
    return bbtest::FolderNames(dir, false);
}


TEST(FileWrite, ReplacesWholeWithItsModeAndLeavesNothingBehindAFailure)
{
    bbtest::Sandbox sb(false);
    ASSERT_EQ(mkdir(sb.path("/tmp").c_str(), 0755), 0);
    const std::string dir = sb.path("/tmp");
    const std::string path = dir + "/f.cfg";
    sb.write("/tmp/f.cfg", "old\n");
    // With this mask a plain create would turn 0644 into 0600, so the 0644 found below must have
    // been set explicitly. The mask belongs to the whole process, hence it is put back right after
    // the call.
    const mode_t umaskWas = umask(077);
    BBReplaceOptions shared;
    shared.mode = 0644;
    ASSERT_TRUE(BBReplaceFile(path, std::string("new\n"), shared));
    umask(umaskWas);
    EXPECT_EQ(sb.read("/tmp/f.cfg"), "new\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "the mode asked for, whatever the umask";
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"f.cfg"});

    struct Case {
        const char* what;
        std::string path;
        int err;
    } cases[] = {
        {"no such folder", dir + "/none/f.cfg", ENOENT},
        {"a folder in the file's place", dir + "/sub", EISDIR},
    };
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/sub/x").c_str(), 0755), 0);
    for (const Case& c : cases) {
        // Cleared so that an error left by an earlier call cannot pass for the expected one.
        errno = 0;
        EXPECT_FALSE(BBReplaceFile(c.path, std::string("x"))) << c.what;
        EXPECT_EQ(errno, c.err) << c.what;
    }
    EXPECT_EQ(sb.read("/tmp/f.cfg"), "new\n");
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"f.cfg", "sub"})) << "no temporary file left";
}

TEST(FileWrite, AFileWrittenBesideTakesThePlaceOfTheOldOne)
{
    bbtest::Sandbox sb(false);
    ASSERT_EQ(mkdir(sb.path("/tmp").c_str(), 0755), 0);
    const std::string dir = sb.path("/tmp");
    sb.write("/tmp/a.avi", "old");
    sb.write("/tmp/.new", "repaired");
    ASSERT_TRUE(BBReplaceWithFile(dir + "/.new", dir + "/a.avi"));
    EXPECT_EQ(sb.read("/tmp/a.avi"), "repaired");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"a.avi"});

    // A temporary file that is not there, or a link in its place: the old
    // file stays as it was.
    errno = 0;
    EXPECT_FALSE(BBReplaceWithFile(dir + "/.none", dir + "/a.avi"));
    EXPECT_EQ(errno, ENOENT);
    // The link points at the destination itself. Were it moved into place, a.avi would become a
    // link to itself and the read below could not return the old text.
    ASSERT_EQ(symlink((dir + "/a.avi").c_str(), (dir + "/.link").c_str()), 0);
    EXPECT_FALSE(BBReplaceWithFile(dir + "/.link", dir + "/a.avi"));
    EXPECT_EQ(sb.read("/tmp/a.avi"), "repaired");
}

TEST(FileWrite, AFixedTemporaryIsNeverFollowedAndAStaleOneIsTakenOver)
{
    bbtest::Sandbox sb(false);
    ASSERT_EQ(mkdir(sb.path("/tmp").c_str(), 0755), 0);
    const std::string path = sb.path("/tmp/user.cfg");
    BBReplaceOptions options;
    options.temporary = path + ".tmp";
    sb.write("/tmp/elsewhere", "keep\n");
    ASSERT_EQ(symlink(sb.path("/tmp/elsewhere").c_str(), options.temporary.c_str()), 0);
    EXPECT_FALSE(BBReplaceFile(path, std::string("x"), options));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(sb.read("/tmp/elsewhere"), "keep\n") << "written through a link";
    // The link has to go first, so that the stale file written next is a regular file under that
    // name.
    ASSERT_EQ(unlink(options.temporary.c_str()), 0);
    // Without truncation, the tail of this text would follow the four bytes of the new content.
    sb.write("/tmp/user.cfg.tmp", "a stale temporary file, longer than the new one\n");
    ASSERT_TRUE(BBReplaceFile(path, std::string("new\n"), options));
    EXPECT_EQ(sb.read("/tmp/user.cfg"), "new\n");
    EXPECT_FALSE(sb.exists("/tmp/user.cfg.tmp"));
}

// Writers in several threads replace one file while another reads it: each
// read finds one writer's whole text.
TEST(FileWrite, ReadersSeeOneWholeVersion)
{
    bbtest::Sandbox sb(false);
    ASSERT_EQ(mkdir(sb.path("/tmp").c_str(), 0755), 0);
    const std::string path = sb.path("/tmp/shared");
    ASSERT_TRUE(BBReplaceFile(path, std::string(4096, 'a')));
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (char c : {'b', 'c', 'd'}) {
        // The letter is captured by value because the loop variable changes while the threads run;
        // the path and the stop flag are shared by reference.
        writers.emplace_back([&, c] {
            BBReplaceOptions quick;
            quick.durable = false;
            const std::string text(4096, c);
            while (!stop) EXPECT_TRUE(BBReplaceFile(path, text, quick));
        });
    }
    for (int i = 0; i < 300; ++i) {
        const std::string text = sb.read("/tmp/shared");
        ASSERT_EQ(text.size(), 4096u);
        // A mix of two writers' texts would hold a byte that differs from the first; a partly
        // written file already fails the size check.
        EXPECT_EQ(text, std::string(4096, text[0]));
    }
    // The writers loop until this is set, so joining before it would never return. The folder is
    // listed only after the join, when no replacement is under way.
    stop = true;
    for (auto& t : writers) t.join();
    EXPECT_EQ(Entries(sb.path("/tmp")), std::vector<std::string>{"shared"});
}

TEST(FileWrite, WholeBuffersAtTheOffsetOrTheDescriptorsPosition)
{
    bbtest::Sandbox sb(false);
    ASSERT_EQ(mkdir(sb.path("/tmp").c_str(), 0755), 0);
    const std::string path = sb.path("/tmp/regs");
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(BBWriteAll(fd, std::string("0123456789")));
    // Overwrites "45" at offsets 4 and 5 and leaves the descriptor's position at 10, so the "!"
    // lands after the "9".
    ASSERT_TRUE(BBWriteAllAt(fd, "ab", 2, 4));
    ASSERT_TRUE(BBWriteAll(fd, std::string("!")));  // the position is past the first write
    EXPECT_FALSE(BBWriteAllAt(fd, "x", 1, -1));
    EXPECT_EQ(errno, EINVAL);
    close(fd);
    EXPECT_EQ(sb.read("/tmp/regs"), "0123ab6789!");
    EXPECT_FALSE(BBWriteAll(fd, std::string("x"))) << "a closed descriptor";
    EXPECT_EQ(errno, EBADF);
}

}  // namespace
