/*
 * Turns the key-to-integer map into checksummed text and back. Writing goes from serialize through
 * the key quoting to a checksum over all the text built so far. Reading runs the other way in
 * stages: the last line is split off and checked against the rest, then the entries are parsed in
 * order, and the result is serialized again and compared with the input. Since the reader calls
 * the writer for that last test, a change to the output format also makes parse refuse texts
 * written before it.
 */
#include "engine/prefs/prefs_format.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace engine::prefs_format {
namespace {

// Compared as a whole line on reading, so changing one character here makes every existing store
// unreadable.
constexpr std::string_view kHeader = "slimetoys-prefs 1";
constexpr std::string_view kChecksumTag = "crc32 ";
// Bytes written as a backslash and one letter, and those letters, position for position.
constexpr std::string_view kEscaped = "\"\\\n\r\t";
constexpr std::string_view kEscapeLetters = "\"\\nrt";

// Entry n is the byte n pushed through eight one-bit steps, low bit first, so crc32 can take a
// whole byte per lookup. For n = 128, seven plain shifts bring it to 1 and the eighth step leaves
// 0xEDB88320.
constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr auto kCrcTable = makeCrcTable();

void appendHex2(std::string& out, unsigned byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[(byte >> 4) & 0xF];
    out += kDigits[byte & 0xF];
}

void appendQuotedKey(std::string& out, std::string_view key) {
    out += '"';
    for (char ch : key) {
        auto b = static_cast<unsigned char>(ch);
        // The short escapes are tried before the hex form, so a newline is written as \n and not
        // as \x0a. Each byte then has one spelling, which the final comparison in parse relies on.
        if (auto at = kEscaped.find(ch); at != std::string_view::npos) {
            out += '\\';
            out += kEscapeLetters[at];
        } else if (b < 0x20 || b >= 0x7F) {
            out += "\\x";
            appendHex2(out, b);
        } else {
            out += ch;
        }
    }
    out += '"';
}

std::string checksumLine(std::string_view body) {
    // Eight digits and the terminator fit. The zero padding keeps the width fixed, so parse can
    // compare the whole line as text.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(crc32(body)));
    return std::string(kChecksumTag) + buf;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;  // upper case is not what the writer emits
}

// Reads `"key"=value` into key and value; false with a reason otherwise.
bool parseEntry(std::string_view line, std::string& key, int& value, std::string& why) {
    key.clear();
    if (line.empty() || line[0] != '"') {
        why = "expected a quoted key";
        return false;
    }
    size_t i = 1;
    for (;;) {
        if (i >= line.size()) {
            why = "unterminated key";
            return false;
        }
        char c = line[i];
        auto b = static_cast<unsigned char>(c);
        if (c == '"') break;
        if (b < 0x20 || b >= 0x7F) {
            why = "raw control or non-ASCII byte in key";
            return false;
        }
        if (c != '\\') {
            key += c;
            ++i;
            continue;
        }
        if (i + 1 >= line.size()) {
            why = "unterminated escape";
            return false;
        }
        char e = line[i + 1];
        i += 2;
        if (auto at = kEscapeLetters.find(e); at != std::string_view::npos) {
            key += kEscaped[at];
        } else if (e == 'x') {
            // Each digit has its own bounds check, so a line that ends inside the escape gives -1
            // instead of reading past the view. The digits 4 and 1 give 4 * 16 + 1 = 65, the
            // letter A.
            int hi = i < line.size() ? hexValue(line[i]) : -1;
            int lo = i + 1 < line.size() ? hexValue(line[i + 1]) : -1;
            if (hi < 0 || lo < 0) {
                why = "bad \\x escape";
                return false;
            }
            key += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            why = "unknown escape";
            return false;
        }
    }
    ++i;  // closing quote
    if (i >= line.size() || line[i] != '=') {
        why = "expected '=' after the key";
        return false;
    }
    ++i;
    const char* first = line.data() + i;
    const char* last = line.data() + line.size();
    // from_chars takes no leading space or plus sign and stops at the first character it can't
    // use. The test of end below therefore refuses "12a", while 2147483648 is reported as out of
    // range.
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range) {
        why = "value out of the 32-bit range";
        return false;
    }
    if (ec != std::errc() || end != last || first == last) {
        why = "value is not a whole number";
        return false;
    }
    return true;
}

}  // namespace

uint32_t crc32(std::string_view bytes) {
    // Starting from all ones makes leading zero bytes count; from 0 they would leave the register
    // at 0.
    uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes)
        c = kCrcTable[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string serialize(const Values& values) {
    std::string out;
    out += kHeader;
    out += '\n';
    for (const auto& [key, value] : values) {
        appendQuotedKey(out, key);
        out += '=';
        out += std::to_string(value);
        out += '\n';
    }
    // The argument is computed before anything is appended, so the checksum covers the header, the
    // entries and their newlines, but not itself.
    out += checksumLine(out);
    out += '\n';
    return out;
}

ParseResult parse(std::string_view text) {
    ParseResult r;
    // Drops entries already read, so a refused text never yields part of a store; ok is still
    // false here.
    auto fail = [&](std::string why) {
        r.values.clear();
        r.error = std::move(why);
        return r;
    };
    if (text.empty()) return fail("the file is empty");
    if (text.back() != '\n') return fail("the last line is cut off");

    // The checksum line is the last one; it covers everything before it.
    std::string_view withoutLastNewline = text.substr(0, text.size() - 1);
    size_t lastNewline = withoutLastNewline.rfind('\n');
    size_t lastStart = lastNewline == std::string_view::npos ? 0 : lastNewline + 1;
    std::string_view body = text.substr(0, lastStart);
    std::string_view lastLine = withoutLastNewline.substr(lastStart);
    if (lastLine.substr(0, kChecksumTag.size()) != kChecksumTag) return fail("no checksum line");
    if (lastLine != checksumLine(body)) return fail("checksum mismatch");

    size_t pos = 0;
    int lineNo = 0;
    std::string key;
    while (pos < body.size()) {
        size_t nl = body.find('\n', pos);  // body ends in '\n', so this is found
        std::string_view line = body.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        if (lineNo == 1) {
            if (line != kHeader) return fail("line 1: not a slimetoys preferences file");
            continue;
        }
        int value = 0;
        std::string why;
        if (!parseEntry(line, key, value, why))
            return fail("line " + std::to_string(lineNo) + ": " + why);
        // Keys must rise strictly, which catches duplicates as well as disorder. It also means
        // each new key belongs at the end of the map, so the insertion hint below is right.
        if (!r.values.empty() && !(r.values.rbegin()->first < key))
            return fail("line " + std::to_string(lineNo) + ": key repeated or out of order");
        r.values.emplace_hint(r.values.end(), key, value);
    }
    // Reached when the checksum line stands alone: the body is empty, its CRC is 0, and "crc32
    // 00000000" passes the checksum test.
    if (lineNo == 0) return fail("no header line");
    // Anything the writer would have spelt differently ("01", "-0") is not its output.
    if (serialize(r.values) != text) return fail("not in the form this game writes");
    r.ok = true;
    return r;
}

}  // namespace engine::prefs_format
