// Text checks on logs: whether lines appear in a given order, and how often
// a piece appears.
#pragma once
#include <string>
#include <vector>

namespace bbtest {

// True when every piece is found in `text`, each after the end of the one
// before.
inline bool InOrder(const std::string& text, const std::vector<std::string>& pieces)
{
    size_t pos = 0;
    for (const auto& p : pieces) {
        pos = text.find(p, pos);
        if (pos == std::string::npos) return false;
        pos += p.size();
    }
    return true;
}

// How many times `piece` (not empty) appears in `text`, without overlaps.
inline size_t Occurrences(const std::string& text, const std::string& piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

}  // namespace bbtest
