// The sandbox root of a host build: BB_ROOT, read at the first use.
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "bbroot.h"

namespace {

std::string Trimmed(const char* raw)
{
    // A null pointer counts as unset and gives "". The trimming below stops at one character, so
    // "/" stays "/".
    std::string root(raw ? raw : "");
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

// Never destroyed: threads may still map paths while the process exits.
struct Root {
    // Guards path; BBRoot hands out a copy, so callers use the root without holding the lock.
    std::mutex lock;
    std::string path = Trimmed(std::getenv("BB_ROOT"));
};

Root& TheRoot()
{
    // The first caller creates it, and the language makes other threads wait until that is done.
    static Root* r = new Root;
    return *r;
}

}  // namespace

std::string BBRoot()
{
    Root& r = TheRoot();
    std::lock_guard<std::mutex> lock(r.lock);
    return r.path;
}

void BBSetRoot(const std::string& root)
{
    Root& r = TheRoot();
    std::lock_guard<std::mutex> lock(r.lock);
    // Trimmed as at startup, because the prefix tests elsewhere expect no trailing slash.
    r.path = Trimmed(root.c_str());
    if (r.path.empty())
        unsetenv("BB_ROOT");
    else
        setenv("BB_ROOT", r.path.c_str(), 1);
}

std::string BBPath(const std::string& rawPath)
{
    const std::string root = BBRoot();
    if (root.empty() || rawPath.empty() || rawPath[0] != '/') return rawPath;
    // ".." never climbs out of the sandbox.
    const std::string unitPath = BBNormalUnitPath(rawPath);
    // The character after the prefix must be a slash or the end: with root "/tmp/sb", "/tmp/sbx/a"
    // is not inside and becomes "/tmp/sb/tmp/sbx/a". Paths already inside pass through, so mapping
    // twice does no harm.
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
        // The root itself is the unit's "/", not an empty path.
        return rest.empty() ? std::string("/") : rest;
    }
    return hostPath;
}

void BBRequireSandbox(const char* program)
{
    if (!BBRoot().empty()) return;
    std::fprintf(stderr,
                 "%s: BB_ROOT is not set. This is a host build: it runs only inside a "
                 "sandbox root (see scripts/run-unit).\n",
                 program ? program : "program");
    std::exit(2);
}
