/*
 * Turns calls from any thread into messages for the UI or ADAS queue type, each logged at level 3
 * before it is posted. Plain numbers go through Post and blocks through PostBlock, which has them
 * copied; a record name is copied here because its length varies.
 */
#include "app_post.h"

#include <cstring>

#include "app_ids.h"
#include "app_log.h"
#include "system_msg.h"

namespace {

// Bytes copied from the caller's block, which must be at least this long since no size is passed
// in.
constexpr int kSdStatusSize = 16;
constexpr int kTboxInfoSize = 16;
constexpr int kGpsRmcSize = 65;

// The queue owns a data block from here on, also when it drops the message.
void Post(int type, int id, int param1, int param2, void* data)
{
    SystemMessagePost(type, id, param1, param2, data);
}

// The caller keeps its own block; the message carries a copy.
void PostBlock(int id, const void* block, int size)
{
    SystemMessagePostCopy(APP_MSG_TYPE_UI, id, block, size);
}

}  // namespace

void AppSendUiMsg(int id)
{
    AppLog(3, "APP_MSG_TYPE_UI - %d\n", id);
    Post(APP_MSG_TYPE_UI, id, 0, 0, nullptr);
}

void AppSendUiMsgParam(int id, int param)
{
    AppLog(3, "APP_MSG_TYPE_UI param - %d, %d\n", id, param);
    Post(APP_MSG_TYPE_UI, id, param, 0, nullptr);
}

void AppSendUiMsgParam2(int id, int param1, int param2)
{
    AppLog(3, "APP_MSG_TYPE_UI param - %d, %d, %d\n", id, param1, param2);
    Post(APP_MSG_TYPE_UI, id, param1, param2, nullptr);
}

void AppSendTboxInfo(int id, const void* block16)
{
    AppLog(3, "APP_MSG_TYPE_UI TBOX INFO UPDATE - %d\n", id);
    PostBlock(id, block16, kTboxInfoSize);
}

void AppSendSdStatus(int id, const void* status16)
{
    int32_t words[4] = {0, 0, 0, 0};
    // This copy serves only the log line, which shows words 0 and 2; a null status logs zeros.
    if (status16) std::memcpy(words, status16, sizeof words);
    AppLog(3, "APP_MSG_TYPE_UI sd status - %d, sd1:%x, sd2:%x\n", id, unsigned(words[0]), unsigned(words[2]));
    PostBlock(id, status16, kSdStatusSize);
}

void AppSendGpsRmc(int id, const void* rmc65)
{
    AppLog(3, "APP_MSG_TYPE_UI GPS RMC - %d\n", id);
    PostBlock(id, rmc65, kGpsRmcSize);
}

void AppSendRecDone(int id, const char* name)
{
    AppLog(3, "APP_MSG_TYPE_UI RecDone:%d, filename:%s\n", id, name ? name : "");
    if (!name) {
        // A null name still reports the event, just without data.
        Post(APP_MSG_TYPE_UI, id, 0, 0, nullptr);
        return;
    }
    const size_t len = std::strlen(name);
    char* copy = static_cast<char*>(bbMemAlloc(int(len + 1)));
    if (copy) std::memcpy(copy, name, len + 1);
    // param2 is the length without the terminator: "a.mp4" takes 6 bytes and sends 5. When the
    // allocation fails the event still goes out, with null data and length 0.
    Post(APP_MSG_TYPE_UI, id, 0, copy ? int(len) : 0, copy);
}

void AppSendDebugMode(int id, const DEBUG_MODE_PARAM* block)
{
    AppLog(3, "APP_MSG_TYPE_UI Debug Mode - %d\n", id);
    PostBlock(id, block, int(sizeof(DEBUG_MODE_PARAM)));
}

void AppSendUiBlock(int id, const void* block, int size)
{
    AppLog(3, "APP_MSG_TYPE_UI block - %d, size:%d\n", id, size);
    PostBlock(id, block, size);
}

void AppSendAdasMsg(int id)
{
    AppLog(3, "APP_MSG_TYPE_ADAS - %d\n", id);
    Post(APP_MSG_TYPE_ADAS, id, 0, 0, nullptr);
}

void AppSendAdasMsgParam(int id, int param)
{
    AppLog(3, "APP_MSG_TYPE_ADAS - %d, parameter:%d\n", id, param);
    Post(APP_MSG_TYPE_ADAS, id, param, 0, nullptr);
}

void AppSendAdasMsgParam2(int id, int param1, int param2)
{
    AppLog(3, "APP_MSG_TYPE_ADAS - %d, parameter1:%d, parameter2:%d\n", id, param1, param2);
    Post(APP_MSG_TYPE_ADAS, id, param1, param2, nullptr);
}

// All timers share one message id; param1 tells them apart.
void AppTimerCallback(int timerId)
{
    AppLog(3, "APP_MSG_TYPE_UI - APP_MSG_ID_UI_TIMER : %d\n", timerId);
    Post(APP_MSG_TYPE_UI, APP_MSG_ID_UI_TIMER, timerId, 0, nullptr);
}
