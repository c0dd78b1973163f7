// Sandbox root mapping. BB_ROOT names the directory that stands for "/" of the
// unit; when it is set the programs run in host mode and every fixed device
// path goes through BBPath(). Unset or empty means the unit itself.
#pragma once
#include <string>

// The sandbox root without a trailing slash, "" on the unit.
std::string BBRoot();
// True when BB_ROOT is set: nothing may touch the host's real devices.
bool BBHostMode();
// Maps an absolute unit path ("/mnt/mmc/INF") into the sandbox. Relative
// paths and paths already inside the root are returned unchanged.
std::string BBPath(const std::string& unitPath);
// The inverse of BBPath: strips the root prefix when present.
std::string BBUnitPath(const std::string& hostPath);

// Lexical form of an absolute unit path: "." and ".." components resolved
// the way the unit's kernel resolves them (nothing lies above "/"), repeated
// slashes folded, a trailing slash kept. A path already inside the sandbox
// keeps its root. Relative paths are returned unchanged. Every path the
// helpers here and the command runner map goes through it first, so that
// "/mnt/mmc/../../.." cannot reach above BB_ROOT.
std::string BBNormalUnitPath(const std::string& path);

// Programs call this first in main. A host build (not configured with
// BB_UNIT_BUILD) runs only inside a sandbox: without BB_ROOT it would drive
// the host's real GPIO, mounts, clock and reboot, so it refuses to start.
void BBRequireSandbox(const char* program);
