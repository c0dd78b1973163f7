// Text checks on logs: whether lines appear in a given order, how often a
// piece appears, and whether a text has a given form.
#pragma once
#include <cctype>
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

// How many places in `text` `what` starts at, overlapping ones each.
inline size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Whether `text` has the form `shape`: a 'd' there stands for one digit,
// every other character for itself.
inline bool HasShape(const std::string& text, const std::string& shape)
{
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) return false;
    return true;
}

}  // namespace bbtest
