#pragma once
// Runs the game binary headless on a script, as a script author does, and reads back what it
// wrote: the exit status, the trace events and any file the script asked for.
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/prefs/prefs.h"

namespace game_run {

struct GameRun {
    int status = -1;
    std::string dir;  // the run's folder: script, trace, prefs and outputs live here
    std::vector<nlohmann::json> events;

    std::string file(const std::string& name) const { return dir + "/" + name; }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Trace events of one kind whose `key` equals `value` (any when key is empty).
    std::vector<nlohmann::json> select(const std::string& event, const std::string& key = {},
                                       const std::string& value = {}) const {
        std::vector<nlohmann::json> out;
        for (const auto& j : events)
            if (j["event"] == event && (key.empty() || j.value(key, "") == value)) out.push_back(j);
        return out;
    }
    // Audio events of the toys and the shell: the ambient mixer's loops, which play silently
    // from start-up, left out.
    std::vector<nlohmann::json> toyAudio(const std::string& action) const {
        std::vector<nlohmann::json> out;
        for (const auto& j : select("audio", "action", action))
            if (j.value("source", "").rfind("Mixer/", 0) != 0) out.push_back(j);
        return out;
    }
    std::vector<int64_t> framesOf(const std::string& event, const std::string& method) const {
        std::vector<int64_t> frames;
        for (const auto& j : select(event, "method", method))
            frames.push_back(j["frame"]);
        return frames;
    }
    std::vector<int64_t> logFramesStartingWith(const std::string& prefix) const {
        std::vector<int64_t> frames;
        for (const auto& j : select("log"))
            if (j["text"].get<std::string>().rfind(prefix, 0) == 0) frames.push_back(j["frame"]);
        return frames;
    }
};

// The stored preferences of a player who accepted the consent panel on an earlier run.
inline void agreedPrefs(const std::string& file) {
    engine::Prefs(file).SetInt("GDPR", 1);
}

// The folder of this test process's runs: suites of two builds (or two checkouts) running at
// once on one machine never write into each other's runs.
inline const std::string& runRoot() {
    static const std::string root =
        ::testing::TempDir() + "/slimetoys-runs-" + std::to_string(::getpid());
    return root;
}

// `script` and `args` may name output files as {dir}/NAME; they land in the run's own folder.
// The player has agreed to the consent panel before, unless `firstStart`.
inline GameRun runGame(const std::string& name, std::string args, std::string script,
                       bool firstStart = false) {
    GameRun r;
    r.dir = runRoot() + "/" + name;
    std::filesystem::remove_all(r.dir);
    std::filesystem::create_directories(r.dir);
    if (!firstStart) agreedPrefs(r.file("prefs.txt"));
    for (std::string* s : {&script, &args})
        for (size_t at; (at = s->find("{dir}")) != std::string::npos;)
            s->replace(at, 5, r.dir);
    std::ofstream(r.file("script.txt")) << script;
    std::string cmd = std::string(SLIMETOYS_BINARY) + " --headless --prefs " + r.file("prefs.txt") +
                      " --script " + r.file("script.txt") + " --trace " + r.file("trace.jsonl") +
                      " " + args + " 2>" + r.file("stderr.txt");
    int rc = std::system(cmd.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream in(r.file("trace.jsonl"));
    for (std::string line; std::getline(in, line);)
        r.events.push_back(nlohmann::json::parse(line));
    return r;
}

}  // namespace game_run
