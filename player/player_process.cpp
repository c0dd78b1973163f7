// fenwik's process: output, banner, options, services, the command-line
// play, the wait for the exit message, the teardown and the closing lines.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <iterator>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "ipc_ids.h"
#include "ipc_service.h"
#include "player_control.h"
#include "player_vp.h"
#include "system_msg.h"
#include "timer_service.h"

namespace {

constexpr const char* kDashes = "----------------------------------------";
// Atomic because PlayerMainRunClear is called from the thread that takes the stop signals while
// PlayerMain tests it.
std::atomic<int> g_mainRun{0};
int g_savedOut = -1;
int g_savedErr = -1;

// Without PLAY_TRACE nothing the player prints is shown. Descriptors 1 and 2
// are pointed at /dev/null rather than closed, so that no file opened later
// takes them and receives the log lines.
void QuietOutput()
{
    // Both saved descriptors stay -1 on this path, so RestoreOutput only flushes.
    if (std::getenv("PLAY_TRACE")) return;
    // Text buffered so far must reach the real output before the descriptors are switched.
    std::fflush(stdout);
    std::fflush(stderr);
    g_savedOut = dup(STDOUT_FILENO);
    g_savedErr = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Output stays visible in this case; RestoreOutput later closes the two saved copies.
    if (null < 0) return;
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(null);
}

void RestoreOutput()
{
    // Flushed while 1 and 2 still point at /dev/null. Flushed after the switch, the lines held
    // back would appear on the restored output.
    std::fflush(stdout);
    std::fflush(stderr);
    if (g_savedOut >= 0) {
        dup2(g_savedOut, STDOUT_FILENO);
        close(g_savedOut);
        // Marks the copy as given back, so a second call does not close a descriptor number that
        // may by then belong to another file.
        g_savedOut = -1;
    }
    if (g_savedErr >= 0) {
        dup2(g_savedErr, STDERR_FILENO);
        close(g_savedErr);
        g_savedErr = -1;
    }
}

void Usage()
{
    std::printf("%s\n", kDashes);
    std::printf("Usage: ./fenwik [OPTION] [FILE]\n");
    std::printf("%s\n", kDashes);
    std::printf("-h                   : help\n");
    std::printf("-f [FILE]            : play file path\n");
    std::printf("-s [%d(REW)~%d(FF)]  : play Speed\n", -4, 4);
    std::printf("-z [%d(1X)~%d(4X)]   : zoom Step\n", 0, 2);
    std::printf("-x [0~width]         : zoom offset x\n");
    std::printf("-y [0-height]        : zoom offset y\n");
    std::printf("-w [width]           : zoom source width\n");
    std::printf("-h [height]          : zoom source height\n");
    std::printf("-d [width]           : zoom dest width\n");
    std::printf("-e [height]          : zoom dest height\n");
    std::printf("-c [2,3]             : play channel. 2 - front, 3 - rear\n");
}

bool IsJpeg(const char* path)
{
    // Only the text after the last dot counts, in any case: "a.b.JPG" matches, "a.jpeg" and a name
    // without a dot do not.
    const char* dot = std::strrchr(path, '.');
    return dot && strcasecmp(dot + 1, "jpg") == 0;
}

// "-f a,b,,c": empty items skipped, at most four. An item too long for its
// slot is kept without its end, which the play request refuses as a missing
// file rather than playing another, cut name.
void ParseFiles(const char* list, FENWIK_INFO* request)
{
    int slot = 0;
    std::string text(list);
    size_t pos = 0;
    // For "a,b,,c" the position runs 0, 2, 4, 5, 7: a, b and c fill slots 0 to 2, the empty item
    // at 4 takes none, and 7 lies past the length of 6 and ends the loop.
    while (pos <= text.size() && slot < FENWIK_CHANNELS) {
        size_t end = text.find(',', pos);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(pos, end - pos);
        pos = end + 1;
        if (item.empty()) continue;
        char* dst = request->filePath[slot];
        std::memcpy(dst, item.data(), std::min(item.size(), size_t(FENWIK_PATH_SIZE)));
        if (item.size() < FENWIK_PATH_SIZE) dst[item.size()] = '\0';
        // The first file alone decides the type for the whole request.
        if (slot == 0) request->playFileType = IsJpeg(item.c_str()) ? 1 : 0;
        std::printf("player filepath - %s, type:%d\n", item.c_str(), request->playFileType);
        ++slot;
    }
}

// Leaves the IPC message service open, since Report still needs it; PlayerMain closes it
// afterwards.
void Teardown()
{
    PlayerDestroy();
    PlayerIpcDrain();
    PlayerIgnoreSignals();
}

// The last report goes out while the message service is still open.
void Report(int id)
{
    // Zero stands for an end without a report.
    if (id > 0) SendVelmoPlayerInfo(id);
}

}  // namespace

void PlayerDeinit()
{
    {
        // The inner block releases the lock before PlayerIpcThreadStop. Joining with it held would
        // deadlock with an IPC thread waiting for the lock to handle a message.
        std::lock_guard<std::mutex> lock(PlayerLock());
        // Playing stops while the engine handle still exists; DeInit then gives it up.
        PlayerStop();
        DeInit();
    }
    PlayerIpcThreadStop();
}

void PlayerDestroy()
{
    PlayerDeinit();
    // Ticks sent between the end of the IPC thread and this call stay in the queue, which Teardown
    // drains next.
    TimerDestroy();
    SystemMessageRemove();
}

void PlayerIgnoreSignals()
{
    for (int sig : {SIGINT, SIGTERM, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signal(sig, SIG_IGN);
}

// Only clears the flag. A main loop blocked in its receive needs a message as well, which is why
// OnStopSignal posts the exit message right after.
void PlayerMainRunClear()
{
    g_mainRun = 0;
}

int PlayerMain(int argc, char** argv)
{
    QuietOutput();
    setvbuf(stdout, nullptr, _IOLBF, 0);
    PlayerLogInit();
    std::printf("%s\n", kDashes);
    std::printf(" Zurirevo Player Info\n");
    std::printf("%s\n", kDashes);
    std::printf(" Build   - %s, %s\n", __DATE__, __TIME__);
    std::printf(" Version - %d.%d%d\n", PLAYER_VERSION_MAJOR, PLAYER_VERSION_MINOR, PLAYER_VERSION_PATCH);
    std::printf("%s\n", kDashes);

    FENWIK_INFO request;
    std::memset(&request, 0, sizeof request);
    // Defaults for whatever the options leave unset. The zoom's lw and lh have no option and keep
    // these values.
    request.playSpeed = 1;
    request.pipPos = 1;
    request.pipType = 2;
    request.zoom.pip = 2;
    request.zoom.sw = request.zoom.dw = request.zoom.lw = 480;
    request.zoom.sh = request.zoom.dh = request.zoom.lh = 320;
    // The options that set one number of the request, and their lines' names.
    const struct {
        int opt;
        int32_t* field;
        const char* name;
    } numbers[] = {
        {'s', &request.playSpeed, "playSpeed"},   {'z', &request.zoom.step, "zoom Step"},
        {'x', &request.zoom.x, "zoom OffsetX"},   {'y', &request.zoom.y, "zoom OffsetY"},
        {'w', &request.zoom.sw, "zoom srcwidth"}, {'h', &request.zoom.sh, "zoom srcheight"},
        {'d', &request.zoom.dw, "zoom dstwidth"}, {'e', &request.zoom.dh, "zoom dstheight"},
        {'c', &request.pipType, "pipType"},
    };
    // Makes getopt scan from the first argument, whatever an earlier scan left behind.
    optind = 1;
    int opt;
    while ((opt = getopt(argc, argv, "Hf:s:z:x:y:w:h:d:e:c:t:")) != -1) {
        // Text that is not a number gives 0.
        const int v = optarg ? std::atoi(optarg) : 0;
        const auto number =
            std::find_if(std::begin(numbers), std::end(numbers), [&](const auto& n) { return n.opt == opt; });
        if (number != std::end(numbers)) {
            *number->field = v;
            std::printf("player %s - %d\n", number->name, v);
            continue;
        }
        switch (opt) {
            case 'f':
                ParseFiles(optarg, &request);
                break;
            // Accepted together with its value, which is ignored.
            case 't':
                break;
            case 'H':
                Usage();
                RestoreOutput();
                PlayerLogDeinit();
                return 0;
            default:
                break;
        }
    }

    // Comes before the IPC thread is started: waiting for signals with sigwait needs them blocked
    // in the other threads, and a new thread inherits the mask of its creator.
    PlayerSignalInstall();
    IPCMessageInit(0, "Fenwik");
    SystemMessageInit(PLAYER_SYSTEM_MSG_KEY, "Fenwik");
    TimerInit("Player", PLAYER_TIMER_COUNT, PlayerTimerCallback);
    g_mainRun = 1;

    {
        // The shared record must be set up before the IPC thread can handle a first request on it.
        std::lock_guard<std::mutex> lock(PlayerLock());
        PlayerInfoInit();
    }
    PlayerIpcThreadCreate();

    int reported = 0;
    bool down = false;
    if (request.filePath[0][0]) {
        int r;
        {
            // The IPC thread is already running, so the start and its report stay under one lock
            // and no request can change the record between them.
            std::lock_guard<std::mutex> lock(PlayerLock());
            r = PlayerStartPlay(&request);
            if (r == 0) SendVelmoPlayerInfo(IPC_MSG_ID_VELMO_PLAYER_PLAY_START);
        }
        if (r != 0) {
            // Skips the wait below, while down prevents a second teardown. The resident flag plays
            // no part here: a failed command-line play ends the process.
            g_mainRun = 0;
            Teardown();
            reported = IPC_MSG_ID_VELMO_PLAYER_PLAY_ERROR;
            Report(reported);
            down = true;
        }
    }

    while (g_mainRun.load()) {
        SYSTEM_MSG m;
        if (SystemMessageReceiveBlocked(&m, PLAYER_MSG_TYPE_SYSTEM) <= 0) continue;
        // The receiver owns the data, so it is freed before the id is looked at; otherwise a
        // message that is not the exit would leak it.
        if (m.data) bbMemFree(m.data);
        if (m.id != PLAYER_MSG_ID_SYSTEM_EXIT) continue;
        std::printf("player control msg : PLAYER_MSG_ID_SYSTEM_EXIT(%d)\n", m.param1);
        g_mainRun = 0;
        Teardown();
        // A stop signal posts 0: no report goes out and the closing line shows 0.
        if (m.param1 > 0) {
            reported = m.param1;
            Report(reported);
        }
        down = true;
    }
    // Reached when the flag was cleared while the loop was between two receives, so that it ended
    // without taking the exit message.
    if (!down) Teardown();
    IPCMessageDeinit();
    PlayerLogDeinit();

    // From here on printing is visible even without PLAY_TRACE, which is how the closing lines get
    // through.
    RestoreOutput();
    std::printf("%s\n", kDashes);
    std::printf("            player terminated(%d)        \n", reported);
    std::printf("%s\n", kDashes);
    std::fflush(stdout);
    return 0;
}
