/*
 * Draws the interface's triangle lists with OpenGL over whatever the default framebuffer already
 * holds. CreateGlUiBackend checks the context version and runs Init, which builds one shader
 * program and the vertex layout; Draw then streams each list into the same two buffers and issues
 * one call per non-empty command. Sprite textures are made on first use and kept by sprite id,
 * while a single glyph texture follows the atlas through its generation and dirty rectangle.
 * Creation, drawing and destruction all make GL calls, so a context must be current for each.
 */
#include "engine/ui/gl_ui_backend.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <unordered_map>

#include "engine/text/glyph_atlas.h"
#include "engine/ui/sprite.h"

namespace engine {

namespace {

// Maps pixels to clip space: on a screen 1920 wide, x = 480 gives 480 / 1920 * 2 - 1 = -0.5. The y
// axis is not flipped, so y = 0 is the bottom edge.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Mode 2 moves the red channel into alpha and keeps the colour white, so a glyph takes the vertex
// colour with its coverage as opacity.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uMode;  // 0 flat colour, 1 RGBA sprite, 2 coverage (glyphs)
out vec4 fragColor;
void main() {
  vec4 t = vec4(1.0);
  if (uMode == 1) t = texture(uTexture, vUv);
  else if (uMode == 2) t = vec4(1.0, 1.0, 1.0, texture(uTexture, vUv).r);
  fragColor = vColor * t;
}
)";

// Returns 0 on failure, with the compiler's log in `error` and the shader object already deleted.
GLuint Compile(GLenum kind, const char* source, std::string& error) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("interface shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

class GlUiBackend final : public UiDrawBackend {
 public:
  bool Init(std::string& error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, error);
    if (!vs) return false;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (!fs) {
      glDeleteShader(vs);
      return false;
    }
    _program = glCreateProgram();
    glAttachShader(_program, vs);
    glAttachShader(_program, fs);
    glLinkProgram(_program);
    // The shaders are attached, so this only flags them; GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(_program, GL_LINK_STATUS, &ok);
    // The program stays in _program, and the destructor deletes it when CreateGlUiBackend drops
    // the backend.
    if (!ok) {
      error = "interface shader did not link";
      return false;
    }
    _screenLoc = glGetUniformLocation(_program, "uScreen");
    _modeLoc = glGetUniformLocation(_program, "uMode");
    _textureLoc = glGetUniformLocation(_program, "uTexture");

    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    glGenBuffers(1, &_ebo);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // The vertex array remembers the element buffer binding but not the GL_ARRAY_BUFFER one, which
    // is why Draw binds only _vbo again before filling the buffers.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ebo);
    const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);
    return true;
  }

  ~GlUiBackend() override {
    for (auto& [id, tex] : _sprites)
      glDeleteTextures(1, &tex.name);
    if (_atlasTexture) glDeleteTextures(1, &_atlasTexture);
    if (_ebo) glDeleteBuffers(1, &_ebo);
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_vao) glDeleteVertexArrays(1, &_vao);
    if (_program) glDeleteProgram(_program);
  }

  void Draw(const std::vector<const UiDrawList*>& lists) override {
    ++_frame;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Drawing order alone decides what covers what, so depth testing is off. With
    // GL_FRAMEBUFFER_SRGB off, colours are written without a conversion to sRGB.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage builds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
    // 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(_program);
    glUniform1i(_textureLoc, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(_vao);
    for (const UiDrawList* list : lists) {
      if (!list || list->indices.empty()) continue;
      glViewport(0, 0, list->screenWidth, list->screenHeight);
      glUniform2f(_screenLoc, static_cast<float>(list->screenWidth),
                  static_cast<float>(list->screenHeight));
      // Has to come before the commands, which may use glyphs added to the atlas since the last
      // upload.
      if (list->glyphs) UploadAtlas(*list->glyphs);
      glBindBuffer(GL_ARRAY_BUFFER, _vbo);
      // Respecifying the whole buffer lets the driver hand out new storage instead of waiting for
      // earlier draws that still read the old one.
      glBufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(list->vertices.size() * sizeof(UiVertex)),
                   list->vertices.data(), GL_STREAM_DRAW);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(list->indices.size() * sizeof(uint32_t)),
                   list->indices.data(), GL_STREAM_DRAW);
      for (const UiDrawCommand& cmd : list->commands) {
        if (cmd.indexCount == 0) continue;
        // Also the fallback for a command without its sprite or atlas texture: its triangles come
        // out in plain vertex colour.
        int mode = 0;
        if (cmd.texture == UiTexture::Sprite && cmd.sprite) {
          glBindTexture(GL_TEXTURE_2D, SpriteTexture(*cmd.sprite));
          mode = 1;
        } else if (cmd.texture == UiTexture::Glyphs && _atlasTexture) {
          glBindTexture(GL_TEXTURE_2D, _atlasTexture);
          mode = 2;
        }
        glUniform1i(_modeLoc, mode);
        // With an element buffer bound, the last argument is a byte offset: a first index of 6
        // starts at byte 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(cmd.firstIndex * sizeof(uint32_t)));
      }
    }
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glDisable(GL_BLEND);
    EvictUnused();
  }

 private:
  struct SpriteTex {
    GLuint name = 0;
    uint64_t lastUsed = 0;
  };

  // Acts on the texture currently bound. GL's default minifying filter expects mipmaps, and these
  // textures have only level 0, so without GL_LINEAR they would be incomplete. Clamping keeps the
  // opposite edge from bleeding in at the borders.
  static void Filtering() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  GLuint SpriteTexture(const Sprite& sprite) {
    // Adds an empty entry for a new id; a name of 0 then means the texture is still to be made.
    // Pixels are uploaded only at that point.
    SpriteTex& t = _sprites[sprite.Id()];
    t.lastUsed = _frame;
    if (t.name) return t.name;
    glGenTextures(1, &t.name);
    glBindTexture(GL_TEXTURE_2D, t.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sprite.Width(), sprite.Height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, sprite.Pixels().data());
    Filtering();
    return t.name;
  }

  void UploadAtlas(GlyphAtlas& atlas) {
    // The atlas has one byte per pixel and no padding. With GL's default alignment of 4, rows 10
    // pixels wide would be read as 12 bytes each.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A new generation or size replaces the storage and sends every pixel; otherwise the dirty
    // rectangle is enough.
    if (!_atlasTexture || atlas.Generation() != _atlasGeneration || atlas.Width() != _atlasWidth ||
        atlas.Height() != _atlasHeight) {
      if (!_atlasTexture) glGenTextures(1, &_atlasTexture);
      glBindTexture(GL_TEXTURE_2D, _atlasTexture);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.Width(), atlas.Height(), 0, GL_RED,
                   GL_UNSIGNED_BYTE, atlas.Pixels());
      Filtering();
      _atlasGeneration = atlas.Generation();
      _atlasWidth = atlas.Width();
      _atlasHeight = atlas.Height();
      atlas.ClearDirty();
      return;
    }
    const AtlasRect dirty = atlas.DirtyRect();
    if (dirty.Empty()) return;
    glBindTexture(GL_TEXTURE_2D, _atlasTexture);
    // Lets GL step by full atlas rows while reading a smaller rectangle in place. In an atlas 512
    // wide, a dirty corner at (3, 2) starts at byte 2 * 512 + 3 = 1027. The setting is context
    // state, so it goes back to 0 before a sprite upload could pick it up.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, atlas.Width());
    glTexSubImage2D(GL_TEXTURE_2D, 0, dirty.x, dirty.y, dirty.width, dirty.height, GL_RED,
                    GL_UNSIGNED_BYTE,
                    atlas.Pixels() + static_cast<size_t>(dirty.y) * atlas.Width() + dirty.x);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    atlas.ClearDirty();
  }

  // Sprites not drawn for a while give their texture back (they may be gone).
  void EvictUnused() {
    // Runs on every 300th draw and drops what has been idle for more than 600. At draw 900, a
    // sprite last used at 299 goes and one last used at 300 stays. A dropped sprite that is drawn
    // again is simply uploaded anew.
    if (_frame % 300 != 0) return;
    for (auto it = _sprites.begin(); it != _sprites.end();) {
      if (_frame - it->second.lastUsed > 600) {
        glDeleteTextures(1, &it->second.name);
        it = _sprites.erase(it);
      } else {
        ++it;
      }
    }
  }

  GLuint _program = 0, _vao = 0, _vbo = 0, _ebo = 0;
  GLint _screenLoc = -1, _modeLoc = -1, _textureLoc = -1;
  GLuint _atlasTexture = 0;
  uint32_t _atlasGeneration = 0;
  int _atlasWidth = 0, _atlasHeight = 0;
  std::unordered_map<uint64_t, SpriteTex> _sprites;
  uint64_t _frame = 0;
};

}  // namespace

std::unique_ptr<UiDrawBackend> CreateGlUiBackend(std::string& error) {
  // epoxy gives the version as ten times the major number plus the minor, so 33 is 3.3, which the
  // `#version 330` shaders need.
  if (epoxy_gl_version() < 33) {
    error = "the interface needs an OpenGL 3.3 context";
    return nullptr;
  }
  auto backend = std::make_unique<GlUiBackend>();
  if (!backend->Init(error)) return nullptr;
  return backend;
}

}  // namespace engine
