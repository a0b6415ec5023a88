/*
 * Covers the GL basics: which context is current, shader building, error collection and pixel
 * readback. Program::build() compiles both stages with the prelude that fits the context, links
 * them, and takes over the new program only once everything has succeeded. All of it needs a
 * current GL context, except on ES-only platforms, where the context queries are constants.
 */
#include "engine/render/gl_program.h"

#include <algorithm>
#include <vector>

#include "engine/render/png_image.h"

namespace engine::gl {

#ifdef SLIMETOYS_GL_ES_ONLY
bool isDesktopGl() {
    return false;
}
int contextVersion() {
    return 30;
}
#else
bool isDesktopGl() {
    return epoxy_is_desktop_gl();
}
int contextVersion() {
    return epoxy_gl_version();
}
#endif

const char* shaderPrelude() {
    if (isDesktopGl()) return "#version 330 core\n";
    // ES fragment shaders have no default precision for floats, so one must be stated before the
    // body.
    return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

std::string drainErrors() {
    std::string out;
    // GL hands out one error flag per call. The bound keeps a context that reports errors without
    // end from hanging the loop.
    for (int guard = 0; guard < 16; ++guard) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        if (!out.empty()) out += ", ";
        switch (e) {
            case GL_INVALID_ENUM:
                out += "GL_INVALID_ENUM";
                break;
            case GL_INVALID_VALUE:
                out += "GL_INVALID_VALUE";
                break;
            case GL_INVALID_OPERATION:
                out += "GL_INVALID_OPERATION";
                break;
            case GL_INVALID_FRAMEBUFFER_OPERATION:
                out += "GL_INVALID_FRAMEBUFFER_OPERATION";
                break;
            case GL_OUT_OF_MEMORY:
                out += "GL_OUT_OF_MEMORY";
                break;
            default:
                out += "GL error " + std::to_string(e);
                break;
        }
    }
    return out;
}

// GL joins the three strings in order: #version has to come first, and the defines must precede
// the body that tests them. Returns 0 on failure, with the driver's message in `log`, which must
// not be null.
static GLuint compile(GLenum type, const char* defines, const char* body, std::string* log) {
    GLuint s = glCreateShader(type);
    const char* parts[3] = {shaderPrelude(), defines, body};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one zeroed char, so that an empty log still reads as a terminated string.
        std::vector<char> text(static_cast<size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, text.data());
        *log = text.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

Program::~Program() {
    if (id_) glDeleteProgram(id_);
}

bool Program::build(const char* name, const char* vertexBody, const char* fragmentBody,
                    std::string* error, const char* defines) {
    std::string log;
    GLuint vs = compile(GL_VERTEX_SHADER, defines, vertexBody, &log);
    if (!vs) {
        if (error) *error = std::string("shader '") + name + "' vertex stage: " + log;
        return false;
    }
    GLuint fs = compile(GL_FRAGMENT_SHADER, defines, fragmentBody, &log);
    if (!fs) {
        glDeleteShader(vs);
        if (error) *error = std::string("shader '") + name + "' fragment stage: " + log;
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here; GL frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> text(static_cast<size_t>(len > 1 ? len : 1));
        glGetProgramInfoLog(p, len, nullptr, text.data());
        glDeleteProgram(p);
        if (error) *error = std::string("shader '") + name + "' link: " + text.data();
        return false;
    }
    // The old program is dropped only now, so a failed rebuild leaves the previous one usable.
    // Uniform locations taken from the old one must be queried again.
    if (id_) glDeleteProgram(id_);
    id_ = p;
    return true;
}

std::string readFramebuffer(GLuint framebuffer, int width, int height, PixelImage& out,
                            bool opaque) {
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // This binding and the pack alignment stay set after the return.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    // Includes errors that were already pending before the read.
    std::string errors = drainErrors();
    // GL's rows run from the bottom; pictures run from the top.
    const size_t row = static_cast<size_t>(width) * 4;
    // Swaps rows from the outside in; with 5 rows, 0 and 4, then 1 and 3, while the middle one
    // stays.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(out.rgba.begin() + static_cast<ptrdiff_t>(y * row),
                         out.rgba.begin() + static_cast<ptrdiff_t>((y + 1) * row),
                         out.rgba.begin() + static_cast<ptrdiff_t>((height - 1 - y) * row));
    if (opaque)
        for (size_t i = 3; i < out.rgba.size(); i += 4)
            out.rgba[i] = 255;
    return errors;
}

}  // namespace engine::gl
