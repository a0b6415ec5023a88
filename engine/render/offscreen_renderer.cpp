/*
 * Draws an engine's scene into a framebuffer object on a surfaceless EGL context and reads it back
 * as pixels or writes it as a PNG. create() brings up display, context, Renderer and framebuffer
 * in that order, as each step needs the one before. capture() then makes the context current, fits
 * the framebuffer to the engine's screen, renders and reads back; screenshot() adds the file. The
 * destructor undoes the set-up in reverse, with the context current while GL objects are deleted.
 */
#include "engine/render/offscreen_renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <epoxy/egl.h>

#include "engine/render/gl.h"
#include "engine/render/renderer.h"
#include "engine/scene/engine.h"

namespace engine {

namespace {

// eglGetError() reports the latest EGL call on this thread and resets the code, so this has to run
// directly after the call that failed.
std::string eglErrorText(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

}  // namespace

struct OffscreenRenderer::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::create(int width, int height,
                                                             std::string* error, int samples) {
    // Returning nullptr destroys the half-built `r`, whose destructor copes with whatever stage
    // was reached.
    auto fail = [&](const std::string& why) -> std::unique_ptr<OffscreenRenderer> {
        if (error) *error = "offscreen renderer: " + why;
        return nullptr;
    };
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return fail("size " + std::to_string(width) + "x" + std::to_string(height) +
                    " is not a picture size");
    std::unique_ptr<OffscreenRenderer> r(new OffscreenRenderer());
    r->egl_ = std::make_unique<Egl>();
    Egl& egl = *r->egl_;

    // Client extensions are queried without a display; a null answer means that EGL cannot list
    // them, which counts as unsupported.
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExt || !std::strstr(clientExt, "EGL_MESA_platform_surfaceless"))
        return fail("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
    egl.display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (egl.display == EGL_NO_DISPLAY) return fail(eglErrorText("eglGetPlatformDisplay"));
    EGLint major = 0, minor = 0;
    if (!eglInitialize(egl.display, &major, &minor)) return fail(eglErrorText("eglInitialize"));
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail(eglErrorText("eglBindAPI"));

    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(egl.display, configAttribs, &config, 1, &count) || count < 1)
        config = EGL_NO_CONFIG_KHR;  // drawing goes to our own framebuffer: no config needed
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                     EGL_NONE};
    egl.context = eglCreateContext(egl.display, config, EGL_NO_CONTEXT, contextAttribs);
    if (egl.context == EGL_NO_CONTEXT) return fail(eglErrorText("eglCreateContext (GL ES 3.0)"));
    // From here on GL calls work; Renderer::create() reads the context's version first thing.
    if (!r->makeCurrent()) return fail(eglErrorText("eglMakeCurrent"));

    std::string why;
    r->renderer_ = Renderer::create(&why, samples);
    if (!r->renderer_) return fail(why);
    if (!r->resize(width, height, &why)) return fail(why);
    return r;
}

OffscreenRenderer::~OffscreenRenderer() {
    if (!egl_) return;
    // Without a context no GL object was ever made, so there is nothing to delete.
    if (egl_->context != EGL_NO_CONTEXT) {
        makeCurrent();
        // Released by hand here: as a plain member it would go after this body, when the context
        // no longer exists.
        renderer_.reset();
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (colorRb_) glDeleteRenderbuffers(1, &colorRb_);
        eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(egl_->display, egl_->context);
    }
    // The display is not terminated: it is one per process, shared by every offscreen renderer
    // (eglTerminate would end their contexts too), and initialising it again is cheap.
}

bool OffscreenRenderer::makeCurrent() {
    return eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context) == EGL_TRUE;
}

bool OffscreenRenderer::resize(int width, int height, std::string* error) {
    // Same size and already built: nothing to do, so repeated captures reuse the storage.
    if (width == width_ && height == height_ && fbo_) return true;
    if (!fbo_) glGenFramebuffers(1, &fbo_);
    if (!colorRb_) glGenRenderbuffers(1, &colorRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
    // RGBA8 is also the format of the renderer's own colour buffer, which lets its multisampled
    // picture be resolved straight into this one; GL ES demands identical formats for that.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        if (error)
            *error = "offscreen framebuffer of " + std::to_string(width) + "x" +
                     std::to_string(height) + " is incomplete (status " + std::to_string(status) +
                     ")";
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

bool OffscreenRenderer::capture(Engine& engine, PixelImage& out, std::string* error) {
    // Another offscreen renderer or a window may have made its own context current since the last
    // call.
    if (!makeCurrent()) {
        if (error) *error = "offscreen renderer: " + eglErrorText("eglMakeCurrent");
        return false;
    }
    // The size comes from the engine at each capture, not from create(), so it gets the same 1 to
    // 16384 check again.
    int w = engine.screen().width, h = engine.screen().height;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        if (error)
            *error = "offscreen renderer: screen size " + std::to_string(w) + "x" +
                     std::to_string(h) + " is not a picture size";
        return false;
    }
    if (!resize(w, h, error)) return false;
    renderer_->render(engine, w, h, fbo_);
    // An empty string means success; otherwise the text lists the GL errors.
    std::string glErr = gl::readFramebuffer(fbo_, w, h, out, false);
    if (!glErr.empty()) {
        if (error) *error = "offscreen renderer: GL errors while drawing: " + glErr;
        return false;
    }
    return true;
}

bool OffscreenRenderer::screenshot(Engine& engine, const std::string& pngPath, std::string* error) {
    PixelImage image;
    if (!capture(engine, image, error)) return false;
    return writePng(pngPath, image, error);
}

}  // namespace engine
