// What the unit wrote to a simulated serial port: the peer's capture
// (sim/serial/PORT.rx) holds one line of hex bytes per write it received.
#pragma once
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace bbtest {

// The capture's lines as bytes.
inline std::vector<std::vector<uint8_t>> HexLines(const std::string& capture)
{
    std::vector<std::vector<uint8_t>> lines;
    std::istringstream in(capture);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<uint8_t> bytes;
        std::istringstream hex(line);
        unsigned v;
        while (hex >> std::hex >> v) bytes.push_back(uint8_t(v));
        lines.push_back(bytes);
    }
    return lines;
}

// The capture's lines as text (a line protocol's writes).
inline std::vector<std::string> TextLines(const std::string& capture)
{
    std::vector<std::string> lines;
    for (const auto& bytes : HexLines(capture)) lines.emplace_back(bytes.begin(), bytes.end());
    return lines;
}

}  // namespace bbtest
