// Texts of lines, and the "key=value" texts of the simulated devices' state
// files and of the media simulation's settings: items split at their first '='.
#pragma once
#include <functional>
#include <string>

// Calls `line(text)` for each line of `text` in turn, without its '\n' (the
// last line needs none; nothing follows a final '\n'), until a call returns
// false. False when one did.
bool BBEachLine(const std::string& text, const std::function<bool(const std::string& line)>& line);

// Calls `item(key, value)` for each line of `text` that holds a '=' (the key
// before the first one, the value after it, both as written); other lines
// are passed over.
void BBEachKeyValueLine(const std::string& text,
                        const std::function<void(const std::string& key, const std::string& value)>& item);

// Calls `item(key, value, assigned)` for each word of `text` (white space
// between): "key=value" with `assigned` true, or a bare word as the key with
// an empty value. True when every call returned true (all words are seen
// either way).
bool BBEachKeyValueWord(
    const std::string& text,
    const std::function<bool(const std::string& key, const std::string& value, bool assigned)>& item);
