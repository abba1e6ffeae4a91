#pragma once
// Turns hard material impacts into debris: listens to ObjectProperties::onMaterialCollisionE
// while enabled and drops a copy of the material's debris effect where the impact was.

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

  /// Spawns the material's debris at `position` (a plain copy, no rotation). Nothing for
  /// the zero vector (an impact without position) or a material without debris. `amount`
  /// is not used.
  void PlayMaterialEffect(ObjectProperties::ObjectMaterialProperty _objectMaterial, float amount,
                          engine::Vec3 position);

  /// The debris template for a material, or nullptr for materials that shed none.
  engine::SceneObject* DebrisFor(ObjectProperties::ObjectMaterialProperty material) const;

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
};

}  // namespace Brakkon
