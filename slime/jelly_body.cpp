#include "slime/jelly_body.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include <glm/geometric.hpp>

#include "engine/mesh/mesh.h"

// The vertex loops below are written for the auto-vectoriser: fixed-length blocks, restrict
// pointers, selects instead of branches. The whole pass is built twice, for AVX2 and for the
// baseline, and the loader picks one at start-up. No fused multiply-add is enabled in either,
// so both give the rounding of the plain per-vertex code (the power function aside, see
// powApprox). The library is built without math errno and FP traps (see CMakeLists.txt), which
// lets sqrt and the selects vectorise.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define SLIME_MULTIVERSION __attribute__((target_clones("avx2", "default")))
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
    float aoeHigh, aoeLow;  // aoe split for powApprox
    float followZ;          // z of the follow vector: 0 * follow, a signed zero
    PowerKind power;
    bool follows;  // maxFollow > 0: otherwise no length is below it
};

PressPlan plan(const Press& p) {
    PressPlan k{};
    k.qx = p.point.x;
    k.qy = p.point.y;
    k.qz = p.point.z;
    k.pressure = p.pressure;
    // The forward push and the follow term are per call, made for one call per 1/60 s: a
    // frame of another length scales them by its share of that (exactly 1 at 60 frames a
    // second), so that a held finger dents as deep at any frame rate.
    const float share = JellyBody::pressShare(p.deltaTime);
    k.targetElevation = p.targetElevation * share;
    k.follow = p.follow * share;
    k.maxFollow = p.maxFollow * share;
    k.aoe = p.aoe;
    k.sum = p.sum;
    k.dt = JellyBody::frameTime(p.deltaTime);
    k.aoeHigh = std::bit_cast<float>(std::bit_cast<uint32_t>(p.aoe) & 0xfffff000u);
    k.aoeLow = p.aoe - k.aoeHigh;
    k.followZ = 0.0f * p.follow;
    k.follows = k.maxFollow > 0.0f;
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
    return k;
}

// r^a for normal, finite r > 0, as 2^(a log2 r), all in float. log2 r = e + log2 m with the
// mantissa m in [sqrt(1/2), sqrt(2)) and log2 m from the atanh series in s = (m - 1)/(m + 1),
// fitted. The product a (e + log2 m) is split so that its large part is exact: aHi keeps 12
// significant bits of a, so aHi * e is exact and so is its distance to the nearest integer n;
// 2^f for the small rest f by a fitted polynomial, scaled by 2^n (clamped: 0 below 2^-127,
// inf above 2^128). Within about (1 + |a|) ulp of the library's powf for |a| <= 64; lanes
// outside the domain of r are flagged by the caller.
SLIME_INLINE float powApprox(float x, float a, float aHi, float aLo) {
    int32_t bits = std::bit_cast<int32_t>(x);
    int32_t e = (bits - 0x3f3504f3) >> 23;  // 0x3f3504f3: sqrt(1/2)
    float m = std::bit_cast<float>(bits - (e << 23));
    float s = (m - 1.0f) / (m + 1.0f);  // |s| <= 0.172
    float s2 = s * s;
    float l = s * (2.88539008f + s2 * (0.961798905f + s2 * (0.576707729f + s2 * 0.431919593f)));
    float ef = static_cast<float>(e);
    float y1 = aHi * ef;  // exact
    float y2 = aLo * ef + a * l;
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

// r = |vertex - q| and r^aoe for one block.
template <PowerKind K>
SLIME_INLINE void distanceAndPower(const float* __restrict px, const float* __restrict py,
                                   const float* __restrict pz, float* __restrict rr,
                                   float* __restrict pw, const PressPlan& p) {
    const float a = p.aoe, aHi = p.aoeHigh, aLo = p.aoeLow;
    int outside = 0;
    for (int j = 0; j < kBlock; ++j) {
        float dx = px[j] - p.qx, dy = py[j] - p.qy, dz = pz[j] - p.qz;
        float r = std::sqrt(dx * dx + dy * dy + dz * dz);
        rr[j] = r;
        if constexpr (K == PowerKind::Zero) pw[j] = 1.0f;
        if constexpr (K == PowerKind::One) pw[j] = r;
        if constexpr (K == PowerKind::Two) pw[j] = r * r;
        if constexpr (K == PowerKind::Approx) {
            pw[j] = powApprox(r, a, aHi, aLo);
            outside |= static_cast<int>(!(r >= FLT_MIN) | !(r <= FLT_MAX));
        }
    }
    if constexpr (K == PowerKind::Approx) {
        // r = 0 (a press exactly on a vertex), subnormal, infinite or NaN: the library's answer.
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

// Velocity from one press for one block; ex, ey: displacement from rest.
SLIME_INLINE void pressBlock(const float* __restrict px, const float* __restrict py,
                             const float* __restrict pz, const float* __restrict ex,
                             const float* __restrict ey, float* __restrict vx, float* __restrict vy,
                             float* __restrict vz, float* __restrict rr, float* __restrict pw,
                             const PressPlan& p) {
    switch (p.power) {
        case PowerKind::Zero:
            distanceAndPower<PowerKind::Zero>(px, py, pz, rr, pw, p);
            break;
        case PowerKind::One:
            distanceAndPower<PowerKind::One>(px, py, pz, rr, pw, p);
            break;
        case PowerKind::Two:
            distanceAndPower<PowerKind::Two>(px, py, pz, rr, pw, p);
            break;
        case PowerKind::Approx:
            distanceAndPower<PowerKind::Approx>(px, py, pz, rr, pw, p);
            break;
        case PowerKind::Library:
            distanceAndPower<PowerKind::Library>(px, py, pz, rr, pw, p);
            break;
    }
    // v += d * (f dt) + (0, 0, targetElevation f), f = pressure / (r^aoe + sum); then the
    // follow term g = (ex, ey, 0) * follow / r, added only when |g| < maxFollow and r != 0.
    const float qx = p.qx, qy = p.qy, qz = p.qz, pressure = p.pressure, sum = p.sum, dt = p.dt,
                elevation = p.targetElevation;
    if (!p.follows) {
        for (int j = 0; j < kBlock; ++j) {
            float dx = px[j] - qx, dy = py[j] - qy, dz = pz[j] - qz;
            float f = pressure / (pw[j] + sum);
            float s = f * dt;
            vx[j] = vx[j] + (dx * s + 0.0f);
            vy[j] = vy[j] + (dy * s + 0.0f);
            vz[j] = vz[j] + (dz * s + elevation * f);
        }
        return;
    }
    const float follow = p.follow, maxFollow = p.maxFollow, followZ = p.followZ;
    for (int j = 0; j < kBlock; ++j) {
        float dx = px[j] - qx, dy = py[j] - qy, dz = pz[j] - qz;
        float f = pressure / (pw[j] + sum);
        float s = f * dt;
        float wx = vx[j] + (dx * s + 0.0f);
        float wy = vy[j] + (dy * s + 0.0f);
        float wz = vz[j] + (dz * s + elevation * f);
        float r = rr[j];
        float gx = ex[j] * follow / r;
        float gy = ey[j] * follow / r;
        float len = std::sqrt(gx * gx + gy * gy);
        bool take = (r != 0.0f) & (len < maxFollow);
        vx[j] = pick(take, wx + gx, wx);
        vy[j] = pick(take, wy + gy, wy);
        vz[j] = pick(take, wz + followZ, wz);
    }
}

// Spring, damping and move for one block, one step of `dt` (semi-implicit Euler); ex ey ez
// hold the displacement from rest. Returns whether a lane's position or velocity is no longer
// finite.
SLIME_INLINE bool integrateBlock(float* __restrict px, float* __restrict py, float* __restrict pz,
                                 const float* __restrict ex, const float* __restrict ey,
                                 const float* __restrict ez, float* __restrict vx,
                                 float* __restrict vy, float* __restrict vz, float bounce,
                                 float damp, float dt) {
    for (int j = 0; j < kBlock; ++j) {
        float wx = (vx[j] - ex[j] * bounce * dt) * damp;
        float wy = (vy[j] - ey[j] * bounce * dt) * damp;
        float wz = (vz[j] - ez[j] * bounce * dt) * damp;
        vx[j] = wx;
        vy[j] = wy;
        vz[j] = wz;
        px[j] = px[j] + wx * dt;
        py[j] = py[j] + wy * dt;
        pz[j] = pz[j] + wz * dt;
    }
    // Not finite: |x| <= FLT_MAX fails for inf and NaN alike.
    int bad = 0;
    for (int j = 0; j < kBlock; ++j) {
        float m = std::fabs(px[j]) + std::fabs(py[j]) + std::fabs(pz[j]) + std::fabs(vx[j]) +
                  std::fabs(vy[j]) + std::fabs(vz[j]);
        bad |= static_cast<int>(!(m <= FLT_MAX));
    }
    return bad != 0;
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

// The new positions to the mesh's vertex array (x y z) and to the x y z 0 copy for the
// triangle pass.
SLIME_INLINE void writeBlock(const float* __restrict px, const float* __restrict py,
                             const float* __restrict pz, float* __restrict out3,
                             float* __restrict pos4) {
    for (int j = 0; j < kBlock; ++j) {
        float x = px[j], y = py[j], z = pz[j];
        out3[3 * j] = x;
        out3[3 * j + 1] = y;
        out3[3 * j + 2] = z;
        pos4[4 * j] = x;
        pos4[4 * j + 1] = y;
        pos4[4 * j + 2] = z;
        pos4[4 * j + 3] = 0.0f;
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

SLIME_INLINE void displacementBlock(const float* __restrict px, const float* __restrict py,
                                    const float* __restrict pz, const float* __restrict rx,
                                    const float* __restrict ry, const float* __restrict rz,
                                    float* __restrict ex, float* __restrict ey,
                                    float* __restrict ez) {
    for (int j = 0; j < kBlock; ++j) {
        ex[j] = px[j] - rx[j];
        ey[j] = py[j] - ry[j];
        ez[j] = pz[j] - rz[j];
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
SLIME_MULTIVERSION
void vertexPass(const Columns& c, const PressPlan* presses, int pressCount, float* out3,
                float bounce, float damp, float dt, int steps, glm::vec3& boundsLo,
                glm::vec3& boundsHi, int& restored) {
    alignas(64) float ex[kBlock], ey[kBlock], ez[kBlock], rr[kBlock], pw[kBlock];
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
        if (!out3) {
            displacementBlock(px, py, pz, c.rx + base, c.ry + base, c.rz + base, ex, ey, ez);
            for (int k = 0; k < pressCount; ++k)
                pressBlock(px, py, pz, ex, ey, vx, vy, vz, rr, pw, presses[k]);
            continue;
        }
        // Each step presses with the frame's fingers for its part of the frame, then moves.
        bool bad = false;
        for (int s = 0; s < steps; ++s) {
            displacementBlock(px, py, pz, c.rx + base, c.ry + base, c.rz + base, ex, ey, ez);
            for (int k = 0; k < pressCount; ++k)
                pressBlock(px, py, pz, ex, ey, vx, vy, vz, rr, pw, presses[k]);
            bad = integrateBlock(px, py, pz, ex, ey, ez, vx, vy, vz, bounce, damp, dt);
        }
        const bool whole = base + kBlock <= c.n;
        float* dst = whole ? out3 + 3 * base : tail;
        if (bad)
            restored += restoreBlock(px, py, pz, c.rx + base, c.ry + base, c.rz + base, vx, vy, vz,
                                     whole ? kBlock : c.n - base);
        writeBlock(px, py, pz, dst, c.pos4 + 4 * base);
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

// Per triangle: the area normal cross(e1, e2) and the uv-solved tangent and bitangent
// directions, lane by lane the operations of Mesh::RecalculateNormals and RecalculateTangents
// (x y z in lanes 0 to 2, lane 3 stays 0). Triangle t goes to slot t & mask of the ring.
SLIME_INLINE void triangleTerms(const JellyTriangle* tris, uint32_t from, uint32_t to,
                                const float* pos4, float* ring, uint32_t mask) {
    for (uint32_t t = from; t < to; ++t) {
        const JellyTriangle& tri = tris[t];
        f4 pa = load4(pos4 + 4 * size_t{tri.a}), pb = load4(pos4 + 4 * size_t{tri.b}),
           pc = load4(pos4 + 4 * size_t{tri.c});
        f4 e1 = pb - pa, e2 = pc - pa;
        f4 n = yzx(e1) * zxy(e2) - yzx(e2) * zxy(e1);
        f4 s = (e1 * splat(tri.d2y) - e2 * splat(tri.d1y)) * splat(tri.r);
        f4 b = (e2 * splat(tri.d1x) - e1 * splat(tri.d2x)) * splat(tri.r);
        if (!tri.uvSolvable) s = b = splat(0.0f);
        float* f = ring + 12 * size_t{t & mask};
        store4(f, n);
        store4(f + 4, s);
        store4(f + 8, b);
    }
}

// Normalise and Gram-Schmidt one block, as Mesh::RecalculateNormals and RecalculateTangents
// finish: unit normal (0 for a zero sum); tangent made orthogonal to it, with the bitangent's
// handedness in w, or (1, 0, 0, 1) where nothing is left of it.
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
SLIME_MULTIVERSION
void normalsPass(const Topology& topo, const float* pos4, int n, int stride, float* normals3,
                 float* tangents4) {
    alignas(64) float ns[4 * kBlock], ts[4 * kBlock], bs[4 * kBlock];
    alignas(64) float tailN[3 * kBlock], tailT[4 * kBlock];
    uint32_t ready = 0;
    for (int base = 0; base < stride; base += kBlock) {
        uint32_t reach = topo.blockReach[base / kBlock];
        if (reach > ready) {
            triangleTerms(topo.triangles, ready, reach, pos4, topo.ring, topo.mask);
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
        finishBlock(ns, ts, bs, whole ? normals3 + 3 * base : tailN,
                    whole ? tangents4 + 4 * base : tailT);
        if (!whole) {
            const auto real = static_cast<size_t>(n - base);
            std::memcpy(normals3 + 3 * base, tailN, sizeof(float) * 3 * real);
            std::memcpy(tangents4 + 4 * base, tailT, sizeof(float) * 4 * real);
        }
    }
}

}  // namespace

void JellyBody::build(const engine::Mesh& mesh) {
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
    vertexPass(c, plans.data(), pendingCount_, nullptr, 0.0f, 0.0f, 0.0f, 0, lo, hi, restored);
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
        p.deltaTime = h;
        plans[static_cast<size_t>(k)] = plan(p);
    }
    Columns c{rx_.data(), ry_.data(), rz_.data(), px_.data(),   py_.data(), pz_.data(),
              vx_.data(), vy_.data(), vz_.data(), pos4_.data(), n_,         stride_};
    glm::vec3 lo, hi;
    int restored = 0;
    vertexPass(c, plans.data(), pendingCount_, &mesh.vertices[0].x, bounceSpeed,
               1.0f - stiffness * h, h, steps, lo, hi, restored);
    pendingCount_ = 0;
    mesh.bounds.center = (lo + hi) * 0.5f;
    mesh.bounds.extents = (hi - lo) * 0.5f;
    writeNormalsAndTangents(mesh);
    mesh.markChanged();
    return restored;
}

void JellyBody::writeNormalsAndTangents(engine::Mesh& mesh) {
    const auto n = static_cast<size_t>(n_);
    if (mesh.normals.size() != n) mesh.normals.resize(n);
    if (mesh.tangents.size() != n) mesh.tangents.resize(n);
    Topology topo{triangles_.data(),  cornerStart_.data(), cornerSlots_.data(),
                  blockReach_.data(), ring_.data(),        ringMask_};
    normalsPass(topo, pos4_.data(), n_, stride_, &mesh.normals[0].x, &mesh.tangents[0].x);
}

void JellyBody::setVertex(int i, const glm::vec3& position, const glm::vec3& velocity) {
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
