#pragma once
// The material of a room object: what it sounds like and which debris it sheds when it
// hits something, and whether it can burn.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"

namespace engine {
class SceneObject;
struct Collision;
}  // namespace engine

namespace Brakkon {

class ObjectProperties : public engine::Component {
  BRAKKON_COMPONENT(ObjectProperties)

 public:
  /// The materials of the whole game (stored as 32-bit integers in content files and saves).
  enum class ObjectMaterialProperty : int32_t {
    ROCK = 0,
    WOOD = 1,
    GLASS = 2,
    METAL = 3,
    PLASTIC = 4,
    WOODFLOOR = 5,
    WALL = 6,
    CEREAL = 7,
    TROLLEY = 8,
    MELON = 9,
    CARD = 10,
    CAN = 11,
    JUICE = 12,
    PIPE = 13,
    WINDOW = 14,
    BARREL = 15,
    LIGHTMETAL = 16,
    DUMMY = 17,
  };

  /// (material, volume 0..1, position; the zero vector means the impact has no position).
  using MaterialCollisionHandler = engine::Event<ObjectMaterialProperty, float, engine::Vec3>;

  /// Raised by any ObjectProperties when a collision begins hard enough to be heard.
  static inline MaterialCollisionHandler onMaterialCollisionE;

  /// Relative speeds (m/s): at or below the first nothing is announced; from the second on
  /// the impact carries its contact point (and so sheds debris).
  static constexpr float kSilentSpeed = 5.0f;
  static constexpr float kDebrisSpeed = 50.0f;

  // ---- Set in content files (public: projectiles and sounds read it) ----
  ObjectMaterialProperty _objectMaterial = ObjectMaterialProperty::ROCK;

  // ---- State ----
  bool ignited = false;                         // set once on fire; never cleared
  engine::Ref<engine::SceneObject> fireEffect;  // the burning effect made by Ignite

  ObjectMaterialProperty GetMaterial() const { return _objectMaterial; }

  /// Sets the object on fire with a copy of `_fireEffect` (at this object's position and
  /// rotation, no parent). Does nothing when it burns already; a missing template only
  /// marks it as burning.
  void Ignite(engine::SceneObject* _fireEffect);

  /// The announcement rule for one collision of this object, as (announce?, volume,
  /// position). Exposed for tests and for callers that replay impacts.
  struct Impact {
    bool announce = false;
    float volume = 0.0f;
    engine::Vec3 position{};
  };
  static Impact Classify(float relativeSpeed, engine::Vec3 firstContactPoint);

  void OnCollisionEnter(const engine::Collision& collision) override;
  void LateUpdate() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("_objectMaterial", &ObjectProperties::_objectMaterial);
  }
};

}  // namespace Brakkon

namespace engine {
template <>
struct EnumNames<Brakkon::ObjectProperties::ObjectMaterialProperty> {
  using M = Brakkon::ObjectProperties::ObjectMaterialProperty;
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 18> kNames{
      "ROCK",  "WOOD", "GLASS", "METAL", "PLASTIC", "WOODFLOOR", "WALL",   "CEREAL",     "TROLLEY",
      "MELON", "CARD", "CAN",   "JUICE", "PIPE",    "WINDOW",    "BARREL", "LIGHTMETAL", "DUMMY"};
  static constexpr std::array<M, 18> kValues{
      M::ROCK,  M::WOOD,   M::GLASS,   M::METAL,  M::PLASTIC,    M::WOODFLOOR,
      M::WALL,  M::CEREAL, M::TROLLEY, M::MELON,  M::CARD,       M::CAN,
      M::JUICE, M::PIPE,   M::WINDOW,  M::BARREL, M::LIGHTMETAL, M::DUMMY};
};
}  // namespace engine
