// The desktop back end's translation of SDL events into the engine's input, through the frame
// driver's pointer tracker; no window or device is opened.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/engine.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/sdl_input.h"
#include "platform/driver/pointer_tracker.h"

namespace {

// A 540 x 960 point window drawn at 1080 x 1920 pixels (high-DPI).
const glm::ivec2 kWindow{540, 960}, kDrawable{1080, 1920};

// SDL gives finger positions as fractions of the window, 0 to 1 from the top left, so the tests'
// pixel positions come from the drawable size alone. The touch device is an ordinary one, not the
// id SDL keeps for touches it makes up from the mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Mouse positions are in window points from the top left, unlike a finger's fractions. The default
// mouse id stands for a real mouse; passing SDL_TOUCH_MOUSEID marks the event as made from a
// touch.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

// Stands in for the frame loop. The tracker keeps its pointers from one frame to the next, and
// state holds what the game would read after the latest frame.
struct Driver {
    platform::PointerTracker input;
    engine::Input state;
    // All the events go in before the single apply, so those passed together share one frame, and
    // an empty list still moves time on by a frame. Events that translate to nothing are dropped.
    void frame(std::initializer_list<SDL_Event> events) {
        for (const SDL_Event& e : events)
            if (auto p = platform::translateSdlEvent(e, kWindow, kDrawable)) input.handle(*p);
        input.apply(state);
    }
};

}  // namespace

TEST(DesktopInput, FingersGetTheSmallestFreeIdsAndPixelPositionsFromTheBottomLeft) {
    Driver d;
    // The ids 77 and 12 are SDL's own; the engine numbers fingers from 0 in order of landing. A
    // quarter across and down is 0.25 * 1080 = 270 and, with y turned to point up, 0.75 * 1920 =
    // 1440.
    d.frame({finger(SDL_FINGERDOWN, 77, 0.25f, 0.25f), finger(SDL_FINGERDOWN, 12, 0.5f, 0.5f)});
    ASSERT_EQ(d.state.touchCount(), 2);
    EXPECT_EQ(d.state.touch(0).fingerId, 0);
    EXPECT_EQ(d.state.touch(1).fingerId, 1);
    EXPECT_EQ(d.state.touch(0).position, glm::vec2(270, 1440));
    d.frame({finger(SDL_FINGERUP, 77, 0.25f, 0.25f)});
    d.frame({finger(SDL_FINGERDOWN, 5, 0.1f, 0.9f)});  // takes the freed id 0
    ASSERT_EQ(d.state.touchCount(), 2);
    // Touches are listed in order of landing, so the index is not the id: the older finger has
    // moved up to index 0 and keeps id 1, while the new one comes after it with id 0.
    EXPECT_EQ(d.state.touch(0).fingerId, 1);
    EXPECT_EQ(d.state.touch(1).fingerId, 0);
    EXPECT_NEAR(d.state.touch(1).position.x, 108.0f, 1e-3f);
    EXPECT_NEAR(d.state.touch(1).position.y, 192.0f, 1e-3f);
}

TEST(DesktopInput, ASingleFingerIsAlsoTheMouse) {
    Driver d;
    d.frame({finger(SDL_FINGERDOWN, 3, 0.5f, 0.25f)});
    EXPECT_TRUE(d.state.mouseHeld);
    EXPECT_TRUE(d.state.mouseDownThisFrame);
    EXPECT_EQ(d.state.mousePosition, glm::vec2(540, 1440));
    d.frame({finger(SDL_FINGERMOTION, 3, 0.75f, 0.25f)});
    EXPECT_FALSE(d.state.mouseDownThisFrame);
    EXPECT_EQ(d.state.mousePosition, glm::vec2(810, 1440));
    d.frame({finger(SDL_FINGERUP, 3, 0.75f, 0.25f)});
    // The touch is gone in the very frame of the lift, while the mouse reports its release there
    // and stays at the finger's last position.
    EXPECT_EQ(d.state.touchCount(), 0);
    EXPECT_FALSE(d.state.mouseHeld);
    EXPECT_TRUE(d.state.mouseUpThisFrame);
    EXPECT_EQ(d.state.mousePosition, glm::vec2(810, 1440));
    d.frame({});
    EXPECT_FALSE(d.state.mouseUpThisFrame);
}

TEST(DesktopInput, TheMouseWorksAsOneFingerInWindowPointsScaledToPixels) {
    Driver d;
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 100;
    move.motion.y = 900;
    d.frame({move});
    // Points double to pixels and y is flipped: 100 * 2 = 200 and (960 - 900) * 2 = 120.
    EXPECT_EQ(d.state.mousePosition, glm::vec2(200, 120));
    EXPECT_FALSE(d.state.mouseHeld);
    d.frame({mouseButton(SDL_MOUSEBUTTONDOWN, 100, 900)});
    EXPECT_TRUE(d.state.mouseHeld);
    EXPECT_TRUE(d.state.mouseDownThisFrame);
    // The equivalence runs one way: a finger also drives the mouse, but a mouse press adds no
    // touch.
    EXPECT_EQ(d.state.touchCount(), 0);
    // Without new events the button stays held, but the press itself is reported for one frame.
    d.frame({});
    EXPECT_TRUE(d.state.mouseHeld);
    EXPECT_FALSE(d.state.mouseDownThisFrame);
    d.frame({mouseButton(SDL_MOUSEBUTTONUP, 100, 900)});
    EXPECT_FALSE(d.state.mouseHeld);
    EXPECT_TRUE(d.state.mouseUpThisFrame);
}

TEST(DesktopInput, TapsShorterThanAFrameAreHeldForOneFrameAndReleasedInTheNext) {
    Driver d;
    // Both events arrive before the state is applied. Code that looks at the input once a frame
    // would miss the tap entirely if the release took effect at once, so it is put off to the next
    // frame.
    d.frame({mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10), mouseButton(SDL_MOUSEBUTTONUP, 10, 10)});
    EXPECT_TRUE(d.state.mouseHeld);
    EXPECT_TRUE(d.state.mouseDownThisFrame);
    d.frame({});
    EXPECT_FALSE(d.state.mouseHeld);
    EXPECT_TRUE(d.state.mouseUpThisFrame);

    d.frame({finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f), finger(SDL_FINGERUP, 9, 0.5f, 0.5f)});
    EXPECT_EQ(d.state.touchCount(), 1);
    d.frame({});
    EXPECT_EQ(d.state.touchCount(), 0);
    EXPECT_TRUE(d.state.mouseUpThisFrame);
}

TEST(DesktopInput, MouseEventsThatSdlMakesUpFromTouchesAreIgnored) {
    Driver d;
    // The finger events already carry the same touch, so accepting this copy would press the mouse
    // a second time.
    d.frame({mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID)});
    EXPECT_FALSE(d.state.mouseHeld);
    EXPECT_FALSE(d.state.mouseDownThisFrame);
}

TEST(DesktopArgs, WindowOptionsParseAndBadOnesAreNamed) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        const char* errorPart;
    };
    // The size 10x10 is well formed and still refused, so the values are checked as well as the
    // format.
    const Case cases[] = {
        {{"--size", "720x1280", "--frames", "3"}, true, ""},
        {{"--size", "720"}, false, "--size"},
        {{"--size", "10x10"}, false, "--size"},
        {{"--frames"}, false, "--frames"},
        {{"--frames", "x"}, false, "--frames"},
        {{"--bogus"}, false, "--bogus"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> all = {"prog"};
        all.insert(all.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        // The argv pointers lead into the strings of all, so that vector must be complete before
        // they are taken and must outlive the call.
        for (auto& s : all)
            argv.push_back(s.data());
        platform::DesktopOptions o;
        std::string error;
        EXPECT_EQ(platform::parseDesktopArgs(int(argv.size()), argv.data(), o, &error), c.ok)
            << all[1];
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    std::vector<std::string> all = {"prog", "--size",       "720x1280", "--frames",
                                    "3",    "--screenshot", "a.png"};
    std::vector<char*> argv;
    for (auto& s : all)
        argv.push_back(s.data());
    platform::DesktopOptions o;
    // The error pointer may be null, at least when parsing succeeds.
    ASSERT_TRUE(platform::parseDesktopArgs(int(argv.size()), argv.data(), o, nullptr));
    EXPECT_EQ(o.width, 720);
    EXPECT_EQ(o.height, 1280);
    // Frames count from 0, so the last of 3 is frame 2.
    EXPECT_EQ(o.screenshotFrame, 2);  // the last frame
}

// A finger or the mouse that goes down and moves on within one frame reports where it landed,
// so that a quick flick's first stretch is part of its stroke; a frame later it has no landing.
TEST(DesktopInput, APressThatMovesWithinItsFrameKeepsWhereItLanded) {
    Driver d;
    d.frame({finger(SDL_FINGERDOWN, 3, 0.25f, 0.5f), finger(SDL_FINGERMOTION, 3, 0.75f, 0.5f)});
    ASSERT_EQ(d.state.touchCount(), 1);
    EXPECT_TRUE(d.state.touch(0).landed);
    // Landing and position part ways: 0.25 * 1080 = 270 where the finger came down, 0.75 * 1080 =
    // 810 where the frame ended.
    EXPECT_EQ(d.state.touch(0).landedAt, glm::vec2(270, 960));
    EXPECT_EQ(d.state.touch(0).position, glm::vec2(810, 960));
    d.frame({finger(SDL_FINGERMOTION, 3, 0.8f, 0.5f)});
    EXPECT_FALSE(d.state.touch(0).landed);
    // Lifts the finger first, so that the mouse press below starts with nothing held.
    d.frame({finger(SDL_FINGERUP, 3, 0.8f, 0.5f)});
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 400;
    move.motion.y = 480;
    d.frame({mouseButton(SDL_MOUSEBUTTONDOWN, 100, 480), move});
    EXPECT_TRUE(d.state.mouseDownThisFrame);
    EXPECT_TRUE(d.state.mouseLanded);
    EXPECT_EQ(d.state.mouseLandedAt, glm::vec2(200, 960));
    EXPECT_EQ(d.state.mousePosition, glm::vec2(800, 960));
}

// The window loses the focus while a finger and the mouse are down (alt-tab mid-press): both
// let go where they were, so nothing stays pressed, and nothing jumps to a corner on the way.
TEST(DesktopInput, LosingTheFocusLetsGoOfEveryPointerWhereItWas) {
    SDL_Event focusLost{};
    focusLost.type = SDL_WINDOWEVENT;
    focusLost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    struct Case {
        const char* what;
        std::vector<SDL_Event> held;  // the frame before the focus goes
        glm::vec2 at;                 // where the pointer lets go
    };
    // With two fingers down the mouse follows the later one, at 0.75 * 1080 = 810, and not the
    // midpoint, 540.
    const Case cases[] = {
        {"two fingers",
         {finger(SDL_FINGERDOWN, 4, 0.25f, 0.5f), finger(SDL_FINGERDOWN, 8, 0.75f, 0.5f)},
         {810, 960}},
        {"the mouse", {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 900)}, {200, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Driver d;
        for (const SDL_Event& e : c.held)
            d.frame({e});
        // A quiet frame leaves the press behind, so the focus loss releases at once and isn't put
        // off as it is for a press in the same frame.
        d.frame({});
        ASSERT_TRUE(d.state.mouseHeld);
        d.frame({focusLost});
        EXPECT_EQ(d.state.touchCount(), 0);
        EXPECT_FALSE(d.state.mouseHeld);
        EXPECT_TRUE(d.state.mouseUpThisFrame);
        EXPECT_EQ(d.state.mousePosition, c.at);
        d.frame({});
        EXPECT_FALSE(d.state.mouseUpThisFrame);
        EXPECT_FALSE(d.state.mouseHeld);
    }
    // A press in the frame the focus goes still shows for that frame, and lets go in the next.
    Driver d;
    // Losing the focus acts here like the release of a short tap.
    d.frame({mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10), focusLost});
    EXPECT_TRUE(d.state.mouseDownThisFrame);
    d.frame({});
    EXPECT_FALSE(d.state.mouseHeld);
    EXPECT_TRUE(d.state.mouseUpThisFrame);
}
