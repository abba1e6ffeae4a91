#include "engine/render/shader.h"

#include <array>
#include <unordered_map>

namespace engine {
namespace {

struct PropertyRegistry {
  std::unordered_map<std::string, int> ids;
  std::vector<std::string> names{""};  // id 0 is unused
};

PropertyRegistry& Registry() {
  static PropertyRegistry registry;
  return registry;
}

std::vector<float>& Globals() {
  static std::vector<float> globals;
  return globals;
}

ShaderProperty FloatProp(std::string_view name, float value) {
  return {Shader::PropertyToID(name), PropertyType::Float, value, {}};
}
ShaderProperty ColorProp(std::string_view name, Color value) {
  return {Shader::PropertyToID(name), PropertyType::Color, 0.0f, value};
}

std::vector<ShaderProperty> SurfaceProps(float smoothness = 0.3f) {
  return {ColorProp("_Color", Color::White()), FloatProp("_Emission_Intensity", 0.0f),
          ColorProp("_EmissionColor", Color::White()), ColorProp("_DummyColour", Color::White()),
          FloatProp("_Smoothness", smoothness)};
}

std::vector<ShaderProperty> With(std::vector<ShaderProperty> base,
                                 std::initializer_list<ShaderProperty> more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

const std::array<Shader, static_cast<size_t>(ShaderKind::Count)>& BuiltIns() {
  static const std::array<Shader, static_cast<size_t>(ShaderKind::Count)> shaders{
      Shader("Brakkon/Lit", ShaderKind::Lit, false, SurfaceProps()),
      Shader("Brakkon/Unlit", ShaderKind::Unlit, false,
             {ColorProp("_Color", Color::White()), FloatProp("_Emission_Intensity", 0.0f)}),
      Shader("Brakkon/Glass", ShaderKind::Glass, true, SurfaceProps(0.9f)),
      Shader("Brakkon/Cracks", ShaderKind::Cracks, false,
             With(SurfaceProps(), {ColorProp("_CrackColor", Color(0.12f, 0.1f, 0.1f))})),
      Shader("Brakkon/Liquid", ShaderKind::Liquid, false,
             With(SurfaceProps(),
                  {ColorProp("_Colour", Color(0.0f, 0.6f, 0.1f)), FloatProp("_Amount", 0.5f)})),
      Shader("Brakkon/Hologram", ShaderKind::Hologram, true,
             {ColorProp("_Color", Color(0.2f, 0.8f, 1.0f, 0.6f)),
              FloatProp("_Emission_Intensity", 1.0f)}),
      Shader("Brakkon/Planet", ShaderKind::Planet, false, SurfaceProps()),
      Shader("Brakkon/Funnel", ShaderKind::Funnel, true,
             {ColorProp("_Color", Color(0.75f, 0.7f, 0.65f, 0.7f)), FloatProp("Alpha", 0.0f)}),
      Shader("Brakkon/Particle", ShaderKind::Particle, true,
             {ColorProp("_Color", Color::White()), FloatProp("_Additive", 0.0f),
              FloatProp("_Emission_Intensity", 0.0f)}),
      Shader("Brakkon/Line", ShaderKind::Line, false,
             {ColorProp("_Color", Color::White()), FloatProp("_Emission_Intensity", 0.0f)}),
  };
  return shaders;
}

}  // namespace

int Shader::PropertyToID(std::string_view name) {
  PropertyRegistry& r = Registry();
  auto it = r.ids.find(std::string(name));
  if (it != r.ids.end()) return it->second;
  const int id = static_cast<int>(r.names.size());
  r.names.emplace_back(name);
  r.ids.emplace(std::string(name), id);
  return id;
}

const std::string& Shader::PropertyName(int id) {
  const PropertyRegistry& r = Registry();
  if (id <= 0 || static_cast<size_t>(id) >= r.names.size()) return r.names[0];
  return r.names[static_cast<size_t>(id)];
}

const Shader* Shader::Find(std::string_view name) {
  for (const Shader& s : BuiltIns())
    if (s.Name() == name) return &s;
  return nullptr;
}

const Shader* Shader::Get(ShaderKind kind) {
  if (kind >= ShaderKind::Count) return nullptr;
  return &BuiltIns()[static_cast<size_t>(kind)];
}

void Shader::SetGlobalFloat(std::string_view name, float value) {
  SetGlobalFloat(PropertyToID(name), value);
}

void Shader::SetGlobalFloat(int id, float value) {
  if (id <= 0) return;
  std::vector<float>& g = Globals();
  if (g.size() <= static_cast<size_t>(id)) g.resize(static_cast<size_t>(id) + 1, 0.0f);
  g[static_cast<size_t>(id)] = value;
}

float Shader::GetGlobalFloat(std::string_view name) {
  return GetGlobalFloat(PropertyToID(name));
}

float Shader::GetGlobalFloat(int id) {
  const std::vector<float>& g = Globals();
  return id > 0 && static_cast<size_t>(id) < g.size() ? g[static_cast<size_t>(id)] : 0.0f;
}

void Shader::ClearGlobals() {
  Globals().clear();
}

const ShaderProperty* Shader::FindProperty(int id) const {
  for (const ShaderProperty& p : _properties)
    if (p.id == id) return &p;
  return nullptr;
}

namespace shader_ids {
#define BRAKKON_SHADER_ID(fn, text)                   \
  int fn() {                                          \
    static const int id = Shader::PropertyToID(text); \
    return id;                                        \
  }
BRAKKON_SHADER_ID(Color, "_Color")
BRAKKON_SHADER_ID(EmissionIntensity, "_Emission_Intensity")
BRAKKON_SHADER_ID(EmissionColor, "_EmissionColor")
BRAKKON_SHADER_ID(DummyColour, "_DummyColour")
BRAKKON_SHADER_ID(Smoothness, "_Smoothness")
BRAKKON_SHADER_ID(Colour, "_Colour")
BRAKKON_SHADER_ID(Amount, "_Amount")
BRAKKON_SHADER_ID(Alpha, "Alpha")
BRAKKON_SHADER_ID(Disturb, "_Disturb")
BRAKKON_SHADER_ID(PlanetKill, "_PlanetKill")
#undef BRAKKON_SHADER_ID
}  // namespace shader_ids

}  // namespace engine
