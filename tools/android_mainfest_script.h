#pragma once
// Writes a build's identity into the Android manifest (package name, analytics key, screen
// orientation) and the project settings (company, product name, application id, version),
// line by line, changing only the value part of the lines it recognises.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace tools {

struct RewriteReport;

// A value the files cannot carry (a line break in it, a quote in a manifest attribute, text
// that is not UTF-8); nothing is written.
class ValueError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

class AndroidMainfestScript {
  public:
    // The single instance, made on first use in the current folder.
    static AndroidMainfestScript& getInstance();

    bool islandscape = false;  // sensorLandscape instead of portrait
    // Copied from AndroidMainfestConfig when the instance is made; held for the caller.
    std::string companeName, productName, packageName, umentKey, chinese_productName,
        chinese_packageName, chinese_umentKey;

    // Where the project lives: the two files' paths are joined to it with this machine's
    // separator. The current folder unless set.
    void setProjectDir(const std::filesystem::path& dir);
    const std::filesystem::path& manifestPath() const { return fpath; }
    const std::filesystem::path& settingsPath() const { return fpath1; }
    // Each new value and each skipped file or line is written here.
    engine::Log& log() { return log_; }

    // The operations below rewrite a file only when its text changes, in one write of all
    // their rewrites (each on the lines the one before made), through replaceFiles: a file the
    // user may not write, or any failure, throws FileError with the file as it was; a value
    // the file cannot carry throws ValueError before anything is read. Each
    // line that names a marker but is left is logged, with the file and line number.

    // The manifest: package name, analytics key, then every orientation attribute.
    void init_pkg_value(const std::string& packageName, const std::string& umentKey);
    // The project settings: company, product name, Android application id, version name "1.0"
    // and version code "1".
    void init_pkg_value1(const std::string& gamename, const std::string& company,
                         const std::string& pacakagename);

    // Rewrites every line of `fpath` where the marker `bjStr` counts (rewriteManifestLines).
    // A missing file is skipped with a log line.
    void ReplaceValue(const std::filesystem::path& fpath, const std::string& bjStr,
                      const std::string& bfStr, const std::string& afStr,
                      const std::string& rpconent);
    // The line with the first value after the marker (between `bfStr` and the next `afStr`)
    // replaced by `rpconent`. A line without the prefix or the end after the marker is kept.
    static std::string replace(const std::string& totalStr, const std::string& bjStr,
                               const std::string& bfStr, const std::string& afStr,
                               const std::string& rpconent);
    // Rewrites the value after the separator `fgf` on every line of `fpath` whose key is the
    // marker; "    Android" only right below a line naming applicationIdentifier
    // (rewriteSettingsLines). `rpconent` goes in as it stands.
    void ReplaceValue1(const std::filesystem::path& fpath, const std::string& bjStr,
                       const std::string& fgf, const std::string& rpconent);

    // The values of the last operation that found no place in a file that is there, each as
    // "FILE: what".
    const std::vector<std::string>& unplaced() const { return unplaced_; }

  private:
    AndroidMainfestScript();
    void rewriteFile(const std::filesystem::path& path,
                     const std::function<void(std::vector<std::string>&, RewriteReport&)>& edit);
    std::vector<std::string> unplaced_;

    std::filesystem::path fpath;   // the manifest
    std::filesystem::path fpath1;  // the project settings
    engine::Log log_;
    static AndroidMainfestScript* _instance;
};

}  // namespace tools
