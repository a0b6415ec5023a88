/*
 * Draws one frame of a scene graph with OpenGL into an off-screen framebuffer and copies the
 * result into a framebuffer the caller names. A cached draw list, rebuilt when the engine's
 * structure version changes, is turned each frame into per-frame lists: opaque meshes, see-through
 * meshes and world quads. Opaque meshes are drawn first and see-through things after them, sorted;
 * the interface canvases then go over both as batched quads. GL state such as the bound textures,
 * front-face winding and per-program uniforms carries over from one pass to the next, so the order
 * of calls in render matters. The GL context has to be current from creation to destruction.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>

#include "engine/mesh/mesh_filter.h"
#include "engine/particles/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/font.h"
#include "engine/render/font_asset.h"
#include "engine/render/gl_program.h"
#include "engine/render/gpu_cache.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shaders.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_walk.h"
#include "engine/ui/widgets.h"

namespace engine {

namespace {

// Approximates the sRGB curve with a plain power of 2.2, so 0.5 becomes about 0.218. Negative
// channels are raised to 0 first because pow of a negative base is undefined; values above 1 pass
// through and grow.
glm::vec3 toLinear(const glm::vec3& c) {
    return glm::pow(glm::max(c, glm::vec3(0.0f)), glm::vec3(2.2f));
}

// Clamps before scaling, so out-of-range colours saturate instead of wrapping in the cast. lround
// rounds halves away from zero: 0.5 gives 127.5 and so 128. A NaN comes out as 0, since fmax
// returns its other argument.
uint8_t unorm8(float v) {
    return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f));
}

// The parameter names materials use (the game's gel looks list them); looked up with these
// strings so that a frame builds no key.
const std::string kSubsurface = "subsurface";
const std::string kSurface = "surface";
const std::string kTranslucency = "translucency";
const std::string kRim = "rim";
const std::string kPearl = "pearl";
const std::string kGlitter = "glitter";
const std::string kGlitterColor = "glitterColor";
const std::string kSwirl = "swirl";
const std::string kSwirlColor = "swirlColor";
const std::string kDent = "dent";
const std::string kDentShape = "dentShape";

// Returns by value, so a caller may pass a temporary as the fallback. The lookup never adds a key
// to the material.
glm::vec4 param(const Material& m, const std::string& key, const glm::vec4& fallback) {
    auto it = m.params.find(key);
    return it == m.params.end() ? fallback : it->second;
}

// The larger of the translucency parameter's x and the colour's missing alpha: a colour alpha of
// 0.7 with no translucency gives 0.3. collectEntry sends a mesh to the see-through passes when
// this is above 0, and setMaterialUniforms hands the same number to the shader, so the two agree.
float transmissionOf(const Material& m) {
    return std::fmax(param(m, kTranslucency, glm::vec4(0.0f)).x, 1.0f - m.color.a);
}

// Rectangles are x, y, width, height. For example (0, 0, 100, 50) and (80, 20, 60, 60) meet in
// (80, 20, 20, 30). Rectangles that do not meet give a width or height of 0, never a negative one,
// which uiTree reads as nothing visible.
glm::vec4 intersectRect(const glm::vec4& a, const glm::vec4& b) {
    float x0 = std::fmax(a.x, b.x), y0 = std::fmax(a.y, b.y);
    float x1 = std::fmin(a.x + a.z, b.x + b.z), y1 = std::fmin(a.y + a.w, b.y + b.w);
    return {x0, y0, std::fmax(x1 - x0, 0.0f), std::fmax(y1 - y0, 0.0f)};
}

// Built once on first use and kept for the life of the program, so a MeshItem can hold its address
// as it holds that of a renderer's own material.
const Material& defaultMaterial() {
    static const Material m = [] {
        Material d;
        d.name = "Default";
        d.color = glm::vec4(0.8f, 0.8f, 0.8f, 1.0f);
        return d;
    }();
    return m;
}

}  // namespace

Renderer::Renderer() = default;

// Also runs when init fails, because create then drops the half-made renderer. GL ignores the name
// 0 in these delete calls, which is why the arrays of names can be passed whole.
Renderer::~Renderer() {
    // Caches free their GL objects first; the context is still current.
    meshes_.reset();
    textures_.reset();
    GLuint rbs[2] = {colorRb_, depthRb_};
    glDeleteRenderbuffers(2, rbs);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    if (resolveRb_) glDeleteRenderbuffers(1, &resolveRb_);
    GLuint tex[3] = {envTexture_, whiteTexture_, atlasTexture_};
    glDeleteTextures(3, tex);
    for (auto& slot : labelFonts_)
        if (slot->atlas) glDeleteTextures(1, &slot->atlas);
    if (quadVao_) glDeleteVertexArrays(1, &quadVao_);
    GLuint bufs[2] = {quadVbo_, quadIbo_};
    glDeleteBuffers(2, bufs);
}

// On failure gives null, with the reason in error where init had one to give. init makes GL calls,
// so the context must already be current here.
std::unique_ptr<Renderer> Renderer::create(std::string* error, int samples) {
    std::unique_ptr<Renderer> r(new Renderer());
    if (!r->init(error, samples)) return nullptr;
    return r;
}

// Builds what lasts across frames: programs, environment cube, white texture, default font atlas,
// quad buffers and caches. The version comes first so that an unsuitable context gets a readable
// message rather than a shader error; it is held as major times ten plus minor, so 33 prints as
// 3.3. Size-dependent storage is left to ensureTarget.
bool Renderer::init(std::string* error, int samples) {
    int version = gl::contextVersion();
    bool desktop = gl::isDesktopGl();
    if ((desktop && version < 33) || (!desktop && version < 30)) {
        if (error)
            *error = std::string("the GL context offers ") + (desktop ? "OpenGL " : "OpenGL ES ") +
                     std::to_string(version / 10) + "." + std::to_string(version % 10) +
                     "; the renderer needs OpenGL ES 3.0 or OpenGL 3.3";
        return false;
    }
    const char* variantNames[3] = {"lit", "lit (transmittance)", "lit (inner wall)"};
    const char* variantDefines[3] = {"", "#define LIT_TRANSMIT 1\n", "#define LIT_INNER 1\n"};
    // The same shader source is built three times with different defines. The drawing passes pick
    // a program by its index in lit_, so the order of these two arrays has to match the kLit
    // constants.
    for (int v = 0; v < 3; ++v) {
        LitProgram& lp = lit_[v];
        lp.program = std::make_unique<gl::Program>();
        if (!lp.program->build(variantNames[v], shaders::kLitVertex, shaders::kLitFragment, error,
                               variantDefines[v]))
            return false;
        GLuint p = lp.program->id();
        auto u = [p](const char* n) { return glGetUniformLocation(p, n); };
        // The list fills the struct by position: moving a name here without moving its field sends
        // values to the wrong uniform. A uniform that a variant does not use has location -1,
        // which glUniform calls ignore, so the same setters serve all three programs.
        lp.u = {u("uModel"),        u("uViewProj"),   u("uNormalMatrix"), u("uCameraPos"),
                u("uBase"),         u("uSubsurface"), u("uSurface"),      u("uTranslucency"),
                u("uRim"),          u("uPearl"),      u("uGlitter"),      u("uGlitterColor"),
                u("uSwirl"),        u("uSwirlColor"), u("uTime"),         u("uLightCount"),
                u("uLightDir"),     u("uLightColor"), u("uEnv"),          u("uEnvMaxLod"),
                u("uEnvIntensity"), u("uAlbedoMap"),  u("uUseAlbedoMap"), u("uExposure"),
                u("uPass"),         u("uDent"),       u("uDentShape")};
    }
    quad_ = std::make_unique<gl::Program>();
    if (!quad_->build("quad", shaders::kQuadVertex, shaders::kQuadFragment, error)) return false;
    quadU_ = {glGetUniformLocation(quad_->id(), "uViewProj"),
              glGetUniformLocation(quad_->id(), "uTexture"),
              glGetUniformLocation(quad_->id(), "uMode")};

    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A request for 8 samples on a context that offers 4 gives 4, and a negative one gives 0. One
    // sample is folded into 0 so that the rest of the code has a single test, samples_ > 0, for
    // whether a resolve target is needed.
    samples_ = std::clamp(samples, 0, std::max(0, static_cast<int>(maxSamples)));
    if (samples_ == 1) samples_ = 0;

    // Environment: a prefiltered cube, one mip level per roughness step.
    const EnvironmentCube& cube = studioEnvironmentCube();
    glGenTextures(1, &envTexture_);
    glBindTexture(GL_TEXTURE_CUBE_MAP, envTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Each level's data holds its six faces one after another, four half floats to a texel. For a
    // cube of size 128, level 2 is 32 texels wide, and face 3 starts at element 3 * 32 * 32 * 4 =
    // 12288.
    for (int level = 0; level < cube.levels; ++level) {
        int s = cube.size >> level;
        const uint16_t* data = cube.data[static_cast<size_t>(level)].data();
        for (int face = 0; face < 6; ++face)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), level,
                         GL_RGBA16F, s, s, 0, GL_RGBA, GL_HALF_FLOAT,
                         data + static_cast<size_t>(face) * s * s * 4);
    }
    // The chain may stop before the 1x1 level. Without this limit GL would expect the remaining
    // levels and treat the texture as incomplete under a mipmapped filter.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, cube.levels - 1);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    // ES 3.0 filters across cube faces always; desktop GL only when asked.
#ifdef GL_TEXTURE_CUBE_MAP_SEAMLESS
    if (desktop) glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
#endif
    envMaxLod_ = static_cast<float>(cube.levels - 1);

    // One white texel, bound wherever a draw has no texture of its own and passed to the texture
    // cache as the fallback, so that untextured things take the same path as textured ones.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    defaultFontPath_ = Font::defaultPath();
    // A missing font does not fail the set-up: fontError_ keeps the reason, which drawText logs
    // when it first has text to draw. The atlas texture is made either way, with undefined
    // contents when there is no font.
    font_ = Font::open(defaultFontPath_, &fontError_);
    glGenTextures(1, &atlasTexture_);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasSize, Font::kAtlasSize, 0, GL_RED,
                 GL_UNSIGNED_BYTE, font_ ? font_->atlasPixels() : nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (font_) {
        // The whole atlas has just been sent, so its rows are marked as uploaded; otherwise the
        // first uploadAtlas could send them again.
        font_->markUploaded();
        atlasGeneration_ = font_->generation();
    }

    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glGenBuffers(1, &quadIbo_);
    // The vertex array records the attribute layout and the index buffer binding. flushQuads
    // therefore needs only to bind it before filling or drawing with quadIbo_, but has to bind
    // quadVbo_ itself, because the array buffer binding is not part of that state.
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
    const GLsizei stride = sizeof(QuadVertex);
    glEnableVertexAttribArray(gl::kPosition);
    glVertexAttribPointer(gl::kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(QuadVertex, position)));
    glEnableVertexAttribArray(gl::kUv);
    glVertexAttribPointer(gl::kUv, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(QuadVertex, uv)));
    glEnableVertexAttribArray(gl::kColor);
    // Colours travel as four bytes and are normalised by GL, so 255 reaches the shader as 1.0.
    // This undoes the scaling in unorm8.
    glVertexAttribPointer(gl::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(QuadVertex, color)));
    glBindVertexArray(0);

    meshes_ = std::make_unique<MeshCache>(nullptr);
    textures_ = std::make_unique<TextureCache>(nullptr);

    // Starting capacities. These lists are cleared and refilled from frame to frame, and a cleared
    // vector keeps its memory, so a scene of steady size soon stops allocating.
    opaque_.reserve(64);
    transmissiveMeshes_.reserve(16);
    translucent_.reserve(1024);
    worldQuads_.reserve(1024);
    particles_.reserve(1024);
    quadVerts_.reserve(4096);
    quadBatches_.reserve(256);
    canvases_.reserve(16);
    glyphs_.reserve(1024);

    // GL calls report failure only through the error queue, so it is read once after the last
    // set-up call, and an error from a call above still fails init.
    std::string glErr = gl::drainErrors();
    if (!glErr.empty()) {
        if (error) *error = "GL errors while setting up the renderer: " + glErr;
        return false;
    }
    return true;
}

// Storage is made again only when the size changes; the test of fbo_ lets the first call through
// whatever the stored size is. The object names are made once and reused, so a resize replaces the
// memory behind them.
void Renderer::ensureTarget(int width, int height) {
    if (width == targetWidth_ && height == targetHeight_ && fbo_) return;
    targetWidth_ = width;
    targetHeight_ = height;
    if (!fbo_) glGenFramebuffers(1, &fbo_);
    if (!colorRb_) glGenRenderbuffers(1, &colorRb_);
    if (!depthRb_) glGenRenderbuffers(1, &depthRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
    // Colour and depth must have the same sample count, or the framebuffer is incomplete. With
    // samples_ at 0 this call gives ordinary single-sampled storage, so both cases share it.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, width,
                                     height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    // A multisampled picture reaches the window through a plain one of the same format: GL ES
    // resolves only between identical formats, and the window's may differ.
    if (samples_ > 0) {
        if (!resolveFbo_) glGenFramebuffers(1, &resolveFbo_);
        if (!resolveRb_) glGenRenderbuffers(1, &resolveRb_);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveRb_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  resolveRb_);
    }
}

namespace {

// Drawn this frame: active, and neither it nor an ancestor on its way out.
bool live(const SceneObject& o, const Component& c) {
    // Tested per entry each frame rather than while the draw list is built, because the list
    // outlives the frame and these flags are read fresh here.
    if (!o.activeInHierarchy() || c.destroyed() || !c.enabled()) return false;
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->pendingDestroy()) return false;
    return true;
}

}  // namespace

// The list holds raw object and component pointers, so it relies on the structure version changing
// whenever an object or component comes or goes. The engine's address is part of the key as well,
// since two engines may have equal version numbers.
void Renderer::refreshDrawList(Engine& engine) {
    if (drawListEngine_ == &engine && drawListVersion_ == engine.structureVersion()) return;
    drawListEngine_ = &engine;
    drawListVersion_ = engine.structureVersion();
    drawList_.clear();
    for (auto& r : engine.roots())
        r->walk([&](SceneObject& o) {
            for (auto& c : o.components()) {
                Component* comp = c.get();
                // The first type that matches decides, so a component makes at most one entry.
                // Components of other types are left out, which spares later frames the walk over
                // the whole scene.
                if (componentCast<Light>(comp))
                    drawList_.push_back({&o, comp, DrawKind::Light});
                else if (componentCast<MeshRenderer>(comp))
                    drawList_.push_back({&o, comp, DrawKind::Mesh});
                else if (componentCast<ParticleSystem>(comp))
                    drawList_.push_back({&o, comp, DrawKind::Particles});
                else if (componentCast<SpriteRenderer>(comp))
                    drawList_.push_back({&o, comp, DrawKind::Sprite});
            }
        });
}

void Renderer::gatherLights() {
    for (const DrawEntry& d : drawList_) {
        // Four is the number of direction and colour slots that setFrameUniforms sends. Live
        // lights beyond the fourth are ignored, in draw list order. collectScene sets lightCount_
        // to 0 first; without that, lights would pile up from frame to frame.
        if (d.kind != DrawKind::Light || !live(*d.object, *d.component) || lightCount_ >= 4)
            continue;
        auto* l = static_cast<Light*>(d.component);
        // A light shines along its object's +z axis, so this is the direction the light travels,
        // not the direction towards it.
        glm::vec3 dir = d.object->transform().rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
        lightDir_[lightCount_] = glm::normalize(dir);
        lightColor_[lightCount_] = toLinear(l->color) * std::fmax(l->intensity, 0.0f);
        ++lightCount_;
    }
}

// Turns one draw list entry into items for this frame. A mesh goes to opaque_, or to
// transmissiveMeshes_ with a matching record in translucent_; particles and sprites become world
// quads, which always have such a record. The last branch takes whatever is neither light, mesh
// nor particles as a sprite, so a new DrawKind needs its own branch before it.
void Renderer::collectEntry(const DrawEntry& d, const glm::vec3& camPos,
                            const glm::vec3& camForward) {
    if (d.kind == DrawKind::Light || !live(*d.object, *d.component)) return;
    SceneObject& o = *d.object;
    Component* comp = d.component;
    {
        if (d.kind == DrawKind::Mesh) {
            auto* mr = static_cast<MeshRenderer*>(comp);
            MeshFilter* mf = o.GetComponent<MeshFilter>();
            if (!mf || !mf->sharedMesh) return;
            const Material* material = mr->material ? mr->material.get() : &defaultMaterial();
            Mesh& mesh = *mf->sharedMesh;
            if (material->needsTangents) {
                // From now on a soft body makes them each frame; this frame, if it has none
                // yet, the mesh's own solve.
                mesh.tangentsWanted = true;
                // Tangents are solved when their count differs from the vertex count, and only if
                // there is a normal for each vertex. A mesh with 300 vertices, 300 normals and no
                // tangents is solved here; one without normals is left alone. This comes before
                // the cache lookup so that the lookup sees the new data.
                if (mesh.tangents.size() != mesh.vertices.size() &&
                    mesh.normals.size() == mesh.vertices.size()) {
                    mesh.RecalculateTangents();
                    mesh.markVerticesChanged();
                }
            }
            // The item keeps this pointer until the mesh is drawn, after further lookups have been
            // made, so cache entries must stay where they are during a frame. The sweep that frees
            // dead ones waits for endPicture.
            const MeshCache::Entry* entry = meshes_->get(mf->sharedMesh, material->needsTangents);
            if (!entry) return;
            MeshItem item;
            item.entry = entry;
            item.material = material;
            item.model = o.transform().localToWorldMatrix();
            glm::vec3 centre =
                glm::vec3(item.model * glm::vec4(mf->sharedMesh->bounds.center, 1.0f));
            // Depth is the distance along the view direction, not the straight distance. With the
            // camera at the origin looking along +z, a centre at (5, 0, 10) has depth 10. A mesh
            // is sorted by this one point, the centre of its bounds.
            item.depth = glm::dot(centre - camPos, camForward);
            item.transmissive = transmissionOf(*item.material) > 0.0f;
            if (item.transmissive) {
                // The index is the size of the list before the push below, which is the slot the
                // item is about to take. Swapping the two pushes would make the record point one
                // past its mesh.
                translucent_.push_back(
                    {0, item.depth, static_cast<uint32_t>(transmissiveMeshes_.size()), true});
                transmissiveMeshes_.push_back(item);
            } else {
                opaque_.push_back(item);
            }
        } else if (d.kind == DrawKind::Particles) {
            auto* ps = static_cast<ParticleSystem*>(comp);
            // Particles without a texture are drawn as discs over the white texel, so their look
            // comes from the particle colour alone. All of a system's particles use sorting order
            // 0.
            GLuint tex = ps->texture ? textures_->get(ps->texture, whiteTexture_) : whiteTexture_;
            QuadMode mode = ps->texture ? QuadMode::Texture : QuadMode::Disc;
            for (const Particle& p : ps->particles())
                addBillboard(p.position, p.size, p.color, 0, tex, mode, camPos, camForward);
        } else {
            auto* sr = static_cast<SpriteRenderer*>(comp);
            const Sprite* s = sr->sprite.get();
            if (!s || !s->texture) return;
            const Texture& t = *s->texture;
            // A sprite whose w is 0 stands for the whole texture, and w alone decides this for the
            // height and the origin too. The check that follows rejects empty sizes before they
            // are used as divisors.
            int w = s->w > 0 ? s->w : t.width, h = s->w > 0 ? s->h : t.height;
            if (w <= 0 || h <= 0 || t.width <= 0 || t.height <= 0) return;
            // Converts pixels to world units, with 100 pixels to a unit when the sprite gives no
            // usable value. A sprite 200 pixels wide then spans 2 units, and half.x is 1.
            float ppu = s->pixelsPerUnit > 0.0f ? s->pixelsPerUnit : 100.0f;
            glm::vec2 half(static_cast<float>(w) / ppu * 0.5f, static_cast<float>(h) / ppu * 0.5f);
            glm::mat4 model = o.transform().localToWorldMatrix();
            WorldQuad q;
            q.texture = spriteTexture(s);
            q.mode = QuadMode::Texture;
            // The region as fractions of the texture: 64 pixels starting at x = 128 in a texture
            // 256 wide run from 0.5 to 0.75.
            glm::vec2 uv0(static_cast<float>(s->w > 0 ? s->x : 0) / static_cast<float>(t.width),
                          static_cast<float>(s->w > 0 ? s->y : 0) / static_cast<float>(t.height));
            glm::vec2 uv1 = uv0 + glm::vec2(static_cast<float>(w) / static_cast<float>(t.width),
                                            static_cast<float>(h) / static_cast<float>(t.height));
            const glm::vec2 corners[4] = {
                {-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
            const glm::vec2 uvs[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
            for (int k = 0; k < 4; ++k) {
                q.v[k].position = glm::vec3(model * glm::vec4(corners[k], 0.0f, 1.0f));
                q.v[k].uv = uvs[k];
                for (int ch = 0; ch < 4; ++ch)
                    q.v[k].color[ch] = unorm8(sr->color[ch]);
            }
            // The quad is centred on the object's origin, so the translation column of the matrix
            // is its centre and no corner average is needed for the depth.
            glm::vec3 centre = glm::vec3(model[3]);
            translucent_.push_back({sr->sortingOrder, glm::dot(centre - camPos, camForward),
                                    static_cast<uint32_t>(worldQuads_.size()), false});
            worldQuads_.push_back(q);
        }
    }
}

// Relies on camRight_ and camUp_, which viewThrough sets, so the view must be taken before the
// scene is collected. A size of 2 puts the corners one unit either way from the position. The quad
// is stored in worldQuads_ and gets its place in the drawing order from the record in
// translucent_.
void Renderer::addBillboard(const glm::vec3& position, float size, const glm::vec4& color,
                            int order, GLuint texture, QuadMode mode, const glm::vec3& camPos,
                            const glm::vec3& camForward) {
    // A square facing the camera (in its plane), `size` across.
    float h = size * 0.5f;
    WorldQuad q;
    q.texture = texture;
    q.mode = mode;
    glm::vec3 rx = camRight_ * h, uy = camUp_ * h;
    q.v[0].position = position - rx - uy;
    q.v[1].position = position + rx - uy;
    q.v[2].position = position + rx + uy;
    q.v[3].position = position - rx + uy;
    q.v[0].uv = {0, 0};
    q.v[1].uv = {1, 0};
    q.v[2].uv = {1, 1};
    q.v[3].uv = {0, 1};
    for (auto& v : q.v)
        for (int ch = 0; ch < 4; ++ch)
            v.color[ch] = unorm8(color[ch]);
    translucent_.push_back({order, glm::dot(position - camPos, camForward),
                            static_cast<uint32_t>(worldQuads_.size()), false});
    worldQuads_.push_back(q);
}

GLuint Renderer::spriteTexture(const Sprite* s) {
    // An image without a sprite becomes a plain rectangle in its own colour.
    if (!s) return whiteTexture_;
    return textures_->get(s->texture, whiteTexture_);
}

// Writes to the program in use, so drawMesh selects the program before calling this. Colours are
// converted to linear light, while their alpha and the parameters that are not colours go through
// unchanged.
void Renderer::setMaterialUniforms(const LitProgram& program, const Material& m) {
    const LitUniforms& u = program.u;
    glm::vec4 c = m.color;
    glm::vec3 base = toLinear(glm::vec3(c));
    glUniform4f(u.base, base.r, base.g, base.b, c.a);
    // Without a subsurface parameter the material's own colour is used with a fourth component of
    // 0.
    glm::vec4 sub = param(m, kSubsurface, glm::vec4(glm::vec3(c), 0.0f));
    glm::vec3 subLin = toLinear(glm::vec3(sub));
    glUniform4f(u.subsurface, subLin.r, subLin.g, subLin.b, sub.a);
    glm::vec4 surf = param(m, kSurface, glm::vec4(0.5f, 0.0f, 0.0f, 0.1f));
    glUniform4fv(u.surface, 1, glm::value_ptr(surf));
    glm::vec4 tr = param(m, kTranslucency, glm::vec4(0.0f));
    // The stored x is replaced by the combined transmission, so a material that is see-through
    // only by its colour's alpha also passes light.
    tr.x = transmissionOf(m);
    glUniform4fv(u.translucency, 1, glm::value_ptr(tr));
    glm::vec4 rim = param(m, kRim, glm::vec4(0.0f));
    glm::vec3 rimLin = toLinear(glm::vec3(rim));
    glUniform4f(u.rim, rimLin.r, rimLin.g, rimLin.b, rim.a);
    glUniform4fv(u.pearl, 1, glm::value_ptr(param(m, kPearl, glm::vec4(0.0f))));
    glUniform4fv(u.glitter, 1, glm::value_ptr(param(m, kGlitter, glm::vec4(0.0f))));
    glm::vec3 gc = toLinear(glm::vec3(param(m, kGlitterColor, glm::vec4(1.0f))));
    glUniform3f(u.glitterColor, gc.r, gc.g, gc.b);
    glUniform4fv(u.swirl, 1, glm::value_ptr(param(m, kSwirl, glm::vec4(0.0f))));
    glm::vec3 sc = toLinear(glm::vec3(param(m, kSwirlColor, glm::vec4(1.0f))));
    glUniform3f(u.swirlColor, sc.r, sc.g, sc.b);
    glUniform4fv(u.dent, 1, glm::value_ptr(param(m, kDent, glm::vec4(0.0f))));
    glUniform4fv(u.dentShape, 1, glm::value_ptr(param(m, kDentShape, glm::vec4(1.0f))));
    GLuint albedo = m.texture ? textures_->get(m.texture, whiteTexture_) : whiteTexture_;
    // Unit 1 is the unit setFrameUniforms gives to uAlbedoMap; unit 2 holds the environment cube
    // and unit 0 serves the quads. Keeping them apart lets the cube stay bound while meshes change
    // their textures.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, albedo);
    glUniform1f(u.useAlbedoMap, m.texture ? 1.0f : 0.0f);
}

// Uniform values belong to a program and last until they are set again, so these are sent once per
// program and frame and not for each mesh. drawOpaque does it for all the lit variants, including
// those that only drawClearMesh uses.
void Renderer::setFrameUniforms(const LitProgram& program, const glm::mat4& viewProj,
                                const glm::vec3& camPos) {
    const LitUniforms& u = program.u;
    glUseProgram(program.program->id());
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3f(u.cameraPos, camPos.x, camPos.y, camPos.z);
    glUniform1f(u.time, time_);
    glUniform1i(u.lightCount, lightCount_);
    // Both arrays are sent whole. lightCount_ says how many slots belong to this frame; the rest
    // may still hold lights of an earlier one.
    glUniform3fv(u.lightDir, 4, glm::value_ptr(lightDir_[0]));
    glUniform3fv(u.lightColor, 4, glm::value_ptr(lightColor_[0]));
    glUniform1i(u.env, 2);
    glUniform1i(u.albedoMap, 1);
    glUniform1f(u.envMaxLod, envMaxLod_);
    glUniform1f(u.envIntensity, 1.0f);
    glUniform1f(u.exposure, 1.0f);
}

// Draws with whatever blending, depth and culling state the caller has set. A clear mesh comes
// through here three times in a frame with different programs, so it adds three draw calls to the
// statistics.
void Renderer::drawMesh(const MeshItem& item, LitProgram& program, int pass) {
    const auto* e = static_cast<const MeshCache::Entry*>(item.entry);
    const LitUniforms& u = program.u;
    glUseProgram(program.program->id());
    glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(item.model));
    // The inverse transpose keeps normals at right angles to the surface under uneven scaling. A
    // scale of (2, 1, 1) gives the diagonal (0.5, 1, 1), where the model matrix itself would tilt
    // them.
    glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, glm::value_ptr(normal));
    setMaterialUniforms(program, *item.material);
    glUniform1i(u.pass, pass);
    glBindVertexArray(e->vao);
    glDrawElements(GL_TRIANGLES, e->indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
    stats_.triangles += e->indexCount / 3;
}

// Corners go round from (p0.x, p0.y), matching the index pattern in flushQuads. Each quad takes
// exactly four vertices, which is why the vertex count divided by four is the new quad's number.
void Renderer::addQuad(std::vector<QuadVertex>& verts, std::vector<QuadBatch>& batches,
                       GLuint texture, QuadMode mode, const glm::ivec4& scissor,
                       const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& uv0,
                       const glm::vec2& uv1, const glm::vec4& color) {
    uint32_t index = static_cast<uint32_t>(verts.size() / 4);
    QuadVertex v[4];
    v[0].position = {p0.x, p0.y, 0.0f};
    v[1].position = {p1.x, p0.y, 0.0f};
    v[2].position = {p1.x, p1.y, 0.0f};
    v[3].position = {p0.x, p1.y, 0.0f};
    v[0].uv = uv0;
    v[1].uv = {uv1.x, uv0.y};
    v[2].uv = uv1;
    v[3].uv = {uv0.x, uv1.y};
    for (auto& q : v)
        for (int ch = 0; ch < 4; ++ch)
            q.color[ch] = unorm8(color[ch]);
    verts.insert(verts.end(), v, v + 4);
    if (!batches.empty()) {
        QuadBatch& b = batches.back();
        // Only the last batch is considered, so merging never changes the drawing order. Three
        // glyphs in a row from one atlas make one batch of three; an image with another texture
        // between them splits it, since it has to be drawn between them.
        if (b.texture == texture && b.mode == mode && b.scissor == scissor &&
            b.firstQuad + b.quadCount == index) {
            ++b.quadCount;
            return;
        }
    }
    batches.push_back({texture, mode, scissor, index, 1});
}

// Uploads all vertices once, then makes one draw call for each batch. Blending, depth and culling
// are the caller's business; the scissor test is set here for each batch and left off.
void Renderer::flushQuads(const std::vector<QuadVertex>& verts,
                          const std::vector<QuadBatch>& batches, const glm::mat4& viewProj) {
    if (batches.empty()) return;
    size_t quads = verts.size() / 4;
    stats_.quads += static_cast<int>(quads);
    glBindVertexArray(quadVao_);
    // Capacity at least doubles: 1500 quads when 1000 are indexed gives room for 2000. Quad 2 gets
    // the indices 8, 9, 10, 8, 10, 11. The upload reaches quadIbo_ through the vertex array bound
    // above, so that binding has to come first.
    if (quads > quadIboQuads_) {
        // Grows rarely (more quads than ever before); the index pattern is the same for all.
        size_t want = std::max<size_t>(quads, quadIboQuads_ * 2);
        std::vector<uint32_t> idx(want * 6);
        for (size_t q = 0; q < want; ++q) {
            uint32_t b = static_cast<uint32_t>(q * 4);
            uint32_t* o = &idx[q * 6];
            o[0] = b, o[1] = b + 1, o[2] = b + 2, o[3] = b, o[4] = b + 2, o[5] = b + 3;
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
        quadIboQuads_ = want;
    }
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    size_t bytes = verts.size() * sizeof(QuadVertex);
    if (bytes > quadVboCapacity_) quadVboCapacity_ = std::max(bytes, quadVboCapacity_ * 2);
    // Orphaned before every fill: the driver hands out fresh storage while draws still queued
    // on a tiled GPU read the old, instead of making us wait for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadVboCapacity_), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), verts.data());

    glUseProgram(quad_->id());
    glUniformMatrix4fv(quadU_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1i(quadU_.texture, 0);
    glActiveTexture(GL_TEXTURE0);
    // The mode lives in the program and may be left over from an earlier flush, so the first batch
    // always sets it; after that it is sent only when it changes.
    int mode = -1;
    for (const QuadBatch& b : batches) {
        // A negative scissor width marks an unclipped batch, as in the ivec4(-1) that uiTree and
        // drawTranslucent use.
        if (b.scissor.z >= 0) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(b.scissor.x, b.scissor.y, b.scissor.z, b.scissor.w);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, b.texture);
        if (static_cast<int>(b.mode) != mode) {
            mode = static_cast<int>(b.mode);
            glUniform1i(quadU_.mode, mode);
        }
        // With an index buffer bound, the pointer argument is a byte offset. A batch starting at
        // quad 3 begins at 3 * 6 * 4 = 72 bytes.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quadCount * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(b.firstQuad) * 6 *
                                                     sizeof(uint32_t)));
        ++stats_.drawCalls;
    }
    // Left on, the scissor test would also cut later unclipped drawing and the blits in
    // resolveInto.
    glDisable(GL_SCISSOR_TEST);
}

// Sends whole atlas rows from dirtyTop up to but not including dirtyBottom: 40 and 56 mean 16
// rows. The alignment of 1 matters because a pixel is one byte and the rows are read as tightly
// packed.
static void uploadDirtyRows(Font* font, GLuint texture) {
    if (!font || font->dirtyBottom() <= font->dirtyTop()) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int top = font->dirtyTop(), rows = font->dirtyBottom() - font->dirtyTop();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, Font::kAtlasSize, rows, GL_RED, GL_UNSIGNED_BYTE,
                    font->atlasPixels() + static_cast<size_t>(top) * Font::kAtlasSize);
    font->markUploaded();
}

// Has to run between laying out text and drawing it: layout can add glyphs to an atlas in memory,
// and the quads that sample them need those rows in GL first.
void Renderer::uploadAtlas() {
    uploadDirtyRows(font_.get(), atlasTexture_);
    for (auto& slot : labelFonts_)
        uploadDirtyRows(slot->font.get(), slot->atlas);
}

// Finds or opens the face for a label. Null means that the default face is to be used, whether the
// label names none, names the default one, or names a file that could not be opened.
Renderer::FontSlot* Renderer::fontFor(const FontAsset* asset) {
    // Compared with the default face's path as it was at start-up: no text is built per label.
    if (!asset || asset->path.empty() || asset->path == defaultFontPath_) return nullptr;
    for (auto& slot : labelFonts_)
        if (slot->path == asset->path) return slot->font ? slot.get() : nullptr;
    auto slot = std::make_unique<FontSlot>();
    slot->path = asset->path;
    std::string error;
    slot->font = Font::open(asset->path, &error);
    // The failed slot is kept, with no font in it, so that later labels with the same path find it
    // and neither open the file nor log again.
    if (!slot->font) {
        if (engine_)
            engine_->log("renderer: font " + asset->name + ": " + error +
                         "; drawn with "
                         "the default face");
        labelFonts_.push_back(std::move(slot));
        return nullptr;
    }
    glGenTextures(1, &slot->atlas);
    glBindTexture(GL_TEXTURE_2D, slot->atlas);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasSize, Font::kAtlasSize, 0, GL_RED,
                 GL_UNSIGNED_BYTE, slot->font->atlasPixels());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    slot->font->markUploaded();
    // Slots are held through unique_ptr, so a FontSlot keeps its address when the vector grows and
    // the pointer returned below stays good.
    labelFonts_.push_back(std::move(slot));
    return labelFonts_.back().get();
}

// Every face's generation added up: it changes when any atlas is emptied or a face is opened.
uint64_t Renderer::fontGenerations() const {
    // A slot whose font failed to open counts as 1, so adding it changes the sum too, and
    // drawCanvas then lays the canvas out once more.
    uint64_t sum = font_ ? font_->generation() : 0;
    for (const auto& slot : labelFonts_)
        sum += slot->font ? slot->font->generation() : 1;
    return sum;
}

// Draws the object's enabled RawImage and Image components in component order. The rectangle is x,
// y, width, height in screen pixels with y upwards. Button states change local copies of the
// sprite and colour, so the components keep their own values.
void Renderer::drawImage(SceneObject& o, const glm::vec4& rect, const glm::ivec4& scissor) {
    for (auto& c : o.components()) {
        Component* comp = c.get();
        if (comp->destroyed() || !comp->enabled()) continue;
        if (auto* raw = componentCast<RawImage>(comp)) {
            GLuint tex = raw->texture ? textures_->get(raw->texture, whiteTexture_) : whiteTexture_;
            addQuad(quadVerts_, quadBatches_, tex, QuadMode::Texture, scissor, {rect.x, rect.y},
                    {rect.x + rect.z, rect.y + rect.w}, {0, 0}, {1, 1}, raw->color);
            continue;
        }
        auto* img = componentCast<Image>(comp);
        if (!img) continue;
        // A button on this object (or its parent) that targets this image decides its state.
        const Sprite* sprite = img->sprite.get();
        glm::vec4 color = img->color;
        // Answers whether this button governs the image, even if it changes nothing, as with
        // transition None; a true answer keeps the parent's button from being asked. A button with
        // no target graphic governs only images on its own object, so an icon on a child object is
        // not tinted by it.
        auto applyButton = [&](Button* b) {
            if (!b || !b->enabled()) return false;
            const Image* target = b->targetGraphic;
            if (target ? target != img : &b->object() != &o) return false;
            if (b->transition == Button::Transition::None) return true;
            const bool swap = b->transition == Button::Transition::SpriteSwap;
            if (!b->interactable) {
                // A swap without a sprite for the state falls back to the tint, so the state still
                // shows.
                if (swap && b->disabledSprite)
                    sprite = b->disabledSprite.get();
                else
                    color *= b->disabledColor;
            } else if (b->isPressed()) {
                if (swap && b->pressedSprite)
                    sprite = b->pressedSprite.get();
                else
                    color *= b->pressedColor;
            }
            return true;
        };
        if (!applyButton(o.GetComponent<Button>()) && o.parent())
            applyButton(o.parent()->GetComponent<Button>());
        // Tested after the button's tint, which may itself have made the image fully transparent.
        if (color.a <= 0.0f) continue;
        GLuint tex = spriteTexture(sprite);
        glm::vec2 uv0(0.0f), uv1(1.0f);
        float spriteW = 0.0f, spriteH = 0.0f;
        if (sprite && sprite->texture && sprite->texture->width > 0 &&
            sprite->texture->height > 0) {
            const Texture& t = *sprite->texture;
            float tw = static_cast<float>(t.width), th = static_cast<float>(t.height);
            if (sprite->w > 0) {
                uv0 = {static_cast<float>(sprite->x) / tw, static_cast<float>(sprite->y) / th};
                uv1 = uv0 + glm::vec2(static_cast<float>(sprite->w) / tw,
                                      static_cast<float>(sprite->h) / th);
                spriteW = static_cast<float>(sprite->w);
                spriteH = static_cast<float>(sprite->h);
            } else {
                spriteW = tw;
                spriteH = th;
            }
        }
        glm::vec2 p0(rect.x, rect.y), p1(rect.x + rect.z, rect.y + rect.w);
        if (img->type == Image::Type::Sliced && sprite && spriteW > 0.0f &&
            (sprite->border.x > 0 || sprite->border.y > 0 || sprite->border.z > 0 ||
             sprite->border.w > 0)) {
            // Nine pieces: the border keeps its size (sprite pixels at 100 per unit are canvas
            // units), shrunk together when the rectangle is too small for it.
            RectTransform* rt = o.GetComponent<RectTransform>();
            // From sprite pixels to screen pixels: at a canvas scale of 2, a border of 10 is 20
            // screen pixels wide for a sprite at 100 pixels per unit, and 10 for one at 200.
            float k = (rt ? rt->canvasScale() : 1.0f) * 100.0f /
                      (sprite->pixelsPerUnit > 0.0f ? sprite->pixelsPerUnit : 100.0f);
            glm::vec4 b = sprite->border * k;  // left, bottom, right, top in screen pixels
            float sx = (b.x + b.z) > rect.z ? rect.z / (b.x + b.z) : 1.0f;
            float sy = (b.y + b.w) > rect.w ? rect.w / (b.y + b.w) : 1.0f;
            // The tighter axis sets the scale for all four borders, so corners keep their shape.
            // Left and right borders of 20 in a rectangle 30 wide give 0.75, so each becomes 15
            // and the middle column has no width left.
            float s = std::fmin(sx, sy);
            b *= s;
            float xs[4] = {p0.x, p0.x + b.x, p1.x - b.z, p1.x};
            float ys[4] = {p0.y, p0.y + b.y, p1.y - b.w, p1.y};
            // Texture distance per sprite pixel. The texture cuts use the unscaled border, so a
            // corner that was shrunk on screen still shows its whole picture.
            glm::vec2 du = (uv1 - uv0) / glm::vec2(spriteW, spriteH);
            float us[4] = {uv0.x, uv0.x + sprite->border.x * du.x, uv1.x - sprite->border.z * du.x,
                           uv1.x};
            float vs[4] = {uv0.y, uv0.y + sprite->border.y * du.y, uv1.y - sprite->border.w * du.y,
                           uv1.y};
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    // Pieces without area are skipped, such as the left column of a sprite with no
                    // left border.
                    if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
                    addQuad(quadVerts_, quadBatches_, tex, QuadMode::Texture, scissor,
                            {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]},
                            {us[i + 1], vs[j + 1]}, color);
                }
            continue;
        }
        // Fits the sprite inside the rectangle and centres it. A 200 by 100 sprite in a square of
        // 100 has an aspect of 2, so the height drops to 50 and 25 pixels stay free above and
        // below.
        if (img->preserveAspect && spriteW > 0.0f && spriteH > 0.0f && rect.z > 0 && rect.w > 0) {
            float aspect = spriteW / spriteH;
            glm::vec2 size(rect.z, rect.w);
            if (size.x / size.y > aspect)
                size.x = size.y * aspect;
            else
                size.y = size.x / aspect;
            glm::vec2 mid(rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f);
            p0 = mid - size * 0.5f;
            p1 = mid + size * 0.5f;
        }
        addQuad(quadVerts_, quadBatches_, tex, QuadMode::Texture, scissor, p0, p1, uv0, uv1, color);
    }
}

void Renderer::drawText(SceneObject& o, const glm::vec4& rect, const glm::ivec4& scissor) {
    for (auto& c : o.components()) {
        auto* t = componentCast<Text>(c.get());
        if (!t || t->destroyed() || !t->enabled() || t->text.empty() || t->color.a <= 0.0f)
            continue;
        FontSlot* own = fontFor(t->font.get());
        Font* face = own ? own->font.get() : font_.get();
        GLuint atlas = own ? own->atlas : atlasTexture_;
        if (!face) {
            // Logged once in the renderer's life, not for each label and frame.
            if (!fontFailureLogged_ && engine_) {
                engine_->log("renderer: no font, text is not drawn (" + fontError_ + ")");
                fontFailureLogged_ = true;
            }
            return;
        }
        RectTransform* rt = o.GetComponent<RectTransform>();
        float k = rt ? rt->canvasScale() : 1.0f;
        TextStyle style;
        // Glyphs are laid out at their final size on screen: font size 14 at a canvas scale of 1.5
        // becomes 21 pixels. The lower limit of 1 keeps a tiny scale from asking for a size of 0.
        style.pixelSize =
            std::max(1, static_cast<int>(std::lround(static_cast<float>(t->fontSize) * k)));
        style.align = t->alignment;
        style.verticalAlign = t->verticalAlignment;
        style.wrap = t->wrap;
        style.lineSpacing = t->lineSpacing;
        glyphs_.clear();
        layoutText(*face, t->text, style, rect, textScratch_, glyphs_);
        // Atlas rows run downwards while screen y runs upwards, so the vertical texture
        // coordinates are swapped: the quad's lower edge takes uvMax.y.
        for (const PlacedGlyph& g : glyphs_)
            addQuad(quadVerts_, quadBatches_, atlas, QuadMode::Glyph, scissor, g.min, g.max,
                    {g.uvMin.x, g.uvMax.y}, {g.uvMax.x, g.uvMin.y}, t->color);
    }
}

// Walks depth first, an object before its children and children in order, so later ones paint over
// earlier ones. The clip is passed by value, so narrowing it for one subtree does not touch its
// siblings. An inactive or dying object hides its whole subtree; one without a RectTransform draws
// nothing itself but still passes the clip on.
void Renderer::uiTree(SceneObject& o, glm::vec4 clip, bool clipped) {
    if (!o.activeInHierarchy() || o.pendingDestroy()) return;
    RectTransform* rt = o.GetComponent<RectTransform>();
    if (rt) {
        glm::vec4 rect = rt->screenRect();
        glm::ivec4 scissor(-1);
        if (clipped) {
            scissor = glm::ivec4(
                static_cast<int>(std::floor(clip.x)), static_cast<int>(std::floor(clip.y)),
                static_cast<int>(std::ceil(clip.z)), static_cast<int>(std::ceil(clip.w)));
        }
        bool visible = !clipped || (clip.z > 0.0f && clip.w > 0.0f);
        if (visible) {
            drawImage(o, rect, scissor);
            drawText(o, rect, scissor);
        }
        // Applied after the object has been drawn, so a scroll view's own graphics are cut by its
        // ancestors' clips but not by its own. Nested views intersect, and a child can never show
        // outside any of them.
        if (ScrollRect* sr = o.GetComponent<ScrollRect>(); sr && sr->enabled() && sr->clipContent) {
            clip = clipped ? intersectRect(clip, rect) : rect;
            clipped = true;
        }
    }
    for (int i = 0; i < o.childCount(); ++i)
        uiTree(o.child(i), clip, clipped);
}

void Renderer::drawCanvas(Canvas& canvas, int width, int height) {
    glm::vec4 screen(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    glm::mat4 ortho =
        glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f);
    // One retry at most: text that cannot fit in an atlas at one time would otherwise empty it on
    // each pass and loop for ever. The quads are cleared at the start of each attempt, since the
    // earlier ones would be drawn twice.
    for (int attempt = 0; attempt < 2; ++attempt) {
        uint64_t generation = fontGenerations();
        quadVerts_.clear();
        quadBatches_.clear();
        uiTree(canvas.object(), screen, false);
        // A glyph atlas was emptied midway: glyphs placed before it are stale; lay out again.
        if (fontGenerations() == generation) break;
    }
    uploadAtlas();
    flushQuads(quadVerts_, quadBatches_, ortho);
}

// One frame's picture, pass by pass: the 3D scene through the main camera (opaque meshes,
// then the see-through ones and the world's quads), the interface over it, and the result
// into the caller's framebuffer.
void Renderer::render(Engine& engine, int width, int height, GLuint targetFramebuffer) {
    if (!beginPicture(engine, width, height)) return;
    Camera* cam = engine.mainCamera();
    clearTarget(cam, width, height);
    if (cam) {
        const View view = viewThrough(*cam);
        collectScene(engine, view);
        drawOpaque(view);
        drawTranslucent(view);
    }
    drawInterface(engine, width, height);
    resolveInto(targetFramebuffer, width, height);
    endPicture();
}

// Opens a frame and answers false when there is no area to draw. engine_ is set only while a frame
// is being drawn, which is when fontFor and drawText use it to log.
bool Renderer::beginPicture(Engine& engine, int width, int height) {
    engine_ = &engine;
    stats_ = Stats{};
    meshes_->resetCounters();
    textures_->resetCounters();
    meshes_->setLog(&engine.log());
    textures_->setLog(&engine.log());
    if (width <= 0 || height <= 0) {
        engine_ = nullptr;
        return false;
    }
    // Wrapped every hour, so 3725 seconds becomes 125. A float that kept growing would lose the
    // small steps between frames. The remainder is taken in double, before the cast.
    time_ = static_cast<float>(std::fmod(engine.time().time, 3600.0));
    return true;
}

// Clearing obeys the scissor test and the write masks, so these are reset first; otherwise part of
// the last picture or its depth could remain. Without a camera the background is opaque black and
// the interface is still drawn.
void Renderer::clearTarget(const Camera* cam, int width, int height) {
    ensureTarget(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glm::vec4 bg = cam ? cam->backgroundColor : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Besides the returned view it stores the camera's right and up axes, which addBillboard reads.
// Objects look along +z, with x to the right and y up.
Renderer::View Renderer::viewThrough(const Camera& cam) {
    View v;
    v.viewProj = cam.projectionMatrix() * cam.viewMatrix();
    glm::quat rot = cam.transform().rotation();
    v.position = cam.transform().position();
    v.forward = rot * glm::vec3(0.0f, 0.0f, 1.0f);
    camRight_ = rot * glm::vec3(1.0f, 0.0f, 0.0f);
    camUp_ = rot * glm::vec3(0.0f, 1.0f, 0.0f);
    return v;
}

// The lights, and what the 3D passes draw: opaque meshes, see-through meshes and world quads
// (sprites, particles), each with its depth along the view.
void Renderer::collectScene(Engine& engine, const View& view) {
    refreshDrawList(engine);
    lightCount_ = 0;
    gatherLights();
    if (lightCount_ == 0) {
        // No light in the scene: a warm key from the upper left and a cool fill.
        lightDir_[0] = glm::normalize(glm::vec3(0.45f, -0.6f, 0.65f));
        lightColor_[0] = glm::vec3(1.0f, 0.95f, 0.88f);
        lightDir_[1] = glm::normalize(glm::vec3(-0.7f, -0.2f, 0.5f));
        lightColor_[1] = glm::vec3(0.18f, 0.2f, 0.25f);
        lightCount_ = 2;
    }

    // The records in translucent_ are indices into transmissiveMeshes_ and worldQuads_, so the
    // lists have to be emptied together.
    opaque_.clear();
    transmissiveMeshes_.clear();
    translucent_.clear();
    worldQuads_.clear();
    for (const DrawEntry& d : drawList_)
        collectEntry(d, view.position, view.forward);
    // The callback appends to a list that has just been emptied. Its particles are drawn as
    // untextured discs but, unlike those of a particle system, bring their own sorting order.
    if (particleSource_) {
        particles_.clear();
        particleSource_(engine, particles_);
        for (const ParticleQuad& p : particles_)
            addBillboard(p.position, p.size, p.color, p.sortingOrder, whiteTexture_, QuadMode::Disc,
                         view.position, view.forward);
    }
}

// Opaque meshes, front to back (cheaper depth rejection).
void Renderer::drawOpaque(const View& view) {
    std::sort(opaque_.begin(), opaque_.end(),
              [](const MeshItem& a, const MeshItem& b) { return a.depth < b.depth; });
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The view matrix mirrors z (left-handed world into GL's right-handed view), which
    // turns the meshes' front faces clockwise on screen.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    // Done for every variant even when no mesh is opaque: drawTranslucent runs next and counts on
    // these uniforms, on the cube bound to unit 2 and on the winding set above.
    for (LitProgram& lp : lit_)
        setFrameUniforms(lp, view.viewProj, view.position);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_CUBE_MAP, envTexture_);
    for (const MeshItem& m : opaque_) {
        drawMesh(m, lit_[kLitFull], 0);
        ++stats_.meshes;
    }
}

// See-through things, back to front within each sorting order: a clear mesh in three
// passes, a run of world quads batched by texture in drawing order.
void Renderer::drawTranslucent(const View& view) {
    // Sorting order comes first, then the greater depth: items with (order, depth) of (0, 4), (1,
    // 50) and (0, 10) are drawn as 10, 4, 50. The last two tests settle ties, because std::sort
    // may place equal items either way and coinciding quads could then change places between
    // frames.
    std::sort(translucent_.begin(), translucent_.end(),
              [](const Translucent& a, const Translucent& b) {
                  if (a.order != b.order) return a.order < b.order;
                  if (a.depth != b.depth) return a.depth > b.depth;
                  if (a.isMesh != b.isMesh) return a.isMesh;
                  return a.index < b.index;
              });
    glEnable(GL_BLEND);
    for (size_t i = 0; i < translucent_.size();) {
        if (translucent_[i].isMesh) {
            drawClearMesh(transmissiveMeshes_[translucent_[i].index]);
            ++i;
            continue;
        }
        quadVerts_.clear();
        quadBatches_.clear();
        // Takes the quads up to the next mesh or the end of the list, so that quads behind and in
        // front of a clear mesh go into separate flushes. Vertices are added in drawing order, so
        // each batch covers an unbroken range.
        for (; i < translucent_.size() && !translucent_[i].isMesh; ++i) {
            const WorldQuad& q = worldQuads_[translucent_[i].index];
            uint32_t index = static_cast<uint32_t>(quadVerts_.size() / 4);
            quadVerts_.insert(quadVerts_.end(), q.v, q.v + 4);
            if (!quadBatches_.empty() && quadBatches_.back().texture == q.texture &&
                quadBatches_.back().mode == q.mode) {
                ++quadBatches_.back().quadCount;
            } else {
                quadBatches_.push_back({q.texture, q.mode, glm::ivec4(-1), index, 1});
            }
        }
        // Set again for each run because drawClearMesh leaves other culling, depth and blending
        // behind. Quads show from both sides and are hidden by nearer surfaces, but write no
        // depth, so they cannot cut out one another.
        glDisable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LEQUAL);
        // The source is added at full strength, so the quad shader's colour has to be multiplied
        // by its alpha already.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        flushQuads(quadVerts_, quadBatches_, view.viewProj);
    }
    glDepthMask(GL_TRUE);
}

void Renderer::drawClearMesh(const MeshItem& m) {
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    // The inner far wall first (its reflections, added), then the near surface.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    // Culling front faces leaves those turned away from the camera. Which side counts as front
    // comes from the winding that drawOpaque set.
    glCullFace(GL_FRONT);
    glBlendFunc(GL_ONE, GL_ONE);
    drawMesh(m, lit_[kLitInner], 0);
    glCullFace(GL_BACK);
    // Pass 1 multiplies what lies behind by the transmittance and writes depth;
    // pass 2 adds the surface's light on exactly those pixels.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    // The result is what is behind times the shader's output: 0.5 seen through a transmittance of
    // 0.8 becomes 0.4, and a surface light of 0.1 added by the next pass makes it 0.5.
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    drawMesh(m, lit_[kLitTransmit], 0);
    glDepthMask(GL_FALSE);
    // The last pass draws the same triangles at the depth just written, so equality has to pass;
    // GL_LESS would reject the visible surface. This also needs both program variants to compute
    // the same positions.
    glDepthFunc(GL_LEQUAL);
    glBlendFunc(GL_ONE, GL_ONE);
    drawMesh(m, lit_[kLitFull], 2);
    ++stats_.meshes;
}

// The interface: on top of everything, in canvas order.
void Renderer::drawInterface(Engine& engine, int width, int height) {
    // Canvas quads all lie at z = 0, so their order comes from the drawing sequence and the
    // scene's depth must not hide them.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    collectCanvases(engine, canvases_);
    for (Canvas* c : canvases_)
        layoutCanvas(*c);
    for (Canvas* c : canvases_)
        drawCanvas(*c, width, height);
    glDisable(GL_BLEND);
}

// The multisampled picture resolved into the caller's framebuffer.
void Renderer::resolveInto(GLuint targetFramebuffer, int width, int height) {
    GLuint from = fbo_;
    // The extra step is for the window, framebuffer 0. Another target is resolved into directly,
    // which in GL ES requires it to have the format of the off-screen picture, RGBA8. Without
    // multisampling the picture is copied straight from fbo_. Source and destination rectangles
    // are equal because a multisampled blit cannot scale.
    if (samples_ > 0 && targetFramebuffer == 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        from = resolveFbo_;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFramebuffer);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
    glBindVertexArray(0);
}

void Renderer::endPicture() {
    // The caches are given a log only for the length of a frame, so after this they hold no
    // pointer into an engine that may be gone before the next one.
    meshes_->setLog(nullptr);
    textures_->setLog(nullptr);
    stats_.meshUploads = meshes_->uploadsSinceReset();
    stats_.meshVertexUploads = meshes_->vertexUploadsSinceReset();
    stats_.textureUploads = textures_->uploadsSinceReset();
    // 300 frames are about five seconds at 60 frames a second. The sweep comes after all drawing,
    // when no MeshItem is going to use its cache entry again.
    if (++framesSinceSweep_ >= 300) {
        // Dead meshes and textures give their GL memory back now and then, not every frame.
        framesSinceSweep_ = 0;
        meshes_->sweep();
        textures_->sweep();
    }
    engine_ = nullptr;
}

}  // namespace engine
