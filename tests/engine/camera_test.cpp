/*
 * Checks how a camera converts between screen pixels, world points and rays, in perspective and
 * orthographic views. makeCamera turns a CameraCase into a screen size and one placed camera, in
 * an engine that each test or loop pass creates afresh. In a screen point, x and y are pixels
 * counted from the bottom left and z is the distance ahead of the camera. Round trips alone would
 * pass if both directions shared one error, so other tests compare against worked-out positions
 * and against the view and projection matrices.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/camera.h"
#include "engine/scene/engine.h"

namespace {

using engine::Camera;
using engine::Engine;

struct CameraCase {
    const char* name;
    bool orthographic;
    float fovOrSize;  // vertical degrees, or half the view height
    glm::vec3 position, eulerDegrees;
    int width, height;
};

// Other tests pick entries by index: 0 as the plain perspective camera and 3 as the plain
// orthographic one. Keep those places when adding cases.
const CameraCase kCameras[] = {
    {"main camera", false, 60, {0, 0, -15}, {0, 0, 0}, 1080, 1920},
    {"narrow, moved and turned", false, 30, {3, -2, 7}, {20, -70, 15}, 1080, 1920},
    {"landscape", false, 75, {0, 5, 0}, {90, 0, 0}, 1920, 1080},
    {"orthographic", true, 5, {0, 0, -10}, {0, 0, 0}, 1080, 1920},
    {"orthographic, turned", true, 2.5f, {1, 2, 3}, {-30, 120, 5}, 800, 600},
};

// The camera belongs to the engine, so the reference is good only while e lives. The screen size
// is overwritten from the case, so a test that wants another size must set it afterwards.
Camera& makeCamera(Engine& e, const CameraCase& c) {
    e.screen() = {c.width, c.height};
    auto& o = e.CreateObject("Main Camera");
    o.setTag("MainCamera");
    o.transform().setLocalPosition(c.position);
    o.transform().setLocalEulerDegrees(c.eulerDegrees);
    auto* cam = o.AddComponent<Camera>();
    cam->orthographic = c.orthographic;
    if (c.orthographic)
        cam->orthographicSize = c.fovOrSize;
    else
        cam->fieldOfView = c.fovOrSize;
    return *cam;
}

// The cross product's length is the distance only when the direction has length 1. The line runs
// both ways, so a point behind the origin can also give 0.
float distanceToLine(const engine::Ray& r, const glm::vec3& p) {
    return glm::length(glm::cross(r.direction, p - r.origin));
}

TEST(Camera, MainCameraCentreRayPassesThroughTheOrigin) {
    Engine e;
    e.LoadScene([](Engine& s) { makeCamera(s, kCameras[0]); });
    Camera* cam = e.mainCamera();
    ASSERT_NE(cam, nullptr);
    engine::Ray r = cam->ScreenPointToRay({540, 960, 0});
    EXPECT_LT(distanceToLine(r, {0, 0, 0}), 1e-5f);
    EXPECT_NEAR(r.direction.z, 1.0f, 1e-6f);
    EXPECT_NEAR(r.origin.z, -15.0f + cam->nearClipPlane, 1e-5f) << "starts on the near plane";
    // At z = 0 the view is 2 * 15 * tan(30) = 17.32 high and 9.74 wide.
    glm::vec3 corner = cam->ScreenToWorldPoint({1080, 1920, 15});
    // Half the view at depth 15: 15 * tan(30) = 8.6603 up, and that times 1080 / 1920 = 4.8714
    // across. The camera stands at z = -15, so depth 15 lands on z = 0.
    EXPECT_NEAR(corner.x, 4.8714f, 1e-3f);
    EXPECT_NEAR(corner.y, 8.6603f, 1e-3f);
    EXPECT_NEAR(corner.z, 0.0f, 1e-5f);
}

TEST(Camera, ScreenAndWorldRoundTrips) {
    // The last point lies outside the screen; the conversions must extend past its edges and not
    // clamp.
    const glm::vec3 screenPoints[] = {
        {540, 960, 15}, {0, 0, 0.5f}, {1080, 1920, 100}, {13.5f, 1700.25f, 3}, {-200, 2500, 40}};
    for (const CameraCase& c : kCameras) {
        Engine e;
        Camera& cam = makeCamera(e, c);
        for (glm::vec3 s : screenPoints) {
            std::string what = std::string(c.name) + " at (" + std::to_string(s.x) + ", " +
                               std::to_string(s.y) + ", " + std::to_string(s.z) + ")";
            glm::vec3 w = cam.ScreenToWorldPoint(s);
            glm::vec3 back = cam.WorldToScreenPoint(w);
            EXPECT_NEAR(back.x, s.x, 0.01f) << what;
            EXPECT_NEAR(back.y, s.y, 0.01f) << what;
            EXPECT_NEAR(back.z, s.z, 1e-3f) << what;
            // The world point lies ahead on the ray through the same screen point.
            engine::Ray r = cam.ScreenPointToRay(s);
            EXPECT_NEAR(glm::length(r.direction), 1.0f, 1e-5f) << what;
            // The allowed error grows with depth, since a tiny error in direction moves a far
            // point further.
            EXPECT_LT(distanceToLine(r, w), 1e-3f * std::max(1.0f, s.z)) << what;
            // The ray starts on the near plane, so a point no deeper than that isn't ahead of its
            // origin.
            if (s.z > cam.nearClipPlane) {
                EXPECT_GT(glm::dot(w - r.origin, r.direction), 0.0f) << what;
            }
        }
        // And from the world side: a point in front of the camera and back.
        glm::vec3 forward = cam.transform().rotation() * glm::vec3(0, 0, 1);
        glm::vec3 up = cam.transform().rotation() * glm::vec3(0, 1, 0);
        // 12 units ahead and 0.7 up in the camera's own axes, so the point is in front however the
        // camera is turned.
        glm::vec3 w = cam.transform().position() + forward * 12.0f + up * 0.7f;
        glm::vec3 again = cam.ScreenToWorldPoint(cam.WorldToScreenPoint(w));
        EXPECT_LT(glm::length(again - w), 1e-3f) << c.name;
    }
}

// The camera looks along its own +z, with x to the right and y up on the screen.
TEST(Camera, LooksAlongItsObjectsForward) {
    // Every world point is 5 units ahead of its camera, which is why one depth check fits all.
    // Example: turned 90 degrees about y, the camera looks along +x and its right is -z, so (5, 0,
    // -1) is 5 ahead and 1 to the right, column 1.
    struct Case {
        const char* name;
        glm::vec3 eulerDegrees;
        glm::vec3 world;
        int column, row;  // -1, 0, 1: left, centre, right / below, centre, above
    } cases[] = {
        {"ahead", {0, 0, 0}, {0, 0, 5}, 0, 0},
        {"right", {0, 0, 0}, {1, 0, 5}, 1, 0},
        {"up", {0, 0, 0}, {0, 1, 5}, 0, 1},
        {"turned right: looks along +x", {0, 90, 0}, {5, 0, 0}, 0, 0},
        {"turned right: -z is on the right", {0, 90, 0}, {5, 0, -1}, 1, 0},
        {"looking down: +z is up the screen", {90, 0, 0}, {0, -5, 1}, 0, 1},
        {"rolled a quarter: +y is on the right", {0, 0, 90}, {0, 0.5f, 5}, 1, 0},
    };
    for (bool ortho : {false, true}) {
        for (const Case& c : cases) {
            Engine e;
            Camera& cam = makeCamera(
                e, {"", ortho, ortho ? 5.0f : 60.0f, {0, 0, 0}, c.eulerDegrees, 1080, 1920});
            glm::vec3 s = cam.WorldToScreenPoint(c.world);
            std::string what = std::string(c.name) + (ortho ? " (orthographic)" : "");
            auto side = [](float v, float mid) {
                // Within half a pixel counts as centred. The smallest offset in the table, 0.5
                // units in the orthographic view, is 0.5 * 960 / 5 = 96 pixels, so rounding can't
                // change a side.
                return std::abs(v - mid) < 0.5f ? 0 : v < mid ? -1 : 1;
            };
            EXPECT_EQ(side(s.x, 540), c.column) << what << ": x " << s.x;
            EXPECT_EQ(side(s.y, 960), c.row) << what << ": y " << s.y;
            EXPECT_NEAR(s.z, 5.0f, 1e-4f) << what;
        }
    }
}

// What a GL renderer does with viewMatrix and projectionMatrix must land on the same pixel.
TEST(Camera, MatricesAgreeWithTheScreenConversion) {
    for (const CameraCase& c : kCameras) {
        Engine e;
        Camera& cam = makeCamera(e, c);
        // The view matrix applies first, taking world to camera space, then the projection; the
        // order can't be swapped.
        glm::mat4 pv = cam.projectionMatrix() * cam.viewMatrix();
        for (glm::vec3 s :
             {glm::vec3(540, 960, 10), glm::vec3(10, 1900, 2), glm::vec3(700, 30, 300)}) {
            glm::vec3 w = cam.ScreenToWorldPoint(s);
            glm::vec4 clip = pv * glm::vec4(w, 1.0f);
            // A positive w means the point is in front of the camera. It must hold before the
            // division, as a negative w would mirror the point.
            ASSERT_GT(clip.w, 0.0f) << c.name;
            glm::vec3 ndc = glm::vec3(clip) / clip.w;
            // Maps -1..1 to 0..width, so ndc.x = 0 on a 1080-pixel screen is pixel 540.
            EXPECT_NEAR((ndc.x + 1) * 0.5f * static_cast<float>(c.width), s.x, 0.05f) << c.name;
            EXPECT_NEAR((ndc.y + 1) * 0.5f * static_cast<float>(c.height), s.y, 0.05f) << c.name;
            EXPECT_GT(ndc.z, -1.0f) << c.name;
            EXPECT_LT(ndc.z, 1.0f) << c.name;
        }
        // The clip planes map to the ends of GL's depth range.
        for (auto [depth, ndcZ] : {std::pair{cam.nearClipPlane, -1.0f}, {cam.farClipPlane, 1.0f}}) {
            glm::vec4 clip = pv * glm::vec4(cam.ScreenToWorldPoint({300, 400, depth}), 1.0f);
            EXPECT_NEAR(clip.z / clip.w, ndcZ, 1e-3f) << c.name << " depth " << depth;
        }
    }
}

TEST(Camera, EmptyScreenGivesFiniteResults) {
    for (const CameraCase& c : {kCameras[0], kCameras[3]}) {
        Engine e;
        Camera& cam = makeCamera(e, c);
        // Emptied only after makeCamera, which sets the screen itself. Width over height is now 0
        // / 0, which would spread NaN through the results if it were used as it is.
        e.screen() = {0, 0};
        glm::vec3 w = cam.ScreenToWorldPoint({0, 0, 5});
        glm::vec3 s = cam.WorldToScreenPoint({1, 1, 1});
        engine::Ray r = cam.ScreenPointToRay({0, 0, 0});
        for (float v : {w.x, w.y, w.z, s.x, s.y, s.z, r.direction.x, r.direction.y, r.origin.x})
            EXPECT_TRUE(std::isfinite(v)) << c.name;
        // The horizontal scale, the entry that depends on the screen's proportions.
        EXPECT_TRUE(std::isfinite(cam.projectionMatrix()[0][0])) << c.name;
    }
}

}  // namespace
