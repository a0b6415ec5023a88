#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/gl.h"
#include "engine/render/particle_draw.h"
#include "engine/render/text_layout.h"

namespace engine {

class Engine;
class Camera;
class Canvas;
class Component;
class Font;
struct FontAsset;
class MeshCache;
class TextureCache;
class SceneObject;
struct Material;
struct Sprite;
namespace gl {
class Program;
}

// Draws an engine's scene with OpenGL ES 3.0 into a framebuffer: the main camera's view of the
// meshes (MeshRenderer + MeshFilter) lit by the scene's Lights and a studio environment, world
// sprites and particles (sorted back to front), then the screen-space interface of every
// Canvas. Everything is drawn into a multisampled target of its own and resolved into the
// caller's framebuffer, so a window and an offscreen picture of the same size are identical.
//
// Needs a current GL context (ES 3.0, or desktop GL 3.3) for its whole life. One thread.
class Renderer {
  public:
    struct Stats {
        int drawCalls = 0;
        int meshes = 0;
        int triangles = 0;
        int quads = 0;  // sprites, particles, interface images and glyphs
        int meshUploads = 0;
        int meshVertexUploads = 0;  // of those, positions and normals only
        int textureUploads = 0;
    };

    // nullptr with `error` set when the context lacks what the renderer needs or a shader does
    // not build. `samples` is the multisampling wanted (clamped to what the context offers).
    static std::unique_ptr<Renderer> create(std::string* error, int samples = 4);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws a frame of `width` x `height` pixels into `targetFramebuffer` (0: the window's).
    // The engine's screen size should match (cameras and canvases read it).
    void render(Engine& engine, int width, int height, GLuint targetFramebuffer = 0);

    // Particles from outside ParticleSystem components (see particle_draw.h); nullptr: none.
    void setParticleSource(ParticleSource source) { particleSource_ = std::move(source); }

    const Stats& stats() const { return stats_; }
    int samples() const { return samples_; }
    // Font for the interface; nullptr when it could not be opened (text is then not drawn and
    // the reason is in the log once).
    Font* font() const { return font_.get(); }

  private:
    Renderer();
    struct QuadVertex {
        glm::vec3 position;
        glm::vec2 uv;
        uint8_t color[4];
    };
    enum class QuadMode : int { Texture = 0, Glyph = 1, Disc = 2 };
    struct QuadBatch {
        GLuint texture;
        QuadMode mode;
        glm::ivec4 scissor;  // x, y, w, h; w < 0: none
        uint32_t firstQuad, quadCount;
    };
    struct MeshItem {
        const void* entry;  // MeshCache::Entry
        const Material* material;
        glm::mat4 model;
        float depth;  // along the view, for sorting
        bool transmissive;
    };
    struct Translucent {
        int order;  // sortingOrder; meshes 0
        float depth;
        uint32_t index;  // MeshItem, or first quad of a world quad run
        bool isMesh;
    };
    struct WorldQuad {
        GLuint texture;
        QuadMode mode;
        QuadVertex v[4];
    };

    // What the scene holds for the 3D pass (lights, meshes, particle systems, sprites), in
    // walk order, kept until the engine's structure changes.
    enum class DrawKind : uint8_t { Light, Mesh, Particles, Sprite };
    struct DrawEntry {
        SceneObject* object;
        Component* component;
        DrawKind kind;
    };
    void refreshDrawList(Engine& engine);
    void collectEntry(const DrawEntry& d, const glm::vec3& camPos, const glm::vec3& camForward);

    // The passes of render(), in order.
    struct View {
        glm::mat4 viewProj{1.0f};
        glm::vec3 position{0.0f}, forward{0.0f, 0.0f, 1.0f};  // the camera's, in the world
    };
    bool beginPicture(Engine& engine, int width, int height);  // false: nothing to draw
    void clearTarget(const Camera* cam, int width, int height);
    View viewThrough(const Camera& cam);
    void collectScene(Engine& engine, const View& view);
    void drawOpaque(const View& view);
    void drawTranslucent(const View& view);
    void drawInterface(Engine& engine, int width, int height);
    void resolveInto(GLuint targetFramebuffer, int width, int height);
    void endPicture();

    bool init(std::string* error, int samples);
    void ensureTarget(int width, int height);
    void gatherLights();
    void addBillboard(const glm::vec3& position, float size, const glm::vec4& color, int order,
                      GLuint texture, QuadMode mode, const glm::vec3& camPos,
                      const glm::vec3& camForward);
    struct LitProgram;
    void drawMesh(const MeshItem& item, LitProgram& program, int pass);
    void drawClearMesh(const MeshItem& item);  // a see-through mesh's three passes
    void setMaterialUniforms(const LitProgram& program, const Material& m);
    void setFrameUniforms(const LitProgram& program, const glm::mat4& viewProj,
                          const glm::vec3& camPos);
    void flushQuads(const std::vector<QuadVertex>& verts, const std::vector<QuadBatch>& batches,
                    const glm::mat4& viewProj);
    void addQuad(std::vector<QuadVertex>& verts, std::vector<QuadBatch>& batches, GLuint texture,
                 QuadMode mode, const glm::ivec4& scissor, const glm::vec2& p0, const glm::vec2& p1,
                 const glm::vec2& uv0, const glm::vec2& uv1, const glm::vec4& color);
    void drawCanvas(Canvas& canvas, int width, int height);
    void uiTree(SceneObject& o, glm::vec4 clip, bool clipped);
    void drawImage(SceneObject& o, const glm::vec4& rect, const glm::ivec4& scissor);
    void drawText(SceneObject& o, const glm::vec4& rect, const glm::ivec4& scissor);
    GLuint spriteTexture(const Sprite* s);
    void uploadAtlas();
    // A label's face and its atlas texture: the default one, or a face opened for the label's
    // font file at its first use (a file that cannot be opened falls back to the default,
    // logged once).
    struct FontSlot {
        std::string path;
        std::unique_ptr<Font> font;  // nullptr: could not be opened
        GLuint atlas = 0;
    };
    FontSlot* fontFor(const FontAsset* asset);
    uint64_t fontGenerations() const;

    // The lit model in three builds: the full one, a clear gel's transmittance pass and its
    // inner wall pass (each compiled with only what it needs).
    enum LitVariant { kLitFull = 0, kLitTransmit = 1, kLitInner = 2 };
    struct LitUniforms {
        GLint model, viewProj, normalMatrix, cameraPos, base, subsurface, surface, translucency,
            rim, pearl, glitter, glitterColor, swirl, swirlColor, time, lightCount, lightDir,
            lightColor, env, envMaxLod, envIntensity, albedoMap, useAlbedoMap, exposure, pass, dent,
            dentShape;
    };
    struct LitProgram {
        std::unique_ptr<gl::Program> program;
        LitUniforms u{};
    };
    LitProgram lit_[3];
    std::unique_ptr<gl::Program> quad_;
    std::unique_ptr<MeshCache> meshes_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<Font> font_;
    std::string defaultFontPath_;
    std::vector<std::unique_ptr<FontSlot>> labelFonts_;  // faces of labels' own fonts
    bool fontFailureLogged_ = false;
    std::string fontError_;
    ParticleSource particleSource_;
    Engine* engine_ = nullptr;  // during render() only

    int samples_ = 0;
    int targetWidth_ = 0, targetHeight_ = 0;
    GLuint fbo_ = 0, colorRb_ = 0, depthRb_ = 0;  // multisampled
    GLuint resolveFbo_ = 0, resolveRb_ = 0;       // plain RGBA8, toward the window
    GLuint envTexture_ = 0;
    float envMaxLod_ = 0.0f;
    GLuint whiteTexture_ = 0;
    GLuint atlasTexture_ = 0;
    uint64_t atlasGeneration_ = 0;
    GLuint quadVao_ = 0, quadVbo_ = 0, quadIbo_ = 0;
    size_t quadVboCapacity_ = 0;  // bytes
    size_t quadIboQuads_ = 0;     // quads the shared index buffer covers

    struct {
        GLint viewProj, texture, mode;
    } quadU_{};

    // Per-frame lists, kept between frames (cleared, never shrunk).
    int lightCount_ = 0;
    glm::vec3 lightDir_[4];
    glm::vec3 lightColor_[4];
    std::vector<DrawEntry> drawList_;
    const Engine* drawListEngine_ = nullptr;
    uint64_t drawListVersion_ = 0;
    std::vector<MeshItem> opaque_;
    std::vector<MeshItem> transmissiveMeshes_;
    std::vector<Translucent> translucent_;
    std::vector<WorldQuad> worldQuads_;
    std::vector<ParticleQuad> particles_;
    std::vector<QuadVertex> quadVerts_;
    std::vector<QuadBatch> quadBatches_;
    std::vector<Canvas*> canvases_;
    std::vector<PlacedGlyph> glyphs_;
    TextScratch textScratch_;
    glm::vec3 camRight_{1, 0, 0}, camUp_{0, 1, 0};
    float time_ = 0.0f;
    Stats stats_;
    int framesSinceSweep_ = 0;
};

}  // namespace engine
