// Small readers of a card's recorded files for the tests.
#pragma once
#include <ctime>
#include <string>
#include <vector>

#include "record_file_name.h"
#include "sandbox.h"

namespace bbtest {

// The names in `dir` ending in `ext` (all with none), sorted (so in time
// order for recordings).
inline std::vector<std::string> Names(const std::string& dir, const std::string& ext = "")
{
    std::vector<std::string> out;
    for (const std::string& n : FolderNames(dir))
        if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0) out.push_back(n);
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
