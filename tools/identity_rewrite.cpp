#include "tools/identity_rewrite.h"

#include <cstdint>
#include <regex>

#include "tools/text_file.h"

namespace tools {

namespace {

bool startsWith(std::string_view s, size_t at, std::string_view what) {
    return s.size() >= at + what.size() && s.compare(at, what.size(), what) == 0;
}

size_t skipSpaces(std::string_view s, size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return i;
}

// Where the marker starts an attribute: `NAME="`, at an attribute boundary. Returns the
// position just after the prefix that follows the `=`.
std::optional<size_t> attributeAt(std::string_view line, size_t at, std::string_view marker,
                                  std::string_view prefix) {
    if (at > 0 && line[at - 1] != ' ' && line[at - 1] != '\t' && line[at - 1] != '<')
        return std::nullopt;
    size_t i = skipSpaces(line, at + marker.size());
    if (i >= line.size() || line[i] != '=') return std::nullopt;
    i = skipSpaces(line, i + 1);
    if (!startsWith(line, i, prefix)) return std::nullopt;
    return i + prefix.size();
}

// Where the marker is an entry's name: the whole quoted value of an attribute (`="NAME"`).
bool entryNameAt(std::string_view line, size_t at, std::string_view marker) {
    size_t after = at + marker.size();
    if (at == 0 || line[at - 1] != '"' || after >= line.size() || line[after] != '"') return false;
    size_t i = at - 1;
    while (i > 0 && (line[i - 1] == ' ' || line[i - 1] == '\t'))
        --i;
    return i > 0 && line[i - 1] == '=';
}

enum class Found { none, named, noValue, value };

struct ManifestPlace {
    Found found = Found::none;
    size_t valueStart = 0, valueEnd = 0;
};

// The first place on the line where the marker counts and its value.
ManifestPlace findManifestPlace(std::string_view line, std::string_view marker,
                                std::string_view prefix, std::string_view end) {
    ManifestPlace place;
    if (marker.empty()) return place;
    const bool attributeForm = prefix == "\"";
    for (size_t at = line.find(marker); at != std::string_view::npos;
         at = line.find(marker, at + 1)) {
        if (place.found == Found::none) place.found = Found::named;
        size_t valueStart = std::string_view::npos;
        if (attributeForm) {
            auto v = attributeAt(line, at, marker, prefix);
            if (!v) continue;
            valueStart = *v;
        } else {
            if (!entryNameAt(line, at, marker)) continue;
            place.found = Found::noValue;
            size_t p = line.find(prefix, at + marker.size());
            // The value belongs to the same element: no other element starts before it.
            size_t nextElement = line.find('<', at + marker.size());
            if (p == std::string_view::npos ||
                (nextElement != std::string_view::npos && nextElement < p))
                return place;
            valueStart = p + prefix.size();
        }
        place.found = Found::noValue;
        size_t valueEnd = line.find(end, valueStart);
        if (valueEnd == std::string_view::npos) return place;
        place = {Found::value, valueStart, valueEnd};
        return place;
    }
    return place;
}

// One code point of UTF-8 at `i`, advancing it; false for a malformed or overlong sequence.
bool nextCodePoint(std::string_view s, size_t& i, uint32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    uint32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    } else if ((b0 >> 5) == 0x6) {
        extra = 1;
        min = 0x80;
    } else if ((b0 >> 4) == 0xE) {
        extra = 2;
        min = 0x800;
    } else if ((b0 >> 3) == 0x1E) {
        extra = 3;
        min = 0x10000;
    } else {
        return false;
    }
    if (i + static_cast<size_t>(extra) >= s.size()) return false;
    cp = b0 & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((b >> 6) != 0x2) return false;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<size_t>(extra) + 1;
    return true;
}

// Where a settings value ends: a quoted scalar ends at its closing quote, a plain one at the
// next separator (or the end of the line).
size_t settingsValueEnd(const std::string& line, size_t valueStart, const std::regex& separator) {
    if (valueStart < line.size() && line[valueStart] == '\'') {
        for (size_t i = valueStart + 1; i < line.size(); ++i) {
            if (line[i] != '\'') continue;
            if (i + 1 < line.size() && line[i + 1] == '\'') {
                ++i;  // a quote written twice is one quote of the value
                continue;
            }
            return i + 1;
        }
        return line.size();
    }
    if (valueStart < line.size() && line[valueStart] == '"') {
        for (size_t i = valueStart + 1; i < line.size(); ++i) {
            if (line[i] == '\\') {
                ++i;
                continue;
            }
            if (line[i] == '"') return i + 1;
        }
        return line.size();
    }
    std::smatch next;
    auto from = line.cbegin() + static_cast<std::ptrdiff_t>(valueStart);
    return std::regex_search(from, line.cend(), next, separator)
               ? valueStart + static_cast<size_t>(next.position(0))
               : line.size();
}

// Text that YAML 1.1 reads as something other than a string when it stands plain.
bool looksTyped(std::string_view value) {
    static const std::regex typed(
        // null, booleans
        "~|null|Null|NULL|y|Y|yes|Yes|YES|n|N|no|No|NO|true|True|TRUE|false|False|FALSE|"
        "on|On|ON|off|Off|OFF|"
        // integers: binary, octal, decimal, hexadecimal, base 60
        "[-+]?0b[0-1_]+|[-+]?0[0-7_]+|[-+]?(0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+|"
        "[-+]?[1-9][0-9_]*(:[0-5]?[0-9])+|"
        // floats, infinity, not-a-number
        "[-+]?([0-9][0-9_]*)?\\.[0-9.]*([eE][-+][0-9]+)?|[-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\\.[0-9_]*"
        "|"
        "[-+]?\\.(inf|Inf|INF)|\\.(nan|NaN|NAN)|"
        // merge key, value key, dates
        "<<|=|[0-9][0-9][0-9][0-9]-[0-9][0-9]?-[0-9][0-9]?([Tt ].*)?");
    return std::regex_match(value.begin(), value.end(), typed);
}

}  // namespace

std::optional<std::string> rewriteManifestLine(std::string_view line, std::string_view marker,
                                               std::string_view prefix, std::string_view end,
                                               std::string_view value) {
    ManifestPlace place = findManifestPlace(line, marker, prefix, end);
    if (place.found != Found::value) return std::nullopt;
    std::string out(line.substr(0, place.valueStart));
    out += value;
    out += line.substr(place.valueEnd);
    return out;
}

size_t rewriteManifestLines(std::vector<std::string>& lines, std::string_view marker,
                            std::string_view prefix, std::string_view end, std::string_view value,
                            RewriteReport& report) {
    size_t placed = 0;
    const std::string name(marker);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        if (line.find(marker) == std::string::npos) continue;
        ManifestPlace place = findManifestPlace(line, marker, prefix, end);
        switch (place.found) {
            case Found::value:
                line = line.substr(0, place.valueStart) + std::string(value) +
                       line.substr(place.valueEnd);
                ++placed;
                break;
            case Found::noValue:
                // Often an entry whose name and value sit on separate lines: left for the author.
                report.notes.push_back(
                    {i + 1, name + " has no value on this line, left unchanged"});
                break;
            default:
                report.notes.push_back(
                    {i + 1, name +
                                (prefix == "\"" ? " is named here, but not as an attribute"
                                                : " is named here, but not as an entry's name") +
                                ", left unchanged"});
                break;
        }
    }
    return placed;
}

size_t rewriteSettingsLines(std::vector<std::string>& lines, std::string_view marker,
                            std::string_view separator, std::string_view value,
                            RewriteReport& report) {
    // The key the marker stands for, and its indentation when the marker gives one.
    size_t indent = 0;
    while (indent < marker.size() && marker[indent] == ' ')
        ++indent;
    std::string_view key = marker.substr(indent);
    if (!key.empty() && key.back() == ':') key.remove_suffix(1);
    const std::regex sep(std::string(separator), std::regex::icase);
    const std::string name(key);

    size_t placed = 0;
    std::string previous;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        if (!key.empty() && line.find(marker) != std::string::npos) {
            size_t at = line.find_first_not_of(' ');
            bool isKey = at != std::string::npos && (indent == 0 || at == indent) &&
                         startsWith(line, at, key) && startsWith(line, at + key.size(), ":");
            std::smatch first;
            if (!isKey) {
                report.notes.push_back(
                    {i + 1, name + " is named here, but not as the key, left unchanged"});
            } else if (!std::regex_search(line, first, sep) ||
                       static_cast<size_t>(first.position(0)) != at + key.size()) {
                report.notes.push_back(
                    {i + 1, name + " has no value on this line, left unchanged"});
            } else {
                std::string keyPart = line.substr(0, static_cast<size_t>(first.position(0)));
                bool rewrite = keyPart != "    Android" ||
                               previous.find("applicationIdentifier") != std::string::npos;
                if (rewrite) {
                    size_t valueStart = static_cast<size_t>(first.position(0) + first.length(0));
                    size_t valueEnd = settingsValueEnd(line, valueStart, sep);
                    line = keyPart + first.str(0) + std::string(value) + line.substr(valueEnd);
                    ++placed;
                }
            }
        }
        previous = line;
    }
    return placed;
}

void applyManifestIdentity(std::vector<std::string>& lines, std::string_view packageName,
                           std::string_view analyticsKey, bool landscape, RewriteReport& report) {
    struct Rewrite {
        const char* marker;
        const char* prefix;
        std::string_view value;
    };
    const Rewrite rewrites[] = {
        {"Package_Name", "android:value=\"", packageName},
        {"UMENG_APPKEY", "android:value=\"", analyticsKey},
        {"android:screenOrientation", "\"", landscape ? "sensorLandscape" : "portrait"},
    };
    for (const auto& r : rewrites)
        if (rewriteManifestLines(lines, r.marker, r.prefix, "\"", r.value, report) == 0)
            report.unplaced.push_back(r.marker);
}

void applySettingsIdentity(std::vector<std::string>& lines, std::string_view gameName,
                           std::string_view company, std::string_view applicationId,
                           RewriteReport& report) {
    auto scalar = [](std::string_view v) {
        std::string problem;
        return settingsScalar(v, &problem).value_or(std::string(v));
    };
    struct Rewrite {
        const char* marker;
        std::string value;
        const char* what;
    };
    const Rewrite rewrites[] = {
        {"companyName", scalar(company), "companyName"},
        {"productName", scalar(gameName), "productName"},
        {"    Android:", scalar(applicationId), "applicationIdentifier's Android"},
        {"bundleVersion", "1.0", "bundleVersion"},
        {"AndroidBundleVersionCode", "1", "AndroidBundleVersionCode"},
    };
    for (const auto& r : rewrites)
        if (rewriteSettingsLines(lines, r.marker, ": ", r.value, report) == 0)
            report.unplaced.push_back(r.what);
}

std::string rewriteManifestText(std::string_view bytes, std::string_view packageName,
                                std::string_view analyticsKey, bool landscape,
                                RewriteReport& report) {
    std::vector<std::string> lines = splitLines(decodeText(bytes));
    applyManifestIdentity(lines, packageName, analyticsKey, landscape, report);
    return joinLines(lines);
}

std::string rewriteSettingsText(std::string_view bytes, std::string_view gameName,
                                std::string_view company, std::string_view applicationId,
                                RewriteReport& report) {
    std::vector<std::string> lines = splitLines(decodeText(bytes));
    applySettingsIdentity(lines, gameName, company, applicationId, report);
    return joinLines(lines);
}

std::optional<std::string> applicationIdProblem(std::string_view id) {
    const std::string rule =
        ": an Android application id is two or more segments joined by '.', each a letter "
        "followed by letters, digits or '_'";
    if (id.empty()) return "is empty" + rule;
    size_t segments = 0;
    size_t start = 0;
    for (;;) {
        size_t dot = id.find('.', start);
        std::string_view segment =
            id.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        ++segments;
        const std::string which = "segment " + std::to_string(segments);
        if (segment.empty()) return which + " is empty" + rule;
        auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        if (!letter(segment[0]))
            return which + " '" + std::string(segment) + "' does not start with a letter" + rule;
        for (char c : segment)
            if (!letter(c) && !(c >= '0' && c <= '9') && c != '_')
                return which + " '" + std::string(segment) + "' holds '" + std::string(1, c) + "'" +
                       rule;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (segments < 2) return "has one segment only" + rule;
    return std::nullopt;
}

std::optional<std::string> settingsScalar(std::string_view value, std::string* problem) {
    auto refuse = [&](const std::string& why) -> std::optional<std::string> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    if (value.empty()) return refuse("is empty");
    for (size_t i = 0; i < value.size();) {
        uint32_t cp = 0;
        if (!nextCodePoint(value, i, cp)) return refuse("is not UTF-8 text");
        // Line breaks (YAML counts U+0085, U+2028 and U+2029 as such) and the characters YAML
        // does not print cannot stand in one line of the file.
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
            cp == 0xFEFF || cp == 0xFFFE || cp == 0xFFFF)
            return refuse("holds a control character or a line break");
    }
    static constexpr std::string_view indicators = "-?:,[]{}#&*!|>'\"%@`";
    const bool plain = indicators.find(value.front()) == std::string_view::npos &&
                       value.front() != ' ' && value.back() != ' ' && value.back() != ':' &&
                       value.find(": ") == std::string_view::npos &&
                       value.find(" #") == std::string_view::npos && !looksTyped(value);
    if (plain) return std::string(value);
    std::string quoted = "'";
    for (char c : value) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    quoted += '\'';
    return quoted;
}

}  // namespace tools
