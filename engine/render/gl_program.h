#pragma once
#include <string>

#include "engine/render/gl.h"

namespace engine::gl {

// A linked vertex + fragment program. Sources are bodies without a #version line; the prelude
// for the current context is put in front.
class Program {
  public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Compiles and links; on failure `error` names the program and holds the driver's log.
    // `defines` ("#define X\n" lines) go between the prelude and both bodies.
    bool build(const char* name, const char* vertexBody, const char* fragmentBody,
               std::string* error, const char* defines = "");
    GLuint id() const { return id_; }
    // -1 when the uniform does not exist (or was optimised away): GL ignores such uploads.
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }

  private:
    GLuint id_ = 0;
};

}  // namespace engine::gl
