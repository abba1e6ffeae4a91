// OpenGL 3.3 core backend. Meshes are uploaded lazily (when their version changes) and
// drawn instanced: every run of equal mesh and material is one draw call. The 3D view is
// drawn into an off-screen target at the render scale (floating point when HDR is on),
// then scaled to the window, tone mapped and encoded to sRGB.

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/gl_shaders.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_backend.h"

namespace engine {
namespace {

// Lights beyond the eighth are dropped in UseProgram. RenderShadowMap searches within the same
// limit, so the light it picks has its data uploaded.
constexpr int kMaxLights = 8;

// The window owns the context (SDL); without one every GL call would crash.
bool HasCurrentContext() {
  return SDL_GL_GetCurrentContext() != nullptr;
}
constexpr uint64_t kEvictAfterFrames = 240;
constexpr int kShadowMapSize = 2048;

// The define picks one variant of the shared mesh shader source. Count and values outside the enum
// fall back to the lit variant.
const char* KindDefine(ShaderKind kind) {
  switch (kind) {
    case ShaderKind::Lit:
      return "KIND_LIT";
    case ShaderKind::Unlit:
      return "KIND_UNLIT";
    case ShaderKind::Glass:
      return "KIND_GLASS";
    case ShaderKind::Cracks:
      return "KIND_CRACKS";
    case ShaderKind::Liquid:
      return "KIND_LIQUID";
    case ShaderKind::Hologram:
      return "KIND_HOLOGRAM";
    case ShaderKind::Planet:
      return "KIND_PLANET";
    case ShaderKind::Funnel:
      return "KIND_FUNNEL";
    case ShaderKind::Particle:
      return "KIND_PARTICLE";
    case ShaderKind::Line:
      return "KIND_LINE";
    case ShaderKind::Count:
      break;
  }
  return "KIND_LIT";
}

// Colours are authored as they look on screen (sRGB); lighting and blending happen in linear
// light, and the composite pass encodes back.
float ToLinear(float c) {
  // The sRGB curve is a straight line near black and a power curve above it: 0.5 becomes about
  // 0.214.
  if (c <= 0.04045f) return c / 12.92f;
  return std::pow((c + 0.055f) / 1.055f, 2.4f);
}
Color ToLinear(const Color& c) {
  return {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b), c.a};
}

// On failure returns 0 with the driver's log in `error` and leaves no shader object behind. On
// success the caller owns the shader.
GLuint CompileStage(GLenum stage, const std::string& source, std::string& error) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    std::array<char, 4096> log{};
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = std::string("shader compile failed: ") + log.data();
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

/// A linked program with its uniform locations, looked up once per property id.
class Program {
 public:
  // GLSL wants the #version line first, so the header with the optional define goes in front of
  // both stages. On failure `error` is set; after a failed link the id is kept, so Destroy still
  // frees the program.
  bool Build(const char* define, const char* vertex, const char* fragment, std::string& error) {
    std::string header = "#version 330 core\n";
    if (define) header += std::string("#define ") + define + "\n";
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, header + vertex, error);
    if (!vs) return false;
    const GLuint fs = CompileStage(GL_FRAGMENT_SHADER, header + fragment, error);
    if (!fs) {
      glDeleteShader(vs);
      return false;
    }
    _id = glCreateProgram();
    glAttachShader(_id, vs);
    glAttachShader(_id, fs);
    glLinkProgram(_id);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(_id, GL_LINK_STATUS, &ok);
    if (!ok) {
      std::array<char, 4096> log{};
      glGetProgramInfoLog(_id, static_cast<GLsizei>(log.size()), nullptr, log.data());
      error = std::string("shader link failed (") + (define ? define : "") + "): " + log.data();
      return false;
    }
    // A name that the linked program does not use yields -1, which UseProgram tests for before it
    // computes and sets the value.
    viewProj = Loc("uViewProj");
    view = Loc("uView");
    proj = Loc("uProj");
    time = Loc("uTime");
    boundsY = Loc("uBoundsY");
    hasVertexColors = Loc("uHasVertexColors");
    cameraPos = Loc("uCameraPos");
    ambientSky = Loc("uAmbientSky");
    ambientGround = Loc("uAmbientGround");
    lightCount = Loc("uLightCount");
    lightPos = Loc("uLightPos");
    lightColor = Loc("uLightColor");
    disturb = Loc("g_Disturb");
    planetKill = Loc("g_PlanetKill");
    shadowLight = Loc("uShadowLight");
    shadowMatrix = Loc("uShadowMatrix");
    shadowMap = Loc("uShadowMap");
    return true;
  }
  void Destroy() {
    if (_id) glDeleteProgram(_id);
    _id = 0;
  }
  GLuint Id() const { return _id; }
  GLint Loc(const char* name) const { return glGetUniformLocation(_id, name); }
  /// Uniform of a material property: "p" + the property name ("_Color" -> "p_Color").
  GLint PropertyLoc(int id) {
    // -2 marks a location not asked for yet, because -1 is OpenGL's own answer for a missing
    // uniform. Misses are thus cached too, and the name is built once per property and program.
    if (id < 0) return -1;
    if (static_cast<size_t>(id) >= _propertyLocs.size())
      _propertyLocs.resize(static_cast<size_t>(id) + 1, -2);
    GLint& loc = _propertyLocs[static_cast<size_t>(id)];
    if (loc == -2) loc = Loc(("p" + Shader::PropertyName(id)).c_str());
    return loc;
  }

  GLint hasVertexColors = -1;
  GLint viewProj = -1, view = -1, proj = -1, time = -1, boundsY = -1, cameraPos = -1,
        ambientSky = -1, ambientGround = -1, lightCount = -1, lightPos = -1, lightColor = -1,
        disturb = -1, planetKill = -1, shadowLight = -1, shadowMatrix = -1, shadowMap = -1;

 private:
  GLuint _id = 0;
  std::vector<GLint> _propertyLocs;
};

// GPU side of one mesh. `version` is the mesh version last examined and `valid` tells whether that
// version could be drawn; a mesh that becomes undrawable keeps its buffers for later reuse.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ebo = 0;
  uint64_t version = 0;
  GLsizei indexCount = 0;
  GLenum indexType = GL_UNSIGNED_SHORT;
  uint64_t lastUsedFrame = 0;
  bool valid = false;
};

class GlBackend final : public RenderBackend {
 public:
  // Must run with the GL context current. It may stop halfway with `error` set; the destructor
  // then frees what was made, since ids not yet created are 0.
  bool Init(std::string& error) {
    if (!HasCurrentContext()) {
      error = "no current OpenGL context";
      return false;
    }
    // epoxy gives the version as major * 10 + minor, so 3.3 is 33 and 4.6 is 46.
    if (epoxy_gl_version() < 33) {
      error = "OpenGL 3.3 or newer is needed, the context offers " +
              std::to_string(epoxy_gl_version() / 10) + "." +
              std::to_string(epoxy_gl_version() % 10);
      return false;
    }
    for (size_t k = 0; k < _meshPrograms.size(); ++k) {
      const auto kind = static_cast<ShaderKind>(k);
      // These two kinds get no mesh program, so their array entries stay unbuilt; DrawMeshes draws
      // such materials with the unlit one.
      if (kind == ShaderKind::Particle || kind == ShaderKind::Line) continue;
      if (!_meshPrograms[k].Build(KindDefine(kind), gl_shaders::kMeshVertex,
                                  gl_shaders::kMeshFragment, error))
        return false;
    }
    if (!_depthProgram.Build(nullptr, gl_shaders::kDepthVertex, gl_shaders::kDepthFragment, error))
      return false;
    if (!_particleProgram.Build(nullptr, gl_shaders::kParticleVertex, gl_shaders::kParticleFragment,
                                error) ||
        !_ribbonProgram.Build(nullptr, gl_shaders::kRibbonVertex, gl_shaders::kRibbonFragment,
                              error) ||
        !_compositeProgram.Build(nullptr, gl_shaders::kCompositeVertex,
                                 gl_shaders::kCompositeFragment, error))
      return false;

    glGenBuffers(1, &_instanceVbo);

    // Particles: one unit quad, instanced.
    glGenVertexArrays(1, &_particleVao);
    // Attribute pointers belong to the bound vertex array and remember the buffer bound at that
    // moment, so the order of binds below matters: attribute 0 reads the quad, 1 to 3 read the
    // particle buffer.
    glBindVertexArray(_particleVao);
    glGenBuffers(1, &_quadVbo);
    const float quad[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f,  0.5f,
                          -0.5f, -0.5f, 0.5f, 0.5f,  -0.5f, 0.5f};
    glBindBuffer(GL_ARRAY_BUFFER, _quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glGenBuffers(1, &_particleVbo);
    glBindBuffer(GL_ARRAY_BUFFER, _particleVbo);
    const GLsizei stride = sizeof(ParticleInstance);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ParticleInstance, color)));
    glVertexAttribDivisor(2, 1);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ParticleInstance, rotation)));
    glVertexAttribDivisor(3, 1);

    glGenVertexArrays(1, &_ribbonVao);
    glBindVertexArray(_ribbonVao);
    glGenBuffers(1, &_ribbonVbo);
    glBindBuffer(GL_ARRAY_BUFFER, _ribbonVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex),
                          reinterpret_cast<const void*>(offsetof(RibbonVertex, color)));

    // The core profile refuses to draw without a vertex array, even when no attribute is read, as
    // in the composite pass.
    glGenVertexArrays(1, &_emptyVao);
    glBindVertexArray(0);

    // Shadow map of the first directional light.
    glGenTextures(1, &_shadowTex);
    glBindTexture(GL_TEXTURE_2D, _shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a shadow sampler returns the result of testing its reference depth
    // against the stored one, and linear filtering can blend neighbouring results into softer
    // edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &_shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadowTex, 0);
    // This target has depth only. OpenGL 3.3 counts a framebuffer as incomplete when its draw or
    // read buffer names an attachment without an image.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool shadowOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!shadowOk) {
      error = "the shadow map target is incomplete";
      return false;
    }
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
      error = "OpenGL error " + std::to_string(e) + " while setting up the renderer";
      return false;
    }
    return true;
  }

  ~GlBackend() override {
    if (!HasCurrentContext()) return;  // context already gone: the driver frees it all
    for (auto& [mesh, gpu] : _meshes)
      FreeMesh(gpu);
    for (Program& p : _meshPrograms)
      p.Destroy();
    _particleProgram.Destroy();
    _ribbonProgram.Destroy();
    _compositeProgram.Destroy();
    _depthProgram.Destroy();
    if (_shadowFbo) glDeleteFramebuffers(1, &_shadowFbo);
    if (_shadowTex) glDeleteTextures(1, &_shadowTex);
    const GLuint buffers[] = {_instanceVbo, _quadVbo, _particleVbo, _ribbonVbo};
    // OpenGL ignores id 0 in these calls, so a partly finished Init needs no tests here.
    glDeleteBuffers(4, buffers);
    const GLuint vaos[] = {_particleVao, _ribbonVao, _emptyVao};
    glDeleteVertexArrays(3, vaos);
    DestroyTarget();
  }

  // The passes run in the order shadow map, opaque meshes, ribbons, transparent meshes, particles,
  // then the composite to the window. The draw methods rely on the blending, culling and depth
  // state set here between them. A frame without size resets the counters and draws nothing.
  void Render(const RenderFrame& frame) override {
    ++_frame;
    _stats = {};
    if (frame.width <= 0 || frame.height <= 0) return;
    // A window of 1920 x 1080 at scale 0.5 gets a 960 x 540 target; the lower bound of 1 keeps a
    // tiny scale from asking for an empty texture.
    const int w = std::max(1, static_cast<int>(std::lround(frame.width * frame.renderScale)));
    const int h = std::max(1, static_cast<int>(std::lround(frame.height * frame.renderScale)));
    EnsureTarget(w, h, frame.hdr);
    // Forgets the last frame's programs, so UseProgram uploads this frame's time, lights and
    // matrices.
    _boundProgram = nullptr;
    _materialProgram = nullptr;
    RenderShadowMap(frame);

    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    if (!frame.hdr) glEnable(GL_FRAMEBUFFER_SRGB);  // blend in linear, store encoded
    const Vec4 r = frame.view.rect;
    glViewport(static_cast<GLint>(r.x * w), static_cast<GLint>(r.y * h),
               static_cast<GLsizei>(r.z * w), static_cast<GLsizei>(r.w * h));
    const Color c = ToLinear(frame.view.clearColor);
    glClearColor(c.r, c.g, c.b, 1.0f);
    // glClear obeys the depth mask, so depth writing has to be on first.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);  // front faces are clockwise on screen (y up, z forward)
    _viewProj = frame.view.projection * frame.view.view;
    _boundProgram = nullptr;

    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Unit 1 holds the shadow map during the 3D passes, matching the sampler value set in
    // UseProgram. Unit 0 becomes active again for the texture binds that follow.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, _shadowTex);
    glActiveTexture(GL_TEXTURE0);
    DrawMeshes(frame, frame.opaque, false);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces still test against opaque depth but do not write their own, so one does not
    // hide another drawn later behind it.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    DrawRibbons(frame);
    DrawMeshes(frame, frame.transparent, true);
    DrawParticles(frame);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // The composite pass encodes for the window itself; leaving this on could encode the picture
    // twice.
    glDisable(GL_FRAMEBUFFER_SRGB);

    // Scale to the window, tone map, encode.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frame.width, frame.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(_compositeProgram.Id());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _colorTex);
    if (frame.hdr) glGenerateMipmap(GL_TEXTURE_2D);  // the mean colour, for the exposure
    glUniform1i(_compositeProgram.Loc("uScene"), 0);
    glUniform1i(_compositeProgram.Loc("uHdr"), frame.hdr ? 1 : 0);
    // This is the index of the 1 x 1 mip level: 1920 x 1080 gives floor(10.9) = 10. Without HDR no
    // such levels are made.
    glUniform1f(_compositeProgram.Loc("uSceneLod"),
                std::floor(std::log2(static_cast<float>(std::max(_targetW, _targetH)))));
    glBindVertexArray(_emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++_stats.drawCalls;
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    _boundProgram = nullptr;

    EvictUnused();
    _lastWidth = frame.width;
    _lastHeight = frame.height;
  }

  const RenderStats& Stats() const override { return _stats; }
  bool IsNull() const override { return false; }

  // Reads the window's back buffer, so call it after Render and before the buffers are swapped:
  // OpenGL leaves the back buffer's contents undefined after a swap. Until a frame has been
  // rendered, the viewport supplies the size.
  bool ReadPixels(int& width, int& height, std::vector<uint8_t>& rgba,
                  std::string& error) override {
    GLint viewport[4] = {0, 0, 0, 0};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetIntegerv(GL_VIEWPORT, viewport);
    width = _lastWidth > 0 ? _lastWidth : viewport[2];
    height = _lastHeight > 0 ? _lastHeight : viewport[3];
    if (width <= 0 || height <= 0) {
      error = "the window has no picture yet";
      return false;
    }
    std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
      error = "reading the window's pixels failed (OpenGL error " + std::to_string(e) + ")";
      return false;
    }
    // OpenGL's rows start at the bottom; images start at the top.
    rgba.resize(raw.size());
    const size_t row = static_cast<size_t>(width) * 4;
    // With 3 rows, output row 0 comes from raw row 2, row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < height; ++y)
      std::copy_n(raw.data() + static_cast<size_t>(height - 1 - y) * row, row,
                  rgba.data() + static_cast<size_t>(y) * row);
    return true;
  }

 private:
  // Rebuilds the target when its size or HDR mode changes and returns at once otherwise. A rebuild
  // leaves the new framebuffer bound; Render binds the one it needs afterwards.
  void EnsureTarget(int w, int h, bool hdr) {
    if (_fbo && w == _targetW && h == _targetH && hdr == _targetHdr) return;
    DestroyTarget();
    _targetW = w;
    _targetH = h;
    _targetHdr = hdr;
    glGenTextures(1, &_colorTex);
    glBindTexture(GL_TEXTURE_2D, _colorTex);
    // HDR keeps linear values above 1 in half floats for the tone mapping; otherwise 8-bit sRGB
    // storage spends more of its precision on dark tones.
    if (hdr)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
    else
      glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Mip levels (made each frame for HDR) give the composite the picture's mean colour; the
    // picture itself is read from level 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    hdr ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &_depthRb);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _colorTex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRb);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      std::fprintf(stderr, "renderer: off-screen target %dx%d is incomplete\n", w, h);
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  void DestroyTarget() {
    if (_fbo) glDeleteFramebuffers(1, &_fbo);
    if (_colorTex) glDeleteTextures(1, &_colorTex);
    if (_depthRb) glDeleteRenderbuffers(1, &_depthRb);
    _fbo = _colorTex = _depthRb = 0;
  }

  static void FreeMesh(GpuMesh& gpu) {
    if (gpu.vao) glDeleteVertexArrays(1, &gpu.vao);
    if (gpu.vbo) glDeleteBuffers(1, &gpu.vbo);
    if (gpu.ebo) glDeleteBuffers(1, &gpu.ebo);
    gpu = {};
  }

  // Acts when the frame number divides by 60. A mesh last drawn in frame 100 is 200 frames old at
  // frame 300 and stays; at frame 360 it is 260 old and goes. The Mesh pointer serves as a key and
  // is not dereferenced, so entries of destroyed meshes can age out as well.
  void EvictUnused() {
    if (_frame % 60 != 0) return;
    for (auto it = _meshes.begin(); it != _meshes.end();) {
      if (_frame - it->second.lastUsedFrame > kEvictAfterFrames) {
        FreeMesh(it->second);
        it = _meshes.erase(it);
      } else {
        ++it;
      }
    }
  }

  /// The GPU copy of `mesh`, uploaded again when the mesh changed. Null when undrawable.
  GpuMesh* Upload(const Mesh& mesh) {
    // The map makes an empty entry on first sight. References into an unordered_map survive later
    // insertions, so the returned pointer holds until the entry is erased, which Render does after
    // drawing.
    GpuMesh& gpu = _meshes[&mesh];
    gpu.lastUsedFrame = _frame;
    // An unchanged mesh ends here, including one whose current version was found undrawable after
    // an earlier upload.
    if (gpu.vao && gpu.version == mesh.Version()) return gpu.valid ? &gpu : nullptr;
    gpu.version = mesh.Version();
    gpu.valid = mesh.Drawable();
    if (!gpu.valid) return nullptr;
    if (!gpu.vao) {
      glGenVertexArrays(1, &gpu.vao);
      glGenBuffers(1, &gpu.vbo);
      glGenBuffers(1, &gpu.ebo);
    }
    const size_t n = mesh.VertexCount();
    const auto& positions = mesh.Vertices();
    const auto& colors = mesh.Colors();
    const auto& uvs = mesh.UVs();
    const std::vector<Vec3>* normals = &mesh.Normals();
    // A local mesh computes the missing normals, so the caller's mesh stays untouched. It has to
    // outlive the loop below because `normals` points into it.
    Mesh withNormals;
    if (normals->empty()) {
      // A mesh without normals still gets sensible lighting.
      withNormals.SetVertices(positions);
      withNormals.SetTriangles(mesh.Triangles());
      withNormals.RecalculateNormals();
      normals = &withNormals.Normals();
    }
    // Twelve floats per vertex, 48 bytes: position 3, normal 3, colour 4, uv 2. Missing colours
    // become white and missing uvs zero. The attribute offsets below must match this layout.
    _scratch.resize(n * 12);
    for (size_t i = 0; i < n; ++i) {
      float* v = &_scratch[i * 12];
      v[0] = positions[i].x;
      v[1] = positions[i].y;
      v[2] = positions[i].z;
      const Vec3 nn = (*normals)[i];
      v[3] = nn.x;
      v[4] = nn.y;
      v[5] = nn.z;
      const Color c = colors.empty() ? Color::White() : colors[i];
      v[6] = c.r;
      v[7] = c.g;
      v[8] = c.b;
      v[9] = c.a;
      const Vec2 uv = uvs.empty() ? Vec2{} : uvs[i];
      v[10] = uv.x;
      v[11] = uv.y;
    }
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_scratch.size() * sizeof(float)),
                 _scratch.data(), GL_STATIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(10 * sizeof(float)));
    // The index buffer binding is part of the vertex array, so it must be made while this mesh's
    // array is bound. DrawMeshes then needs to bind only the array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ebo);
    const auto& indices = mesh.Triangles();
    if (mesh.GetIndexFormat() == IndexFormat::UInt16) {
      _scratch16.assign(indices.begin(), indices.end());
      glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(_scratch16.size() * sizeof(uint16_t)), _scratch16.data(),
                   GL_STATIC_DRAW);
      gpu.indexType = GL_UNSIGNED_SHORT;
    } else {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                   GL_STATIC_DRAW);
      gpu.indexType = GL_UNSIGNED_INT;
    }
    gpu.indexCount = static_cast<GLsizei>(indices.size());
    // Instance matrices come from the shared instance buffer, pointed at per draw.
    for (GLuint a = 4; a < 8; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    return &gpu;
  }

  // Binds the program and uploads the frame-wide uniforms it has. When the program is already
  // bound nothing is uploaded, so code that changes _viewProj or other frame data must clear
  // _boundProgram first, as RenderShadowMap does.
  Program& UseProgram(Program& p, const RenderFrame& frame) {
    if (_boundProgram == &p) return p;
    _boundProgram = &p;
    glUseProgram(p.Id());
    if (p.viewProj >= 0) glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, _viewProj.Data());
    if (p.view >= 0) glUniformMatrix4fv(p.view, 1, GL_FALSE, frame.view.view.Data());
    if (p.proj >= 0) glUniformMatrix4fv(p.proj, 1, GL_FALSE, frame.view.projection.Data());
    if (p.time >= 0) glUniform1f(p.time, frame.time);
    if (p.cameraPos >= 0)
      glUniform3f(p.cameraPos, frame.view.position.x, frame.view.position.y, frame.view.position.z);
    if (p.ambientSky >= 0) {
      const Color sky = ToLinear(frame.ambientSky);
      glUniform3f(p.ambientSky, sky.r, sky.g, sky.b);
    }
    if (p.ambientGround >= 0) {
      const Color ground = ToLinear(frame.ambientGround);
      glUniform3f(p.ambientGround, ground.r, ground.g, ground.b);
    }
    if (p.shadowLight >= 0) glUniform1i(p.shadowLight, _shadowLight);
    if (p.shadowMatrix >= 0) glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, _shadowMatrix.Data());
    if (p.shadowMap >= 0) glUniform1i(p.shadowMap, 1);
    if (p.disturb >= 0) glUniform1f(p.disturb, Shader::GetGlobalFloat(shader_ids::Disturb()));
    if (p.planetKill >= 0)
      glUniform1f(p.planetKill, Shader::GetGlobalFloat(shader_ids::PlanetKill()));
    if (p.lightCount >= 0) {
      std::array<float, kMaxLights * 4> pos{}, col{};
      int count = 0;
      for (const LightData& l : frame.lights) {
        if (count == kMaxLights) break;
        float* lp = &pos[static_cast<size_t>(count) * 4];
        float* lc = &col[static_cast<size_t>(count) * 4];
        // The fourth component tells the two kinds apart: 0 goes with a direction, 1 with a
        // position.
        if (l.type == LightType::Directional) {
          lp[0] = l.direction.x;
          lp[1] = l.direction.y;
          lp[2] = l.direction.z;
          lp[3] = 0.0f;
        } else {
          lp[0] = l.position.x;
          lp[1] = l.position.y;
          lp[2] = l.position.z;
          lp[3] = 1.0f;
        }
        const Color lin = ToLinear(l.color);
        lc[0] = lin.r * l.intensity;
        lc[1] = lin.g * l.intensity;
        lc[2] = lin.b * l.intensity;
        lc[3] = l.range;
        // No light is skipped, so an upload index equals the index in frame.lights; _shadowLight
        // relies on that.
        ++count;
      }
      glUniform1i(p.lightCount, count);
      if (count > 0) {
        glUniform4fv(p.lightPos, count, pos.data());
        glUniform4fv(p.lightColor, count, col.data());
      }
    }
    return p;
  }

  // The program must be bound, since glUniform writes to the current one. Properties that the
  // program lacks are skipped, and colours are converted to linear as the lights are.
  static void SetMaterial(Program& p, const Material& m) {
    for (const Material::Value& v : m.Values()) {
      const GLint loc = p.PropertyLoc(v.id);
      if (loc < 0) continue;
      if (v.type == PropertyType::Float)
        glUniform1f(loc, v.f);
      else {
        const Color c = ToLinear(v.c);
        glUniform4f(loc, c.r, c.g, c.b, c.a);
      }
    }
  }

  // Draws a list in its given order, merging neighbours with the same mesh and material into one
  // instanced call. Meshes A, A, B, A with one material make three calls, so the caller's sorting
  // decides how well it batches. With `depthOnly` the depth program is used and no material values
  // are set; those calls count as draw calls but not as meshes or batches.
  void DrawMeshes(const RenderFrame& frame, const std::vector<MeshDraw>& draws, bool blended,
                  bool depthOnly = false) {
    if (draws.empty()) return;
    // All instance matrices of this pass go into the shared buffer in one upload.
    _instances.resize(draws.size() * 16);
    for (size_t i = 0; i < draws.size(); ++i)
      std::copy_n(draws[i].model.Data(), 16, &_instances[i * 16]);
    glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instances.size() * sizeof(float)),
                 _instances.data(), GL_STREAM_DRAW);

    const Material* boundMaterial = nullptr;
    size_t i = 0;
    while (i < draws.size()) {
      size_t end = i + 1;
      while (end < draws.size() && draws[end].mesh == draws[i].mesh &&
             draws[end].material == draws[i].material)
        ++end;
      const MeshDraw& d = draws[i];
      if (!depthOnly) _stats.meshesDrawn += static_cast<int>(end - i);
      GpuMesh* gpu = d.mesh && d.material ? Upload(*d.mesh) : nullptr;
      if (gpu) {
        ShaderKind kind = d.material->GetShader().Kind();
        if (kind == ShaderKind::Particle || kind == ShaderKind::Line) kind = ShaderKind::Unlit;
        Program& p =
            UseProgram(depthOnly ? _depthProgram : _meshPrograms[static_cast<size_t>(kind)], frame);
        // Uniform values belong to a program, so the material is sent again when either the
        // program or the material differs from the last one set.
        if (!depthOnly && (_boundProgram != _materialProgram || boundMaterial != d.material)) {
          SetMaterial(p, *d.material);
          boundMaterial = d.material;
          _materialProgram = _boundProgram;
        }
        if (p.hasVertexColors >= 0)
          glUniform1i(p.hasVertexColors, d.mesh->Colors().empty() ? 0 : 1);
        if (p.boundsY >= 0) {
          const Bounds& b = d.mesh->GetBounds();
          glUniform2f(p.boundsY, b.Min().y, b.Max().y);
        }
        if (blended && d.material->GetShader().Kind() == ShaderKind::Glass)
          glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindVertexArray(gpu->vao);
        // Upload may have bound the mesh's own vertex buffer, and the pointers below take
        // whichever buffer is bound now.
        glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
        // OpenGL 3.3 has no base instance, so the run's start goes into the pointers: a run
        // beginning at draw 3 starts at byte 192, and its four columns lie at 192, 208, 224 and
        // 240.
        const size_t base = i * 16 * sizeof(float);
        for (GLuint a = 0; a < 4; ++a)
          glVertexAttribPointer(4 + a, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                                reinterpret_cast<const void*>(base + a * 4 * sizeof(float)));
        glDrawElementsInstanced(GL_TRIANGLES, gpu->indexCount, gpu->indexType, nullptr,
                                static_cast<GLsizei>(end - i));
        ++_stats.drawCalls;
        if (!depthOnly) ++_stats.batches;
      }
      i = end;
    }
    glBindVertexArray(0);
  }

  /// Draws the opaque meshes' depth as seen from the first directional light, over a box
  /// that holds what the camera sees up to the shadow distance.
  void RenderShadowMap(const RenderFrame& frame) {
    // -1 stands for no shadow light. The real index is stored at the end, once the map has been
    // drawn, so an early return leaves it at -1.
    _shadowLight = -1;
    if (!frame.shadows || frame.opaque.empty()) return;
    int index = -1;
    for (size_t i = 0; i < frame.lights.size() && i < static_cast<size_t>(kMaxLights); ++i)
      if (frame.lights[i].type == LightType::Directional) {
        index = static_cast<int>(i);
        break;
      }
    if (index < 0) return;
    const Vec3 dir = frame.lights[static_cast<size_t>(index)].direction.Normalized();
    if (dir.SqrLength() == 0.0f) return;
    // With a shadow distance of 100 the box is centred 50 ahead of the camera and reaches 60 to
    // each side. When the light shines square to the view, that covers from 10 behind the camera
    // to 110 ahead.
    const float radius = frame.shadowDistance * 0.6f;
    const Vec3 centre = frame.view.position + frame.view.forward * (frame.shadowDistance * 0.5f);
    const float back = 60.0f;  // casters this far towards the light still cast
    // The up vector must not be parallel to the direction, so a nearly vertical light uses forward
    // instead.
    const Quat rotation =
        Quat::LookRotation(dir, std::fabs(dir.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
    Mat4 lightView = Mat4::View(centre - dir * back, rotation);
    // Snap the box to whole shadow texels so shadows do not shimmer as the camera moves.
    const float texel = 2.0f * radius / static_cast<float>(kShadowMapSize);
    // Where the world origin lands in light space shows how far the box is off the texel grid.
    // With radius 60 a texel is 0.0586; an origin at x = 1.0 is 17.07 texels, rounds to 17 and
    // shifts the view by -0.0039.
    const Vec3 origin = lightView.MultiplyPoint3x4(Vec3::Zero());
    lightView = Mat4::Translation({std::round(origin.x / texel) * texel - origin.x,
                                   std::round(origin.y / texel) * texel - origin.y, 0.0f}) *
                lightView;
    const Mat4 lightProj =
        Mat4::Orthographic(-radius, radius, -radius, radius, 0.1f, back + radius * 2.0f);
    const Mat4 lightViewProj = lightProj * lightView;

    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);  // thin panes and open meshes cast from either side
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth slightly away from the light, so that a lit surface is less likely
    // to shadow itself through rounding.
    glPolygonOffset(2.0f, 4.0f);
    // UseProgram takes _viewProj when it binds, so the light's matrix is swapped in for this pass
    // and the bound mark is cleared on both sides of it.
    const Mat4 cameraViewProj = _viewProj;
    _viewProj = lightViewProj;
    _boundProgram = nullptr;
    DrawMeshes(frame, frame.opaque, false, true);
    _viewProj = cameraViewProj;
    _boundProgram = nullptr;
    glDisable(GL_POLYGON_OFFSET_FILL);

    // Maps clip space -1..1 to the texture and depth range 0..1 with x * 0.5 + 0.5. m[3] is the
    // translation column.
    Mat4 bias = Mat4::Scale({0.5f, 0.5f, 0.5f});
    bias.m[3][0] = bias.m[3][1] = bias.m[3][2] = 0.5f;
    _shadowMatrix = bias * lightViewProj;
    _shadowLight = index;
  }

  void DrawParticles(const RenderFrame& frame) {
    for (const ParticleBatch& b : frame.particles) {
      if (b.count == 0 || !b.material) continue;
      Program& p = UseProgram(_particleProgram, frame);
      SetMaterial(p, *b.material);
      _materialProgram = nullptr;
      // Additive batches add their light to the picture; the others cover what is behind them by
      // their alpha.
      const bool additive = b.material->GetFloat("_Additive") > 0.5f;
      glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
      glBindVertexArray(_particleVao);
      glBindBuffer(GL_ARRAY_BUFFER, _particleVbo);
      // glBufferData replaces the storage, so a batch still being drawn keeps its data while the
      // next one is filled in.
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.count * sizeof(ParticleInstance)),
                   frame.ParticlesOf(b), GL_STREAM_DRAW);
      glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(b.count));
      ++_stats.drawCalls;
      _stats.particlesDrawn += static_cast<int>(b.count);
    }
    // Restores plain alpha blending, which the last batch may have changed.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(0);
  }

  void DrawRibbons(const RenderFrame& frame) {
    for (const RibbonBatch& r : frame.ribbons) {
      if (r.vertices.empty() || !r.material) continue;
      Program& p = UseProgram(_ribbonProgram, frame);
      SetMaterial(p, *r.material);
      _materialProgram = nullptr;
      glBindVertexArray(_ribbonVao);
      glBindBuffer(GL_ARRAY_BUFFER, _ribbonVbo);
      glBufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(r.vertices.size() * sizeof(RibbonVertex)),
                   r.vertices.data(), GL_STREAM_DRAW);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(r.vertices.size()));
      ++_stats.drawCalls;
    }
    glBindVertexArray(0);
  }

  std::array<Program, static_cast<size_t>(ShaderKind::Count)> _meshPrograms;
  Program _particleProgram, _ribbonProgram, _compositeProgram, _depthProgram;
  GLuint _shadowTex = 0, _shadowFbo = 0;
  Mat4 _shadowMatrix;
  int _shadowLight = -1;
  // The program UseProgram bound last; null forces a rebind with fresh uniforms. Code that calls
  // glUseProgram directly must reset it.
  Program* _boundProgram = nullptr;
  // The program that last received material values in DrawMeshes; null makes it send them again.
  Program* _materialProgram = nullptr;
  GLuint _instanceVbo = 0, _quadVbo = 0, _particleVbo = 0, _ribbonVbo = 0;
  GLuint _particleVao = 0, _ribbonVao = 0, _emptyVao = 0;
  GLuint _fbo = 0, _colorTex = 0, _depthRb = 0;
  int _targetW = 0, _targetH = 0;
  bool _targetHdr = false;
  int _lastWidth = 0, _lastHeight = 0;
  std::unordered_map<const Mesh*, GpuMesh> _meshes;
  std::vector<float> _scratch;
  std::vector<uint16_t> _scratch16;
  std::vector<float> _instances;
  Mat4 _viewProj;
  uint64_t _frame = 0;
  RenderStats _stats;
};

}  // namespace

// When Init fails, the half-built backend is destroyed at once and the caller gets nullptr with
// the reason in `error`. A GL context has to be current here, and again when the backend is
// destroyed if its GPU objects are to be deleted.
std::unique_ptr<RenderBackend> CreateGlBackend(std::string& error) {
  auto backend = std::make_unique<GlBackend>();
  if (!backend->Init(error)) return nullptr;
  return backend;
}

}  // namespace engine
