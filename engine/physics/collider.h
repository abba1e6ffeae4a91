#pragma once
// The base of all colliders. A collider on an object with a rigid body, or below one in
// the hierarchy, joins that body's shape; a collider with no body above it is static.
// The object's layer selects the layer collision matrix row and the query masks, and the
// object's scale applies to the shape. Disabling the collider, or deactivating its
// object, takes it out of the world; enabling brings it back.
//
// Shape fields (size, radius...) take effect at the next physics step, or at once after
// Physics::SyncTransforms().

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/math/bounds.h"
#include "engine/physics/physics_world.h"

namespace engine {

class PhysicsSystem;
class RigidBody;

class Collider : public Component {
  BRAKKON_COMPONENT(Collider)

 public:
  /// Triggers report overlaps (OnTrigger...) instead of colliding.
  bool isTrigger = false;

  template <class F>
  static void DeclareFields(F& f) {
    f("isTrigger", &Collider::isTrigger);
  }

  /// The body this collider belongs to, or nullptr for a static collider (or while out of
  /// the world).
  RigidBody* GetAttachedRigidbody() const;
  /// World-space box around the collider (zero while out of the world).
  Bounds GetBounds() const;
  /// The point of the collider's box nearest to `point` (the point itself when inside).
  Vec3 ClosestPointOnBounds(const Vec3& point) const;

  void OnEnable() override;
  void OnDisable() override;

  physics::ColliderHandle Handle() const { return _handle; }

 protected:
  /// The geometry as the fields say now, in the object's local space before scale.
  virtual physics::ShapeDesc DescribeShape() const = 0;
  /// Gives the world the current geometry now instead of at the next step.
  void ApplyShapeNow();
  /// Names the fields DescribeShape reads: they lie in this object from `first` up to
  /// `end`, and compare as plain bytes (pointers as pointers). The world then describes the
  /// shape again only when those bytes change, instead of every step.
  void WatchShapeFields(const void* first, const void* end);

 private:
  friend class PhysicsSystem;

  /// True when the watched shape fields differ from what the world was last given (always
  /// true for a collider that watches none).
  bool ShapeFieldsChanged() const {
    if (_watchSize == 0) return true;
    // Eight bytes at a time, inline: for these few bytes a call to memcmp costs more than
    // the compare (the step asks every collider).
    const std::byte* now = reinterpret_cast<const std::byte*>(this) + _watchOffset;
    const std::byte* seen = _watchSeen.data();
    auto word = [](const std::byte* p) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      return w;
    };
    // The usual sizes (a centre and a radius, a centre and a size) without a loop.
    if (_watchSize == 16) return ((word(now) ^ word(seen)) | (word(now + 8) ^ word(seen + 8))) != 0;
    if (_watchSize == 24) {
      return ((word(now) ^ word(seen)) | (word(now + 8) ^ word(seen + 8)) |
              (word(now + 16) ^ word(seen + 16))) != 0;
    }
    uint64_t difference = 0;
    size_t i = 0;
    for (; i + 8 <= _watchSize; i += 8) {
      uint64_t a, b;
      std::memcpy(&a, now + i, 8);
      std::memcpy(&b, seen + i, 8);
      difference |= a ^ b;
    }
    for (; i < _watchSize; ++i)
      difference |= std::to_integer<uint64_t>(now[i] ^ seen[i]);
    return difference != 0;
  }
  void NoteShapeFields();

  PhysicsSystem* _system = nullptr;
  // What the world was last given.
  physics::ShapeDesc _appliedShape;
  Vec3 _appliedPosition;
  Quat _appliedRotation;
  Vec3 _appliedScale{1, 1, 1};
  int32_t _slot = -1;
  // Read every step; kept together, next to the shape fields of the derived types.
  physics::ColliderHandle _handle;
  RigidBody* _body = nullptr;
  Transform* _transform = nullptr;  // its object's, while in the system
  // The other colliders of `_body` (PhysicsSystem::SetBody keeps the list).
  Collider* _prevOnBody = nullptr;
  Collider* _nextOnBody = nullptr;
  int _appliedLayer = 0;
  bool _appliedTrigger = false;
  bool _appliedReport = true;
  bool _appliedStay = true;
  bool _listenersStale = true;  // its listeners are to be looked up again
  bool _leaving = false;        // its tree is being taken out of the world in one go
  uint16_t _watchOffset = 0, _watchSize = 0;
  static constexpr size_t kWatchBytes = 40;
  std::array<std::byte, kWatchBytes> _watchSeen{};
};

/// True when two shape descriptions build the same shape.
bool SameShape(const physics::ShapeDesc& a, const physics::ShapeDesc& b);

}  // namespace engine
