#pragma once
// CharacterData: the shared settings of one kind of dummy, a component on a data template
// object that characters reference (content: "_data": {"template": "Characters/DummyData"}).

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"

namespace engine {
class SceneObject;
}

namespace Brakkon {

class CharacterData : public engine::Component {
  BRAKKON_COMPONENT(CharacterData)

 public:
  /// Starting hit points.
  float _defaultHp = 100;
  /// The body colour (sRGB), given to the body material's "_DummyColour".
  engine::Color _colour{1, 1, 1, 1};
  /// The burst shown when a destructible body part is destroyed (a template, not pooled).
  engine::Ref<engine::SceneObject> _headexplode;

  template <class F>
  static void DeclareFields(F& f) {
    f("_defaultHp", &CharacterData::_defaultHp);
    f("_colour", &CharacterData::_colour);
    f("_headexplode", &CharacterData::_headexplode);
  }
};

}  // namespace Brakkon
