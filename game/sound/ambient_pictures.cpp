/*
 * Paints a small RGBA picture for each ambient loop, computing every pixel from its position alone
 * with no image files. paintAmbientPicture() turns a pixel into a point p, hands it to the painter
 * its index picks from kPainters, then clamps the colour and rounds the corners. A painter works
 * from back to front: it starts with a background gradient and mixes or adds shapes over it, so
 * the order of its statements decides what hides what. The shapes come from the shared helpers at
 * the top, and the randomness comes from hash(), which keeps no state, so an index gives the same
 * picture each time.
 */
#include "game/sound/ambient_pictures.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace game {

namespace {

using glm::vec2;
using glm::vec3;

// Keeps the fractional part of a hugely scaled sine, so neighbouring inputs give unrelated values
// between 0 and 1. Callers pass whole numbers (a cell, a lane, a shape's index) so that all pixels
// of one shape get the same value; the second argument often just picks an independent series.
float hash(float x, float y) {
    float h = std::sin(x * 127.1f + y * 311.7f) * 43758.5453f;
    return h - std::floor(h);
}

// Smooth value noise in [0, 1], for clouds, grain and water.
float noise(vec2 p) {
    vec2 i(std::floor(p.x), std::floor(p.y));
    vec2 f = p - i;
    // The smoothstep weight has zero slope at both ends, so neighbouring cells join without the
    // visible creases that plain linear blending would leave.
    vec2 u = f * f * (3.0f - 2.0f * f);
    float a = hash(i.x, i.y), b = hash(i.x + 1, i.y), c = hash(i.x, i.y + 1),
          d = hash(i.x + 1, i.y + 1);
    return glm::mix(glm::mix(a, b, u.x), glm::mix(c, d, u.x), u.y);
}

// Coverage of a line of half-width `width`, where d is the distance from its middle. The ramp of
// length `soft` is centred on the edge, so coverage there is 0.5: with width 0.06 and soft 0.08 it
// is full up to 0.02 and gone from 0.10. `soft` is a divisor and must not be zero.
float band(float d, float width, float soft) {
    return glm::clamp((width - std::fabs(d)) / soft + 0.5f, 0.0f, 1.0f);
}

// The same edge ramp as band(), around a circle. For an ellipse, callers scale p about the centre
// before passing it in: a factor of 1.6 on y makes the shape 1.6 times flatter.
float disc(vec2 p, vec2 c, float r, float soft) {
    return glm::clamp((r - glm::length(p - c)) / soft + 0.5f, 0.0f, 1.0f);
}

vec3 grad(float t, vec3 a, vec3 b) {
    return glm::mix(a, b, glm::clamp(t, 0.0f, 1.0f));
}

// A starry sky: square cells of `cell` (in p units, the same across and up), each holding a
// star with chance `chance`, a point somewhere in it, of its own size and brightness. Round
// points: cells of another shape would stretch them into streaks that read as rain.
float stars(vec2 p, float cell, float chance) {
    const vec2 q = p / cell;
    // Only the cell that holds p is looked at, so a star cannot spill into the next one. That is
    // why its centre stays within the middle 0.2 to 0.8 of the cell and its size is at most 0.16
    // of it.
    const vec2 i(std::floor(q.x), std::floor(q.y));
    if (hash(i.x, i.y) < 1.0f - chance) return 0.0f;
    const vec2 at =
        (i + vec2(0.2f + 0.6f * hash(i.x + 7.0f, i.y), 0.2f + 0.6f * hash(i.x, i.y + 7.0f))) * cell;
    const float size = cell * (0.06f + 0.1f * hash(i.x + 3.0f, i.y + 5.0f));
    const float bright = 0.35f + 0.65f * hash(i.x + 11.0f, i.y + 13.0f);
    // A soft round point, a pixel or two across at the row's size.
    return bright * std::exp(-glm::dot(p - at, p - at) / (size * size));
}

// Each painter gets p with x in [0, 3] and y in [0, 1] (the row's 3:1 shape), y up.
vec3 rain(vec2 p) {
    vec3 c = grad(p.y, vec3(0.20f, 0.25f, 0.33f), vec3(0.42f, 0.48f, 0.58f));
    c = glm::mix(c, vec3(0.55f, 0.6f, 0.68f), 0.4f * noise(vec2(p.x * 3.0f, p.y * 6.0f)) * p.y);
    // Slanted streaks.
    float s = p.x * 40.0f + p.y * 12.0f;
    // Each lane is one unit of s, or 0.025 in x, and the y term slants it: a streak shifts 0.3 to
    // the left over the full height.
    float lane = std::floor(s);
    float phase = hash(lane, 3.0f);
    // Cuts a lane into dashes that repeat every third of the height, each lit for 0.35 of that,
    // about 0.12. The lane's hash shifts them so that neighbours do not line up.
    float along = std::fmod(p.y * 3.0f + phase * 7.0f, 1.0f);
    float streak = band(s - lane - 0.5f, 0.06f, 0.08f) * (along < 0.35f ? 1.0f : 0.0f);
    c = glm::mix(c, vec3(0.8f, 0.86f, 0.95f), 0.55f * streak * (p.y > 0.22f ? 1.0f : 0.0f));
    // A puddle with rings.
    if (p.y < 0.22f) {
        c = grad(p.y / 0.22f, vec3(0.16f, 0.2f, 0.27f), vec3(0.28f, 0.33f, 0.42f));
        for (float cx : {0.6f, 1.5f, 2.4f}) {
            // Stretching y by 3.5 flattens the rings as if seen at a slant. The outer one, of
            // radius 0.3, reaches only about 0.09 up and down from y = 0.1, so it fits inside the
            // puddle's 0.22.
            vec2 d = (p - vec2(cx, 0.1f)) * vec2(1.0f, 3.5f);
            float r = glm::length(d);
            c += vec3(0.25f) * band(r - 0.18f, 0.012f, 0.02f) +
                 vec3(0.15f) * band(r - 0.3f, 0.01f, 0.02f);
        }
    }
    return c;
}

vec3 waves(vec2 p) {
    vec3 c = grad((p.y - 0.5f) * 2.0f, vec3(0.98f, 0.78f, 0.62f), vec3(0.45f, 0.68f, 0.9f));
    c = glm::mix(c, vec3(1.0f, 0.93f, 0.7f), disc(p, vec2(2.3f, 0.72f), 0.12f, 0.02f));
    float horizon = 0.55f;
    if (p.y < horizon) {
        float depth = (horizon - p.y) / horizon;
        c = grad(depth, vec3(0.2f, 0.55f, 0.72f), vec3(0.05f, 0.25f, 0.45f));
        for (int k = 0; k < 4; ++k) {
            // Crests sit at 0.43, 0.32, 0.21 and 0.10 before their ripple, and the foam thickens
            // with k, so lower waves look nearer.
            float y0 = horizon - 0.12f - 0.11f * static_cast<float>(k);
            float crest = y0 + 0.025f * std::sin(p.x * (4.0f + static_cast<float>(k)) +
                                                 static_cast<float>(k) * 1.7f);
            float foam = band(p.y - crest, 0.008f + 0.004f * static_cast<float>(k), 0.01f);
            c = glm::mix(c, vec3(0.92f, 0.97f, 1.0f),
                         foam * (0.5f + 0.5f * noise(vec2(p.x * 12.0f, static_cast<float>(k)))));
        }
        // The shore.
        float shore = 0.1f + 0.03f * std::sin(p.x * 2.0f);
        // Drawn after the crests so that the sand covers any that dip below the shoreline. Foam is
        // strongest on the line itself and gives way to sand 0.015 below it.
        if (p.y < shore)
            c = glm::mix(vec3(0.93f, 0.83f, 0.62f), vec3(0.85f, 0.95f, 1.0f),
                         band(p.y - shore, 0.01f, 0.01f));
    }
    return c;
}

vec3 fire(vec2 p) {
    vec3 c = grad(p.y, vec3(0.12f, 0.05f, 0.05f), vec3(0.04f, 0.03f, 0.1f));
    vec2 centre(1.5f, 0.25f);
    float glow = std::exp(-glm::length((p - centre) * vec2(1.0f, 1.4f)) * 2.2f);
    // Added light can push a channel past 1 here; the clamp in paintAmbientPicture() brings it
    // back into range.
    c += vec3(0.9f, 0.35f, 0.08f) * glow * 0.8f;
    // Stars.
    if (p.y > 0.5f) c += vec3(0.6f) * stars(p, 1.0f / 40.0f, 0.05f);
    // Flames: a few tongues that taper upwards, flickered by noise.
    for (int k = 0; k < 5; ++k) {
        float x0 = 1.5f + (static_cast<float>(k) - 2.0f) * 0.11f;
        float h = 0.45f + 0.2f * hash(static_cast<float>(k), 9.0f);
        // From here y is the height within this tongue, 0 at its root and 1 at its tip.
        float y = (p.y - 0.22f) / h;
        if (y < 0.0f || y > 1.0f) continue;
        // The factor y holds the root still and lets the sway grow towards the tip.
        float wobble = 0.04f * std::sin(y * 9.0f + static_cast<float>(k)) * y;
        // Half-width of the tongue: about 0.04 at the root, widest at about 0.07 when y is 0.3,
        // and zero at the tip.
        float w = 0.09f * (1.0f - y) * std::sqrt(y + 0.05f) * 2.0f;
        float in = band(p.x - x0 - wobble, w, 0.02f);
        vec3 col = grad(y, vec3(1.0f, 0.9f, 0.45f), vec3(0.95f, 0.3f, 0.05f));
        c = glm::mix(c, col, in * 0.9f);
    }
    // Two crossed logs.
    for (float dir : {-1.0f, 1.0f}) {
        vec2 d = p - centre;
        // Turns p into the log's own axes. 0.96 and 0.28 are the cosine and sine of about 16
        // degrees (their squares add to 1), so lengths are kept, and `dir` mirrors the tilt for
        // the second log.
        float along = d.x * 0.96f + dir * d.y * 0.28f;
        float across = -dir * d.x * 0.28f + d.y * 0.96f;
        if (std::fabs(along) < 0.45f)
            c = glm::mix(c,
                         vec3(0.35f, 0.2f, 0.1f) * (0.7f + 0.3f * noise(vec2(along * 30.0f, 0.0f))),
                         band(across, 0.035f, 0.012f));
    }
    return c;
}

vec3 wind(vec2 p) {
    vec3 c = grad(p.y, vec3(0.75f, 0.86f, 0.9f), vec3(0.55f, 0.72f, 0.88f));
    c = glm::mix(c, vec3(1.0f),
                 0.35f * glm::smoothstep(0.55f, 0.8f, noise(vec2(p.x * 2.0f, p.y * 4.0f))));
    // Swooshes.
    for (int k = 0; k < 4; ++k) {
        float y0 = 0.4f + 0.14f * static_cast<float>(k);
        // Starts cycle through x = 0.3, 1.0 and 1.7; with a length of 1.3 the last ends exactly at
        // the right edge, 3.0. Past t = 1 the line curls up, by 0.18 at its end.
        float x0 = 0.3f + 0.7f * static_cast<float>(k % 3);
        float t = p.x - x0;
        if (t < 0.0f || t > 1.3f) continue;
        float curve = y0 + 0.05f * std::sin(t * 4.0f) +
                      (t > 1.0f ? 0.25f * (t - 1.0f) * (t - 1.0f) * 8.0f : 0.0f);
        c = glm::mix(c, vec3(1.0f),
                     0.8f * band(p.y - curve, 0.008f, 0.008f) * glm::smoothstep(0.0f, 0.2f, t));
    }
    // Grass bending to the right.
    float ground = 0.18f;
    // The tallest blade ends at 0.30, so this limit of 0.33 skips the grass work for the sky
    // without cutting a tip.
    if (p.y < ground + 0.15f) {
        float blade = std::fmod(p.x * 60.0f, 1.0f);
        float h = ground + 0.12f * hash(std::floor(p.x * 60.0f), 1.0f);
        float lean = (p.y - ground) * 0.5f;
        // The lean is measured in lanes, as blade is: at 0.12 above the ground it moves the middle
        // by 0.48 of a lane.
        float in = p.y < h ? band(blade - 0.5f - lean * 8.0f, 0.18f, 0.1f) : 0.0f;
        c = glm::mix(c, vec3(0.35f, 0.6f, 0.3f), in);
        if (p.y < ground) c = vec3(0.3f, 0.52f, 0.27f);
    }
    return c;
}

vec3 stream(vec2 p) {
    vec3 c = grad(p.y, vec3(0.3f, 0.55f, 0.3f), vec3(0.55f, 0.78f, 0.5f));
    float top = 0.62f + 0.05f * std::sin(p.x * 2.2f),
          bottom = 0.25f + 0.04f * std::sin(p.x * 1.7f + 1.0f);
    if (p.y < top && p.y > bottom) {
        float u = (p.y - bottom) / (top - bottom);
        c = grad(u, vec3(0.25f, 0.55f, 0.72f), vec3(0.45f, 0.72f, 0.85f));
        // Far more cycles per unit in y than in x draw the noise out into long, flat glints.
        float ripple = noise(vec2(p.x * 14.0f - p.y * 3.0f, p.y * 40.0f));
        c = glm::mix(c, vec3(0.9f, 0.97f, 1.0f), 0.5f * glm::smoothstep(0.72f, 0.9f, ripple));
    }
    // Stones in the water and on the bank.
    for (int k = 0; k < 7; ++k) {
        vec2 s(0.2f + 0.42f * static_cast<float>(k),
               0.3f + 0.3f * hash(static_cast<float>(k), 4.0f));
        float r = 0.05f + 0.04f * hash(static_cast<float>(k), 7.0f);
        float in = disc((p - s) * vec2(1.0f, 1.6f) + s, s, r, 0.012f);
        // Shades a stone from darker below to lighter above. Being flattened by 1.6, it spans only
        // part of the formula's range, about 0.875 to 1.125.
        c = glm::mix(c, vec3(0.55f, 0.55f, 0.52f) * (0.8f + 0.4f * (p.y - s.y + r) / (2.0f * r)),
                     in);
    }
    return c;
}

vec3 insects(vec2 p) {
    vec3 c = grad(p.y, vec3(0.08f, 0.1f, 0.22f), vec3(0.02f, 0.03f, 0.1f));
    c += vec3(0.85f, 0.88f, 1.0f) * stars(p, 1.0f / 45.0f, 0.12f);
    c = glm::mix(c, vec3(0.95f, 0.95f, 0.8f), disc(p, vec2(2.5f, 0.75f), 0.1f, 0.01f));
    // A second disc in a night-sky colour, set up and to the right, bites into the moon and leaves
    // a crescent.
    c = glm::mix(c, vec3(0.06f, 0.08f, 0.2f), disc(p, vec2(2.55f, 0.78f), 0.09f, 0.01f));
    // Grass silhouettes.
    float blade = std::fmod(p.x * 45.0f, 1.0f);
    float h = 0.18f + 0.2f * hash(std::floor(p.x * 45.0f), 2.0f);
    // Comparing coverage with 0.5 gives a hard edge exactly at the half-width, which narrows from
    // 0.15 at the bottom to 0.03 at the tip. The test on p.y comes first, so nothing is drawn
    // above the blade.
    if (p.y < h &&
        band(blade - 0.5f + (p.y - h) * 0.6f, 0.12f * (h - p.y) / h + 0.03f, 0.06f) > 0.5f)
        c = vec3(0.02f, 0.05f, 0.04f);
    if (p.y < 0.08f) c = vec3(0.02f, 0.05f, 0.04f);
    // Fireflies.
    for (int k = 0; k < 9; ++k) {
        vec2 f(0.2f + 0.3f * static_cast<float>(k),
               0.25f + 0.35f * hash(static_cast<float>(k), 5.0f));
        float g = std::exp(-glm::length(p - f) * 60.0f);
        c += vec3(0.9f, 1.0f, 0.4f) * g;
    }
    return c;
}

vec3 birds(vec2 p) {
    vec3 c = grad(p.y, vec3(1.0f, 0.85f, 0.7f), vec3(0.6f, 0.8f, 0.95f));
    c = glm::mix(c, vec3(1.0f, 0.95f, 0.75f), disc(p, vec2(0.5f, 0.35f), 0.16f, 0.05f));
    // A branch across the bottom right, with leaves.
    float branchY = 0.22f + 0.15f * (p.x - 1.2f) / 1.8f;
    if (p.x > 1.2f) c = glm::mix(c, vec3(0.3f, 0.2f, 0.12f), band(p.y - branchY, 0.018f, 0.01f));
    for (int k = 0; k < 10; ++k) {
        // The y term repeats the branchY line at this leaf's x, then shifts odd leaves up and even
        // ones down. Change the slope in both places or the leaves drift off the branch.
        vec2 l(1.3f + 0.17f * static_cast<float>(k),
               0.22f + 0.15f * (0.1f + 0.17f * static_cast<float>(k)) / 1.8f +
                   (k % 2 ? 0.05f : -0.04f));
        c = glm::mix(c, vec3(0.3f, 0.55f, 0.25f),
                     disc((p - l) * vec2(0.7f, 1.4f) + l, l, 0.035f, 0.01f));
    }
    // Birds: gull-wing marks.
    for (int k = 0; k < 5; ++k) {
        vec2 b(0.9f + 0.38f * static_cast<float>(k),
               0.55f + 0.25f * hash(static_cast<float>(k), 8.0f));
        float s = 0.05f + 0.02f * hash(static_cast<float>(k), 3.0f);
        // Measured in half wingspans, so one formula serves birds of different sizes: the wing
        // rises from -0.1 at the body to 0.4 at the tips.
        vec2 d = (p - b) / s;
        float wing = std::fabs(d.x) < 1.0f
                         ? band(d.y - 0.5f * std::sqrt(std::fabs(d.x)) + 0.1f, 0.12f, 0.1f)
                         : 0.0f;
        c = glm::mix(c, vec3(0.2f, 0.2f, 0.28f), wing);
    }
    return c;
}

vec3 brown(vec2 p) {
    float n =
        noise(vec2(p.x * 6.0f, p.y * 6.0f)) * 0.6f + noise(vec2(p.x * 20.0f, p.y * 20.0f)) * 0.4f;
    vec3 c = grad(p.y, vec3(0.36f, 0.24f, 0.16f), vec3(0.58f, 0.42f, 0.3f));
    c *= 0.9f + 0.2f * n;
    // Soft rings, like ripples of sound.
    float r = glm::length((p - vec2(2.2f, 0.5f)) * vec2(1.0f, 1.0f));
    // Rings are centred at r = 0.08, 0.24, 0.40 and so on, fading with distance to about a fifth
    // of their strength by r = 1.
    c = glm::mix(c, vec3(0.8f, 0.65f, 0.5f),
                 0.35f * band(std::fmod(r, 0.16f) - 0.08f, 0.012f, 0.02f) * std::exp(-r * 1.5f));
    return c;
}

using Painter = vec3 (*)(vec2);
// Order matters: an index must mean the same subject here, in ambientPictureBase() and in the list
// of loops. A missing entry would compile and leave a null painter at the end.
constexpr Painter kPainters[kAmbientPictureCount] = {rain,   waves,   fire,  wind,
                                                     stream, insects, birds, brown};

}  // namespace

// Replaces the contents of rgba with rows of four bytes per pixel, starting at the bottom because
// y points up. A bad index throws before the buffer is touched.
void paintAmbientPicture(int index, std::vector<uint8_t>& rgba) {
    if (index < 0 || index >= kAmbientPictureCount)
        throw std::out_of_range("paintAmbientPicture: index " + std::to_string(index));
    const int w = kAmbientPictureWidth, h = kAmbientPictureHeight;
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
    const Painter paint = kPainters[index];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Samples the pixel's centre. Both axes are divided by the height, so a unit is
            // equally long across and up and circles stay round.
            vec2 p((static_cast<float>(x) + 0.5f) / static_cast<float>(h),
                   (static_cast<float>(y) + 0.5f) / static_cast<float>(h));
            vec3 c = glm::clamp(paint(p), vec3(0.0f), vec3(1.0f));
            // Rounded corners, 6 % of the height.
            const float r = 0.06f;
            // Distances to the nearest side and the nearest top or bottom edge fold the four
            // corners into one, so a single test rounds them all. The 3.0 relies on the width
            // being three times the height.
            vec2 q(std::min(p.x, 3.0f - p.x), std::min(p.y, 1.0f - p.y));
            float a = 1.0f;
            if (q.x < r && q.y < r)
                a = glm::clamp((r - glm::length(vec2(r) - q)) * static_cast<float>(h) + 0.5f, 0.0f,
                               1.0f);
            uint8_t* o =
                &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) *
                      4u];
            // The clamp above keeps these products within 0 to 255; without it the narrowing to a
            // byte could wrap. Colour is stored without being multiplied by alpha.
            o[0] = static_cast<uint8_t>(std::lround(c.r * 255.0f));
            o[1] = static_cast<uint8_t>(std::lround(c.g * 255.0f));
            o[2] = static_cast<uint8_t>(std::lround(c.b * 255.0f));
            o[3] = static_cast<uint8_t>(std::lround(a * 255.0f));
        }
}

// One flat, opaque colour per picture, in the order of kPainters. Unlike paintAmbientPicture() it
// does not throw: an index of -1 gets the first colour, and one past the end gets the last.
glm::vec4 ambientPictureBase(int index) {
    static const glm::vec4 base[kAmbientPictureCount] = {
        {0.3f, 0.36f, 0.45f, 1},  {0.3f, 0.55f, 0.75f, 1}, {0.2f, 0.08f, 0.06f, 1},
        {0.65f, 0.78f, 0.88f, 1}, {0.35f, 0.62f, 0.5f, 1}, {0.05f, 0.06f, 0.16f, 1},
        {0.85f, 0.82f, 0.8f, 1},  {0.45f, 0.32f, 0.22f, 1}};
    return base[std::clamp(index, 0, kAmbientPictureCount - 1)];
}

}  // namespace game
