#include "language/file_manager.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"
#include "language/language_manager.h"

namespace language {

namespace {

// Unicode's decimal digits (category Nd, Unicode 14) come in runs of ten, 0 to 9; these are
// the runs' zeros.
constexpr uint32_t kDigitZeros[] = {
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,
    0xC66,   0xCE6,   0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,
    0x1810,  0x1946,  0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,
    0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066,
    0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0,
    0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2,
    0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E950, 0x1FBF0};

bool isDecimalDigit(uint32_t cp) {
    for (uint32_t zero : kDigitZeros)
        if (cp >= zero && cp < zero + 10) return true;
    return false;
}

// The next code point of UTF-8 text at `i`, advancing it; false for a malformed sequence.
bool nextCodePoint(std::string_view s, size_t& i, uint32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    if (b0 < 0x80)
        extra = 0;
    else if ((b0 >> 5) == 0x6)
        extra = 1;
    else if ((b0 >> 4) == 0xE)
        extra = 2;
    else if ((b0 >> 3) == 0x1E)
        extra = 3;
    else
        return false;
    if (i + static_cast<size_t>(extra) >= s.size()) return false;
    cp = extra == 0 ? b0 : (b0 & (0x3Fu >> extra));
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((b >> 6) != 0x2) return false;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    i += static_cast<size_t>(extra) + 1;
    return true;
}

}  // namespace

bool FileManager::IsNumeric(std::string_view value) {
    // ^[+-]?\d*[.]?\d*$ over code points.
    size_t i = 0;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
    bool point = false;
    while (i < value.size()) {
        if (value[i] == '.') {
            if (point) return false;
            point = true;
            ++i;
            continue;
        }
        uint32_t cp = 0;
        if (!nextCodePoint(value, i, cp) || !isDecimalDigit(cp)) return false;
    }
    return true;
}

std::string FileManager::row(std::string_view text) {
    std::string line = "{\"1.0\",\"\",\"";
    line += text;
    line += "\"},";
    return line;
}

void FileManager::addRootText(engine::SceneObject*) {
    std::error_code ec;
    std::filesystem::remove(outputPath, ec);  // a missing file is no fault
}

bool FileManager::WriteFile(const std::string& Path, const std::string& Strings,
                            std::string* error) {
    const LanguageManager* m = LanguageManager::_instance;
    if (!m || !m->printTextArrr) return true;
    std::FILE* f = std::fopen(Path.c_str(), "ab");
    if (!f) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    bool ok = true;
    // A file with nothing in it yet starts with the byte-order mark.
    if (std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) == 0)
        ok = std::fputs("\xEF\xBB\xBF", f) >= 0;
    ok = ok && std::fwrite(Strings.data(), 1, Strings.size(), f) == Strings.size() &&
         std::fputc('\n', f) != EOF;
    if (!ok && error) *error = std::strerror(errno);
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        if (error) *error = std::strerror(errno);
    }
    return ok;
}

void FileManager::partText(engine::SceneObject* gopart) {
    if (!gopart) return;
    std::vector<std::string> texts;
    gopart->walk([&](engine::SceneObject& o) {
        if (auto* label = o.GetComponent<engine::Text>()) texts.push_back(label->text);
    });
    for (const std::string& text : texts) {
        if (addht.count(text) || IsNumeric(text)) continue;
        addht.emplace(text, std::string());
        std::string error;
        if (!WriteFile(outputPath, row(text), &error)) {
            // The lines written so far stay; this text is not marked, so a later collection
            // in the same run can still write it.
            addht.erase(text);
            gopart->engine().log("FileManager: cannot write " + outputPath + ": " + error);
            return;
        }
    }
}

}  // namespace language
