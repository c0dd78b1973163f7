// The files under BB_ROOT/sim/media/ through which a test or a person sets
// the host pipeline's options and faults and reads what it stamps
// (zevbb_host.h). A unit build has none: the calls find and write nothing.
#pragma once
#include <string>

// Reads sim/media/NAME (content may be null). False when there is none.
bool MediaSimReadFile(const std::string& name, std::string* content);
// The same, and removes the file: a fault that happens once.
bool MediaSimTakeFile(const std::string& name, std::string* content);
// Replaces sim/media/NAME with content, whole (by rename), so that a reader
// never sees a part of it.
void MediaSimWriteFile(const std::string& name, const std::string& content);
