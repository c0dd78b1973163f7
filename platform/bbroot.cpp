#include "bbroot.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

std::string BBRoot()
{
    const char* r = std::getenv("BB_ROOT");
    if (!r || !*r) return std::string();
    std::string root(r);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

bool BBHostMode()
{
    return !BBRoot().empty();
}

std::string BBPath(const std::string& rawPath)
{
    const std::string root = BBRoot();
    if (root.empty() || rawPath.empty() || rawPath[0] != '/') return rawPath;
    // ".." never climbs out of the sandbox.
    const std::string unitPath = BBNormalUnitPath(rawPath);
    if (unitPath.compare(0, root.size(), root) == 0 && (unitPath.size() == root.size() || unitPath[root.size()] == '/'))
        return unitPath;
    return root + unitPath;
}

std::string BBUnitPath(const std::string& hostPath)
{
    const std::string root = BBRoot();
    if (root.empty()) return hostPath;
    if (hostPath.compare(0, root.size(), root) == 0 &&
        (hostPath.size() == root.size() || hostPath[root.size()] == '/')) {
        std::string rest = hostPath.substr(root.size());
        return rest.empty() ? std::string("/") : rest;
    }
    return hostPath;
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
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < unit.size()) {
        size_t j = unit.find('/', i);
        if (j == std::string::npos) j = unit.size();
        const std::string part = unit.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& part : parts) out += "/" + part;
    if (out.empty())
        out = "/";
    else if (unit.back() == '/')
        out += '/';
    return prefix + out;
}

void BBRequireSandbox(const char* program)
{
#ifndef BB_UNIT_BUILD
    if (!BBHostMode()) {
        std::fprintf(stderr,
                     "%s: BB_ROOT is not set. This is a host build: it runs only inside a "
                     "sandbox root (see scripts/run-unit).\n",
                     program ? program : "program");
        std::exit(2);
    }
#else
    (void)program;
#endif
}
