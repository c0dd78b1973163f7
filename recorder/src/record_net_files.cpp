// The endpoints on recorded files: list, information, download, delete,
// thumbnails, bookmarks. Every "path" must name a recording folder of a card
// and every "name" a recorded file of the name grammar, so no request ever
// reaches a file outside the card's recording folders.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <json-c/json.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "card_fs.h"
#include "card_path.h"
#include "device_records.h"
#include "fileman.h"
#include "ipc_ids.h"
#include "media_reader.h"
#include "record_file_name.h"
#include "record_net.h"
#include "record_net_handlers.h"
#include "record_pzr_file.h"
#include "thumbdb.h"

namespace record_net {
namespace {

// Reads a "path" key: present, fitting and a recording folder. The missing
// trace is logged for a missing and for a refused value alike, as the
// request is refused alike.
bool ReadFolder(QOR_HTTP_CTX* ctx, int size, std::string* folder, const char* missingTrace)
{
    std::vector<char> buf(static_cast<size_t>(size));
    if (!QOR_HttpCtxKeyValueStr(ctx, "path", buf.data(), size)) {
        if (missingTrace) RECORD_NET_Trace(1, "%s", missingTrace);
        return false;
    }
    if (!RecordFolderPathValid(buf.data(), folder)) {
        RECORD_NET_Trace(1, "'path' is not a recording folder, refused\n");
        return false;
    }
    return true;
}

// Reads a "name" key: present, fitting and a complete recorded file's name.
bool ReadName(QOR_HTTP_CTX* ctx, int size, std::string* name, const char* missingTrace)
{
    std::vector<char> buf(static_cast<size_t>(size));
    if (!QOR_HttpCtxKeyValueStr(ctx, "name", buf.data(), size)) {
        if (missingTrace) RECORD_NET_Trace(1, "%s", missingTrace);
        return false;
    }
    if (!RecordFileNameIsFinal(buf.data())) {
        RECORD_NET_Trace(1, "'name' is not a recorded file's name, refused\n");
        return false;
    }
    *name = buf.data();
    return true;
}

// Files on the card are reached without following links (card_path.h): a
// linked folder or recording lists, reads and deletes nothing.
bool RegularFile(const std::string& unitPath, struct stat* st)
{
    return BBCardRegularFile(unitPath, st);
}

// Complete recordings in a folder, oldest first (the names sort by time).
// False when the folder cannot be read.
bool ListFolder(const std::string& folder, std::vector<std::string>* names)
{
    DIR* d = BBCardOpenDir(folder);
    if (!d) return false;
    while (const dirent* e = ::readdir(d)) {
        if (!RecordFileNameIsFinal(e->d_name)) continue;
        if (e->d_type != DT_REG) {
            struct stat st;
            if (e->d_type != DT_UNKNOWN || ::fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(st.st_mode))
                continue;
        }
        names->emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names->begin(), names->end());
    return true;
}

// A request that changes a recording on the card (its deletion, a bookmark):
// refused while recording, and it needs the file's `name` and `path`. False
// with the request's answer in *rc.
bool ReadCardChange(QOR_HTTP_CTX* ctx, std::string* folder, std::string* name, int* rc)
{
    if (RECORD_NET_GetState() != RECORD_NET_STATE_STOPPED) {
        *rc = RefuseWhileRecording(ctx, "Recording Now! Stop recording first!\n");
        return false;
    }
    if (!ReadName(ctx, 128, name, "No 'name' value given!\n") ||
        !ReadFolder(ctx, 128, folder, "No 'path' value given!\n")) {
        *rc = Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
        return false;
    }
    return true;
}

struct BusyFlag {
    BusyFlag() { RECORD_NET_SetFileListBusy(1); }
    ~BusyFlag() { RECORD_NET_SetFileListBusy(0); }
};

}  // namespace

int getfilelist(QOR_HTTP_CTX* ctx)
{
    if (RECORD_NET_GetState() != RECORD_NET_STATE_STOPPED && !WaitForStopped(30))
        RECORD_NET_Trace(1, "Waiting for recstop is timedout!\n");
    BusyFlag busy;
    int32_t type = 0, thumb = 0;
    if (!RequiredInt(ctx, "type", &type)) return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    if (!RequiredInt(ctx, "thumb", &thumb)) return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    static const int kTypes[] = {RECORD_FILE_TYPE_INF, RECORD_FILE_TYPE_EVENT, RECORD_FILE_TYPE_PARK,
                                 RECORD_FILE_TYPE_USER};
    if (type < 0 || type > 3) {
        RECORD_NET_Trace(1, "Not supported recmode: %d\n", type);
        return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    }
    // Only the first card is listed: from its file manager's index, so that
    // the list agrees with what the manager keeps and removes; the folder
    // itself while the recorder does not manage the card.
    std::string folder = std::string(RECORD_CARD0_ROOT) + "/" + RecordFolderName(kTypes[type]);
    std::vector<std::string> names;
    QOR_FILEMAN_HANDLE* fileman = static_cast<QOR_FILEMAN_HANDLE*>(RECORD_PZR_FileManHandle(0));
    char managed[QOR_FILEMAN_PATH_MAX];
    if (fileman && QOR_FileMan_GetPath(fileman, kTypes[type], managed, sizeof managed) &&
        QOR_FileMan_GetRecFileNameAll(fileman, kTypes[type], &names)) {
        folder = managed;
    } else if (!ListFolder(folder, &names)) {
        BBCardFsInfo card;
        if (BBCardStatfsInfo(RECORD_CARD0_ROOT, &card) != 0 || !card.mounted) {
            RECORD_NET_Trace(1, "No card in %s!\n", RECORD_CARD0_ROOT);
            return Fail(ctx, RECORD_NET_HTTP_NOT_FOUND);
        }
        // A folder not made yet holds no recordings.
    }
    json_object* root = json_object_new_object();
    json_object_object_add(root, "path", json_object_new_string(folder.c_str()));
    json_object* list = json_object_new_array();
    for (const std::string& n : names) {
        json_object* e = json_object_new_object();
        json_object_object_add(e, "filename", json_object_new_string(n.c_str()));
        std::string data;
        if (thumb) {
            int size = 0;
            uint8_t* jpeg = thumb_fetch_whatever(folder.c_str(), n.c_str(), 0, &size);
            if (jpeg) data = ThumbBase64(jpeg, static_cast<size_t>(size));
            std::free(jpeg);
            if (data.empty()) RECORD_NET_Trace(1, "No thumbnail found for (%s)\n", n.c_str());
        }
        json_object_object_add(e, "thumbsize", json_object_new_int(static_cast<int32_t>(data.size())));
        json_object_object_add(e, "thumbdata", json_object_new_string(data.empty() ? "NUL" : data.c_str()));
        json_object_array_add(list, e);
    }
    json_object_object_add(root, "list", list);
    return RespondJson(ctx, root);
}

int getfileinfo(QOR_HTTP_CTX* ctx)
{
    std::string folder, name;
    if (!ReadFolder(ctx, 64, &folder, "No 'path' value given!\n") ||
        !ReadName(ctx, 64, &name, "No 'name' value given!\n"))
        return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    const std::string file = folder + "/" + name;
    struct stat st;
    if (!RegularFile(file, &st)) {
        RECORD_NET_Trace(1, "No such file! (%s)\n", file.c_str());
        return Fail(ctx, RECORD_NET_HTTP_NOT_FOUND);
    }
    QOR_READER* reader = QORReaderOpen(file.c_str());
    if (!reader) {
        RECORD_NET_Trace(1, "QORReaderOpen (%s) failed\n", file.c_str());
        return Fail(ctx, RECORD_NET_HTTP_SERVER_ERROR);
    }
    QOR_READER_INFO info;
    if (QORReaderGetInfo(reader, &info) != 0) {
        RECORD_NET_Trace(1, "QORReaderGetInfo (%s) failed\n", file.c_str());
        QORReaderClose(reader);
        return Fail(ctx, RECORD_NET_HTTP_SERVER_ERROR);
    }
    QORReaderClose(reader);
    json_object* root = json_object_new_object();
    json_object_object_add(root, "path", json_object_new_string(folder.c_str()));
    json_object_object_add(root, "name", json_object_new_string(name.c_str()));
    // 64-bit: a recording past 2 GiB must not turn negative.
    json_object_object_add(root, "size", json_object_new_int64(static_cast<int64_t>(st.st_size)));
    json_object_object_add(root, "vtracks", json_object_new_int(info.vtracks));
    return RespondJson(ctx, root);
}

int filedownload(QOR_HTTP_CTX* ctx)
{
    if (RECORD_NET_GetState() != RECORD_NET_STATE_STOPPED) return RefuseWhileRecording(ctx, "Stop recording first!\n");
    std::string folder, name;
    if (!ReadFolder(ctx, 64, &folder, "No 'path' value given!\n") ||
        !ReadName(ctx, 64, &name, "No 'name' value given!\n"))
        return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    const std::string file = folder + "/" + name;
    RECORD_NET_Print("[HTTP] %s (%s)\n", "filedownload", file.c_str());
    struct stat st;
    if (!RegularFile(file, &st)) {
        RECORD_NET_Trace(1, "No such file! (%s)\n", file.c_str());
        return Fail(ctx, RECORD_NET_HTTP_NOT_FOUND);
    }
    if (QOR_HttpCtxRespondFile(ctx, file.c_str(), name.c_str()) != 0) {
        RECORD_NET_Trace(1, "QOR_HttpCtxRespondFile (%s) failed!\n", file.c_str());
        return Fail(ctx, RECORD_NET_HTTP_SERVER_ERROR);
    }
    return 0;
}

int getthumbnail(QOR_HTTP_CTX* ctx)
{
    if (RECORD_NET_GetState() != RECORD_NET_STATE_STOPPED) return RefuseWhileRecording(ctx, "Stop recording first!\n");
    std::string name;
    if (!ReadName(ctx, 64, &name, "No 'name' value given!\n")) return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    int32_t channel = 0;
    if (!QOR_HttpCtxKeyValueInt(ctx, "channel", &channel)) {
        RECORD_NET_Trace(1, "No 'channel' value given! (Use '0' as default)\n");
        channel = 0;
    }
    if (channel < 0 || channel > 9) {
        RECORD_NET_Trace(1, "'channel' %d is out of range!\n", channel);
        return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    }
    const std::string jpgName = name.substr(0, name.rfind('.')) + ".jpg";
    int size = 0;
    uint8_t* jpeg = thumb_fetch_whatever(nullptr, name.c_str(), channel, &size);
    if (!jpeg) {
        RECORD_NET_Trace(1, "No thumbnail found for (%s)\n", name.c_str());
        RECORD_NET_Trace(1, "QOR_HttpCtxRespondJpeg (%s) failed!\n", jpgName.c_str());
        return Fail(ctx, RECORD_NET_HTTP_NOT_FOUND);
    }
    const int r = QOR_HttpCtxRespondJpeg(ctx, jpeg, size, jpgName.c_str());
    std::free(jpeg);
    if (r != 0) {
        RECORD_NET_Trace(1, "QOR_HttpCtxRespondJpeg (%s) failed!\n", jpgName.c_str());
        return Fail(ctx, RECORD_NET_HTTP_SERVER_ERROR);
    }
    return 0;
}

int deletefile(QOR_HTTP_CTX* ctx)
{
    std::string folder, name;
    int rc = 0;
    if (!ReadCardChange(ctx, &folder, &name, &rc)) return rc;
    const std::string file = folder + "/" + name;
    struct stat st;
    int status = 0;
    // Through the card's file manager, so that its index, its counts and the
    // next removal to make room agree with the card; without one (the
    // recorder has not set up the card) the file is all there is.
    const int card = folder.compare(0, std::strlen(RECORD_CARD1_ROOT) + 1, RECORD_CARD1_ROOT "/") == 0 ? 1 : 0;
    QOR_FILEMAN_HANDLE* fileman = static_cast<QOR_FILEMAN_HANDLE*>(RECORD_PZR_FileManHandle(card));
    if (!RegularFile(file, &st))
        status = RECORD_NET_HTTP_NOT_FOUND;
    else if (fileman ? QOR_FileMan_DeleteFile(fileman, folder.c_str(), name.c_str(), 0) != 0 : BBCardUnlink(file) != 0)
        status = errno == ENOENT  ? RECORD_NET_HTTP_NOT_FOUND
                 : errno == EBUSY ? RECORD_NET_HTTP_CONFLICT
                                  : RECORD_NET_HTTP_SERVER_ERROR;
    if (status) {
        RECORD_NET_Trace(1, "QOR_FileMan_DeleteFile (%s, %s, %d) failed!\n", folder.c_str(), name.c_str(), 0);
        return Fail(ctx, status);
    }
    thumb_db_delete(thumb_db_open(folder.c_str()), name.c_str());
    return 0;
}

int deldriverecordDBrange(QOR_HTTP_CTX* ctx)
{
    if (RECORD_NET_GetState() != RECORD_NET_STATE_STOPPED)
        return RefuseWhileRecording(ctx, "Recording Now! Stop recording first!\n");
    int32_t start = 0, end = 0;
    if (!RequiredInt(ctx, "start", &start)) return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    if (!RequiredInt(ctx, "end", &end)) return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    RECORD_NET_Trace(2, "del drive db range(start : %d, end : %d\n", start, end);
    return 0;
}

int setbookmark(QOR_HTTP_CTX* ctx)
{
    std::string folder, name;
    int rc = 0;
    if (!ReadCardChange(ctx, &folder, &name, &rc)) return rc;
    // What the record's fields hold is not settled; nothing reads them.
    const uint8_t record[BOOKMARK_INFO_SIZE] = {0};
    RECORD_NET_SendTarsk(IPC_MSG_ID_TARSK_NETWORK_BOOKMARK_START, record, sizeof record);
    return 0;
}

int getbookmarkstat(QOR_HTTP_CTX* ctx)
{
    if (RECORD_NET_GetState() != RECORD_NET_STATE_STOPPED)
        return RefuseWhileRecording(ctx, "Recording Now! Stop recording first!\n");
    json_object* root = json_object_new_object();
    for (const char* key : {"wholefiles", "bookmarks", "wholesize", "bookmarksize", "done", "cancel"})
        json_object_object_add(root, key, json_object_new_int(0));
    return RespondJson(ctx, root);
}

int bookmarkcancel(QOR_HTTP_CTX* ctx)
{
    if (RECORD_NET_GetState() != RECORD_NET_STATE_STOPPED)
        return RefuseWhileRecording(ctx, "Recording Now! Stop recording first!\n");
    return 0;
}

}  // namespace record_net
