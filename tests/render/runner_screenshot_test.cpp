// The game binary's "screenshot" script line draws the frame through the offscreen renderer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <unistd.h>

#include "engine/render/png_image.h"

TEST(RunnerScreenshot, AScriptLineWritesThePictureOfThatFrameAtTheRunsSize) {
    namespace fs = std::filesystem;
    // Of this process: suites of other builds on the machine run the same test at once.
    fs::path dir =
        fs::temp_directory_path() / ("slimetoys_runner_shot_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path script = dir / "shot.txt", png = dir / "frame.png", prefs = dir / "prefs.json";
    fs::remove(png);
    std::ofstream(script) << "2 screenshot " << png.string() << "\n";
    std::string cmd = std::string("env -u DISPLAY ") + SLIMETOYS_BINARY +
                      " --headless --size 216x384 --toy wrap --prefs " + prefs.string() +
                      " --script " + script.string() + " > " + (dir / "out.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    engine::PixelImage img;
    std::string error;
    ASSERT_TRUE(engine::readPng(png.string(), img, &error)) << error;
    EXPECT_EQ(img.width, 216);
    EXPECT_EQ(img.height, 384);
    // A drawn scene, not a blank frame: the bubble-wrap sheet gives many distinct colours.
    std::set<uint32_t> colours;
    for (int y = 0; y < img.height; y += 3)
        for (int x = 0; x < img.width; x += 3) {
            const uint8_t* p = img.at(x, y);
            colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    EXPECT_GT(colours.size(), 50u);
    fs::remove_all(dir);
}
