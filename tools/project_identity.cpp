#include "tools/project_identity.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "tools/android_mainfest_script.h"
#include "tools/identity_rewrite.h"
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

// Why a value cannot go into its file, or nothing. The analytics key stands in an XML
// attribute: a quote or an XML special character would end it early.
std::optional<std::string> valueProblem(const std::string& name, const std::string& value) {
    if (name == "PACKAGE_NAME" || name == "APPLICATION_ID") return applicationIdProblem(value);
    if (name == "ANALYTICS_KEY") {
        if (value.empty()) return "is empty";
        for (char c : value)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return "holds a control character";
        if (value.find_first_of("\"<>&") != std::string::npos) return "holds one of \" < > &";
        return std::nullopt;
    }
    std::string problem;
    if (!settingsScalar(value, &problem)) return problem;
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
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            values.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--project") {
            if (i + 1 >= args.size()) return usage("--project needs a folder");
            project = args[++i];
        } else if (a.rfind("--project=", 0) == 0) {
            project = a.substr(10);
        } else if (a == "--landscape" && manifest) {
            landscape = true;
        } else {
            return usage("unknown option '" + a.substr(0, 64) + "' for " + command);
        }
    }
    const size_t wanted = manifest ? 2 : 3;
    if (values.size() != wanted)
        return usage(command + " takes " + std::to_string(wanted) + " values, not " +
                     std::to_string(values.size()));
    // Every value is checked before anything is written, and every problem named.
    static const char* manifestNames[] = {"PACKAGE_NAME", "ANALYTICS_KEY"};
    static const char* settingsNames[] = {"GAME_NAME", "COMPANY", "APPLICATION_ID"};
    std::vector<std::string> problems;
    for (size_t i = 0; i < wanted; ++i) {
        const std::string name = manifest ? manifestNames[i] : settingsNames[i];
        if (auto bad = valueProblem(name, values[i])) problems.push_back(name + " " + *bad);
    }
    if (project) {
        std::error_code ec;
        if (project->empty() || !fs::is_directory(*project, ec))
            problems.push_back("project folder '" + project->string().substr(0, 256) +
                               "' is not a folder");
    }
    if (!problems.empty()) {
        for (size_t i = 0; i + 1 < problems.size(); ++i)
            std::fprintf(stderr, "project-identity: %s\n", problems[i].c_str());
        return usage(problems.back());
    }

    auto& script = AndroidMainfestScript::getInstance();
    static bool sinkAdded = false;
    if (!sinkAdded) {
        script.log().addSink([](std::string_view line) {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        });
        sinkAdded = true;
    }
    script.setProjectDir(project ? *project : fs::current_path());
    script.islandscape = landscape;
    try {
        if (manifest)
            script.init_pkg_value(values[0], values[1]);
        else
            script.init_pkg_value1(values[0], values[1], values[2]);
    } catch (const FileError& e) {
        std::fprintf(stderr, "project-identity: error: %s\n", e.what());
        std::fprintf(stderr, "project-identity: no file was changed\n");
        return 1;
    } catch (const ValueError& e) {
        return usage(e.what());
    } catch (const fs::filesystem_error& e) {
        std::fprintf(stderr, "project-identity: error: %s\n", e.what());
        return 1;
    }
    // Done, but a value asked for is not in the file: the build would not carry it.
    for (const std::string& w : script.unplaced())
        std::fprintf(stderr, "project-identity: warning: %s\n", w.c_str());
    return script.unplaced().empty() ? 0 : 3;
}

}  // namespace tools
