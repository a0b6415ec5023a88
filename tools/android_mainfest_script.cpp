/*
 * Edits two project text files line by line: an edit reads the whole file, changes the value part
 * of lines holding a marker, and writes the whole file back. The manifest goes through
 * ReplaceValue, which cuts lines at literal strings; the settings go through ReplaceValue1, which
 * cuts at a regex separator and also looks at the line above. The paths come from setProjectDir
 * and the orientation from islandscape, so both must be set before the init calls. Each value is
 * its own read and write, so an exception partway leaves the earlier values in the file.
 */
#include "tools/android_mainfest_script.h"

#include <optional>
#include <regex>
#include <vector>

#include "tools/android_mainfest_config.h"
#include "tools/text_file.h"

namespace tools {
namespace fs = std::filesystem;

AndroidMainfestScript* AndroidMainfestScript::_instance = nullptr;

namespace {

// The rewritten line, or nothing when the marker is not followed by the prefix and the end.
std::optional<std::string> rewriteLine(const std::string& line, const std::string& marker,
                                       const std::string& prefix, const std::string& end,
                                       const std::string& value) {
    // The prefix is searched from the marker onwards, so a value standing before the marker is not
    // found. With marker Package_Name and prefix android:value=", the line name="Package_Name"
    // android:value="old" keeps everything up to the quote before old and from the quote after it.
    size_t at = line.find(marker);
    if (at == std::string::npos) return std::nullopt;
    size_t p = line.find(prefix, at);
    if (p == std::string::npos) return std::nullopt;
    size_t valueStart = p + prefix.size();
    size_t valueEnd = line.find(end, valueStart);
    if (valueEnd == std::string::npos) return std::nullopt;
    return line.substr(0, valueStart) + value + line.substr(valueEnd);
}

}  // namespace

AndroidMainfestScript& AndroidMainfestScript::getInstance() {
    // Made once and kept, so the paths and islandscape set by one caller stay in force for the
    // next.
    if (!_instance) _instance = new AndroidMainfestScript();
    return *_instance;
}

AndroidMainfestScript::AndroidMainfestScript()
    : companeName(AndroidMainfestConfig::companeName),
      productName(AndroidMainfestConfig::productName),
      packageName(AndroidMainfestConfig::packageName),
      umentKey(AndroidMainfestConfig::umentKey),
      chinese_productName(AndroidMainfestConfig::chinese_productName),
      chinese_packageName(AndroidMainfestConfig::chinese_packageName),
      chinese_umentKey(AndroidMainfestConfig::chinese_umentKey) {
    log_.keepHistory(false);
    std::error_code ec;
    // The error_code form does not throw when the current folder cannot be read; relative paths
    // from "." are used then.
    fs::path here = fs::current_path(ec);
    setProjectDir(ec ? fs::path(".") : here);
}

void AndroidMainfestScript::setProjectDir(const fs::path& dir) {
    // Only joins paths and checks nothing; a missing file shows up later, when the Replace methods
    // skip it.
    fpath = dir / "Assets" / "Plugins" / "Android" / "AndroidManifest.xml";
    fpath1 = dir / "ProjectSettings" / "ProjectSettings.asset";
}

void AndroidMainfestScript::init_pkg_value(const std::string& pkg, const std::string& key) {
    ReplaceValue(fpath, "Package_Name", "android:value=\"", "\"", pkg);
    ReplaceValue(fpath, "UMENG_APPKEY", "android:value=\"", "\"", key);
    // Here the marker is the attribute's own name, so the prefix is just the quote that opens its
    // value.
    ReplaceValue(fpath, "android:screenOrientation", "\"", "\"",
                 islandscape ? "sensorLandscape" : "portrait");
}

void AndroidMainfestScript::init_pkg_value1(const std::string& gamename, const std::string& company,
                                            const std::string& pacakagename) {
    ReplaceValue1(fpath1, "companyName", ": ", company);
    ReplaceValue1(fpath1, "productName", ": ", gamename);
    // The four spaces and the name must match the key that ReplaceValue1 compares with, or its
    // check of the line above no longer applies.
    ReplaceValue1(fpath1, "    Android:", ": ", pacakagename);
    ReplaceValue1(fpath1, "bundleVersion", ": ", "1.0");
    ReplaceValue1(fpath1, "AndroidBundleVersionCode", ": ", "1");
}

std::string AndroidMainfestScript::replace(const std::string& totalStr, const std::string& bjStr,
                                           const std::string& bfStr, const std::string& afStr,
                                           const std::string& rpconent) {
    return rewriteLine(totalStr, bjStr, bfStr, afStr, rpconent).value_or(totalStr);
}

void AndroidMainfestScript::ReplaceValue(const fs::path& path, const std::string& bjStr,
                                         const std::string& bfStr, const std::string& afStr,
                                         const std::string& rpconent) {
    // Logged before the file is read, so the value appears even when the file is then skipped.
    log_.write(rpconent);
    auto lines = readLines(path);
    if (!lines) {
        log_.write(path.string() + ": not found, skipped");
        return;
    }
    for (size_t i = 0; i < lines->size(); ++i) {
        std::string& line = (*lines)[i];
        if (line.find(bjStr) == std::string::npos) continue;
        if (auto rewritten = rewriteLine(line, bjStr, bfStr, afStr, rpconent)) {
            line = std::move(*rewritten);
        } else {
            // Often an entry whose name and value sit on separate lines: left for the author.
            log_.write(path.string() + ":" + std::to_string(i + 1) + ": " + bjStr +
                       " has no value on this line, left unchanged");
        }
    }
    // Runs even if no line changed, so the file still ends up with \n line endings, without a byte
    // order mark, and in UTF-8 if it was UTF-16.
    writeLinesAtomically(path, *lines);
}

void AndroidMainfestScript::ReplaceValue1(const fs::path& path, const std::string& bjStr,
                                          const std::string& fgf, const std::string& rpconent) {
    log_.write(rpconent);
    auto lines = readLines(path);
    if (!lines) {
        log_.write(path.string() + ": not found, skipped");
        return;
    }
    // The separator is a regex pattern, not literal text: special characters in it would need
    // escaping.
    const std::regex separator(fgf, std::regex::icase);
    std::string previous;
    for (std::string& line : *lines) {
        if (line.find(bjStr) != std::string::npos) {
            // Only the first two parts matter: the key before the first separator, and the old
            // value up to the next one (or the end of the line).
            std::smatch first;
            if (std::regex_search(line, first, separator)) {
                // For "  productName: Old" the separator is at 13 and two long, so the key is the
                // first 13 characters and the value starts at 15.
                std::string key = line.substr(0, first.position(0));
                size_t valueStart = first.position(0) + first.length(0);
                std::smatch second;
                auto from = line.cbegin() + static_cast<std::ptrdiff_t>(valueStart);
                // The second match's position counts from valueStart, hence the sum. In "a: b: c"
                // the value starts at 3, the match is at 1 and the value ends at 4, so ": c" is
                // kept.
                size_t valueEnd = std::regex_search(from, line.cend(), second, separator)
                                      ? valueStart + second.position(0)
                                      : line.size();
                bool rewrite = key != "    Android" ||
                               previous.find("applicationIdentifier") != std::string::npos;
                if (rewrite) line = key + first.str(0) + rpconent + line.substr(valueEnd);
            }
        }
        // Set for lines without the marker too, so it is the line directly above; it is empty for
        // the first line.
        previous = line;
    }
    writeLinesAtomically(path, *lines);
}

}  // namespace tools
