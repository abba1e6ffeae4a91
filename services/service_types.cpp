/*
 * Registers the service components with the engine's ComponentTypes, one templated call per class.
 */
#include "services/service_types.h"

#include "engine/core/type_info.h"
#include "services/audio_controller.h"
#include "services/object_pool_manager.h"
#include "services/persistence_controller.h"
#include "services/phone_controllers.h"
#include "services/poolable.h"

namespace Brakkon {

// The list is kept by hand: this function does not pick up a new component until it has its own
// line here.
void RegisterServiceTypes() {
  engine::ComponentTypes::Register<Poolable>();
  engine::ComponentTypes::Register<ObjectPoolManager>();
  engine::ComponentTypes::Register<AudioController>();
  engine::ComponentTypes::Register<PersistenceController>();
  engine::ComponentTypes::Register<RatingController>();
  engine::ComponentTypes::Register<MobileNotificationsController>();
  engine::ComponentTypes::Register<ExternalLinksController>();
}

}  // namespace Brakkon
