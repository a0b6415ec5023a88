// Shader bodies, written in the common subset of GLSL ES 3.00 and GLSL 3.30 (the prelude with
// the #version line comes from gl::shaderPrelude()).
#include "engine/render/shaders.h"

namespace engine::shaders {

const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
out vec3 vWorldPos;
out vec3 vNormal;
out vec3 vObjectPos;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorldPos = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vObjectPos = aPosition;
    vUv = aUv;
    gl_Position = uViewProj * world;
}
)";

// The lit surface model, shared by plain meshes and the soft gels (slimes):
// - metal-rough microfacet specular (GGX, height-correlated Smith) from up to four directional
//   lights, plus an optional clear coat with its own roughness: the wet film on top;
// - image-based light from the prefiltered studio cube: the mip level follows roughness, the
//   reflection strength follows Karis' analytic fit of the split-sum BRDF term;
// - wrap lighting for the diffuse part, the wrapped share tinted by the subsurface colour, and
//   a thickness tint (deeper colour where the view crosses more material, centre versus rim);
// - transmission (clear gels) in three passes: the far wall's reflections (built with
//   LIT_INNER), then the transmittance that multiplies what lies behind (LIT_TRANSMIT, a
//   coloured see-through), then the light the near surface reflects and scatters (uPass 2);
// - optional looks: thin-film pearl sheen, glitter flakes with their own tilted normals, a
//   two-colour swirl in object space, a coloured fresnel rim;
// - an optional dent shade for a soft body whose rest shape is a (half-flattened) ellipsoid:
//   where the surface is pushed in from that shape it darkens and its gloss tightens.
// Colours arrive linear; output is tone mapped (a fitted filmic curve) and gamma encoded.
const char* const kLitFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec3 vObjectPos;
in vec2 vUv;
out vec4 fragColor;

uniform vec3 uCameraPos;
uniform vec4 uBase;          // linear rgb, opacity
uniform vec4 uSubsurface;    // linear deep colour, thickness tint strength
uniform vec4 uSurface;       // roughness, metallic, clear coat, clear coat roughness
uniform vec4 uTranslucency;  // transmission, wrap, back scatter, refraction strength
uniform vec4 uRim;           // linear colour, strength
uniform vec4 uPearl;         // strength, film scale, hue offset, -
uniform vec4 uGlitter;       // cells per unit, flake radius (share of a cell), intensity, tilt
uniform vec3 uGlitterColor;
uniform vec4 uSwirl;         // scale, band softness, twist, amount
uniform vec3 uSwirlColor;
uniform vec4 uDent;          // darkening, inward share of a full dent, gloss tightening, share
                             // below which it is no dent (the whole body sinks a little)
uniform vec4 uDentShape;     // the rest ellipsoid: radius (x, y), depth (z), flattening below
uniform float uTime;
uniform int uLightCount;
uniform vec3 uLightDir[4];    // direction the light travels, unit
uniform vec3 uLightColor[4];  // linear, times intensity
uniform samplerCube uEnv;
uniform float uEnvMaxLod;
uniform float uEnvIntensity;
uniform sampler2D uAlbedoMap;
uniform float uUseAlbedoMap;
uniform float uExposure;
uniform int uPass;  // 0 opaque, 2 the light of a clear gel (added after LIT_TRANSMIT)

const float PI = 3.14159265;

vec3 hash3(vec3 p) {
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yxz + 33.33);
    return fract((p.xxy + p.yxx) * p.zyx);
}

float envLod(float roughness) {
    // Phong exponent that matches GGX alpha = roughness^2; level l was blurred with 4096 / 4^l.
    float a = max(roughness * roughness, 0.002);
    float n = max(2.0 / (a * a) - 2.0, 1.0);
    return clamp(0.5 * log2(4096.0 / n), 0.0, uEnvMaxLod);
}

vec3 env(vec3 dir, float lod) { return textureLod(uEnv, dir, lod).rgb * uEnvIntensity; }

float ggx(float NoH, float a) {
    float a2 = a * a;
    float d = NoH * NoH * (a2 - 1.0) + 1.0;
    return a2 / (PI * d * d);
}

float smithVisibility(float NoV, float NoL, float a) {
    float a2 = a * a;
    float gv = NoL * sqrt(NoV * NoV * (1.0 - a2) + a2);
    float gl = NoV * sqrt(NoL * NoL * (1.0 - a2) + a2);
    return 0.5 / (gv + gl + 1e-5);
}

// Karis' fit of the preintegrated environment BRDF (scale and bias of F0).
vec2 envBrdf(float NoV, float roughness) {
    vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
    vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    vec4 r = roughness * c0 + c1;
    float a004 = min(r.x * r.x, exp2(-9.28 * NoV)) * r.x + r.y;
    return vec2(-1.04, 1.04) * a004 + r.zw;
}

vec3 filmic(vec3 x) {
    // Narkowicz's fit of the ACES curve.
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

float swirlMask(vec3 p) {
    p *= uSwirl.x;
    float r = length(p.xy);
    float ang = uSwirl.z * (r + 0.35 * p.z);
    float c = cos(ang), s = sin(ang);
    p.xy = mat2(c, -s, s, c) * p.xy;
    float w = sin(p.x * 1.3 + 1.9 * sin(p.y * 0.9 + 0.7 * sin(p.x * 1.7 + p.z)) + 0.8 * sin(p.z * 1.1));
    return smoothstep(-uSwirl.y, uSwirl.y, w);
}

void main() {
    vec3 N = normalize(vNormal);
    if (!gl_FrontFacing) N = -N;
    vec3 V = normalize(uCameraPos - vWorldPos);
    float NoV = clamp(dot(N, V), 1e-4, 1.0);
    vec3 R = reflect(-V, N);

    // The dent: how far this point lies inside the body's rest shape, as a share of the way to
    // its centre (0 on the rest surface and outside it). Smooth across the surface, it follows
    // the pushed-in vertices: the deeper the dent, the darker and glossier its hollow.
    float crease = 0.0;
    if (uDent.x > 0.0) {
        vec3 q = vObjectPos / vec3(uDentShape.x,
                                   uDentShape.x * (vObjectPos.y < 0.0 ? uDentShape.z : 1.0),
                                   uDentShape.y);
        crease = uDent.x * smoothstep(uDent.w, uDent.y, 1.0 - length(q));
    }

    vec3 base = uBase.rgb;
    if (uUseAlbedoMap > 0.5) base *= texture(uAlbedoMap, vUv).rgb;
    if (uSwirl.w > 0.0) base = mix(base, uSwirlColor, swirlMask(vObjectPos) * uSwirl.w);
    // Thickness: the view crosses most material at the centre, least at the silhouette.
    float thick = NoV;
    float transmission = clamp(uTranslucency.x, 0.0, 1.0);
#ifdef LIT_TRANSMIT
    // Pass 1 of a clear gel: what lies behind shows through, coloured by the gel (more where it
    // is thicker) and less at grazing angles, where the surface reflects instead.
    vec3 tint = pow(max(base, vec3(0.001)), vec3(0.8 + 2.2 * thick));
    float F = 0.04 + 0.96 * pow(1.0 - NoV, 5.0);
    // A dent in a clear gel: the light behind comes through it deeper in colour and dimmer.
    tint = mix(tint, tint * tint, crease);
    fragColor = vec4(mix(vec3(1.0 - transmission), tint, transmission) * (1.0 - F) *
                     (1.0 - 0.5 * crease), 1.0);
#else
    vec3 body = mix(base, uSubsurface.rgb, uSubsurface.a * thick * thick);

    // A fold holds its gloss tighter: the highlight narrows as it bends into the dent.
    float rough = clamp(uSurface.x * (1.0 - uDent.z * crease), 0.03, 1.0);
    float a = rough * rough;
    float metal = clamp(uSurface.y, 0.0, 1.0);
    float coat = clamp(uSurface.z, 0.0, 1.0);
    float coatRough = clamp(uSurface.w, 0.02, 1.0);
    float coatA = coatRough * coatRough;
    vec3 f0 = mix(vec3(0.04), body, metal);
    float coatF = coat * (0.04 + 0.96 * pow(1.0 - NoV, 5.0));

    vec3 pearl = vec3(1.0);
    if (uPearl.x > 0.0) {
        float t = uPearl.y * (1.0 - NoV) + uPearl.z;
        t += 0.15 * sin(dot(vObjectPos, vec3(1.7, 2.3, 1.1)));
        pearl = mix(vec3(1.0), 0.5 + 0.5 * cos(6.2831 * (t + vec3(0.0, 0.33, 0.67))), uPearl.x);
    }

    float wrap = clamp(uTranslucency.y, 0.0, 1.0);
    vec3 diffuse = vec3(0.0), specular = vec3(0.0), scatter = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        if (i >= uLightCount) break;
        vec3 L = -uLightDir[i];
        vec3 E = uLightColor[i] * PI;
        float NoL = dot(N, L);
        float lit = max(NoL, 0.0);
#ifndef LIT_INNER
        float wrapped = max((NoL + wrap) / (1.0 + wrap), 0.0);
        diffuse += E * (body * lit + uSubsurface.rgb * (wrapped - lit) * 0.8) / PI;
        // Light passing through thin parts toward the viewer.
        float back = pow(clamp(dot(V, -normalize(L + N * 0.4)), 0.0, 1.0), 4.0);
        scatter += E * uSubsurface.rgb * back * uTranslucency.z * (1.0 - 0.5 * thick) / PI;
#endif
        if (lit > 0.0) {
            vec3 H = normalize(L + V);
            // Clamped to 1 as well: a rounding step past 1 would make pow(1 - x, 5) undefined.
            float NoH = clamp(dot(N, H), 0.0, 1.0);
            float VoH = clamp(dot(V, H), 0.0, 1.0);
            vec3 F = f0 + (1.0 - f0) * pow(1.0 - VoH, 5.0);
            specular += E * lit * ggx(NoH, a) * smithVisibility(NoV, lit, a) * F * pearl * (1.0 - coatF);
            if (coat > 0.0) {
                float cF = coat * (0.04 + 0.96 * pow(1.0 - VoH, 5.0));
                specular += E * lit * ggx(NoH, coatA) * smithVisibility(NoV, lit, coatA) * cF;
            }
        }
    }

    vec2 ab = envBrdf(NoV, rough);
    specular += env(R, envLod(rough)) * (f0 * ab.x + ab.y) * pearl * (1.0 - coatF);
    if (coat > 0.0) specular += env(R, envLod(coatRough)) * coatF;
#ifdef LIT_INNER
    // The far wall of a clear gel, seen from inside through the near one: only its reflections
    // show (the soft boxes upside down, as in a glass ball), dimmed.
    vec3 color = specular * transmission * 0.6;
#else
    // Image-based diffuse light: the blurriest level is the cosine-weighted one.
    vec3 irradiance = env(N, uEnvMaxLod - 1.0);
    diffuse += body * irradiance;
    if (uPearl.x > 0.0) {
        // Sheen: the thin film colours the light the surface scatters, strongest off-centre.
        float sheen = uPearl.x * (0.25 + 0.75 * (1.0 - NoV * NoV));
        diffuse = mix(diffuse, diffuse * pearl * 1.6, sheen * 0.6);
    }
    // Glitter: one flake per cell of a lattice in object space (the flakes ride along as the
    // surface deforms), each tilted at random so that it flashes at its own angle.
    vec3 sparkle = vec3(0.0);
    if (uGlitter.z > 0.0) {
        vec3 cp = vObjectPos * uGlitter.x;
        vec3 cell = floor(cp);
        vec3 h = hash3(cell);
        vec3 centre = 0.25 + 0.5 * h;
        float d = length(fract(cp) - centre);
        float size = uGlitter.y * (0.45 + 0.55 * h.y);
        float flake = 1.0 - smoothstep(size * 0.55, size, d);
        if (flake > 0.0) {
            vec3 fn = normalize(N + (hash3(cell + 17.31) - 0.5) * 2.0 * uGlitter.w);
            vec3 fr = reflect(-V, fn);
            float glint = 0.0;
            for (int i = 0; i < 4; ++i) {
                if (i >= uLightCount) break;
                glint += pow(max(dot(fr, -uLightDir[i]), 0.0), 60.0) * dot(uLightColor[i], vec3(0.33));
            }
            vec3 flash = uGlitterColor * (glint * 3.0 + dot(env(fr, 0.0), vec3(0.33)) * 0.6);
            float twinkle = 0.65 + 0.35 * sin(uTime * 2.7 + h.z * 40.0);
            sparkle = flash * flake * uGlitter.z * twinkle;
        }
    }

    vec3 rim = uRim.rgb * uRim.a * pow(1.0 - NoV, 3.0);
    // Less light finds its way into a hollow: the body darkens there, its reflections less so.
    diffuse *= 1.0 - crease;
    scatter *= 1.0 - crease;
    specular *= 1.0 - mix(0.5, 0.85, metal) * crease;  // a metal has only its reflections
    vec3 color = diffuse * (1.0 - metal) * (1.0 - coatF) + specular + scatter + rim + sparkle;
    if (uPass == 2) {
        // Pass 2 of a clear gel: little colour of its own, since most of its body is what lies
        // behind (pass 1). The environment seen through it is bent and takes the deep colour.
        color -= diffuse * (1.0 - metal) * (1.0 - coatF) * transmission;
        vec3 T = refract(-V, N, 0.75);
        vec3 deep = pow(max(base, vec3(0.001)), vec3(1.0 + 2.0 * thick));
        color += env(T, 2.0) * deep * transmission * uTranslucency.w;
    }
#endif
    color = filmic(color * uExposure);
    color = pow(color, vec3(1.0 / 2.2));
    fragColor = vec4(color, 1.0);
#endif
}
)";

// Quads: interface images and text, world sprites and particles. Colours are sRGB as authored;
// textures hold premultiplied alpha; output is premultiplied.
const char* const kQuadVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* const kQuadFragment = R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTexture;
uniform int uMode;  // 0 premultiplied RGBA texture, 1 coverage in red (glyphs), 2 soft disc
void main() {
    vec4 c = vec4(vColor.rgb * vColor.a, vColor.a);
    if (uMode == 1) {
        c *= texture(uTexture, vUv).r;
    } else if (uMode == 2) {
        float d = length(vUv * 2.0 - 1.0);
        c *= 1.0 - smoothstep(0.55, 1.0, d);
    } else {
        c *= texture(uTexture, vUv);
    }
    fragColor = c;
}
)";

}  // namespace engine::shaders
