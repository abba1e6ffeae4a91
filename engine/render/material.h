#pragma once
// A material: one built-in shader plus values for the float and colour properties it
// declares, and whether it draws as transparent. Renderers share materials through
// MaterialPtr; a renderer makes its own copy when asked for its (non-shared) material.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vec.h"
#include "engine/render/shader.h"

namespace engine {

class Material {
 public:
  /// A null shader means the default lit shader.
  explicit Material(const Shader* shader = nullptr);
  static std::shared_ptr<Material> Create(const Shader* shader = nullptr) {
    return std::make_shared<Material>(shader);
  }
  /// A lit material with this base colour (test scenes, generated content).
  static std::shared_ptr<Material> Create(const Shader* shader, Color color);

  std::string name;

  const Shader& GetShader() const { return *_shader; }
  /// Changes the shader; values of properties the new shader also declares are kept.
  void SetShader(const Shader* shader);

  /// True when the shader declares the property.
  bool HasProperty(std::string_view property) const {
    return HasProperty(Shader::PropertyToID(property));
  }
  bool HasProperty(int id) const;

  /// Setting a property the shader does not declare does nothing (returns false); reading one
  /// gives 0 (or transparent black), as content code checks for missing properties that way.
  bool SetFloat(std::string_view property, float value) {
    return SetFloat(Shader::PropertyToID(property), value);
  }
  bool SetFloat(int id, float value);
  float GetFloat(std::string_view property) const {
    return GetFloat(Shader::PropertyToID(property));
  }
  float GetFloat(int id) const;
  bool SetColor(std::string_view property, Color value) {
    return SetColor(Shader::PropertyToID(property), value);
  }
  bool SetColor(int id, Color value);
  Color GetColor(std::string_view property) const {
    return GetColor(Shader::PropertyToID(property));
  }
  Color GetColor(int id) const;

  /// The base colour "_Color".
  Color GetMainColor() const { return GetColor(shader_ids::Color()); }
  void SetMainColor(Color c) { SetColor(shader_ids::Color(), c); }

  /// Transparent materials are drawn after opaque ones, back to front, blended by alpha and
  /// without writing depth.
  bool Transparent() const { return _transparent; }
  void SetTransparent(bool transparent) { _transparent = transparent; }

  /// Values in the order of the shader's property declarations (for the backend).
  struct Value {
    int id;
    PropertyType type;
    float f;
    Color c;
  };
  const std::vector<Value>& Values() const { return _values; }

 private:
  Value* FindValue(int id);
  const Value* FindValue(int id) const;

  const Shader* _shader;
  std::vector<Value> _values;
  bool _transparent;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
