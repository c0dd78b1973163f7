/*
 * Resolves paths by their text alone, without touching the file system: a path is split into
 * components, folded on a stack and joined again, with a sandbox root set aside first so that
 * folding cannot eat into it.
 */
#include "bbroot.h"

#include <vector>

std::string BBFoldedPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        const std::string part = path.substr(i, j - i);
        if (part == "..") {
            // With nothing left to drop, ".." stays at "/".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

std::string BBNormalUnitPath(const std::string& path)
{
    if (path.empty() || path[0] != '/') return path;
    const std::string root = BBRoot();
    std::string unit = path;
    std::string prefix;
    if (!root.empty() && path.compare(0, root.size(), root) == 0 &&
        (path.size() == root.size() || path[root.size()] == '/')) {
        prefix = root;
        unit = path.size() == root.size() ? std::string("/") : path.substr(root.size());
    }
    std::string out = BBFoldedPath(unit);
    // With root "/tmp/sb", "/tmp/sb/a/../../x/" folds to "/x" and returns as "/tmp/sb/x/".
    if (out != "/" && unit.back() == '/') out += '/';
    return prefix + out;
}
