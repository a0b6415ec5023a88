/*
 * Turns a command line into one edit of a project's files and an exit status. The arguments are
 * parsed, counted and checked by badValue before any file is touched, so bad usage returns 2 with
 * nothing changed. Then the shared AndroidMainfestScript gets its folder and orientation, and one
 * of its two init calls does the writing. File errors thrown by that call become status 1.
 */
#include "tools/project_identity.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "tools/android_mainfest_script.h"
#include "tools/text_file.h"

namespace tools {
namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: project-identity manifest [--project DIR] [--landscape] PACKAGE_NAME ANALYTICS_KEY\n"
    "       project-identity settings [--project DIR] GAME_NAME COMPANY APPLICATION_ID\n";

// Returns the status itself, so a caller can report and leave in one statement.
int usage(const std::string& problem) {
    std::fprintf(stderr, "project-identity: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

// A value that would break the file it goes into: a line break splits the line, a quote or an
// XML special character ends the manifest's attribute early, and ": " splits a settings line
// so that a second run would not find the same value again.
std::optional<std::string> badValue(const std::string& name, const std::string& value,
                                    bool manifest) {
    if (value.empty()) return name + " is empty";
    // Without the cast, where char is signed, a UTF-8 byte such as 0xC3 would be -61 and be
    // refused as a control character.
    for (char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return name + " holds a control character";
    if (manifest && value.find_first_of("\"<>&") != std::string::npos)
        return name + " holds one of \" < > &";
    // A colon alone is accepted. With "Game: Two" stored, a later run writing New would replace
    // only Game and leave "New: Two".
    if (!manifest && value.find(": ") != std::string::npos) return name + " holds \": \"";
    return std::nullopt;
}

}  // namespace

int projectIdentity(const std::vector<std::string>& args) {
    if (args.empty()) return usage("no command given");
    if (args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const std::string& command = args[0];
    if (command != "manifest" && command != "settings")
        return usage("unknown command '" + command.substr(0, 64) + "'");
    const bool manifest = command == "manifest";

    std::optional<fs::path> project;
    bool landscape = false;
    std::vector<std::string> values;
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An empty argument counts as a value, so badValue can report it by name. A value that
        // starts with a dash has to come after "--".
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            values.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--project") {
            // The next argument is taken as the folder whatever it looks like, even with a leading
            // dash.
            if (i + 1 >= args.size()) return usage("--project needs a folder");
            project = args[++i];
        } else if (a.rfind("--project=", 0) == 0) {
            // 10 is the length of "--project=". With nothing after it the path is set but empty,
            // which the folder check below refuses.
            project = a.substr(10);
        } else if (a == "--landscape" && manifest) {
            landscape = true;
        } else {
            return usage("unknown option '" + a.substr(0, 64) + "' for " + command);
        }
    }
    const size_t wanted = manifest ? 2 : 3;
    // The count must be settled first: the loop below indexes both values and the name tables up
    // to wanted.
    if (values.size() != wanted)
        return usage(command + " takes " + std::to_string(wanted) + " values, not " +
                     std::to_string(values.size()));
    static const char* manifestNames[] = {"PACKAGE_NAME", "ANALYTICS_KEY"};
    static const char* settingsNames[] = {"GAME_NAME", "COMPANY", "APPLICATION_ID"};
    for (size_t i = 0; i < wanted; ++i)
        if (auto bad =
                badValue(manifest ? manifestNames[i] : settingsNames[i], values[i], manifest))
            return usage(*bad);
    if (project) {
        std::error_code ec;
        // With the error_code form, a path that cannot be examined gives false and a usage message
        // instead of an exception.
        if (project->empty() || !fs::is_directory(*project, ec))
            return usage("project folder '" + project->string().substr(0, 256) +
                         "' is not a folder");
    }

    auto& script = AndroidMainfestScript::getInstance();
    // The script and its log outlive this call; a second sink would print each line twice.
    static bool sinkAdded = false;
    if (!sinkAdded) {
        script.log().addSink([](std::string_view line) {
            // A string_view need not end in a null character, so its length is passed along.
            std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        });
        sinkAdded = true;
    }
    script.setProjectDir(project ? *project : fs::current_path());
    // Assigned on every call, because the shared instance would otherwise keep the last call's
    // orientation.
    script.islandscape = landscape;
    try {
        if (manifest)
            script.init_pkg_value(values[0], values[1]);
        else
            script.init_pkg_value1(values[0], values[1], values[2]);
    } catch (const FileError& e) {
        // Values written before the error stay in place; running the same command again writes
        // them all anew.
        std::fprintf(stderr, "project-identity: error: %s\n", e.what());
        return 1;
    } catch (const fs::filesystem_error& e) {
        std::fprintf(stderr, "project-identity: error: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace tools
