#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "bbroot.h"
#include "file_write.h"
#include "media_sim_files.h"

bool MediaSimReadFile(const std::string& name, std::string* content)
{
    std::ifstream in(BBPath("/sim/media/" + name));
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    if (content) *content = ss.str();
    return true;
}

bool MediaSimTakeFile(const std::string& name, std::string* content)
{
    if (!MediaSimReadFile(name, content)) return false;
    ::unlink(BBPath("/sim/media/" + name).c_str());
    return true;
}

void MediaSimWriteFile(const std::string& name, const std::string& content)
{
    // Not flushed to the disk: it is there to be watched, and the capture thread writes it.
    BBReplaceOptions watched;
    watched.durable = false;
    BBReplaceFile(BBPath("/sim/media/" + name), content, watched);
}
