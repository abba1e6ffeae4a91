#pragma once
// Private to the 2D physics module's .cpp files: the Box2D world and the slots that tie its
// bodies and fixtures to components.

#include <box2d/box2d.h>

#include <vector>

#include "engine/core/object.h"
#include "engine/physics2d/collider2d.h"
#include "engine/physics2d/physics2d_system.h"
#include "engine/physics2d/rigidbody2d.h"

namespace engine {

struct Physics2DSystem::Impl : b2ContactListener {
  struct BodySlot {
    b2Body* body = nullptr;
    Rigidbody2D* owner = nullptr;  // nullptr: the static body of one lone collider
    Transform* follow = nullptr;   // the transform the body moves with
    Vec3 synced;                   // the transform's position when last matched to the body
    float syncedAngle = 0;         // degrees about z
  };
  struct ColliderSlot {
    b2Fixture* fixture = nullptr;
    Collider2D* owner = nullptr;
    int32_t body = -1;
  };
  struct BeganContact {
    Ref<Collider2D> a, b;
    bool trigger = false;
  };

  Impl() : world(b2Vec2(0, -9.81f)) { world.SetContactListener(this); }

  void BeginContact(b2Contact* contact) override;

  ColliderSlot* SlotOf(b2Fixture* f) {
    const uintptr_t i = f->GetUserData().pointer;
    return i == 0 ? nullptr : &colliders[i - 1];
  }

  b2World world;
  std::vector<BodySlot> bodies;
  std::vector<int32_t> freeBodies;
  std::vector<ColliderSlot> colliders;
  std::vector<int32_t> freeColliders;
  std::vector<Collider2D*> pending;
  std::vector<BeganContact> began, delivering;
  std::vector<Contact2DListener*> listenerScratch;
  std::vector<Collider2D*> childScratch;
  size_t liveBodies = 0, liveColliders = 0;
};

}  // namespace engine
