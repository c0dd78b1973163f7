/*
 * Lists or searches host folders, translating unit paths on the way in and, for BBFindFirstFile,
 * back on the way out. Both public functions read folders through SortedNames, so results do not
 * depend on the order readdir gives. File types come from lstat, which reports a link as a link,
 * so no linked entry is returned or entered.
 */
#include "file_find.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include "bbroot.h"

namespace {

// Entry names of a host folder but "." and "..", sorted; false when it cannot be read.
bool SortedNames(const std::string& hostDir, std::vector<std::string>* out)
{
    DIR* d = opendir(hostDir.c_str());
    if (!d) return false;
    while (struct dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out->emplace_back(e->d_name);
    closedir(d);
    std::sort(out->begin(), out->end());
    return true;
}

bool FindIn(const std::string& hostDir, const char* pattern, int flags, int depth, std::string* found)
{
    std::vector<std::string> names;
    // Depth 0 still searches this folder; its sub-folders get -1 and stop here. An unreadable
    // sub-folder counts as holding no match, and the search goes on with the next name.
    if (depth < 0 || !SortedNames(hostDir, &names)) return false;
    for (const std::string& n : names) {
        const std::string p = hostDir + "/" + n;
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (FindIn(p, pattern, flags, depth - 1, found)) return true;
        } else if (S_ISREG(st.st_mode) && fnmatch(pattern, n.c_str(), flags) == 0) {
            *found = p;
            return true;
        }
    }
    return false;
}

std::string WithoutTrailingSlash(std::string dir)
{
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

}  // namespace

std::string BBFindFirstFile(const std::string& unitDir, const char* pattern, int fnmatchFlags, int maxDepth)
{
    std::string found;
    if (!pattern || !FindIn(WithoutTrailingSlash(BBPath(unitDir)), pattern, fnmatchFlags, maxDepth, &found)) return "";
    return BBUnitPath(found);
}

bool BBListFiles(const std::string& unitDir, const char* pattern, std::vector<std::string>* names, int fnmatchFlags)
{
    const std::string hostDir = WithoutTrailingSlash(BBPath(unitDir));
    std::vector<std::string> all;
    // On failure names stays untouched, while a readable folder without matches gives true and an
    // empty list.
    if (!pattern || !names || !SortedNames(hostDir, &all)) return false;
    names->clear();
    for (const std::string& n : all) {
        struct stat st;
        if (fnmatch(pattern, n.c_str(), fnmatchFlags) == 0 && lstat((hostDir + "/" + n).c_str(), &st) == 0 &&
            S_ISREG(st.st_mode))
            names->push_back(n);
    }
    return true;
}
