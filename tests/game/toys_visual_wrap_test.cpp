// The bubble-wrap toy as a player meets it, through the game binary: a finger swept along part
// of one row pops exactly the cells it crosses, each with one pop sound, and the picture
// changes there and nowhere else.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "game/toys/toy_scenes.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 1080, kH = 1920;

// The sheet's layout on the default screen, from the game's own placement: cell pitch and the
// screen pixels of a cell centre (origin bottom left, as script points are).
struct Sheet {
    game::WrapPlacement at = game::placeWrapSheet(kW, kH);
    float pitch = at.pitch;
    float x(int col) const { return at.cellCentre(0, col).x; }
    float y(int row) const { return at.cellCentre(row, 0).y; }
};

struct Picture {
    int w = 0, h = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> px{nullptr, stbi_image_free};
    // Largest channel difference to `other` over the box of half size `half` around the
    // screen point (x, y) (origin bottom left; the PNG's rows run from the top).
    int maxDiff(const Picture& other, float x, float y, float half) const {
        int most = 0;
        for (int py = static_cast<int>(kH - y - half); py < static_cast<int>(kH - y + half); ++py)
            for (int pxl = static_cast<int>(x - half); pxl < static_cast<int>(x + half); ++pxl)
                for (int k = 0; k < 3; ++k) {
                    std::size_t i = (static_cast<std::size_t>(py) * static_cast<std::size_t>(w) +
                                     static_cast<std::size_t>(pxl)) *
                                        4u +
                                    static_cast<std::size_t>(k);
                    most = std::max(most, std::abs(int(px.get()[i]) - int(other.px.get()[i])));
                }
        return most;
    }
};

class WrapSweepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("toys_visual_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    Picture load(const std::string& name) const {
        Picture p;
        int n = 0;
        p.px.reset(stbi_load(file(name).c_str(), &p.w, &p.h, &n, 4));
        return p;
    }
    fs::path dir;
};

TEST_F(WrapSweepTest, SweepPopsTheCrossedCellsWithOneSoundEachAndRedrawsOnlyThem) {
    const Sheet sheet;
    // Along the middle of row 4, from left of the sheet to just past column 3's middle: columns
    // 0 to 3 are crossed, 4 to 7 are not (the fingertip's edge stops short of column 4). Steps
    // of a fifth of a cell, one a frame.
    constexpr int kRow = 4, kUntouchedRow = 9, kLastCrossed = 3;
    const float endX = sheet.x(kLastCrossed) + 0.1f * sheet.pitch;
    std::ostringstream script;
    script << "2 screenshot " << file("before.png") << "\n";
    int frame = 5;
    for (float x = 4.0f; x < endX; x += sheet.pitch * 0.2f)
        script << frame++ << " touch 0 " << x << " " << sheet.y(kRow) << "\n";
    script << frame++ << " lift 0\n";
    script << frame + 2 << " screenshot " << file("after.png") << "\n";
    script << frame + 2 << " dump " << file("dump.txt") << "\n";
    std::ofstream(file("sweep.txt")) << script.str();

    std::string cmd = std::string(SLIMETOYS_BINARY) + " --headless --toy wrap --script " +
                      file("sweep.txt") + " --trace " + file("trace.jsonl") + " --prefs " +
                      file("prefs.txt") + " 2>" + file("stderr.txt");
    int rc = std::system(cmd.c_str());
    ASSERT_EQ(WEXITSTATUS(rc), 0) << read("stderr.txt");

    // One pop sound per crossed cell, each from the wrap's pop sources.
    int pops = 0;
    std::istringstream trace(read("trace.jsonl"));
    for (std::string line; std::getline(trace, line);) {
        auto ev = nlohmann::json::parse(line);
        if (ev["event"] == "audio" && ev["action"] == "play") {
            EXPECT_EQ(ev["source"].get<std::string>().rfind("WrapBubbles/WrapPopSounds/", 0), 0u)
                << line;
            ++pops;
        }
    }
    EXPECT_EQ(pops, kLastCrossed + 1);

    // The dump shows the popped picture on exactly those cells.
    std::set<std::pair<int, int>> popped, cells;
    std::regex cellLine(R"(Cell_(\d+)_(\d+) .*sprite=(\w+))");
    std::istringstream dump(read("dump.txt"));
    for (std::string line; std::getline(dump, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, cellLine)) continue;
        std::pair<int, int> rc2{std::stoi(m[1]), std::stoi(m[2])};
        cells.insert(rc2);
        if (m[3] == "wrap_popped")
            popped.insert(rc2);
        else
            EXPECT_EQ(m[3], "wrap_intact") << line;
    }
    EXPECT_EQ(cells.size(),
              static_cast<std::size_t>(game::ToyLayout::kWrapRows * game::ToyLayout::kWrapColumns));
    std::set<std::pair<int, int>> expected;
    for (int c = 0; c <= kLastCrossed; ++c)
        expected.insert({kRow, c});
    EXPECT_EQ(popped, expected);

    // In the picture: every crossed cell's middle changed; the rest of its row and an
    // untouched row stayed as they were.
    Picture before = load("before.png"), after = load("after.png");
    ASSERT_TRUE(before.px && after.px) << stbi_failure_reason();
    ASSERT_EQ(before.w, kW);
    ASSERT_EQ(before.h, kH);
    ASSERT_EQ(after.w, kW);
    const float half = sheet.pitch * 0.3f;
    for (int c = 0; c < game::ToyLayout::kWrapColumns; ++c) {
        SCOPED_TRACE("column " + std::to_string(c));
        if (c <= kLastCrossed)
            EXPECT_GT(after.maxDiff(before, sheet.x(c), sheet.y(kRow), half), 40);
        else
            EXPECT_LE(after.maxDiff(before, sheet.x(c), sheet.y(kRow), half), 1);
        EXPECT_LE(after.maxDiff(before, sheet.x(c), sheet.y(kUntouchedRow), half), 1);
    }
}

// Eight cells popped one by one, a third of a second apart: in the game's recorded sound no
// two of the eight pops are the same sound (the sources vary pitch and level every time).
TEST_F(WrapSweepTest, EightPopsInARowAreEightDifferentSounds) {
    const Sheet sheet;
    constexpr int kRow = 6, kGap = 20;
    std::ostringstream script;
    for (int c = 0; c < game::ToyLayout::kWrapColumns; ++c) {
        script << 10 + kGap * c << " touch 0 " << sheet.x(c) << " " << sheet.y(kRow) << "\n";
        script << 11 + kGap * c << " lift 0\n";
    }
    script << 10 + kGap * 8 << " quit\n";
    std::ofstream(file("pops.txt")) << script.str();
    std::string cmd = std::string(SLIMETOYS_BINARY) + " --headless --toy wrap --script " +
                      file("pops.txt") + " --audio " + file("pops.wav") + " --trace " +
                      file("pops.jsonl") + " --prefs " + file("prefs.txt") + " 2>" +
                      file("stderr.txt");
    ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0) << read("stderr.txt");

    std::vector<int> frames;
    std::istringstream trace(read("pops.jsonl"));
    for (std::string line; std::getline(trace, line);) {
        auto ev = nlohmann::json::parse(line);
        if (ev["event"] == "audio" && ev["action"] == "play") frames.push_back(ev["frame"]);
    }
    ASSERT_EQ(frames.size(), 8u);
    // Each pop's first 60 ms, left channel, from the 44-byte header on.
    const std::string wav = read("pops.wav");
    auto sample = [&](size_t frame) {
        int16_t v;
        std::memcpy(&v, wav.data() + 44 + 4 * frame, 2);
        return static_cast<double>(v);
    };
    constexpr size_t kPerFrame = 800, kLen = 2880;
    auto pop = [&](int i) {
        std::vector<double> out;
        const size_t start = static_cast<size_t>(frames[static_cast<size_t>(i)]) * kPerFrame;
        for (size_t k = 0; k < kLen; ++k)
            out.push_back(sample(start + k));
        return out;
    };
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b) {
            std::vector<double> x = pop(a), y = pop(b);
            double diff = 0.0, level = 0.0;
            for (size_t k = 0; k < kLen; ++k) {
                diff += std::fabs(x[k] - y[k]);
                level += std::fabs(x[k]);
            }
            EXPECT_GT(diff, 0.1 * level) << "pops " << a << " and " << b << " sound alike";
        }
}

}  // namespace
