// What the benches that fill a card share: the name a recording of a given
// second carries, and the empty files that stand for recordings.
#pragma once
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "record_file_name.h"

namespace bbbench {

// The name of channel `channel`'s recording of second `t` (taken as UTC) with
// the folder's `prefix`, an ".avi".
inline std::string RecordingName(time_t t, const char* prefix, char channel)
{
    struct tm tm;
    gmtime_r(&t, &tm);
    char name[RECORD_FILE_NAME_SIZE];
    RecordFileNameFormat(name, sizeof name, &tm, prefix, channel, "avi");
    return name;
}

// An empty file at `path`, made or cut to nothing.
inline void MakeEmptyFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) close(fd);
}

}  // namespace bbbench
