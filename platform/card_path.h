// Files on the cards, reached without following symbolic links.
//
// A card is outside input. Its folders and fixed files ("PARK", ".thumb",
// ".upload", "CONFIG/.history-drive.db") may be links on a card prepared
// elsewhere, and in the sandbox the card is a host folder where a link leads
// anywhere. So every path below a base folder (a card's mount point, or the
// HTTP server's root) is opened one component at a time: folders with
// O_DIRECTORY|O_NOFOLLOW, the last component with O_NOFOLLOW. A link anywhere
// on the way fails with ELOOP or ENOTDIR instead of leading off the card.
// The base itself is the system's own path and is opened as it is.
//
// Paths are unit paths and are made lexical first (BBNormalUnitPath), so ".."
// never climbs above the base. Every call returns -1 (or null) with errno
// set on failure; EXDEV means the path is not below its base.
#pragma once
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// Whether `unitPath` is `base` itself or lies below it, compared by whole
// components ("/mnt/mmc1/x" is not below "/mnt/mmc").
bool BBPathWithin(const std::string& base, const std::string& unitPath);
// The mount point of the card slot that holds `unitPath` ("/mnt/mmc" or
// "/mnt/mmc1"); "" when it is on neither card.
std::string BBCardMountOf(const std::string& unitPath);

// Opens `unitPath` below `base` with open(2) flags (O_NOFOLLOW and O_CLOEXEC
// are added; `mode` applies with O_CREAT). With `makeFolders` the folders on
// the way are created (0755) where missing. The base itself can be opened
// with O_DIRECTORY.
int BBOpenWithin(const std::string& base, const std::string& unitPath, int flags, mode_t mode = 0,
                 bool makeFolders = false);

// The same on the card that holds the path (BBCardMountOf as the base).
int BBCardOpen(const std::string& unitPath, int flags, mode_t mode = 0, bool makeFolders = false);
// The folder that holds `unitPath` (O_DIRECTORY) and, in *leaf, the name of
// the last component, for the *at(2) calls.
int BBCardOpenParent(const std::string& unitPath, std::string* leaf, bool makeFolders = false);
// Creates the folder (and those on the way) unless it is there; a link or a
// file in its place is an error (ENOTDIR).
int BBCardMakeFolder(const std::string& unitPath);
// The entry itself, as lstat(2) sees it: a link is reported as a link.
int BBCardStat(const std::string& unitPath, struct stat* st);
// A regular file (not a link), with its stat when `st` is given.
bool BBCardRegularFile(const std::string& unitPath, struct stat* st = nullptr);
int BBCardUnlink(const std::string& unitPath);
int BBCardRename(const std::string& from, const std::string& to);
// A folder's entries; closedir() releases it.
DIR* BBCardOpenDir(const std::string& unitPath);
// Replaces the file with `length` bytes of `data`: written to a temporary
// file beside it, flushed and renamed over it, so a reader sees the old file
// or the new one. Returns 0, or -1 with errno (the old file stays as it was).
int BBCardWriteFile(const std::string& unitPath, const void* data, size_t length);
// Reads a whole regular file of at most `maxBytes`. False (errno set; EFBIG
// when larger) otherwise.
bool BBCardReadFile(const std::string& unitPath, std::string* out, size_t maxBytes);
