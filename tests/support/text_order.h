// Text checks on logs: whether lines appear in a given order.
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

}  // namespace bbtest
