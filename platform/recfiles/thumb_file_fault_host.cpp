#include <cstring>
#include <fstream>
#include <string>

#include "bbroot.h"
#include "thumb_file_fault.h"

// Read at every fetch, so a test or a person changes it while the GUI runs.
bool ThumbFileFaultListed(const char* unitPath)
{
    if (!unitPath) return false;
    std::ifstream in(BBPath("/sim/thumb.fail"));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == unitPath) return true;
    }
    return false;
}
