#pragma once
// Runs the game binary headless on a script in a folder of its own, for tests that look at
// what a player sees and hears of the slime.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace slimetest {

// The picker button of catalogue slime `k` and a point on the slime's upper left (screen
// pixels, origin bottom left, at the default 1080x1920): where a player presses.
inline std::string pickerButton(int k) {
    return "SlimeToy/SlimeCanvas/SlimeScrollView/Viewport/Content/SlimeButton" + std::to_string(k);
}
constexpr int kPressX = 430, kPressY = 1130;

class GameRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("slime_run_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    // Runs `script` with `args`; the exit status, with the game's error output on failure.
    ::testing::AssertionResult run(const std::string& script, const std::string& args = {}) const {
        std::ofstream(file("script.txt")) << script;
        std::string cmd = std::string(SLIMETOYS_BINARY) + " --headless --script " +
                          file("script.txt") + " --prefs " + file("prefs.txt") + " " + args +
                          " 2>" + file("stderr.txt");
        int rc = std::system(cmd.c_str());
        if (rc == 0) return ::testing::AssertionSuccess();
        std::ifstream in(file("stderr.txt"));
        std::stringstream err;
        err << in.rdbuf();
        return ::testing::AssertionFailure() << "exit " << rc << ": " << err.str();
    }

  private:
    std::filesystem::path dir_;
};

}  // namespace slimetest
