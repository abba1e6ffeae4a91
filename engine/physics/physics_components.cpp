/*
 * Hands each concrete physics component class to ComponentTypes by template argument, without
 * needing an engine or PhysicsSystem; a new class needs its own include and line here.
 */
#include "engine/physics/physics_components.h"

#include "engine/core/type_info.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/physics/spring_joint.h"

namespace engine {

void RegisterPhysicsComponents() {
  ComponentTypes::Register<RigidBody>();
  // PhysicsSystem handles these shapes through Collider, which gets no entry itself.
  ComponentTypes::Register<BoxCollider>();
  ComponentTypes::Register<SphereCollider>();
  ComponentTypes::Register<CapsuleCollider>();
  ComponentTypes::Register<MeshCollider>();
  // Likewise for Joint, whose Describe supplies the kind.
  ComponentTypes::Register<FixedJoint>();
  ComponentTypes::Register<SpringJoint>();
  ComponentTypes::Register<CharacterJoint>();
}

}  // namespace engine
