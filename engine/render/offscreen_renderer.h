#pragma once
#include <memory>
#include <string>

#include "engine/render/png_image.h"

namespace engine {

class Engine;
class Renderer;

// Pictures of a scene without a display: a GL ES 3.0 context on EGL's surfaceless platform
// (Mesa's software rasteriser where there is no GPU) drawing into a framebuffer object. The
// same Renderer as the window's draws it, so a picture is what the window shows at that size.
class OffscreenRenderer {
  public:
    // nullptr with `error` set when no such context can be made. `samples`: multisampling, as
    // for Renderer::create (the window uses the same, so that pictures match).
    static std::unique_ptr<OffscreenRenderer> create(int width, int height, std::string* error,
                                                     int samples = 4);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    // Draws the scene at the engine's screen size (the framebuffer follows it) and reads the
    // picture back, rows from the top.
    bool capture(Engine& engine, PixelImage& out, std::string* error);
    // capture() written as a PNG file.
    bool screenshot(Engine& engine, const std::string& pngPath, std::string* error);

    Renderer& renderer() { return *renderer_; }
    // Makes this renderer's context current (each renderer has its own).
    bool makeCurrent();

  private:
    OffscreenRenderer() = default;
    bool resize(int width, int height, std::string* error);

    struct Egl;
    std::unique_ptr<Egl> egl_;
    std::unique_ptr<Renderer> renderer_;
    unsigned fbo_ = 0, colorRb_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace engine
