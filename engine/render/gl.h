#pragma once
// The one place that includes the GL headers. epoxy resolves entry points for whatever context
// is current (EGL offscreen, SDL's desktop or ES context), so the same calls serve all of them.
// Only the OpenGL ES 3.0 subset is used: it is what phones and WebGL2 offer, where the
// platform's own GLES3 header takes epoxy's place.
#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#define SLIMETOYS_GL_ES_ONLY 1
#else
#include <epoxy/gl.h>
#endif

#include <string>

namespace engine {
struct PixelImage;
}

namespace engine::gl {

// Fixed vertex attribute slots, shared by every program (layout(location = N) in the shaders).
enum Attrib : GLuint {
    kPosition = 0,
    kNormal = 1,
    kTangent = 2,
    kUv = 3,
    kColor = 4,
};

// The current context: desktop GL (else GL ES), and its version times ten (30 for ES 3.0).
bool isDesktopGl();
int contextVersion();

// The line every shader starts with: GLSL ES 3.00 on ES contexts, 3.30 core on desktop GL
// (the bodies are written in the common subset of both).
const char* shaderPrelude();

// "" when no GL error is pending, else the names of the pending errors (clears them).
std::string drainErrors();

// The pixels of `framebuffer` (0: the default one, as drawn before the swap) into `out`, rows
// from the top as pictures run; `opaque` sets every alpha to 255. Returns drainErrors().
std::string readFramebuffer(GLuint framebuffer, int width, int height, PixelImage& out,
                            bool opaque);

}  // namespace engine::gl
