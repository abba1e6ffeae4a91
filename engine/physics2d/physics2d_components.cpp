/*
 * Registers the body and the two concrete collider types; Collider2D itself is abstract, so it is
 * left out.
 */
#include "engine/physics2d/physics2d_components.h"

#include "engine/core/type_info.h"
#include "engine/physics2d/collider2d.h"
#include "engine/physics2d/rigidbody2d.h"

namespace engine {

void RegisterPhysics2DComponents() {
  ComponentTypes::Register<Rigidbody2D>();
  ComponentTypes::Register<BoxCollider2D>();
  ComponentTypes::Register<CircleCollider2D>();
}

}  // namespace engine
