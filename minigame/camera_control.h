#pragma once
// CameraControl: the camera follows the raptor, keeping the offset it had at the start and
// easing towards it. Parallax: a background layer that slides at a fraction of the camera's
// sideways motion, for depth.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"

namespace Raptor_Game {

class CameraControl : public engine::Component {
  BRAKKON_COMPONENT(CameraControl)

 public:
  engine::Ref<engine::Transform> _followTarget;
  engine::Vec3 _offset;

  void Start() override;
  void FixedUpdate() override;
};

class Parallax : public engine::Component {
  BRAKKON_COMPONENT(Parallax)

 public:
  float _parallaxAmount = 0.5f;
  /// The vertical share of the camera's motion the layer follows (1: it stays in view).
  float verticalAmount = 1;
  float _startPos = 0;
  float _startHeight = 0;
  engine::Ref<engine::Transform> _camera;

  template <class F>
  static void DeclareFields(F& f) {
    f("_parallaxAmount", &Parallax::_parallaxAmount);
  }

  void Start() override;
  void FixedUpdate() override;

 private:
  float _cameraStartHeight = 0;
};

}  // namespace Raptor_Game
