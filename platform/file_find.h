// Finding files by name pattern under a unit path, without a shell: the
// patterns are fnmatch(3) patterns and a name is only ever matched, never
// interpreted, so names with blanks, quotes or shell characters are plain
// names. Links are never followed.
#pragma once
#include <string>
#include <vector>

// The first regular file below unitDir whose name matches pattern, walking
// the sub-folders depth-first in name order (at most maxDepth levels down);
// its unit path, or "" when there is none.
std::string BBFindFirstFile(const std::string& unitDir, const char* pattern, int fnmatchFlags = 0, int maxDepth = 8);

// The names of the regular files directly in unitDir that match pattern, in
// name order. False when the folder cannot be read.
bool BBListFiles(const std::string& unitDir, const char* pattern, std::vector<std::string>* names,
                 int fnmatchFlags = 0);
