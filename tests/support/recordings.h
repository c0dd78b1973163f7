// Small readers of a card's recorded files for the tests.
#pragma once
#include <algorithm>
#include <ctime>
#include <dirent.h>
#include <string>
#include <vector>

#include "record_file_name.h"

namespace bbtest {

// The names in `dir` ending in `ext`, sorted (so in time order for recordings).
inline std::vector<std::string> Names(const std::string& dir, const std::string& ext)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0) out.push_back(n);
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline std::string Base(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// Seconds of a recording name's time (as UTC: only differences are compared),
// -1 when the name is not one of the grammar. A path is read by its last part.
inline long long Seconds(const std::string& name)
{
    RecordFileName f;
    if (!RecordFileNameParse(Base(name).c_str(), &f)) return -1;
    struct tm t = RecordFileNameTime(f);
    return static_cast<long long>(timegm(&t));
}

}  // namespace bbtest
