/*
 * Rewrites the identity values in an Android manifest and a project settings file. Each public
 * rewrite clears the list of unplaced values, checks the new values, logs them and hands an edit
 * callback to rewriteFile. That function reads the file into lines, runs the callback, turns its
 * report into log lines and unplaced entries, and replaces the file only if the text differs. The
 * paths, the log, the orientation flag and the unplaced list live in one shared instance, so a
 * caller sets the folder and the flag before a rewrite and reads the list before the next one.
 */
#include "tools/android_mainfest_script.h"

#include <vector>

#include "tools/android_mainfest_config.h"
#include "tools/identity_rewrite.h"
#include "tools/text_file.h"

namespace tools {
namespace fs = std::filesystem;

AndroidMainfestScript* AndroidMainfestScript::_instance = nullptr;

namespace {

// A manifest value stands between quotes on one line.
void checkManifestValue(const std::string& value) {
    // The cast matters where char is signed: the UTF-8 byte 0xC3 would read as -61, count as below
    // 0x20 and be refused. With it the byte is 195 and passes, while a tab (9) is still refused.
    for (char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '"' || c == '<' || c == '&')
            throw ValueError("the manifest value '" + value.substr(0, 64) +
                             "' holds a control character or one of \" < &");
}

// A settings value stands on one line, quoted as YAML needs.
void checkSettingsValue(const std::string& value) {
    std::string problem;
    if (!settingsScalar(value, &problem))
        throw ValueError("the settings value '" + value.substr(0, 64) + "' " + problem);
}

// A value given as it goes into the file: it must not break the line.
void checkLineValue(const std::string& value) {
    // Quotes and markup characters pass here, so the caller must supply them already escaped for
    // the file. An empty value passes too.
    if (value.find_first_of("\r\n") != std::string::npos)
        throw ValueError("the value '" + value.substr(0, 64) + "' holds a line break");
}

}  // namespace

AndroidMainfestScript& AndroidMainfestScript::getInstance() {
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
    // The error_code form keeps the constructor from throwing when the current folder cannot be
    // read; the paths then start from ".".
    fs::path here = fs::current_path(ec);
    setProjectDir(ec ? fs::path(".") : here);
}

void AndroidMainfestScript::setProjectDir(const fs::path& dir) {
    fpath = dir / "Assets" / "Plugins" / "Android" / "AndroidManifest.xml";
    fpath1 = dir / "ProjectSettings" / "ProjectSettings.asset";
}

void AndroidMainfestScript::rewriteFile(
    const fs::path& path,
    const std::function<void(std::vector<std::string>&, RewriteReport&)>& edit) {
    auto bytes = readBytes(path);
    // A missing file returns before the edit runs, so it adds nothing to unplaced_ and shows only
    // in the log.
    if (!bytes) {
        log_.write(path.string() + ": not found, skipped");
        return;
    }
    // What a run killed part-way left beside the file (beside the file a link names).
    std::error_code ec;
    // If the link cannot be resolved, ec is set and the cleanup below looks beside the path as
    // given.
    fs::path real = fs::is_symlink(path, ec) ? fs::canonical(path, ec) : path;
    for (const fs::path& left : removeLeftovers(ec ? path : real))
        log_.write(left.string() + ": left by an interrupted run, removed");

    std::vector<std::string> lines = splitLines(decodeText(*bytes));
    RewriteReport report;
    // The callback runs here, before this function returns, so the callers' lambdas may capture
    // their arguments by reference.
    edit(lines, report);
    for (const auto& note : report.notes)
        log_.write(path.string() + ":" + std::to_string(note.line) + ": " + note.text);
    // This comes before the comparison below, so a value without a place is reported even when the
    // file stays unchanged.
    for (const auto& marker : report.unplaced)
        unplaced_.push_back(path.string() + ": " + marker +
                            " found no place (no line names it with its value on the same "
                            "line), so its value is not written");
    std::string text = joinLines(lines);
    if (text == *bytes) {
        log_.write(path.string() + ": already as asked, not written");
        return;
    }
    replaceFiles({{path, std::move(text)}});
}

void AndroidMainfestScript::init_pkg_value(const std::string& pkg, const std::string& key) {
    unplaced_.clear();
    checkManifestValue(pkg);
    checkManifestValue(key);
    // The orientation is taken from islandscape at the time of the call. Logging comes before the
    // file is read, so a logged value is not proof that it was written.
    for (const std::string& v :
         {pkg, key, std::string(islandscape ? "sensorLandscape" : "portrait")})
        log_.write(v);
    // The three rewrites, each on the lines the one before made, and the file written once.
    rewriteFile(fpath, [&](std::vector<std::string>& lines, RewriteReport& report) {
        applyManifestIdentity(lines, pkg, key, islandscape, report);
    });
}

void AndroidMainfestScript::init_pkg_value1(const std::string& gamename, const std::string& company,
                                            const std::string& pacakagename) {
    unplaced_.clear();
    for (const std::string* v : {&gamename, &company, &pacakagename})
        checkSettingsValue(*v);
    // The two version literals serve the log alone: applySettingsIdentity is not given them, so a
    // change here would not reach the file.
    for (const std::string& v :
         {company, gamename, pacakagename, std::string("1.0"), std::string("1")})
        log_.write(v);
    // The five rewrites, each on the lines the one before made, and the file written once: it
    // is never left with some of them done.
    rewriteFile(fpath1, [&](std::vector<std::string>& lines, RewriteReport& report) {
        applySettingsIdentity(lines, gamename, company, pacakagename, report);
    });
}

std::string AndroidMainfestScript::replace(const std::string& totalStr, const std::string& bjStr,
                                           const std::string& bfStr, const std::string& afStr,
                                           const std::string& rpconent) {
    // A line that is not rewritten comes back unchanged, and the caller cannot tell it from one
    // that already held the value.
    return rewriteManifestLine(totalStr, bjStr, bfStr, afStr, rpconent).value_or(totalStr);
}

void AndroidMainfestScript::ReplaceValue(const fs::path& path, const std::string& bjStr,
                                         const std::string& bfStr, const std::string& afStr,
                                         const std::string& rpconent) {
    unplaced_.clear();
    checkLineValue(rpconent);
    log_.write(rpconent);
    rewriteFile(path, [&](std::vector<std::string>& lines, RewriteReport& report) {
        // A result of 0 must be reported inside the callback, because rewriteFile reads
        // report.unplaced right after it.
        if (rewriteManifestLines(lines, bjStr, bfStr, afStr, rpconent, report) == 0)
            report.unplaced.push_back(bjStr);
    });
}

void AndroidMainfestScript::ReplaceValue1(const fs::path& path, const std::string& bjStr,
                                          const std::string& fgf, const std::string& rpconent) {
    unplaced_.clear();
    checkLineValue(rpconent);
    log_.write(rpconent);
    rewriteFile(path, [&](std::vector<std::string>& lines, RewriteReport& report) {
        if (rewriteSettingsLines(lines, bjStr, fgf, rpconent, report) == 0)
            report.unplaced.push_back(bjStr);
    });
}

}  // namespace tools
