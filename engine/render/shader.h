#pragma once
// Built-in shaders and the property names they declare, plus global shader floats shared
// by every material. Shaders are fixed program parts: content picks one by name.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vec.h"

namespace engine {

/// The built-in shading models. The GL backend has one program per kind.
enum class ShaderKind : uint8_t {
  Lit,       // opaque, lit by the scene's lights
  Unlit,     // flat colour
  Glass,     // transparent, lit, with a bright rim
  Cracks,    // lit; the red vertex channel darkens the surface into cracks and dents
  Liquid,    // a container filled to "_Amount" with "_Colour"
  Hologram,  // transparent, flickers with the global "_Disturb"
  Planet,    // lit; breaks up as the global "_PlanetKill" rises
  Funnel,    // transparent swirl that fades with "Alpha"
  Particle,  // camera-facing soft discs, vertex colour, additive or blended
  Line,      // unlit ribbons for lines and trails, vertex colour
  Count
};

enum class PropertyType : uint8_t { Float, Color };

struct ShaderProperty {
  int id = 0;  // from Shader::PropertyToID
  PropertyType type = PropertyType::Float;
  float defaultFloat = 0.0f;
  Color defaultColor;
};

class Shader {
 public:
  /// A stable small integer for a property name (the same for all shaders and materials).
  static int PropertyToID(std::string_view name);
  static const std::string& PropertyName(int id);

  /// The built-in shader with this name ("Brakkon/Lit", ...), or nullptr.
  static const Shader* Find(std::string_view name);
  static const Shader* Get(ShaderKind kind);
  /// "Brakkon/Lit".
  static const Shader* Default() { return Get(ShaderKind::Lit); }

  /// Global floats ("_Disturb", "_PlanetKill"): read by every material whose shader uses
  /// them. Unset globals read 0.
  static void SetGlobalFloat(std::string_view name, float value);
  static void SetGlobalFloat(int id, float value);
  static float GetGlobalFloat(std::string_view name);
  static float GetGlobalFloat(int id);
  /// Resets every global (tests, scene loads).
  static void ClearGlobals();

  const std::string& Name() const { return _name; }
  ShaderKind Kind() const { return _kind; }
  /// Whether materials made with this shader start transparent.
  bool TransparentByDefault() const { return _transparent; }
  std::span<const ShaderProperty> Properties() const { return _properties; }
  /// The declaration of property `id`, or nullptr when this shader lacks it.
  const ShaderProperty* FindProperty(int id) const;

  Shader(std::string name, ShaderKind kind, bool transparent, std::vector<ShaderProperty> props)
      : _name(std::move(name)),
        _kind(kind),
        _transparent(transparent),
        _properties(std::move(props)) {}

 private:
  std::string _name;
  ShaderKind _kind;
  bool _transparent;
  std::vector<ShaderProperty> _properties;
};

/// Property ids used by the engine itself.
namespace shader_ids {
int Color();              // "_Color": base colour
int EmissionIntensity();  // "_Emission_Intensity"
int EmissionColor();      // "_EmissionColor"
int DummyColour();        // "_DummyColour": tint multiplied into the base colour
int Smoothness();         // "_Smoothness": 0 matte .. 1 shiny
int Colour();             // "_Colour": liquid colour
int Amount();             // "_Amount": liquid fill level, 0..1 of the object's height
int Alpha();              // "Alpha": funnel opacity
int Disturb();            // global "_Disturb"
int PlanetKill();         // global "_PlanetKill"
}  // namespace shader_ids

}  // namespace engine
