// The file-removal record: the GUI's request to the recorder to remove one
// recorded file (IPC_MSG_ID_QUONTA_ENCODING_FILE_REMOVE). Wire format, 136
// bytes, little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

#define FILE_REMOVE_INFO_SIZE 136
#define FILE_REMOVE_PATH_SIZE 128
#define FILE_REMOVE_TYPE_JPEG 32  // a snapshot; any other type is a video file

typedef struct FILE_REMOVE_INFO {
    int32_t fileType;
    int32_t channel;
    char path[FILE_REMOVE_PATH_SIZE];  // ends in a zero byte
} FILE_REMOVE_INFO;

static_assert(sizeof(FILE_REMOVE_INFO) == FILE_REMOVE_INFO_SIZE, "FILE_REMOVE_INFO is 136 bytes");
static_assert(offsetof(FILE_REMOVE_INFO, fileType) == 0, "FILE_REMOVE_INFO.fileType");
static_assert(offsetof(FILE_REMOVE_INFO, channel) == 4, "FILE_REMOVE_INFO.channel");
static_assert(offsetof(FILE_REMOVE_INFO, path) == 8, "FILE_REMOVE_INFO.path");
