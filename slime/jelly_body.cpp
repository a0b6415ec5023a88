#include "slime/jelly_body.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include <glm/geometric.hpp>

#include "engine/mesh/mesh.h"

// The vertex loops below are written for the auto-vectoriser: fixed-length blocks, restrict
// pointers, selects instead of branches. Each pass is built three times, for x86-64-v4
// (AVX-512, about 30 % faster than AVX2 where the processor has it), AVX2 and the baseline,
// and the loader picks one at start-up. No fused multiply-add is used in any (the library is
// built with -ffp-contract=off), so all give the rounding of the plain per-vertex code (the
// power function aside, see powLog). The library is built without math errno and FP traps
// (see CMakeLists.txt), which lets sqrt and the selects vectorise. Loops compute columns only;
// where the mesh wants x y z (or x y z w) per vertex, the columns are interleaved by explicit
// 4-lane shuffles (store3x4), which the 128-bit builds (SSE2, the page's wasm SIMD, NEON) would
// otherwise do lane by lane, having no general permute for the vectoriser to use.
// SLIME_NO_CLONES builds one copy for the compiler's flags alone, to measure one instruction
// set (-DSLIME_NO_CLONES for the baseline, with -march=x86-64-v3 for AVX2).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(SLIME_NO_CLONES)
#define SLIME_MULTIVERSION __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define SLIME_MULTIVERSION
#endif
#define SLIME_INLINE [[gnu::always_inline]] inline

namespace slime {

namespace {

constexpr int kBlock = 64;  // vertices per block: the scratch columns stay in L1

// How r^aoe is taken for one press. Exact shortcuts where the power function's value is exact
// or nearly so, a vectorised approximation otherwise, the scalar library call when aoe is
// beyond what the approximation covers.
enum class PowerKind { Zero, One, Two, Approx, Library };

struct PressPlan {
    float qx, qy, qz;
    float pressure, targetElevation, follow, maxFollow, aoe, sum, dt;
    float aoeHigh, aoeLow;  // aoe split for powLog
    float followZ;          // z of the follow vector: 0 * follow, a signed zero
    PowerKind power;
    bool follows;  // maxFollow > 0: otherwise no length is below it
    bool once;     // an impulse: pressed in a frame's first step only
    // The drag of a moving finger: acceleration at the point and 1 / reach^2.
    float dragX, dragY, dragZ, dragInvReach2;
    bool drags;         // a moving finger; never for a still one
    float followBound;  // the largest |g|^2 whose root is below maxFollow
};

using f4 = float __attribute__((vector_size(16)));

SLIME_INLINE f4 load4(const float* p) {
    f4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
SLIME_INLINE void store4(float* p, f4 v) {
    std::memcpy(p, &v, sizeof v);
}
// Eight-wide, used only inside functions (passing one by value would depend on AVX).
using f8 = float __attribute__((vector_size(32)));
SLIME_INLINE f4 splat(float x) {
    return f4{x, x, x, x};
}
SLIME_INLINE f4 yzx(f4 v) {
    return __builtin_shufflevector(v, v, 1, 2, 0, 3);
}
SLIME_INLINE f4 zxy(f4 v) {
    return __builtin_shufflevector(v, v, 2, 0, 1, 3);
}

// Four lanes of columns x, y, z to 12 floats x y z x y z ...: pure data movement, in shuffles
// that each take two lanes of either input per half (one shufps on SSE2, one shuffle on wasm
// SIMD and NEON), so that the interleaved stores of the mesh's arrays need no per-lane code
// where there are no general permutes.
SLIME_INLINE void store3x4(float* out, f4 x, f4 y, f4 z) {
    const f4 xyLo = __builtin_shufflevector(x, y, 0, 4, 1, 5);         // x0 y0 x1 y1
    const f4 xyHi = __builtin_shufflevector(x, y, 2, 6, 3, 7);         // x2 y2 x3 y3
    const f4 zx01 = __builtin_shufflevector(z, x, 0, 0, 5, 5);         // z0 z0 x1 x1
    const f4 yz11 = __builtin_shufflevector(y, z, 1, 1, 5, 5);         // y1 y1 z1 z1
    const f4 zx23 = __builtin_shufflevector(z, x, 2, 2, 7, 7);         // z2 z2 x3 x3
    const f4 yz33 = __builtin_shufflevector(y, z, 3, 3, 7, 7);         // y3 y3 z3 z3
    store4(out, __builtin_shufflevector(xyLo, zx01, 0, 1, 4, 6));      // x0 y0 z0 x1
    store4(out + 4, __builtin_shufflevector(yz11, xyHi, 0, 2, 4, 5));  // y1 z1 x2 y2
    store4(out + 8, __builtin_shufflevector(zx23, yz33, 0, 2, 4, 6));  // z2 x3 y3 z3
}

// Four lanes of columns x, y, z, w to 16 floats x y z w x y z w ...
SLIME_INLINE void store4x4(float* out, f4 x, f4 y, f4 z, f4 w) {
    const f4 xyLo = __builtin_shufflevector(x, y, 0, 4, 1, 5);
    const f4 zwLo = __builtin_shufflevector(z, w, 0, 4, 1, 5);
    const f4 xyHi = __builtin_shufflevector(x, y, 2, 6, 3, 7);
    const f4 zwHi = __builtin_shufflevector(z, w, 2, 6, 3, 7);
    store4(out, __builtin_shufflevector(xyLo, zwLo, 0, 1, 4, 5));
    store4(out + 4, __builtin_shufflevector(xyLo, zwLo, 2, 3, 6, 7));
    store4(out + 8, __builtin_shufflevector(xyHi, zwHi, 0, 1, 4, 5));
    store4(out + 12, __builtin_shufflevector(xyHi, zwHi, 2, 3, 6, 7));
}

// `count` entries of columns x, y, z interleaved into out (x y z per entry).
SLIME_INLINE void interleave3(const float* __restrict x, const float* __restrict y,
                              const float* __restrict z, int count, float* __restrict out) {
    int j = 0;
    for (; j + 4 <= count; j += 4)
        store3x4(out + 3 * j, load4(x + j), load4(y + j), load4(z + j));
    for (; j < count; ++j) {
        out[3 * j] = x[j];
        out[3 * j + 1] = y[j];
        out[3 * j + 2] = z[j];
    }
}

// The same for four columns (x y z w per entry).
SLIME_INLINE void interleave4(const float* __restrict x, const float* __restrict y,
                              const float* __restrict z, const float* __restrict w, int count,
                              float* __restrict out) {
    int j = 0;
    for (; j + 4 <= count; j += 4)
        store4x4(out + 4 * j, load4(x + j), load4(y + j), load4(z + j), load4(w + j));
    for (; j < count; ++j) {
        out[4 * j] = x[j];
        out[4 * j + 1] = y[j];
        out[4 * j + 2] = z[j];
        out[4 * j + 3] = w[j];
    }
}

// r^a for normal, finite r > 0, as 2^(a log2 r), all in float. log2 r = e + log2 m with the
// mantissa m in [sqrt(1/2), sqrt(2)) and log2 m from the atanh series in s = (m - 1)/(m + 1),
// fitted. The product a (e + log2 m) is split so that its large part is exact: aHi keeps 12
// significant bits of a, so aHi * e is exact and so is its distance to the nearest integer n;
// 2^f for the small rest f by a fitted polynomial, scaled by 2^n (clamped: 0 below 2^-127,
// inf above 2^128). Within about (1 + |a|) ulp of the library's powf for |a| <= 64; lanes
// outside the domain of r are flagged by the caller.
// In two halves, a loop each (see distanceAndPower): a log2 r split as y1 + y2, then 2^y.
SLIME_INLINE void powLog(float x, float a, float aHi, float aLo, float& y1, float& y2) {
    int32_t bits = std::bit_cast<int32_t>(x);
    int32_t e = (bits - 0x3f3504f3) >> 23;  // 0x3f3504f3: sqrt(1/2)
    float m = std::bit_cast<float>(bits - (e << 23));
    float s = (m - 1.0f) / (m + 1.0f);  // |s| <= 0.172
    float s2 = s * s;
    float l = s * (2.88539008f + s2 * (0.961798905f + s2 * (0.576707729f + s2 * 0.431919593f)));
    float ef = static_cast<float>(e);
    y1 = aHi * ef;  // exact
    y2 = aLo * ef + a * l;
}

SLIME_INLINE float powExp(float y1, float y2) {
    // Round y to an integer with 1.5 * 2^23: the low bits of the sum hold it.
    float t = (y1 + y2) + 12582912.0f;
    float n = t - 12582912.0f;
    int32_t ni = std::bit_cast<int32_t>(t) - 0x4b400000;
    float f = (y1 - n) + y2;  // y1 - n is exact
    ni = ni < -127 ? -127 : ni;
    ni = ni > 128 ? 128 : ni;
    float scale = std::bit_cast<float>((ni + 127) << 23);
    float p =
        1.0f + f * (0.693147214f +
                    f * (0.24022651f +
                         f * (0.05550313f +
                              f * (0.00961804436f + f * (0.00134058971f + f * 0.00015466179f)))));
    return p * scale;
}

PressPlan plan(const Press& p) {
    PressPlan k{};
    k.qx = p.point.x;
    k.qy = p.point.y;
    k.qz = p.point.z;
    k.pressure = p.pressure;
    // The forward push and the follow term are per call, made for one call per 1/60 s: a
    // frame of another length scales them by its share of that (exactly 1 at 60 frames a
    // second), so that a held finger dents as deep at any frame rate. An impulse is the press
    // of one such frame, whatever the frame it comes in.
    const float frame = p.impulse ? JellyBody::kMaxStep : p.deltaTime;
    const float share = JellyBody::pressShare(frame);
    k.targetElevation = p.targetElevation * share;
    k.follow = p.follow * share;
    k.maxFollow = p.maxFollow * share;
    k.aoe = p.aoe;
    k.sum = p.sum;
    k.dt = JellyBody::frameTime(frame);
    k.once = p.impulse;
    k.aoeHigh = std::bit_cast<float>(std::bit_cast<uint32_t>(p.aoe) & 0xfffff000u);
    k.aoeLow = p.aoe - k.aoeHigh;
    k.followZ = 0.0f * p.follow;
    k.follows = k.maxFollow > 0.0f;
    k.dragX = p.drag.x;
    k.dragY = p.drag.y;
    k.dragZ = p.drag.z;
    k.dragInvReach2 = p.dragReach > 0.0f ? 1.0f / (p.dragReach * p.dragReach) : 0.0f;
    k.drags = !p.impulse && p.dragReach > 0.0f &&
              (p.drag.x != 0.0f || p.drag.y != 0.0f || p.drag.z != 0.0f);
    if (p.aoe == 0.0f)
        k.power = PowerKind::Zero;
    else if (p.aoe == 1.0f)
        k.power = PowerKind::One;
    else if (p.aoe == 2.0f)
        k.power = PowerKind::Two;
    else if (std::fabs(p.aoe) <= 64.0f)
        k.power = PowerKind::Approx;
    else
        k.power = PowerKind::Library;  // also NaN
    // sqrt rounds monotonically, so |g| < maxFollow holds for the squared lengths up to some
    // largest float: found next to maxFollow^2 by stepping, which saves the loop a root.
    if (k.follows) {
        const float m = k.maxFollow;
        float b = m * m;
        while (!(std::sqrt(b) < m))
            b = std::nextafter(b, 0.0f);
        while (std::sqrt(std::nextafter(b, INFINITY)) < m)
            b = std::nextafter(b, INFINITY);
        k.followBound = b;
    }
    return k;
}

// r = |vertex - q| and r^aoe for one block.
template <PowerKind K>
SLIME_INLINE void distanceAndPower(const float* __restrict px, const float* __restrict py,
                                   const float* __restrict pz, float* __restrict rr,
                                   float* __restrict pw, float* __restrict tmp,
                                   const PressPlan& p) {
    const float a = p.aoe, aHi = p.aoeHigh, aLo = p.aoeLow;
    int outside = 0;
    for (int j = 0; j < kBlock; ++j) {
        float dx = px[j] - p.qx, dy = py[j] - p.qy, dz = pz[j] - p.qz;
        rr[j] = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    for (int j = 0; j < kBlock; ++j) {
        const float r = rr[j];
        if constexpr (K == PowerKind::Zero) pw[j] = 1.0f;
        if constexpr (K == PowerKind::One) pw[j] = r;
        if constexpr (K == PowerKind::Two) pw[j] = r * r;
        if constexpr (K == PowerKind::Approx) {
            powLog(r, a, aHi, aLo, pw[j], tmp[j]);
            outside |= static_cast<int>(!(r >= FLT_MIN) | !(r <= FLT_MAX));
        }
    }
    if constexpr (K == PowerKind::Approx)
        for (int j = 0; j < kBlock; ++j)
            pw[j] = powExp(pw[j], tmp[j]);
    if constexpr (K == PowerKind::Approx) {
        // r = 0 (a press exactly on a vertex), infinite or NaN: the library's answer.
        if (outside)
            for (int j = 0; j < kBlock; ++j)
                if (!(rr[j] >= FLT_MIN && rr[j] <= FLT_MAX)) pw[j] = std::pow(rr[j], p.aoe);
    }
    if constexpr (K == PowerKind::Library)
        for (int j = 0; j < kBlock; ++j)
            pw[j] = std::pow(rr[j], p.aoe);
}

// a where `take`, else b, by bits: a plain select here lets the compiler turn the store into a
// conditional one, which blocks vectorising.
SLIME_INLINE float pick(bool take, float a, float b) {
    uint32_t m = 0u - static_cast<uint32_t>(take);
    return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & m) |
                                (std::bit_cast<uint32_t>(b) & ~m));
}

// Velocity from one press for one block, from r and r^aoe in rr and pw; rx, ry: rest, for
// the displacement e = p - rest (taken where it is used: one subtraction is cheaper than a
// pass that stores it and loads it back).
//   v += d * (f dt) + (0, 0, targetElevation f), f = pressure / (r^aoe + sum);
// then the follow term g = (ex, ey, 0) * follow / r, added only when |g| < maxFollow and
// r != 0 (tested as |g|^2 <= followBound, the same set without a root); then the pull of a
// dragging finger, v += drag * w, w = dt / (1 + r^2 / reach^2)^2: a soft bell around the
// finger that a drag along the surface stretches toward the finger's way, and the springs pull
// back. Only for a moving finger (plan.drags), so a still one is pressed bit for bit as before.
template <bool Follows, bool Drags>
SLIME_INLINE void pressLanes(const float* __restrict px, const float* __restrict py,
                             const float* __restrict pz, const float* __restrict rx,
                             const float* __restrict ry, float* __restrict vx, float* __restrict vy,
                             float* __restrict vz, const float* __restrict rr,
                             const float* __restrict pw, const PressPlan& p) {
    const float qx = p.qx, qy = p.qy, qz = p.qz, pressure = p.pressure, sum = p.sum, dt = p.dt,
                elevation = p.targetElevation;
    const float negFollow = -p.follow, bound = p.followBound, negFollowZ = -p.followZ;
    const float ax = p.dragX, ay = p.dragY, az = p.dragZ, inv = p.dragInvReach2;
    for (int j = 0; j < kBlock; ++j) {
        float dx = px[j] - qx, dy = py[j] - qy, dz = pz[j] - qz;
        float f = pressure / (pw[j] + sum);
        float s = f * dt;
        float wx = vx[j] + (dx * s + 0.0f);
        float wy = vy[j] + (dy * s + 0.0f);
        float wz = vz[j] + (dz * s + elevation * f);
        const float r = rr[j];
        if constexpr (Follows) {
            // -g, exactly (a product and a quotient round alike either sign), and subtracted
            // where taken: w - (-g) is w + g to the bit, and w - (+0), for a lane not taken, is
            // w even at -0. Two operations a lane instead of a select's three on SSE2.
            float nx = (px[j] - rx[j]) * negFollow / r;
            float ny = (py[j] - ry[j]) * negFollow / r;
            bool take = (r != 0.0f) & (nx * nx + ny * ny <= bound);
            wx = wx - pick(take, nx, 0.0f);
            wy = wy - pick(take, ny, 0.0f);
            wz = wz - pick(take, negFollowZ, 0.0f);
        }
        if constexpr (Drags) {
            float sd = 1.0f + r * r * inv;
            float w = dt / (sd * sd);
            wx = wx + ax * w;
            wy = wy + ay * w;
            wz = wz + az * w;
        }
        vx[j] = wx;
        vy[j] = wy;
        vz[j] = wz;
    }
}

SLIME_INLINE void pressWith(const float* __restrict px, const float* __restrict py,
                            const float* __restrict pz, const float* __restrict rx,
                            const float* __restrict ry, float* __restrict vx, float* __restrict vy,
                            float* __restrict vz, const float* __restrict rr,
                            const float* __restrict pw, const PressPlan& p) {
    if (p.follows) {
        if (p.drags)
            pressLanes<true, true>(px, py, pz, rx, ry, vx, vy, vz, rr, pw, p);
        else
            pressLanes<true, false>(px, py, pz, rx, ry, vx, vy, vz, rr, pw, p);
    } else {
        if (p.drags)
            pressLanes<false, true>(px, py, pz, rx, ry, vx, vy, vz, rr, pw, p);
        else
            pressLanes<false, false>(px, py, pz, rx, ry, vx, vy, vz, rr, pw, p);
    }
}

// One press on one block: r and r^aoe ahead into rr and pw, then the velocities. Two loops
// rather than one: the power's long chain of dependent operations and the press's overlap
// better in the processor's window as two short loops (one loop is about 25 % slower).
SLIME_INLINE void pressBlock(const float* __restrict px, const float* __restrict py,
                             const float* __restrict pz, const float* __restrict rx,
                             const float* __restrict ry, float* __restrict vx, float* __restrict vy,
                             float* __restrict vz, float* __restrict rr, float* __restrict pw,
                             float* __restrict tmp, const PressPlan& p) {
    switch (p.power) {
        case PowerKind::Zero:
            distanceAndPower<PowerKind::Zero>(px, py, pz, rr, pw, tmp, p);
            break;
        case PowerKind::One:
            distanceAndPower<PowerKind::One>(px, py, pz, rr, pw, tmp, p);
            break;
        case PowerKind::Two:
            distanceAndPower<PowerKind::Two>(px, py, pz, rr, pw, tmp, p);
            break;
        case PowerKind::Approx:
            distanceAndPower<PowerKind::Approx>(px, py, pz, rr, pw, tmp, p);
            break;
        case PowerKind::Library:
            distanceAndPower<PowerKind::Library>(px, py, pz, rr, pw, tmp, p);
            break;
    }
    pressWith(px, py, pz, rx, ry, vx, vy, vz, rr, pw, p);
}

// Spring, damping and move for one block, one step of `dt` (semi-implicit Euler), toward the
// rest positions rx ry rz. Returns kNotFinite when a lane's position or velocity is no
// longer finite, kMoved when a position changed.
constexpr int kNotFinite = 1, kMoved = 2;
SLIME_INLINE int integrateBlock(float* __restrict px, float* __restrict py, float* __restrict pz,
                                const float* __restrict rx, const float* __restrict ry,
                                const float* __restrict rz, float* __restrict vx,
                                float* __restrict vy, float* __restrict vz, float bounce,
                                float damp, float dt) {
    int bad = 0, moved = 0;
    for (int j = 0; j < kBlock; ++j) {
        float wx = (vx[j] - (px[j] - rx[j]) * bounce * dt) * damp;
        float wy = (vy[j] - (py[j] - ry[j]) * bounce * dt) * damp;
        float wz = (vz[j] - (pz[j] - rz[j]) * bounce * dt) * damp;
        vx[j] = wx;
        vy[j] = wy;
        vz[j] = wz;
        float x = px[j] + wx * dt, y = py[j] + wy * dt, z = pz[j] + wz * dt;
        moved |= static_cast<int>((x != px[j]) | (y != py[j]) | (z != pz[j]));
        px[j] = x;
        py[j] = y;
        pz[j] = z;
        // Not finite: |x| <= FLT_MAX fails for inf and NaN alike. A velocity that is not
        // finite makes its position not finite (inf * dt is inf, or NaN for dt = 0), so the
        // positions tell for both.
        float m = std::fabs(x) + std::fabs(y) + std::fabs(z);
        bad |= static_cast<int>(!(m <= FLT_MAX));
    }
    return (bad ? kNotFinite : 0) | (moved ? kMoved : 0);
}

// Puts every lane of the block whose state is not finite back at rest; returns how many.
int restoreBlock(float* px, float* py, float* pz, const float* rx, const float* ry, const float* rz,
                 float* vx, float* vy, float* vz, int real) {
    int count = 0;
    for (int j = 0; j < real; ++j) {
        const float v[6] = {px[j], py[j], pz[j], vx[j], vy[j], vz[j]};
        bool finite = true;
        for (float x : v)
            finite = finite && std::isfinite(x);
        if (finite) continue;
        px[j] = rx[j];
        py[j] = ry[j];
        pz[j] = rz[j];
        vx[j] = vy[j] = vz[j] = 0.0f;
        ++count;
    }
    return count;
}

// The new positions to the mesh's vertex array (x y z) and, for the general triangle pass,
// to the x y z 0 copy.
SLIME_INLINE void writeBlock(const float* __restrict px, const float* __restrict py,
                             const float* __restrict pz, float* __restrict out3,
                             float* __restrict pos4) {
    interleave3(px, py, pz, kBlock, out3);
    if (pos4) {
        const f4 zero = splat(0.0f);
        for (int j = 0; j < kBlock; j += 4)
            store4x4(pos4 + 4 * j, load4(px + j), load4(py + j), load4(pz + j), zero);
    }
}

// Lane-wise running bounds of one block; reduced at the end.
SLIME_INLINE void boundsBlock(const float* __restrict px, const float* __restrict py,
                              const float* __restrict pz, float* __restrict lo,
                              float* __restrict hi) {
    for (int j = 0; j < kBlock; ++j) {
        lo[j] = px[j] < lo[j] ? px[j] : lo[j];
        lo[kBlock + j] = py[j] < lo[kBlock + j] ? py[j] : lo[kBlock + j];
        lo[2 * kBlock + j] = pz[j] < lo[2 * kBlock + j] ? pz[j] : lo[2 * kBlock + j];
        hi[j] = hi[j] < px[j] ? px[j] : hi[j];
        hi[kBlock + j] = hi[kBlock + j] < py[j] ? py[j] : hi[kBlock + j];
        hi[2 * kBlock + j] = hi[2 * kBlock + j] < pz[j] ? pz[j] : hi[2 * kBlock + j];
    }
}

struct Columns {
    const float *rx, *ry, *rz;
    float *px, *py, *pz, *vx, *vy, *vz;
    float* pos4;
    int n, stride;
};

// The vertex pass: presses in order, then (when `out3` is given) `steps` steps of spring,
// damping and move, vertices whose state is no longer finite back at rest (counted in
// `restored`), the write-back into `out3` (n vertices, x y z) and the bounds of the new
// positions.
// `moved` tells whether any position changed. Without c.pos4 the x y z 0 copy is not written.
SLIME_MULTIVERSION
void vertexPass(const Columns& c, const PressPlan* presses, int pressCount, float* out3,
                float bounce, float damp, float dt, int steps, glm::vec3& boundsLo,
                glm::vec3& boundsHi, int& restored, bool& moved) {
    int flags = 0;
    alignas(64) float rr[kBlock], pw[kBlock], tmp[kBlock];
    alignas(64) float lo[3 * kBlock], hi[3 * kBlock], tail[3 * kBlock];
    for (int j = 0; j < 3 * kBlock; ++j) {
        lo[j] = FLT_MAX * 2.0f;  // +inf
        hi[j] = -FLT_MAX * 2.0f;
    }
    for (int base = 0; base < c.stride; base += kBlock) {
        float* px = c.px + base;
        float* py = c.py + base;
        float* pz = c.pz + base;
        float* vx = c.vx + base;
        float* vy = c.vy + base;
        float* vz = c.vz + base;
        const float* rx = c.rx + base;
        const float* ry = c.ry + base;
        const float* rz = c.rz + base;
        if (!out3) {
            for (int k = 0; k < pressCount; ++k)
                pressBlock(px, py, pz, rx, ry, vx, vy, vz, rr, pw, tmp, presses[k]);
            continue;
        }
        // Each step presses with the frame's fingers for its part of the frame (an impulse in
        // the first step alone), then moves.
        int got = 0;
        for (int s = 0; s < steps; ++s) {
            for (int k = 0; k < pressCount; ++k)
                if (s == 0 || !presses[k].once)
                    pressBlock(px, py, pz, rx, ry, vx, vy, vz, rr, pw, tmp, presses[k]);
            got |= integrateBlock(px, py, pz, rx, ry, rz, vx, vy, vz, bounce, damp, dt);
        }
        flags |= got;
        const bool whole = base + kBlock <= c.n;
        float* dst = whole ? out3 + 3 * base : tail;
        if (got & kNotFinite)
            restored +=
                restoreBlock(px, py, pz, rx, ry, rz, vx, vy, vz, whole ? kBlock : c.n - base);
        writeBlock(px, py, pz, dst, c.pos4 ? c.pos4 + 4 * base : nullptr);
        if (whole) {
            boundsBlock(px, py, pz, lo, hi);
        } else {
            // The last block: only its real vertices reach the mesh and the bounds.
            const int real = c.n - base;
            for (int j = 0; j < 3 * real; ++j)
                out3[3 * base + j] = tail[j];
            for (int j = 0; j < real; ++j) {
                const float v[3] = {px[j], py[j], pz[j]};
                for (int a = 0; a < 3; ++a) {
                    float& l = lo[a * kBlock + j];
                    float& h = hi[a * kBlock + j];
                    l = v[a] < l ? v[a] : l;
                    h = h < v[a] ? v[a] : h;
                }
            }
        }
    }
    if (!out3) return;
    moved = (flags & kMoved) != 0 || restored > 0;
    for (int a = 0; a < 3; ++a) {
        float l = lo[a * kBlock], h = hi[a * kBlock];
        for (int j = 1; j < kBlock; ++j) {
            l = lo[a * kBlock + j] < l ? lo[a * kBlock + j] : l;
            h = h < hi[a * kBlock + j] ? hi[a * kBlock + j] : h;
        }
        boundsLo[a] = l;
        boundsHi[a] = h;
    }
}

// Per triangle: the area normal cross(e1, e2) and the uv-solved tangent and bitangent
// directions, lane by lane the operations of Mesh::RecalculateNormals and RecalculateTangents
// (x y z in lanes 0 to 2, lane 3 stays 0). Triangle t goes to slot t & mask of the ring.
template <bool Tangents>
SLIME_INLINE void triangleTerms(const JellyTriangle* tris, uint32_t from, uint32_t to,
                                const float* pos4, float* ring, uint32_t mask) {
    for (uint32_t t = from; t < to; ++t) {
        const JellyTriangle& tri = tris[t];
        f4 pa = load4(pos4 + 4 * size_t{tri.a}), pb = load4(pos4 + 4 * size_t{tri.b}),
           pc = load4(pos4 + 4 * size_t{tri.c});
        f4 e1 = pb - pa, e2 = pc - pa;
        f4 n = yzx(e1) * zxy(e2) - yzx(e2) * zxy(e1);
        float* f = ring + 12 * size_t{t & mask};
        store4(f, n);
        if constexpr (!Tangents) continue;
        f4 s = (e1 * splat(tri.d2y) - e2 * splat(tri.d1y)) * splat(tri.r);
        f4 b = (e2 * splat(tri.d1x) - e1 * splat(tri.d2x)) * splat(tri.r);
        if (!tri.uvSolvable) s = b = splat(0.0f);
        store4(f + 4, s);
        store4(f + 8, b);
    }
}

// Normalise and Gram-Schmidt one block, as Mesh::RecalculateNormals and RecalculateTangents
// finish: unit normal (0 for a zero sum); tangent made orthogonal to it, with the bitangent's
// handedness in w, or (1, 0, 0, 1) where nothing is left of it.
template <bool Tangents>
SLIME_INLINE void finishBlock(const float* __restrict ns, const float* __restrict ts,
                              const float* __restrict bs, float* __restrict normals3,
                              float* __restrict tangents4) {
    // The sums' fourth lanes are +-0 (the positions' is 0): their squares, +0, are added so
    // that every lane is read, which the vectoriser needs, and change no sum.
    for (int j = 0; j < kBlock; ++j) {
        float nx = ns[4 * j], ny = ns[4 * j + 1], nz = ns[4 * j + 2], nw = ns[4 * j + 3];
        float len = std::sqrt(nx * nx + ny * ny + nz * nz + nw * nw);
        bool some = len > 0.0f;
        float ux = pick(some, nx / len, 0.0f), uy = pick(some, ny / len, 0.0f),
              uz = pick(some, nz / len, 0.0f);
        normals3[3 * j] = ux;
        normals3[3 * j + 1] = uy;
        normals3[3 * j + 2] = uz;
        if constexpr (!Tangents) continue;
        float tx = ts[4 * j], ty = ts[4 * j + 1], tz = ts[4 * j + 2], tw = ts[4 * j + 3];
        float d = ux * tx + uy * ty + uz * tz;
        float gx = tx - ux * d, gy = ty - uy * d, gz = tz - uz * d;
        float tl = std::sqrt(gx * gx + gy * gy + gz * gz + tw * tw);
        bool keep = tl > 1e-12f;
        float qx = gx / tl, qy = gy / tl, qz = gz / tl;
        float cx = uy * qz - qy * uz, cy = uz * qx - qz * ux, cz = ux * qy - qx * uy;
        float bw = bs[4 * j + 3];
        float hand = cx * bs[4 * j] + cy * bs[4 * j + 1] + cz * bs[4 * j + 2] + bw * bw;
        float w = hand < 0.0f ? -1.0f : 1.0f;
        tangents4[4 * j] = pick(keep, qx, 1.0f);
        tangents4[4 * j + 1] = pick(keep, qy, 0.0f);
        tangents4[4 * j + 2] = pick(keep, qz, 0.0f);
        tangents4[4 * j + 3] = pick(keep, w, 1.0f);
    }
}

struct Topology {
    const JellyTriangle* triangles;
    const uint32_t* cornerStart;
    const uint32_t* cornerSlots;
    const uint32_t* blockReach;  // per vertex block: triangles [0, reach) must be ready
    float* ring;
    uint32_t mask;
};

// Normals and tangents, block by block of vertices: the terms of the triangles a block needs
// are computed just ahead of it into a ring that stays in cache, summed per vertex in triangle
// order (adding a zero term leaves a sum that started at +0 unchanged, so triangles without a
// tangent solve need no special case), then finished lane-wise.
template <bool Tangents>
SLIME_INLINE void generalRows(const Topology& topo, const float* pos4, int n, int stride,
                              float* normals3, float* tangents4) {
    alignas(64) float ns[4 * kBlock], ts[4 * kBlock], bs[4 * kBlock];
    alignas(64) float tailN[3 * kBlock], tailT[4 * kBlock];
    uint32_t ready = 0;
    for (int base = 0; base < stride; base += kBlock) {
        uint32_t reach = topo.blockReach[base / kBlock];
        if (reach > ready) {
            triangleTerms<Tangents>(topo.triangles, ready, reach, pos4, topo.ring, topo.mask);
            ready = reach;
        }
        for (int j = 0; j < kBlock; ++j) {
            // Normal and tangent terms side by side in one 8-wide sum (two halves on the
            // baseline), the bitangent in a 4-wide one: lane by lane the same additions.
            f8 ab = f8{};
            f4 c = splat(0.0f);
            if (base + j < n) {
                const auto i = static_cast<size_t>(base + j);
                for (uint32_t k = topo.cornerStart[i]; k < topo.cornerStart[i + 1]; ++k) {
                    const float* f = topo.ring + topo.cornerSlots[k];
                    f8 terms;
                    std::memcpy(&terms, f, sizeof terms);
                    ab += terms;
                    c += load4(f + 8);
                }
            }
            store4(ns + 4 * j, __builtin_shufflevector(ab, ab, 0, 1, 2, 3));
            store4(ts + 4 * j, __builtin_shufflevector(ab, ab, 4, 5, 6, 7));
            store4(bs + 4 * j, c);
        }
        const bool whole = base + kBlock <= n;
        finishBlock<Tangents>(ns, ts, bs, whole ? normals3 + 3 * base : tailN,
                              !Tangents ? nullptr
                              : whole   ? tangents4 + 4 * base
                                        : tailT);
        if (!whole) {
            const auto real = static_cast<size_t>(n - base);
            std::memcpy(normals3 + 3 * base, tailN, sizeof(float) * 3 * real);
            if constexpr (Tangents)
                std::memcpy(tangents4 + 4 * base, tailT, sizeof(float) * 4 * real);
        }
    }
}

// Without tangents4 the normals alone.
SLIME_MULTIVERSION
void normalsPass(const Topology& topo, const float* pos4, int n, int stride, float* normals3,
                 float* tangents4) {
    if (tangents4)
        generalRows<true>(topo, pos4, n, stride, normals3, tangents4);
    else
        generalRows<false>(topo, pos4, n, stride, normals3, nullptr);
}

// ---- The slime's grid: rows of vertices from pole to pole (see GridShape), triangles in
// quad rows between them. Each quad row's triangle terms are computed several at a time from
// the position columns, and each vertex's sums gathered at fixed offsets in the triangle order
// of the general pass above, so the result is bit-identical to it: the same operations on the
// same values, and the zero terms at the ends of a row are additions of +0 to a sum that is
// never -0 (it starts at +0), which change nothing. The fourth lanes of the general pass are
// +-0 sums whose squares add +0; they are left out.

// Terms of one triangle kind of a quad row: nine columns (area normal, tangent and bitangent
// directions, x y z each), triangle j at index j + 1, indices 0 and count + 1 kept zero.
struct TermRow {
    float* c[9];
};

// The uv solve of Mesh::RecalculateTangents for one triangle: 1 / det of the uv edges, or NaN
// where the uvs give no tangent (|det| below 1e-20, or not a number). The uvs never change, so
// this is worked out once, at build, for every triangle of the grid.
float uvReciprocal(float au, float av, float bu, float bv, float cu, float cv) {
    float d1x = bu - au, d1y = bv - av;
    float d2x = cu - au, d2y = cv - av;
    float det = d1x * d2y - d2x * d1y;
    return std::fabs(det) >= 1e-20f ? 1.0f / det : std::nanf("");
}

// The terms of `count` triangles whose corners (in the triangle's own order) are at a, b and
// c in the position and uv columns; with `Tangents` the tangent and bitangent directions too,
// from the uv edges and the triangle's reciprocal `rr` (uvReciprocal: NaN gives zero terms).
// Every column a parameter of its own, so that the compiler knows none of them overlap.
template <bool Tangents>
SLIME_INLINE void triangleTermsRow(
    const float* __restrict ax, const float* __restrict ay, const float* __restrict az,
    const float* __restrict bx, const float* __restrict by, const float* __restrict bz,
    const float* __restrict cx, const float* __restrict cy, const float* __restrict cz,
    const float* __restrict au, const float* __restrict av, const float* __restrict bu,
    const float* __restrict bv, const float* __restrict cu, const float* __restrict cv,
    const float* __restrict rr, float* __restrict nx, float* __restrict ny, float* __restrict nz,
    float* __restrict sx, float* __restrict sy, float* __restrict sz, float* __restrict tx,
    float* __restrict ty, float* __restrict tz, int count) {
    for (int j = 0; j < count; ++j) {
        float e1x = bx[j] - ax[j], e1y = by[j] - ay[j], e1z = bz[j] - az[j];
        float e2x = cx[j] - ax[j], e2y = cy[j] - ay[j], e2z = cz[j] - az[j];
        nx[j] = e1y * e2z - e2y * e1z;
        ny[j] = e1z * e2x - e2z * e1x;
        nz[j] = e1x * e2y - e2x * e1y;
        if constexpr (Tangents) {
            float d1x = bu[j] - au[j], d1y = bv[j] - av[j];
            float d2x = cu[j] - au[j], d2y = cv[j] - av[j];
            float r = rr[j];
            bool solvable = r == r;
            sx[j] = pick(solvable, (e1x * d2y - e2x * d1y) * r, 0.0f);
            sy[j] = pick(solvable, (e1y * d2y - e2y * d1y) * r, 0.0f);
            sz[j] = pick(solvable, (e1z * d2y - e2z * d1y) * r, 0.0f);
            tx[j] = pick(solvable, (e2x * d1x - e1x * d2x) * r, 0.0f);
            ty[j] = pick(solvable, (e2y * d1x - e1y * d2x) * r, 0.0f);
            tz[j] = pick(solvable, (e2z * d1x - e1z * d2x) * r, 0.0f);
        }
    }
}

// One triangle's terms from its corners a, b, c (in the triangle's own order): the area
// normal n, and with `Tangents` the tangent and bitangent directions s and t from the uv edges
// (r: uvReciprocal, NaN gives zero terms).
struct Terms {
    float nx, ny, nz, sx, sy, sz, tx, ty, tz;
};
template <bool Tangents>
SLIME_INLINE Terms termsOf(float ax, float ay, float az, float au, float av, float bx, float by,
                           float bz, float bu, float bv, float cx, float cy, float cz, float cu,
                           float cv, float r) {
    Terms o{};
    float e1x = bx - ax, e1y = by - ay, e1z = bz - az;
    float e2x = cx - ax, e2y = cy - ay, e2z = cz - az;
    o.nx = e1y * e2z - e2y * e1z;
    o.ny = e1z * e2x - e2z * e1x;
    o.nz = e1x * e2y - e2x * e1y;
    if constexpr (Tangents) {
        float d1x = bu - au, d1y = bv - av;
        float d2x = cu - au, d2y = cv - av;
        bool solvable = r == r;
        o.sx = pick(solvable, (e1x * d2y - e2x * d1y) * r, 0.0f);
        o.sy = pick(solvable, (e1y * d2y - e2y * d1y) * r, 0.0f);
        o.sz = pick(solvable, (e1z * d2y - e2z * d1y) * r, 0.0f);
        o.tx = pick(solvable, (e2x * d1x - e1x * d2x) * r, 0.0f);
        o.ty = pick(solvable, (e2y * d1x - e1y * d2x) * r, 0.0f);
        o.tz = pick(solvable, (e2z * d1x - e1z * d2x) * r, 0.0f);
    }
    return o;
}

// Both kinds of a quad row in one loop that loads each of the quad's four corners once:
// (a, c, b) and (b, c, d) for a = (q, j), b = (q, j + 1), c = (q + 1, j), d = (q + 1, j + 1);
// top and bottom: the columns from vertex rows q and q + 1; r1, r2: the kinds' uv
// reciprocals; n s t: the outputs of the first kind, then of the second. Every column a
// parameter of its own, so that the compiler knows none of them overlap.
template <bool Tangents>
SLIME_INLINE void quadTerms(
    const float* __restrict ax, const float* __restrict ay, const float* __restrict az,
    const float* __restrict au, const float* __restrict av, const float* __restrict cx,
    const float* __restrict cy, const float* __restrict cz, const float* __restrict cu,
    const float* __restrict cv, const float* __restrict r1, const float* __restrict r2,
    float* __restrict n1x, float* __restrict n1y, float* __restrict n1z, float* __restrict s1x,
    float* __restrict s1y, float* __restrict s1z, float* __restrict t1x, float* __restrict t1y,
    float* __restrict t1z, float* __restrict n2x, float* __restrict n2y, float* __restrict n2z,
    float* __restrict s2x, float* __restrict s2y, float* __restrict s2z, float* __restrict t2x,
    float* __restrict t2y, float* __restrict t2z, int count) {
    for (int j = 0; j < count; ++j) {
        const float qx = ax[j], qy = ay[j], qz = az[j], qu = au[j], qv = av[j];
        const float bx = ax[j + 1], by = ay[j + 1], bz = az[j + 1], bu = au[j + 1], bv = av[j + 1];
        const float kx = cx[j], ky = cy[j], kz = cz[j], ku = cu[j], kv = cv[j];
        const float dx = cx[j + 1], dy = cy[j + 1], dz = cz[j + 1], du = cu[j + 1], dv = cv[j + 1];
        const Terms t =
            termsOf<Tangents>(qx, qy, qz, qu, qv, kx, ky, kz, ku, kv, bx, by, bz, bu, bv, r1[j]);
        n1x[j] = t.nx;
        n1y[j] = t.ny;
        n1z[j] = t.nz;
        if constexpr (Tangents) {
            s1x[j] = t.sx;
            s1y[j] = t.sy;
            s1z[j] = t.sz;
            t1x[j] = t.tx;
            t1y[j] = t.ty;
            t1z[j] = t.tz;
        }
        const Terms w =
            termsOf<Tangents>(bx, by, bz, bu, bv, kx, ky, kz, ku, kv, dx, dy, dz, du, dv, r2[j]);
        n2x[j] = w.nx;
        n2y[j] = w.ny;
        n2z[j] = w.nz;
        if constexpr (Tangents) {
            s2x[j] = w.sx;
            s2y[j] = w.sy;
            s2z[j] = w.sz;
            t2x[j] = w.tx;
            t2y[j] = w.ty;
            t2z[j] = w.tz;
        }
    }
}

template <bool Tangents>
SLIME_INLINE void quadRow(const float* px, const float* py, const float* pz, const float* u,
                          const float* v, const float* r1, const float* r2, uint32_t top,
                          uint32_t bottom, int count, const TermRow& o1, const TermRow& o2) {
    quadTerms<Tangents>(px + top, py + top, pz + top, u + top, v + top, px + bottom, py + bottom,
                        pz + bottom, u + bottom, v + bottom, r1, r2, o1.c[0] + 1, o1.c[1] + 1,
                        o1.c[2] + 1, o1.c[3] + 1, o1.c[4] + 1, o1.c[5] + 1, o1.c[6] + 1,
                        o1.c[7] + 1, o1.c[8] + 1, o2.c[0] + 1, o2.c[1] + 1, o2.c[2] + 1,
                        o2.c[3] + 1, o2.c[4] + 1, o2.c[5] + 1, o2.c[6] + 1, o2.c[7] + 1,
                        o2.c[8] + 1, count);
}

// The terms of `count` triangles whose corners are vertices a + j, b + j, c + j, into `out`;
// rr: their uv reciprocals.
template <bool Tangents>
SLIME_INLINE void triangleRow(const float* px, const float* py, const float* pz, const float* u,
                              const float* v, const float* rr, uint32_t a, uint32_t b, uint32_t c,
                              int count, const TermRow& out) {
    triangleTermsRow<Tangents>(px + a, py + a, pz + a, px + b, py + b, pz + b, px + c, py + c,
                               pz + c, u + a, v + a, u + b, v + b, u + c, v + c, rr, out.c[0] + 1,
                               out.c[1] + 1, out.c[2] + 1, out.c[3] + 1, out.c[4] + 1, out.c[5] + 1,
                               out.c[6] + 1, out.c[7] + 1, out.c[8] + 1, count);
}

// Sums for `count` vertices of a row: with the quad row above (kinds up1, up2) and below
// (down1, down2), vertex j touches, in triangle order, up2[j - 1], up1[j], up2[j], down1[j - 1],
// down2[j - 1], down1[j] (padded indices j, j + 1). The normal sums are finished into unit
// normals, column by column into ux uy uz (kept for the tangents), then interleaved into the
// mesh's array: a loop that stored x y z per vertex would stay scalar where the vector unit
// has no general permute (SSE2).
SLIME_INLINE void finishNormals(const TermRow& up1, const TermRow& up2, const TermRow& down1,
                                const TermRow& down2, int count, float* __restrict normals3,
                                float* __restrict ux, float* __restrict uy, float* __restrict uz) {
    const float* __restrict a1x = up1.c[0];
    const float* __restrict a1y = up1.c[1];
    const float* __restrict a1z = up1.c[2];
    const float* __restrict a2x = up2.c[0];
    const float* __restrict a2y = up2.c[1];
    const float* __restrict a2z = up2.c[2];
    const float* __restrict b1x = down1.c[0];
    const float* __restrict b1y = down1.c[1];
    const float* __restrict b1z = down1.c[2];
    const float* __restrict b2x = down2.c[0];
    const float* __restrict b2y = down2.c[1];
    const float* __restrict b2z = down2.c[2];
    for (int j = 0; j < count; ++j) {
        float nx = 0.0f + a2x[j] + a1x[j + 1] + a2x[j + 1] + b1x[j] + b2x[j] + b1x[j + 1];
        float ny = 0.0f + a2y[j] + a1y[j + 1] + a2y[j + 1] + b1y[j] + b2y[j] + b1y[j + 1];
        float nz = 0.0f + a2z[j] + a1z[j + 1] + a2z[j + 1] + b1z[j] + b2z[j] + b1z[j + 1];
        float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        bool some = len > 0.0f;
        float x = pick(some, nx / len, 0.0f), y = pick(some, ny / len, 0.0f),
              z = pick(some, nz / len, 0.0f);
        ux[j] = x;
        uy[j] = y;
        uz[j] = z;
    }
    interleave3(ux, uy, uz, count, normals3);
}

// The tangent sums of the same row, made orthogonal to the unit normals, with the bitangent's
// handedness in w, or (1, 0, 0, 1) where nothing is left of them.
SLIME_INLINE void finishTangents(const TermRow& up1, const TermRow& up2, const TermRow& down1,
                                 const TermRow& down2, int count, const float* __restrict ux,
                                 const float* __restrict uy, const float* __restrict uz,
                                 float* __restrict ox, float* __restrict oy, float* __restrict oz,
                                 float* __restrict ow, float* __restrict tangents4) {
    const float* __restrict a1x = up1.c[3];
    const float* __restrict a1y = up1.c[4];
    const float* __restrict a1z = up1.c[5];
    const float* __restrict a2x = up2.c[3];
    const float* __restrict a2y = up2.c[4];
    const float* __restrict a2z = up2.c[5];
    const float* __restrict b1x = down1.c[3];
    const float* __restrict b1y = down1.c[4];
    const float* __restrict b1z = down1.c[5];
    const float* __restrict b2x = down2.c[3];
    const float* __restrict b2y = down2.c[4];
    const float* __restrict b2z = down2.c[5];
    const float* __restrict c1x = up1.c[6];
    const float* __restrict c1y = up1.c[7];
    const float* __restrict c1z = up1.c[8];
    const float* __restrict c2x = up2.c[6];
    const float* __restrict c2y = up2.c[7];
    const float* __restrict c2z = up2.c[8];
    const float* __restrict d1x = down1.c[6];
    const float* __restrict d1y = down1.c[7];
    const float* __restrict d1z = down1.c[8];
    const float* __restrict d2x = down2.c[6];
    const float* __restrict d2y = down2.c[7];
    const float* __restrict d2z = down2.c[8];
    // Two loops, the sums made orthogonal first, then normalised with the handedness: shorter
    // chains of dependent operations, which overlap better.
    for (int j = 0; j < count; ++j) {
        float tx = 0.0f + a2x[j] + a1x[j + 1] + a2x[j + 1] + b1x[j] + b2x[j] + b1x[j + 1];
        float ty = 0.0f + a2y[j] + a1y[j + 1] + a2y[j + 1] + b1y[j] + b2y[j] + b1y[j + 1];
        float tz = 0.0f + a2z[j] + a1z[j + 1] + a2z[j + 1] + b1z[j] + b2z[j] + b1z[j + 1];
        float nx = ux[j], ny = uy[j], nz = uz[j];
        float d = nx * tx + ny * ty + nz * tz;
        ox[j] = tx - nx * d;
        oy[j] = ty - ny * d;
        oz[j] = tz - nz * d;
    }
    for (int j = 0; j < count; ++j) {
        float bx = 0.0f + c2x[j] + c1x[j + 1] + c2x[j + 1] + d1x[j] + d2x[j] + d1x[j + 1];
        float by = 0.0f + c2y[j] + c1y[j + 1] + c2y[j + 1] + d1y[j] + d2y[j] + d1y[j + 1];
        float bz = 0.0f + c2z[j] + c1z[j + 1] + c2z[j + 1] + d1z[j] + d2z[j] + d1z[j + 1];
        float nx = ux[j], ny = uy[j], nz = uz[j];
        float gx = ox[j], gy = oy[j], gz = oz[j];
        float tl = std::sqrt(gx * gx + gy * gy + gz * gz);
        bool keep = tl > 1e-12f;
        float qx = gx / tl, qy = gy / tl, qz = gz / tl;
        float cx = ny * qz - qy * nz, cy = nz * qx - qz * nx, cz = nx * qy - qx * ny;
        float hand = cx * bx + cy * by + cz * bz;
        float w = hand < 0.0f ? -1.0f : 1.0f;
        ox[j] = pick(keep, qx, 1.0f);
        oy[j] = pick(keep, qy, 0.0f);
        oz[j] = pick(keep, qz, 0.0f);
        ow[j] = pick(keep, w, 1.0f);
    }
    interleave4(ox, oy, oz, ow, count, tangents4);
}

struct GridFrame {
    const float *px, *py, *pz, *u, *v;
    const float* uvR;          // per quad row and kind, seg triangles' uv reciprocals
    const uint32_t* rowStart;  // rings + 2 entries
    int seg, rings;
    float* terms;         // 2 buffers x 2 kinds x 9 columns x (seg + 2)
    float *ux, *uy, *uz;  // seg + 1 each
    float* tangentRow;    // 4 columns of seg + 2: a row's tangents before interleaving
    TermRow zero;         // all zero, seg + 2 long
};

SLIME_INLINE TermRow termRow(const GridFrame& g, int buffer, int kind) {
    TermRow r;
    const auto len = static_cast<size_t>(g.seg + 2);
    for (int c = 0; c < 9; ++c)
        r.c[c] = g.terms + (static_cast<size_t>((buffer * 2 + kind) * 9 + c)) * len;
    return r;
}

// Normals and tangents of the whole grid, quad row by quad row: the terms of quad row q, then
// the sums of vertex row q, which needs quad rows q - 1 and q. The tangents only with
// `Tangents` (the terms of the kinds' tangent columns are then left as they were).
template <bool Tangents>
SLIME_INLINE void gridRows(const GridFrame& g, float* normals3, float* tangents4) {
    const int seg = g.seg, rings = g.rings;
    const uint32_t* row = g.rowStart;
    const auto len = static_cast<size_t>(seg + 2);
    float *tx = g.tangentRow, *ty = tx + len, *tz = ty + len, *tw = tz + len;
    const int terms = Tangents ? 9 : 3;
    for (int q = 0; q <= rings; ++q) {
        const int buf = q & 1;
        const float* r1 = g.uvR + static_cast<size_t>(2 * q) * static_cast<size_t>(seg);
        const float* r2 = r1 + seg;
        if (q < rings) {
            TermRow t1 = termRow(g, buf, 0), t2 = termRow(g, buf, 1);
            if (q == 0) {
                // The top fan (pole j, ring 1 j, ring 1 j + 1), in the second kind's place.
                for (int c = 0; c < terms; ++c)
                    std::memset(t1.c[c], 0, len * sizeof(float));
                triangleRow<Tangents>(g.px, g.py, g.pz, g.u, g.v, r2, row[0], row[1], row[1] + 1,
                                      seg, t2);
            } else if (q == rings - 1) {
                // The bottom fan (ring j, pole j, ring j + 1), in the first kind's place.
                triangleRow<Tangents>(g.px, g.py, g.pz, g.u, g.v, r1, row[q], row[q + 1],
                                      row[q] + 1, seg, t1);
                for (int c = 0; c < terms; ++c)
                    std::memset(t2.c[c], 0, len * sizeof(float));
            } else {
                // (a, c, b) and (b, c, d) of the quad a = (q, j), b = (q, j + 1), c = (q + 1, j),
                // d = (q + 1, j + 1).
                quadRow<Tangents>(g.px, g.py, g.pz, g.u, g.v, r1, r2, row[q], row[q + 1], seg, t1,
                                  t2);
            }
        }
        const TermRow up1 = q > 0 ? termRow(g, buf ^ 1, 0) : g.zero;
        const TermRow up2 = q > 0 ? termRow(g, buf ^ 1, 1) : g.zero;
        const TermRow down1 = q < rings ? termRow(g, buf, 0) : g.zero;
        const TermRow down2 = q < rings ? termRow(g, buf, 1) : g.zero;
        const auto first = static_cast<size_t>(row[q]);
        const int count = static_cast<int>(row[q + 1] - row[q]);
        if (q == 0 || q == rings) {
            // A pole: vertex j is on fan triangle j alone, at padded index j + 1 of its kind,
            // which is where the sums read the first kind above, once.
            const TermRow& fan = q == 0 ? down2 : up1;
            const TermRow& z = g.zero;
            finishNormals(fan, z, z, z, count, normals3 + 3 * first, g.ux, g.uy, g.uz);
            if constexpr (Tangents)
                finishTangents(fan, z, z, z, count, g.ux, g.uy, g.uz, tx, ty, tz, tw,
                               tangents4 + 4 * first);
        } else {
            finishNormals(up1, up2, down1, down2, count, normals3 + 3 * first, g.ux, g.uy, g.uz);
            if constexpr (Tangents)
                finishTangents(up1, up2, down1, down2, count, g.ux, g.uy, g.uz, tx, ty, tz, tw,
                               tangents4 + 4 * first);
        }
    }
}

// Without tangents4 the normals alone.
SLIME_MULTIVERSION
void gridNormalsPass(const GridFrame& g, float* normals3, float* tangents4) {
    if (tangents4)
        gridRows<true>(g, normals3, tangents4);
    else
        gridRows<false>(g, normals3, nullptr);
}

}  // namespace

namespace {

// The index of vertex j of row i of the slime's grid with `seg` segments (rows 0 and `rings`
// are the poles, seg vertices each; the others seg + 1).
uint32_t gridIndex(int seg, int rings, int i, int j) {
    (void)rings;
    if (i == 0) return static_cast<uint32_t>(j);
    return static_cast<uint32_t>(seg) +
           static_cast<uint32_t>(i - 1) * static_cast<uint32_t>(seg + 1) + static_cast<uint32_t>(j);
}

// Whether `mesh` is the slime's grid (game/slime/slime_mesh.cpp's layout, triangle for
// triangle), with uvs; its segments and rings if so.
bool findGrid(const engine::Mesh& mesh, int& seg, int& rings) {
    const auto& t = mesh.triangles;
    const size_t n = mesh.vertices.size();
    if (mesh.uv.size() != n || t.size() % 3 != 0 || t.size() < 6) return false;
    const size_t tris = t.size() / 3;
    if (t[1] < 3 || t[1] > (1u << 20)) return false;
    seg = static_cast<int>(t[1]);
    if (tris % (2 * static_cast<size_t>(seg)) != 0) return false;
    const size_t r = tris / (2 * static_cast<size_t>(seg)) + 1;
    if (r < 2 || r > (1u << 20)) return false;
    rings = static_cast<int>(r);
    if (2 * static_cast<size_t>(seg) + (r - 1) * static_cast<size_t>(seg + 1) != n) return false;
    size_t k = 0;
    auto is = [&](uint32_t a, uint32_t b, uint32_t c) {
        bool same = t[k] == a && t[k + 1] == b && t[k + 2] == c;
        k += 3;
        return same;
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < seg; ++j) {
            auto at = [&](int ii, int jj) { return gridIndex(seg, rings, ii, jj); };
            uint32_t a = at(i, j), b = at(i, j + 1), c = at(i + 1, j), d = at(i + 1, j + 1);
            bool same = i == 0           ? is(at(0, j), c, d)
                        : i == rings - 1 ? is(a, at(rings, j), b)
                                         : is(a, c, b) && is(b, c, d);
            if (!same) return false;
        }
    return true;
}

}  // namespace

void JellyBody::build(const engine::Mesh& mesh, bool general) {
    n_ = mesh.vertexCount();
    stride_ = (n_ + kBlock - 1) / kBlock * kBlock;
    auto column = [&](std::vector<float>& col, int axis) {
        col.assign(static_cast<size_t>(stride_), 0.0f);
        for (int i = 0; i < n_; ++i)
            col[ix(i)] = mesh.vertices[ix(i)][axis];
    };
    column(rx_, 0);
    column(ry_, 1);
    column(rz_, 2);
    px_ = rx_;
    py_ = ry_;
    pz_ = rz_;
    vx_.assign(static_cast<size_t>(stride_), 0.0f);
    vy_ = vx_;
    vz_ = vx_;
    pos4_.assign(4 * static_cast<size_t>(stride_), 0.0f);
    for (int i = 0; i < n_; ++i)
        for (int a = 0; a < 3; ++a)
            pos4_[4 * ix(i) + static_cast<size_t>(a)] = mesh.vertices[ix(i)][a];
    pendingCount_ = 0;

    hasUv_ = mesh.uv.size() == mesh.vertices.size();
    triangles_.clear();
    dropped_ = 0;
    normalsCurrent_ = tangentsCurrent_ = false;
    grid_ = !general && findGrid(mesh, seg_, rings_);
    if (grid_) {
        // Rows, uvs and the scratch of the row pass; no triangle or corner lists.
        rowStart_.resize(static_cast<size_t>(rings_) + 2);
        for (int i = 0; i <= rings_; ++i)
            rowStart_[static_cast<size_t>(i)] = gridIndex(seg_, rings_, i, 0);
        rowStart_.back() = static_cast<uint32_t>(n_);
        u_.resize(static_cast<size_t>(n_));
        v_.resize(static_cast<size_t>(n_));
        for (int i = 0; i < n_; ++i) {
            u_[ix(i)] = mesh.uv[ix(i)].x;
            v_[ix(i)] = mesh.uv[ix(i)].y;
        }
        const auto len = static_cast<size_t>(seg_ + 2);
        terms_.assign(4 * 9 * len + 9 * len, 0.0f);  // two quad rows of two kinds, and zeros
        rowScratch_.assign(7 * len, 0.0f);
        // The uv solve of every triangle, per quad row and kind (see gridRows for the corners).
        const auto segs = static_cast<size_t>(seg_);
        uvR_.assign(2 * (static_cast<size_t>(rings_) + 1) * segs, 0.0f);
        auto solve = [&](size_t at, uint32_t a, uint32_t b, uint32_t c) {
            for (size_t j = 0; j < segs; ++j)
                uvR_[at + j] =
                    uvReciprocal(u_[a + j], v_[a + j], u_[b + j], v_[b + j], u_[c + j], v_[c + j]);
        };
        const uint32_t* row = rowStart_.data();
        for (int q = 0; q < rings_; ++q) {
            const size_t at = 2 * static_cast<size_t>(q) * segs;
            if (q == 0) {
                solve(at + segs, row[0], row[1], row[1] + 1);
            } else if (q == rings_ - 1) {
                solve(at, row[q], row[q + 1], row[q] + 1);
            } else {
                solve(at, row[q], row[q + 1], row[q] + 1);
                solve(at + segs, row[q] + 1, row[q + 1], row[q + 1] + 1);
            }
        }
        pos4_.clear();
        pos4_.shrink_to_fit();
        cornerStart_.clear();
        cornerTriangles_.clear();
        cornerSlots_.clear();
        blockReach_.clear();
        ring_.clear();
        return;
    }
    const auto count = static_cast<uint32_t>(n_);
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        JellyTriangle tri{
            mesh.triangles[t], mesh.triangles[t + 1], mesh.triangles[t + 2], 0, 0, 0, 0, 0, false};
        if (tri.a >= count || tri.b >= count || tri.c >= count) {
            ++dropped_;
            continue;
        }
        if (hasUv_) {
            glm::vec2 d1 = mesh.uv[tri.b] - mesh.uv[tri.a], d2 = mesh.uv[tri.c] - mesh.uv[tri.a];
            float det = d1.x * d2.y - d2.x * d1.y;
            if (std::fabs(det) >= 1e-20f) {
                tri = {tri.a, tri.b, tri.c, d1.x, d1.y, d2.x, d2.y, 1.0f / det, true};
            }
        }
        triangles_.push_back(tri);
    }
    cornerStart_.assign(static_cast<size_t>(n_) + 1, 0);
    for (const JellyTriangle& tri : triangles_)
        for (uint32_t v : {tri.a, tri.b, tri.c})
            ++cornerStart_[v + 1];
    for (size_t i = 1; i < cornerStart_.size(); ++i)
        cornerStart_[i] += cornerStart_[i - 1];
    cornerTriangles_.assign(cornerStart_.back(), 0);
    std::vector<uint32_t> fill(cornerStart_.begin(), cornerStart_.end() - 1);
    for (uint32_t t = 0; t < triangles_.size(); ++t)
        for (uint32_t v : {triangles_[t].a, triangles_[t].b, triangles_[t].c})
            cornerTriangles_[fill[v]++] = t;

    // How far the triangle terms must be ready for each vertex block, and how many of the
    // latest ones a block may still need: that sizes the ring (a power of two). Meshes built
    // ring by ring need a few rows of triangles; a scrambled one needs them all.
    const int blocks = stride_ / kBlock;
    blockReach_.assign(static_cast<size_t>(blocks), 0);
    uint32_t reach = 0, window = 1;
    for (int b = 0; b < blocks; ++b) {
        uint32_t lo = UINT32_MAX, hi = 0;
        for (int i = b * kBlock; i < std::min(n_, (b + 1) * kBlock); ++i)
            for (uint32_t k = cornerStart_[ix(i)]; k < cornerStart_[ix(i) + 1]; ++k) {
                lo = std::min(lo, cornerTriangles_[k]);
                hi = std::max(hi, cornerTriangles_[k] + 1);
            }
        reach = std::max(reach, hi);
        blockReach_[static_cast<size_t>(b)] = reach;
        if (lo != UINT32_MAX) window = std::max(window, reach - lo);
    }
    uint32_t ring = 1;
    while (ring < window)
        ring *= 2;
    ringMask_ = ring - 1;
    ring_.assign(12 * size_t{ring}, 0.0f);
    cornerSlots_.resize(cornerTriangles_.size());
    for (size_t k = 0; k < cornerTriangles_.size(); ++k)
        cornerSlots_[k] = 12 * (cornerTriangles_[k] & ringMask_);
}

void JellyBody::press(const Press& p) {
    if (n_ == 0) return;
    if (pendingCount_ == kMaxPending) flushPresses();
    pending_[static_cast<size_t>(pendingCount_++)] = p;
}

void JellyBody::flushPresses() {
    if (pendingCount_ == 0) return;
    std::array<PressPlan, kMaxPending> plans;
    for (int k = 0; k < pendingCount_; ++k)
        plans[static_cast<size_t>(k)] = plan(pending_[static_cast<size_t>(k)]);
    Columns c{rx_.data(), ry_.data(), rz_.data(), px_.data(),   py_.data(), pz_.data(),
              vx_.data(), vy_.data(), vz_.data(), pos4_.data(), n_,         stride_};
    glm::vec3 lo, hi;
    int restored = 0;
    bool moved = false;
    vertexPass(c, plans.data(), pendingCount_, nullptr, 0.0f, 0.0f, 0.0f, 0, lo, hi, restored,
               moved);
    pendingCount_ = 0;
}

float JellyBody::frameTime(float deltaTime) {
    // NaN and negative times count as none; a longer hitch than kMaxFrame is cut to it.
    return deltaTime > 0.0f ? std::min(deltaTime, kMaxFrame) : 0.0f;
}

int JellyBody::stepsFor(float deltaTime) {
    return std::max(1, static_cast<int>(std::ceil(frameTime(deltaTime) / kMaxStep)));
}

float JellyBody::pressShare(float deltaTime) {
    const float t = frameTime(deltaTime);
    return t == kMaxStep ? 1.0f : t / kMaxStep;
}

int JellyBody::step(float bounceSpeed, float stiffness, float deltaTime, engine::Mesh& mesh) {
    if (n_ == 0) return 0;
    const auto n = static_cast<size_t>(n_);
    if (mesh.vertices.size() != n) mesh.vertices.resize(n);
    // Steps of at most kMaxStep, all of one length: one step at 60 frames a second or more.
    // A press stands for its finger being down through the frame that applies it (the touch
    // input may have pressed in the frame before): each step presses for its own length.
    const int steps = stepsFor(deltaTime);
    const float h =
        steps == 1 ? frameTime(deltaTime) : frameTime(deltaTime) / static_cast<float>(steps);
    std::array<PressPlan, kMaxPending> plans;
    for (int k = 0; k < pendingCount_; ++k) {
        Press p = pending_[static_cast<size_t>(k)];
        p.deltaTime = h;  // an impulse keeps its own share (see plan)
        plans[static_cast<size_t>(k)] = plan(p);
    }
    Columns c{rx_.data(), ry_.data(), rz_.data(), px_.data(),   py_.data(), pz_.data(),
              vx_.data(), vy_.data(), vz_.data(), pos4_.data(), n_,         stride_};
    if (grid_) c.pos4 = nullptr;  // the row pass reads the columns
    glm::vec3 lo, hi;
    int restored = 0;
    bool moved = false;
    vertexPass(c, plans.data(), pendingCount_, &mesh.vertices[0].x, bounceSpeed,
               1.0f - stiffness * h, h, steps, lo, hi, restored, moved);
    pendingCount_ = 0;
    mesh.bounds.center = (lo + hi) * 0.5f;
    mesh.bounds.extents = (hi - lo) * 0.5f;
    // Nothing moved: the normals (and tangents, if they are wanted and were made) are those
    // already written, and the mesh holds what it held.
    if (!moved && normalsCurrent_ && (tangentsCurrent_ || !mesh.tangentsWanted)) return restored;
    writeNormalsAndTangents(mesh, mesh.tangentsWanted);
    mesh.markVerticesChanged();
    return restored;
}

void JellyBody::makeTangents(engine::Mesh& mesh) {
    if (n_ == 0 || !normalsCurrent_ || tangentsCurrent_) return;
    writeNormalsAndTangents(mesh, true);
    mesh.markVerticesChanged();
}

void JellyBody::writeNormalsAndTangents(engine::Mesh& mesh, bool tangents) {
    const auto n = static_cast<size_t>(n_);
    if (mesh.normals.size() != n) mesh.normals.resize(n);
    normalsCurrent_ = true;
    tangentsCurrent_ = tangents;
    // Tangents nobody reads are not made, and none are left behind that would not be those of
    // the positions.
    if (!tangents)
        mesh.tangents.clear();
    else if (mesh.tangents.size() != n)
        mesh.tangents.resize(n);
    float* tangents4 = tangents ? &mesh.tangents[0].x : nullptr;
    if (grid_) {
        const auto len = static_cast<size_t>(seg_ + 2);
        GridFrame g{px_.data(),
                    py_.data(),
                    pz_.data(),
                    u_.data(),
                    v_.data(),
                    uvR_.data(),
                    rowStart_.data(),
                    seg_,
                    rings_,
                    terms_.data(),
                    rowScratch_.data(),
                    rowScratch_.data() + len,
                    rowScratch_.data() + 2 * len,
                    rowScratch_.data() + 3 * len,
                    {}};
        for (int k = 0; k < 9; ++k)
            g.zero.c[k] = terms_.data() + 4 * 9 * len;  // one zero row serves every column
        gridNormalsPass(g, &mesh.normals[0].x, tangents4);
        return;
    }
    Topology topo{triangles_.data(),  cornerStart_.data(), cornerSlots_.data(),
                  blockReach_.data(), ring_.data(),        ringMask_};
    normalsPass(topo, pos4_.data(), n_, stride_, &mesh.normals[0].x, tangents4);
}

void JellyBody::setVertex(int i, const glm::vec3& position, const glm::vec3& velocity) {
    normalsCurrent_ = tangentsCurrent_ = false;
    px_[ix(i)] = position.x;
    py_[ix(i)] = position.y;
    pz_[ix(i)] = position.z;
    vx_[ix(i)] = velocity.x;
    vy_[ix(i)] = velocity.y;
    vz_[ix(i)] = velocity.z;
}

int JellyBody::nonFiniteCount() const {
    int count = 0;
    for (int i = 0; i < n_; ++i) {
        const float v[6] = {px_[ix(i)], py_[ix(i)], pz_[ix(i)], vx_[ix(i)], vy_[ix(i)], vz_[ix(i)]};
        bool finite = true;
        for (float x : v)
            finite = finite && std::isfinite(x);
        count += !finite;
    }
    return count;
}

float JellyBody::maxDisplacement(int* vertex) const {
    float best = 0.0f;
    int at = -1;
    for (int i = 0; i < n_; ++i) {
        float d = glm::length(position(i) - restPosition(i));
        if (!std::isfinite(d)) continue;  // counted by nonFiniteCount()
        if (d > best || at < 0) {
            best = d;
            at = i;
        }
    }
    if (vertex) *vertex = at;
    return best;
}

}  // namespace slime
