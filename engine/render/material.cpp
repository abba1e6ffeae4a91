/*
 * Keeps one value for each property the shader declares and finds it by a linear search on its id.
 * The getters and setters also compare the type, so reading a colour property as a float gives 0
 * and writing it as one returns false.
 */
#include "engine/render/material.h"

namespace engine {

Material::Material(const Shader* shader) : _shader(nullptr), _transparent(false) {
  SetShader(shader);
  // The shader's transparency default is taken only here; a later SetShader leaves the flag as it
  // was.
  _transparent = _shader->TransparentByDefault();
}

std::shared_ptr<Material> Material::Create(const Shader* shader, Color color) {
  auto m = std::make_shared<Material>(shader);
  m->SetMainColor(color);
  return m;
}

void Material::SetShader(const Shader* shader) {
  if (!shader) shader = Shader::Default();
  std::vector<Value> values;
  values.reserve(shader->Properties().size());
  for (const ShaderProperty& p : shader->Properties()) {
    Value v{p.id, p.type, p.defaultFloat, p.defaultColor};
    // _values still holds the old shader's list until the loop is done. A property with the same
    // id but another type starts from the new default.
    if (const Value* old = FindValue(p.id); old && old->type == p.type) v = *old;
    values.push_back(v);
  }
  _shader = shader;
  _values = std::move(values);
}

bool Material::HasProperty(int id) const {
  return FindValue(id) != nullptr;
}

Material::Value* Material::FindValue(int id) {
  for (Value& v : _values)
    if (v.id == id) return &v;
  return nullptr;
}

const Material::Value* Material::FindValue(int id) const {
  for (const Value& v : _values)
    if (v.id == id) return &v;
  return nullptr;
}

bool Material::SetFloat(int id, float value) {
  Value* v = FindValue(id);
  if (!v || v->type != PropertyType::Float) return false;
  v->f = value;
  return true;
}

float Material::GetFloat(int id) const {
  const Value* v = FindValue(id);
  return v && v->type == PropertyType::Float ? v->f : 0.0f;
}

bool Material::SetColor(int id, Color value) {
  Value* v = FindValue(id);
  if (!v || v->type != PropertyType::Color) return false;
  v->c = value;
  return true;
}

Color Material::GetColor(int id) const {
  const Value* v = FindValue(id);
  return v && v->type == PropertyType::Color ? v->c : Color::Clear();
}

}  // namespace engine
