#pragma once
// A keyframed clip: local position, rotation and scale curves of the bones below an
// animator's object, plus timed events that call named operations on components of the
// animator's object. Clips are plain data, read from an animator controller file and shared
// by every animator that uses the controller.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace engine {

/// Which local value of a bone a curve drives.
enum class CurveProperty : uint8_t { Position = 0, Rotation = 1, Scale = 2 };
inline constexpr int kCurvePropertyCount = 3;

/// How a curve moves between two keys. Linear: straight (rotations turn at a steady rate).
/// Smooth: a cubic through the neighbouring keys, flat at the first and last key. Step: holds
/// each key's value until the next key.
enum class Interpolation : uint8_t { Linear, Smooth, Step };

/// One curve: key times in seconds (strictly increasing) and values. Positions and scales
/// use x, y, z; rotations are unit quaternions (x, y, z, w), each key on the same side of the
/// 4D sphere as the one before, so consecutive keys turn the short way.
struct TransformCurve {
  /// Path of child names from the animator's object ("Hips/Spine/Head"); "" is the object.
  std::string path;
  CurveProperty property = CurveProperty::Position;
  Interpolation interpolation = Interpolation::Linear;
  std::vector<float> times;
  std::vector<Vec4> values;
  /// Index of `path` in the controller's bone list (set by the loader).
  int bone = -1;

  /// The curve's value at `seconds` (clamped to the first and last key). Rotations come back
  /// normalised. Allocation-free.
  Vec4 Evaluate(float seconds) const;
};

/// A moment of a clip that calls an operation named `function` on the components of the
/// animator's object that registered it (see AnimationEvents).
struct ClipEvent {
  float time = 0;  // seconds from the start of the clip
  std::string function;
  /// Optional arguments handed to operations that take an AnimationEventArgs.
  float floatParameter = 0;
  int intParameter = 0;
  std::string stringParameter;
  /// Index of `function` in the controller's event-function list (set by the loader).
  int functionIndex = -1;
};

struct AnimationClip {
  std::string name;
  /// Seconds; always above zero.
  float length = 1;
  bool loop = false;
  std::vector<TransformCurve> curves;
  /// Sorted by time.
  std::vector<ClipEvent> events;

  /// Clip time in seconds at normalised time `normalized` (1 = one pass of the clip):
  /// wrapped into [0, length) when looping, clamped to [0, length] otherwise.
  float TimeAt(double normalized) const;
};

/// Quaternion as a Vec4 and back (curves store rotations as Vec4).
inline Vec4 ToVec4(const Quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat ToQuat(const Vec4& v) {
  return {v.x, v.y, v.z, v.w};
}

}  // namespace engine
