/*
 * Cuts text into lines or white-space separated words and hands each piece to a callback, keeping
 * nothing between calls. The key=value line walk runs on top of the plain line walk; the word walk
 * reads the text itself.
 */
#include "key_value.h"

#include <sstream>

bool BBEachLine(const std::string& text, const std::function<bool(const std::string& line)>& line)
{
    std::istringstream in(text);
    std::string one;
    while (std::getline(in, one))
        if (!line(one)) return false;
    return true;
}

void BBEachKeyValueLine(const std::string& text,
                        const std::function<void(const std::string& key, const std::string& value)>& item)
{
    BBEachLine(text, [&](const std::string& line) {
        // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c".
        const size_t eq = line.find('=');
        if (eq != std::string::npos) item(line.substr(0, eq), line.substr(eq + 1));
        return true;
    });
}

bool BBEachKeyValueWord(
    const std::string& text,
    const std::function<bool(const std::string& key, const std::string& value, bool assigned)>& item)
{
    std::istringstream in(text);
    std::string word;
    bool all = true;
    while (in >> word) {
        const size_t eq = word.find('=');
        const bool assigned = eq != std::string::npos;
        // A false answer is remembered, not acted on, so later words still reach the callback.
        if (!item(assigned ? word.substr(0, eq) : word, assigned ? word.substr(eq + 1) : std::string(), assigned))
            all = false;
    }
    return all;
}
