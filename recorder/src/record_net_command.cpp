// The phone's commands: stop and resume recording, reboot, format, settings
// reset; the two uploads the supervisor installs; the speaker volume test and
// the signal.
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bbclock.h"
#include "bbroot.h"
#include "firmware_name.h"
#include "ipc_ids.h"
#include "record_file_name.h"
#include "record_net.h"
#include "record_net_handlers.h"

namespace record_net {
namespace {

constexpr int32_t kVolumeMax = 5;  // the speaker's steps 0-5

// The path is the unit's own; BBPath turns it into the one stat is called with. A missing file and
// a directory both give false.
bool RegularFile(const std::string& unitPath)
{
    struct stat st;
    return ::stat(BBPath(unitPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The phone's live view and recorded-video stream end before recording
// changes.
bool StopStreams(QOR_HTTP_CTX* ctx)
{
    // The live view is stopped first. When that fails, the stop of the recorded-video stream is
    // not even asked for, and callers give up with -1 before touching recording.
    if (!AskSupervisor(ctx, IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP) ||
        !AskSupervisor(ctx, IPC_MSG_ID_TARSK_NETWORK_VOD_STOP))
        return false;
    // Cleared only after both stops succeeded, so a failed stop leaves the flag as it was.
    RECORD_NET_SetVod(0);
    return true;
}

// The streams are stopped before the start is asked for. Unlike RecStop this does not look at the
// current state, so a start while already recording goes to the supervisor again.
int RecStart(QOR_HTTP_CTX* ctx, int32_t param)
{
    // A file list being built finishes first (10 s at most).
    if (RECORD_NET_GetFileListBusy()) {
        RECORD_NET_Trace(2, "recstart waits for the file list\n");
        // The wait ends as soon as the flag clears. If it is still set after 100 rounds, the start
        // goes ahead all the same.
        for (int i = 0; i < 100 && RECORD_NET_GetFileListBusy(); ++i) Sleep(100);
    }
    if (!StopStreams(ctx)) return -1;
    if (!AskSupervisor(ctx, IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST, &param, sizeof param)) return -1;
    // Set only after the supervisor's answer: this state refuses file access, and a failed start
    // must leave the earlier state standing.
    RECORD_NET_SetState(RECORD_NET_STATE_RECORDING);
    return 0;
}

int RecStop(QOR_HTTP_CTX* ctx, int32_t param)
{
    if (!StopStreams(ctx)) return -1;
    // The streams have been stopped by now in any state. With recording already stopped there is
    // nothing to ask for, so a repeated recstop is a success.
    if (RECORD_NET_GetState() != RECORD_NET_STATE_RECORDING) return 0;
    if (!AskSupervisor(ctx, IPC_MSG_ID_TARSK_NETWORK_RECORD_STOP_REQUEST, &param, sizeof param)) return -1;
    // State 0 opens file access, so it must not be set before the stop has been answered.
    RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);
    return 0;
}

// The file the server stored for this request, or null (refused with 400).
const char* Upload(QOR_HTTP_CTX* ctx)
{
    const char* path = QOR_HttpCtxGetDownloadPath(ctx);
    if (!path) {
        RECORD_NET_Trace(1, "No file uploaded!\n");
        Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
        return nullptr;
    }
    // A path that names no regular file is refused with 404, so callers only return -1 on null:
    // the refusal has already been made here.
    if (!RegularFile(path)) {
        RECORD_NET_Trace(1, "No such file! (%s)\n", path);
        Fail(ctx, RECORD_NET_HTTP_NOT_FOUND);
        return nullptr;
    }
    return path;
}

}  // namespace

// recstart and recstop wait for the supervisor and can fail. The commands in the table are only
// sent, so their 0 means no more than that the message went out.
int setcommand(QOR_HTTP_CTX* ctx)
{
    char command[32];
    QOR_HttpCtxKeyValueStr(ctx, "command", command, sizeof command);
    int32_t param = 0;
    QOR_HttpCtxKeyValueInt(ctx, "param", &param);
    // Only the logged text goes through LogText; the comparisons below use the command as it was
    // received.
    const std::string shown = LogText(command);
    RECORD_NET_Print("%s() - command: %s, param: %d\n", "setcommand", shown.c_str(), param);
    if (std::strcmp(command, "recstart") == 0) return RecStart(ctx, param);
    if (std::strcmp(command, "recstop") == 0) return RecStop(ctx, param);
    // The supervisor acts on these; their outcome is not reported back.
    const struct {
        const char* command;
        int id;
    } kSent[] = {
        {"reboot", IPC_MSG_ID_TARSK_NETWORK_SYSTEM_RESET_REQUEST},
        {"format", IPC_MSG_ID_TARSK_NETWORK_REMOTE_SD_FORMAT},
        {"confreset", IPC_MSG_ID_TARSK_NETWORK_REMOTE_SETTING_INNITIALIZATION},
    };
    for (const auto& c : kSent) {
        if (std::strcmp(command, c.command) != 0) continue;
        // param goes along as four bytes with each of these commands, also when the phone gave
        // none.
        RECORD_NET_SendTarsk(c.id, &param, sizeof param);
        return 0;
    }
    RECORD_NET_Trace(1, "unknown command %s param(%d)\n", shown.c_str(), param);
    return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
}

int newfirmware(QOR_HTTP_CTX* ctx)
{
    const char* path = Upload(ctx);
    if (!path) return -1;
    const std::string upload = path;
    // Takes what follows the last slash: "/a/b/x.bin" gives "x.bin". Without a slash, rfind gives
    // npos, and npos + 1 wraps to 0, so the whole text is the name.
    const std::string name = upload.substr(upload.rfind('/') + 1);
    // The upgrade takes the firmware from the first card's root under its
    // own name; an upload of any other name would never be installed.
    if (!FirmwareFileNameForm(name.c_str())) {
        RECORD_NET_Trace(1, "'%s' is no firmware file name, upload removed\n", LogText(name.c_str()).c_str());
        ::unlink(BBPath(upload).c_str());
        return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    }
    const std::string firmware = std::string(RECORD_CARD0_ROOT) + "/" + name;
    // rename replaces a file of the same name in one step, but works only within one file system.
    // On failure the upload is removed, so that it does not stay behind on the card.
    if (::rename(BBPath(upload).c_str(), BBPath(firmware).c_str()) != 0) {
        // Traced before the unlink, which could overwrite errno.
        RECORD_NET_Trace(1, "moving %s to %s failed: %s\n", upload.c_str(), firmware.c_str(), std::strerror(errno));
        ::unlink(BBPath(upload).c_str());
        return Fail(ctx, RECORD_NET_HTTP_SERVER_ERROR);
    }
    RECORD_NET_Trace(2, "new firmware %s\n", firmware.c_str());
    // The supervisor gets the unit path, not the BBPath form. The length leaves out the
    // terminator; the message is zero-filled, so zero bytes follow a text shorter than its data
    // area.
    RECORD_NET_SendTarsk(IPC_MSG_ID_TARSK_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE, firmware.data(),
                         static_cast<int>(firmware.size()));
    return 0;
}

int newbinary(QOR_HTTP_CTX* ctx)
{
    const char* path = Upload(ctx);
    if (!path) return -1;
    // Unlike the firmware, this upload is not moved: the supervisor is told the path where the
    // server stored it.
    RECORD_NET_SendTarsk(IPC_MSG_ID_TARSK_NETWORK_REMOTE_NEW_BINARY_DOWN_DONE, path,
                         static_cast<int>(std::strlen(path)));
    return 0;
}

int testvolume(QOR_HTTP_CTX* ctx)
{
    int32_t volume = 0;
    // A volume that is not given must be refused, not taken as 0, because 0 is itself a valid
    // step.
    if (!RequiredInt(ctx, "volume", &volume)) return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    RECORD_NET_Trace(2, "volume %d\n", volume);
    // Both ends are allowed: 0 and 5 pass, -1 and 6 are refused.
    if (volume < 0 || volume > kVolumeMax) {
        RECORD_NET_Trace(1, "invalid volume range (%d)\n", volume);
        return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    }
    RECORD_NET_SendTarsk(IPC_MSG_ID_TARSK_NETWORK_VOLUME_TEST, &volume, sizeof volume);
    return 0;
}

int sendsignal(QOR_HTTP_CTX* ctx)
{
    int32_t signal = 0;
    // A signal that cannot be read is sent as 0 and not refused, unlike the volume above.
    if (!QOR_HttpCtxKeyValueInt(ctx, "signal", &signal)) signal = 0;
    RECORD_NET_SendTarsk(IPC_MSG_ID_TARSK_NETWORK_SIGNAL, &signal, sizeof signal);
    return 0;
}

}  // namespace record_net
