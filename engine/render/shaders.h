/*
 * Declares the GLSL bodies for the lit and quad programs, without #version.
 */
#pragma once

namespace engine::shaders {

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kQuadVertex;
extern const char* const kQuadFragment;

}  // namespace engine::shaders
