// Sandbox root mapping. A host build runs inside a sandbox: BB_ROOT names the
// directory that stands for "/" of the unit, and every fixed device path goes
// through BBPath(). A unit build maps nothing. Which of the two is chosen at
// build time (bbroot_host.cpp or bbroot_unit.cpp); BB_ROOT is read once, at
// the first use.
#pragma once
#include <string>

// The sandbox root without a trailing slash, "" on the unit.
std::string BBRoot();
// Maps an absolute unit path ("/mnt/mmc/INF") into the sandbox. Relative
// paths and paths already inside the root are returned unchanged.
std::string BBPath(const std::string& unitPath);
// The inverse of BBPath: strips the root prefix when present.
std::string BBUnitPath(const std::string& hostPath);

// The folded form of a path, taken as absolute: "." and ".." components
// resolved (nothing lies above "/"), repeated slashes folded, no trailing
// slash ("/a/./b/../c/" -> "/a/c"; "/" at the least). Lexical only: links are
// not followed and no root is known.
std::string BBFoldedPath(const std::string& path);

// Lexical form of an absolute unit path: "." and ".." components resolved
// the way the unit's kernel resolves them (nothing lies above "/"), repeated
// slashes folded, a trailing slash kept. A path already inside the sandbox
// keeps its root. Relative paths are returned unchanged. Every path the
// helpers here and the command runner map goes through it first, so that
// "/mnt/mmc/../../.." cannot reach above BB_ROOT.
std::string BBNormalUnitPath(const std::string& path);

// Programs call this first in main. A host build runs only inside a sandbox:
// without BB_ROOT it would work on the host's own files, so it refuses to
// start (exit 2). A unit build needs none.
void BBRequireSandbox(const char* program);

// Host build only: moves this process to another sandbox root (and sets
// BB_ROOT for the programs it starts). A test process that lives through
// several sandboxes calls it; "" leaves every sandbox.
void BBSetRoot(const std::string& root);
