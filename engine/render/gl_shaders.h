#pragma once
// GLSL sources of the built-in shaders (OpenGL 3.3 core). Internal to the GL backend.

namespace engine::gl_shaders {

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kRibbonVertex;
extern const char* const kRibbonFragment;
extern const char* const kCompositeVertex;
extern const char* const kCompositeFragment;

}  // namespace engine::gl_shaders
