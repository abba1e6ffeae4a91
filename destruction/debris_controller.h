#pragma once
// Turns hard material impacts into debris: listens to ObjectProperties::onMaterialCollisionE
// while enabled and plays a copy of the material's debris effect where the impact was.
// The copies are pooled: made once under this object, switched off when their effect ends
// (instead of destroying themselves) and played again at the next impact, so that a held
// gun's impacts allocate nothing. At most kMostPerMaterial copies of one material play at
// once (the oldest starts over at the new impact); a room reset switches every copy off.

#include <array>
#include <cstddef>
#include <vector>

#include "destruction/object_properties.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"

namespace engine {
class SceneObject;
}

namespace Brakkon {

class DebrisController : public engine::Component {
  BRAKKON_COMPONENT(DebrisController)

 public:
  // Debris effect templates (content: {"template": "Effects/RockDebris"}); each must end
  // by itself once created (a non-looping particle system that destroys its object).
  engine::Ref<engine::SceneObject> _rockDebris;
  engine::Ref<engine::SceneObject> _woodDebris;
  engine::Ref<engine::SceneObject> _glassDebris;
  engine::Ref<engine::SceneObject> _metalDebris;
  engine::Ref<engine::SceneObject> _plasticDebris;
  engine::Ref<engine::SceneObject> _wallDebris;

  /// Copies of one material's debris playing at once, at most.
  static constexpr size_t kMostPerMaterial = 24;
  /// Copies of each template made when the scene starts, before the first impact: all of
  /// them, since a held gun reaches the limit within a second.
  static constexpr size_t kReadyPerMaterial = kMostPerMaterial;

  /// Plays the material's debris at `position` (a copy of its template, no rotation).
  /// Nothing for the zero vector (an impact without position) or a material without
  /// debris. `amount` is not used.
  void PlayMaterialEffect(ObjectProperties::ObjectMaterialProperty _objectMaterial, float amount,
                          engine::Vec3 position);

  /// The debris template for a material, or nullptr for materials that shed none.
  engine::SceneObject* DebrisFor(ObjectProperties::ObjectMaterialProperty material) const;

  /// Switches every playing copy off (the room it played in is gone).
  void StopAll();
  /// Copies made so far for the material's template (playing or waiting), for tests.
  size_t PooledCopies(ObjectProperties::ObjectMaterialProperty material) const;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("_rockDebris", &DebrisController::_rockDebris);
    f("_woodDebris", &DebrisController::_woodDebris);
    f("_glassDebris", &DebrisController::_glassDebris);
    f("_metalDebris", &DebrisController::_metalDebris);
    f("_plasticDebris", &DebrisController::_plasticDebris);
    f("_wallDebris", &DebrisController::_wallDebris);
  }

 private:
  // The copies of one template, in the order they were last started (oldest first).
  struct Copies {
    const engine::SceneObject* source = nullptr;
    std::vector<engine::Ref<engine::SceneObject>> items;
  };
  Copies& CopiesOf(engine::SceneObject& source);
  engine::SceneObject* TakeCopy(engine::SceneObject& source);
  /// A new copy, switched off, appended to `copies`.
  engine::SceneObject* MakeCopy(Copies& copies);

  std::array<Copies, 6> _copies;
};

}  // namespace Brakkon
