/*
 * Turns the GUI's calls into messages along two paths: the Ipc* functions fill an IPC_MSG and send
 * it, the Gui* functions post to the GUI's own queue. Both groups are thin and end in SendIpc,
 * Post or PostRecord, after the log line is written. The type handed to these helpers decides who
 * receives the message, and the id is passed on as given. No state is kept between calls, so the
 * functions need no order among themselves.
 */
#include "gui_send.h"

#include <cstring>

#include "gui_context.h"
#include "gui_msg_ids.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "system_msg.h"

namespace {

constexpr int kPingId = 1140;

void SendIpc(int type, int id, const void* data, int length)
{
    IPC_MSG msg;
    IPCMessageFill(&msg, type, id, data, length);
    IPCMessageSend(&msg);
}

// Turns a count of values into a length in bytes: three values make a payload of 12.
void SendInts(int type, int id, const int32_t* values, int count)
{
    SendIpc(type, id, values, count * int(sizeof(int32_t)));
}

// No block goes with these messages, so the receiver finds a null data pointer and has only the
// two parameters to read.
void Post(int type, int id, int param1, int param2)
{
    SystemMessagePost(type, id, param1, param2, nullptr);
}

// A copy of the record in a block of its own, or length 0 without data.
void PostRecord(int id, const void* record, int size)
{
    // The UI request thread reads the length of the block from param2, so a record message has no
    // room there for a value of its own.
    SystemMessagePostCopy(GUI_MSG_TYPE_UI, id, record, size);
}

// The line of each kind of message names the queue's type: "TYPE - id" for
// none, "TYPE param - id, value" for one value, "TYPE play - id" for a
// player's record.
void SendPlain(int type, const char* typeName, int id)
{
    GuiLog(3, "%s - %d\n", typeName, id);
    SendIpc(type, id, nullptr, 0);
}

void SendValue(int type, const char* typeName, int id, int value)
{
    GuiLog(3, "%s param - %d, %d\n", typeName, id, value);
    const int32_t v = value;
    SendInts(type, id, &v, 1);
}

// The record goes out as its raw bytes, with the length taken from the type. T therefore has to be
// a flat struct without pointers: the player is another process and could not follow them.
template <class T>
void SendPlayerRecord(int id, const T& record)
{
    GuiLog(3, "IPC_MSG_TYPE_FENWIK play - %d\n", id);
    SendIpc(IPC_MSG_TYPE_FENWIK, id, &record, int(sizeof record));
}

void PostPlain(int type, const char* typeName, int id)
{
    GuiLog(3, "%s - %d\n", typeName, id);
    Post(type, id, 0, 0);
}

// The queue gets a copy, so the caller's record may be a local variable that is gone before the UI
// request thread reads the message.
template <class T>
void PostPlayerRecord(int id, const T& record)
{
    GuiLog(3, "GUI_MSG_TYPE_UI play - %d\n", id);
    PostRecord(id, &record, int(sizeof record));
}

}  // namespace

int GuiTimerCallback(int timerId)
{
    GuiLog(3, "IPC_MSG_TYPE_VELMO - IPC_MSG_ID_VELMO_TIMER : %d\n", timerId);
    const int32_t v = timerId;
    SendInts(IPC_MSG_TYPE_VELMO, IPC_MSG_ID_VELMO_TIMER, &v, 1);
    return 1;
}

void IpcVelmoCommand(int id)
{
    SendPlain(IPC_MSG_TYPE_VELMO, "IPC_MSG_TYPE_VELMO", id);
}

void IpcFenwikCommand(int id)
{
    SendPlain(IPC_MSG_TYPE_FENWIK, "IPC_MSG_TYPE_FENWIK", id);
}

void IpcFenwikParamCommand(int id, int value)
{
    SendValue(IPC_MSG_TYPE_FENWIK, "IPC_MSG_TYPE_FENWIK", id, value);
}

void IpcFenwikPlayCommand(int id, const FENWIK_INFO& request)
{
    SendPlayerRecord(id, request);
}

void IpcFenwikZoomCommand(int id, const PLAYER_ZOOM_INFO& zoom)
{
    SendPlayerRecord(id, zoom);
}

void IpcFenwikDataCommand(int id, const GuiCaptureBlock& block)
{
    // The whole 256-byte block is sent, however short the path in it is.
    SendPlayerRecord(id, block);
}

void IpcTarskCommand(int id)
{
    SendPlain(IPC_MSG_TYPE_TARSK, "IPC_MSG_TYPE_TARSK", id);
}

void IpcTarskParamCommand(int id, int value)
{
    SendValue(IPC_MSG_TYPE_TARSK, "IPC_MSG_TYPE_TARSK", id, value);
}

void IpcTarskParam2Command(int id, int value1, int value2)
{
    GuiLog(3, "IPC_MSG_TYPE_TARSK param - %d, %d, %d\n", id, value1, value2);
    const int32_t v[] = {value1, value2};
    SendInts(IPC_MSG_TYPE_TARSK, id, v, 2);
}

void IpcTarskParam3Command(int id, int value1, int value2, int value3)
{
    GuiLog(3, "IPC_MSG_TYPE_TARSK param - %d, %d, %d, %d\n", id, value1, value2, value3);
    const int32_t v[] = {value1, value2, value3};
    SendInts(IPC_MSG_TYPE_TARSK, id, v, 3);
}

void IpcTarskDebugModeCommand(int id, const DEBUG_MODE_PARAM& block)
{
    GuiLog(3, "IPC_MSG_TYPE_TARSK param - %d\n", id);
    SendIpc(IPC_MSG_TYPE_TARSK, id, &block, int(sizeof block));
}

void IpcQuontaFileCommand(int id, const FILE_REMOVE_INFO& record)
{
    // The precision stops the output at the end of the field, since a path that fills it has no
    // terminating zero.
    GuiLog(3, "IPC_MSG_TYPE_QUONTA : %.*s\n", int(sizeof record.path), record.path);
    SendIpc(IPC_MSG_TYPE_QUONTA, id, &record, int(sizeof record));
}

void IpcTarskPing(void)
{
    IpcTarskCommand(kPingId);
}

void GuiCommand(int id)
{
    PostPlain(GUI_MSG_TYPE_UI, "GUI_MSG_TYPE_UI", id);
}

void GuiParamCommand(int id, int value)
{
    GuiLog(3, "GUI_MSG_TYPE_UI param - %d, %d\n", id, value);
    Post(GUI_MSG_TYPE_UI, id, value, 0);
}

void GuiParam2Command(int id, int value1, int value2)
{
    GuiLog(3, "GUI_MSG_TYPE_UI param - %d, %d, %d\n", id, value1, value2);
    // value1 becomes param1 and value2 param2, the order in which the UI request thread fills its
    // log text and its payload.
    Post(GUI_MSG_TYPE_UI, id, value1, value2);
}

void GuiPlayCommand(int id, const FENWIK_INFO& request)
{
    PostPlayerRecord(id, request);
}

void GuiZoomCommand(int id, const PLAYER_ZOOM_INFO& zoom)
{
    PostPlayerRecord(id, zoom);
}

void GuiDataCommand(int id, const GuiCaptureBlock& block)
{
    PostPlayerRecord(id, block);
}

void GuiDebugModeParamCommand(int id, const DEBUG_MODE_PARAM& block)
{
    GuiLog(3, "GuiDebugModeParamCommand\n");
    PostRecord(id, &block, int(sizeof block));
}

void GuiFileRemoveCommand(int id, const FILE_REMOVE_INFO& record)
{
    GuiLog(3, "GuiFileRemoveCommand : %.*s\n", int(sizeof record.path), record.path);
    PostRecord(id, &record, int(sizeof record));
}

void GuiSystemCommand(int id)
{
    PostPlain(GUI_MSG_TYPE_SYSTEM, "GUI_MSG_TYPE_SYSTEM", id);
}
