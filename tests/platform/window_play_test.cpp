// The real window under a virtual X display, played with real input events (xdotool's XTest
// presses, drags and clicks): a squeeze of the slime, the picker to the wrap, a quick sweep
// over a row, a sweep under the open menu, the menu closed, back to the slime. The swept row is
// popped in the window's picture, the row swept under the menu is not, and the slime is still
// at the centre. Skipped only where the machine has no Xvfb.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <glm/common.hpp>

#include "engine/render/png_image.h"
#include "game/toys/toy_scenes.h"

namespace {

namespace fs = std::filesystem;

constexpr int kW = 540, kH = 960;  // the window, in pixels

bool onPath(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Largest channel difference between two shots over a box of half size `half` around the
// window point (x, y), origin bottom left.
int maxDiff(const engine::PixelImage& a, const engine::PixelImage& b, float x, float y,
            float half) {
    int most = 0;
    for (int py = static_cast<int>(kH - y - half); py < static_cast<int>(kH - y + half); ++py)
        for (int px = static_cast<int>(x - half); px < static_cast<int>(x + half); ++px)
            for (int k = 0; k < 3; ++k)
                most = std::max(most, std::abs(int(a.at(px, py)[k]) - int(b.at(px, py)[k])));
    return most;
}

// Mean colour of the box of half size `half` around the window point `c` (origin bottom left).
glm::vec3 boxMean(const engine::PixelImage& im, glm::vec2 c, int half) {
    glm::vec3 sum(0.0f);
    int n = 0;
    for (int y = int(kH - c.y) - half; y < int(kH - c.y) + half; ++y)
        for (int x = int(c.x) - half; x < int(c.x) + half; ++x, ++n)
            sum += glm::vec3(im.at(x, y)[0], im.at(x, y)[1], im.at(x, y)[2]);
    return sum / float(std::max(n, 1));
}
float apart(glm::vec3 a, glm::vec3 b) {
    glm::vec3 d = glm::abs(a - b);
    return d.x + d.y + d.z;
}

TEST(WindowPlay, RealInputEventsPlayTheToysInTheWindow) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "no Xvfb on this machine: no virtual display";
    ASSERT_TRUE(onPath("xdotool")) << "xdotool is missing (scripts/setup.sh installs it)";
    ASSERT_TRUE(onPath("xwd")) << "xwd is missing (scripts/setup.sh installs x11-apps)";

    const fs::path dir = fs::path(::testing::TempDir()) / "window_play";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Window points from canvas units (1080 x 1920, origin bottom left): the window is half.
    auto at = [](float cx, float cy) {
        return std::to_string(int(cx * kW / 1080.0f)) + " " +
               std::to_string(int(cy * kH / 1920.0f));
    };
    const game::WrapPlacement wrap = game::placeWrapSheet(kW, kH);
    auto cell = [&](int row, int col) { return wrap.cellCentre(row, col); };
    auto px = [](glm::vec2 p) { return std::to_string(int(p.x)) + " " + std::to_string(int(p.y)); };
    constexpr int kSwept = 6, kUnderMenu = 9, kUntouched = 3;
    const float left = cell(0, 0).x - wrap.pitch, right = cell(0, 7).x + wrap.pitch;

    std::ostringstream s;
    s << "set -eu\n"
      << "cd " << dir
      << "\n"
      // A player who accepted the consent panel on an earlier run.
      << "'" << SLIMETOYS_SOURCE_DIR << "/scripts/agree_consent.sh' '" << SLIMETOYS_BINARY
      << "' prefs.txt\n"
      << "'" << SLIMETOYS_BINARY << "' --size " << kW << "x" << kH
      << " --prefs prefs.txt >game.log 2>&1 &\n"
      << "pid=$!\n"
      << "trap 'kill $pid 2>/dev/null || true' EXIT\n"
      << "for i in $(seq 1 60); do sleep 0.5; grep -q '===Start==' game.log && "
         "xdotool search --onlyvisible --pid $pid >/dev/null 2>&1 && break; done\n"
      << "wid=$(xdotool search --onlyvisible --pid $pid | head -1)\n"
      << "eval \"$(xdotool getwindowgeometry --shell \"$wid\")\"\n"
      // A point in the window (origin bottom left) to the screen.
      << "to() { echo $((X + $1)) $((Y + " << kH << " - $2)); }\n"
      << "move() { xdotool mousemove $(to $1 $2); }\n"
      << "click() { move $1 $2; sleep 0.2; xdotool mousedown 1; sleep 0.25; xdotool mouseup 1; "
         "sleep 1; }\n"
      << "shot() { xwd -id \"$wid\" -silent | /usr/bin/convert xwd:- \"$1\"; }\n"
      // Until the window shows the slime (the first frames come late on a loaded machine):
      // its centre apart from the backdrop above it.
      << "mean() { /usr/bin/convert start.png -crop 40x40+$1+$2 +repage -resize '1x1!' "
         "-format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:; }\n"
      << "for i in $(seq 1 120); do sleep 0.5; shot start.png\n"
      << "  read -r r g b <<<\"$(mean " << kW / 2 - 20 << " " << kH / 2 - 20 << ")\"\n"
      << "  read -r R G B <<<\"$(mean " << kW / 2 - 20 << " " << kH / 5 << ")\"\n"
      << "  d=$(( (r-R)*(r-R) + (g-G)*(g-G) + (b-B)*(b-B) )); [ $d -lt 2700 ] || break; done\n"
      << "sleep 0.5\nshot start.png\n"
      // Squeeze the slime: press, drag a little, let go.
      << "move " << at(540, 960) << "; xdotool mousedown 1; sleep 0.3\n"
      << "move " << at(600, 1000) << "; sleep 0.3; move " << at(540, 960)
      << "; sleep 0.3; xdotool mouseup 1; sleep 0.5\n"
      // The picker's handle, its "Bubble wrap" card, its close key.
      // Opening the picker asks for an interstitial: its close key (over nothing of the slime
      // when no ad came) first.
      << "click " << at(540, 190) << "\nsleep 0.6\nclick " << at(900, 1490) << "\nclick "
      << at(675, 340) << "\nclick " << at(1010, 490)
      << "\n"
      // Rest the mouse on the top bar, where it reaches no cell.
      << "move " << at(540, 1880)
      << "; sleep 0.5\nshot wrap_before.png\n"
      // A quick sweep along a row: four moves in a tenth of a second.
      << "move " << px({left, cell(kSwept, 0).y})
      << "; sleep 0.2; xdotool mousedown 1; sleep 0.1\n";
    for (int i = 1; i <= 4; ++i)
        s << "move " << px({left + (right - left) * float(i) / 4.0f, cell(kSwept, 0).y})
          << "; sleep 0.03\n";
    s << "sleep 0.1; xdotool mouseup 1; move " << at(540, 1880)
      << "; sleep 0.6\nshot wrap_swept.png\n"
      // The menu key, then a slow sweep under the open menu.
      << "click " << at(110, 1840) << "\nsleep 0.6\nclick " << at(900, 1490) << "\nsleep 0.5\n"
      << "move " << px({left, cell(kUnderMenu, 0).y})
      << "; sleep 0.2; xdotool mousedown 1; sleep 0.1\n";
    for (int i = 1; i <= 8; ++i)
        s << "move " << px({left + (right - left) * float(i) / 8.0f, cell(kUnderMenu, 0).y})
          << "; sleep 0.05\n";
    s << "xdotool mouseup 1; sleep 0.3\nshot menu.png\n"
      // Resume (410 canvas units above the menu panel's middle, over the Sounds row).
      // The mouse rests where the click on the key ended: it stays the interface's
      // until it moves, so the cell under it after the menu has gone does not pop.
      << "click " << at(540, 1370) << "\nmove " << at(540, 1880) << "; sleep 0.5\n"
      << "shot wrap_after_menu.png\n"
      // Back to the slime through the picker.
      << "click " << at(540, 190) << "\nsleep 0.6\nclick " << at(900, 1490) << "\nclick "
      << at(135, 340) << "\nclick " << at(1010, 490) << "\nmove " << at(540, 1880)
      << "; sleep 1\nshot slime_after.png\n";
    std::ofstream(dir / "play.sh") << s.str();

    std::string cmd = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 SCREEN=1080x1920x24 '" +
                      std::string(SLIMETOYS_SOURCE_DIR) + "/scripts/with_display.sh' bash " +
                      (dir / "play.sh").string() + " >" + (dir / "play.log").string() + " 2>&1";
    int rc = std::system(cmd.c_str());
    auto read = [&](const char* name) {
        std::ifstream in(dir / name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << read("play.log") << "\n--- game.log\n"
                                                       << read("game.log");

    engine::PixelImage shots[6];
    const char* names[6] = {"start.png", "wrap_before.png",     "wrap_swept.png",
                            "menu.png",  "wrap_after_menu.png", "slime_after.png"};
    for (int i = 0; i < 6; ++i) {
        std::string error;
        ASSERT_TRUE(engine::readPng((dir / names[i]).string(), shots[i], &error)) << error;
        ASSERT_EQ(shots[i].width, kW) << names[i];
        ASSERT_EQ(shots[i].height, kH) << names[i];
    }
    const auto &start = shots[0], &before = shots[1], &swept = shots[2], &menu = shots[3],
               &afterMenu = shots[4], &slime = shots[5];
    const float half = wrap.pitch * 0.3f;
    for (int c = 0; c < game::ToyLayout::kWrapColumns; ++c) {
        SCOPED_TRACE("column " + std::to_string(c));
        // Every cell of the swept row popped; another row did not.
        EXPECT_GT(maxDiff(before, swept, cell(kSwept, c).x, cell(kSwept, c).y, half), 40);
        EXPECT_LE(maxDiff(before, swept, cell(kUntouched, c).x, cell(kUntouched, c).y, half), 2);
        // Under the open menu the sweep popped nothing.
        EXPECT_LE(maxDiff(swept, afterMenu, cell(kUnderMenu, c).x, cell(kUnderMenu, c).y, half), 2);
    }
    // The menu was drawn over the sheet.
    EXPECT_GT(maxDiff(swept, menu, kW / 2.0f, kH / 2.0f, 20.0f), 40);
    // The slime is still at the centre: there the picture differs from the backdrop above the
    // slime, and it looks as it did at the start.
    const glm::vec2 centre(kW / 2.0f, kH / 2.0f), above(kW / 2.0f, kH * 0.8f);
    EXPECT_GT(apart(boxMean(slime, centre, 20), boxMean(slime, above, 20)), 90.0f);
    EXPECT_LT(apart(boxMean(slime, centre, 20), boxMean(start, centre, 20)), 30.0f);
}

}  // namespace
