// The two message records every program shares and the IPC type numbering.
#pragma once
#include <cstddef>
#include <cstdint>

#define IPC_MSG_PAYLOAD_SIZE 800

// IPC types: one per receiving process or thread.
#define IPC_MSG_TYPE_TARSK 1000
#define IPC_MSG_TYPE_VELMO 2000
#define IPC_MSG_TYPE_FENWIK 3000
#define IPC_MSG_TYPE_QUONTA 4000
#define IPC_MSG_TYPE_WIFI 5000
#define IPC_MSG_TYPE_HTTPD 7000
#define IPC_MSG_TYPE_STREAMER 8000
#define IPC_MSG_TYPE_CONNECT 9000

// The supervisor's system-message types.
#define APP_MSG_TYPE_UI 100
#define APP_MSG_TYPE_ADAS 1000

// Wire record between processes: 812 bytes, little-endian, no padding.
typedef struct IPC_MSG {
    int32_t type;
    int32_t id;
    int32_t length;
    uint8_t payload[IPC_MSG_PAYLOAD_SIZE];
} IPC_MSG;

static_assert(sizeof(IPC_MSG) == 812, "IPC_MSG is 812 bytes");
static_assert(offsetof(IPC_MSG, type) == 0, "IPC_MSG.type");
static_assert(offsetof(IPC_MSG, id) == 4, "IPC_MSG.id");
static_assert(offsetof(IPC_MSG, length) == 8, "IPC_MSG.length");
static_assert(offsetof(IPC_MSG, payload) == 12, "IPC_MSG.payload");

// In-process record; never leaves its process. `data` is a bbMemAlloc block
// owned by the receiver once sent; `param2` then holds its length.
typedef struct SYSTEM_MSG {
    int32_t type;
    int32_t id;
    int32_t param1;
    int32_t param2;
    void* data;
} SYSTEM_MSG;
