#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "bbroot.h"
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
    const std::string path = BBPath("/sim/media/" + name);
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return;
    const bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    if (std::fclose(f) == 0 && ok && std::rename(tmp.c_str(), path.c_str()) == 0) return;
    ::unlink(tmp.c_str());
}
