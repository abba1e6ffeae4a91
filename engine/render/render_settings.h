#pragma once
// Settings of the render pipeline that graphics options change at run time.

#include "engine/math/mathf.h"
#include "engine/math/vec.h"

namespace engine {

class RenderSettings {
 public:
  /// Fraction of the window size at which the 3D view is drawn (then scaled up to the
  /// window). Clamped to [0.1, 2].
  static float RenderScale() { return _renderScale; }
  static void SetRenderScale(float scale) { _renderScale = mathf::Clamp(scale, 0.1f, 2.0f); }
  /// High dynamic range: the 3D view is drawn in floating point and tone mapped, so bright
  /// emission and light flashes keep their colour; off clamps colours at white.
  static bool Hdr() { return _hdr; }
  static void SetHdr(bool on) { _hdr = on; }

  /// Shadows of the first directional light (opaque meshes cast them).
  static bool Shadows() { return _shadows; }
  static void SetShadows(bool on) { _shadows = on; }
  /// How far from the camera shadows reach (m).
  static float ShadowDistance() { return _shadowDistance; }
  static void SetShadowDistance(float metres) { _shadowDistance = metres > 1.0f ? metres : 1.0f; }

  /// Ambient light from above and below (linear colour, times intensity).
  static Color AmbientSky() { return _ambientSky; }
  static Color AmbientGround() { return _ambientGround; }
  static void SetAmbient(Color sky, Color ground) {
    _ambientSky = sky;
    _ambientGround = ground;
  }

 private:
  static inline float _renderScale = 1.0f;
  static inline bool _hdr = true;
  static inline bool _shadows = true;
  static inline float _shadowDistance = 30.0f;
  static inline Color _ambientSky{0.42f, 0.45f, 0.52f, 1.0f};
  static inline Color _ambientGround{0.22f, 0.2f, 0.18f, 1.0f};
};

}  // namespace engine
