#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace engine::prefs_format {

using Values = std::map<std::string, int, std::less<>>;

// The stored preferences as text, one key a line, sorted by key bytes:
//
//   slimetoys-prefs 1
//   "GDPR"=1
//   "vivo_gamecenter_day"=17
//   crc32 5d1f0a3e
//
// Keys are quoted; `"`, `\`, and every byte outside printable ASCII are escaped (\" \\ \n \r
// \t \xHH), so any byte string is a key and nothing is lost. The last line is the CRC-32 of
// every byte before it. A reader accepts only the exact text `serialize` writes: a torn,
// edited or bit-flipped file is refused as a whole rather than half believed.
std::string serialize(const Values& values);

struct ParseResult {
    bool ok = false;
    Values values;
    std::string error;  // why the text was refused, with the line number where there is one
};
ParseResult parse(std::string_view text);

// CRC-32 (IEEE 802.3, reflected, as zlib computes it).
uint32_t crc32(std::string_view bytes);

}  // namespace engine::prefs_format
