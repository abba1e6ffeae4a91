// Breakable: making room ahead for the break (see breakable.h). The room made is for every
// intact prepared breakable at once, so that a chain of breaks in one frame is covered too.

#include <algorithm>
#include <memory>
#include <vector>

#include "destruction/breakable.h"
#include "destruction/preparation_schedule.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/bullet_allocations.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"

namespace Brakkon {

namespace {

/// One game world's preparations: the booked frames and the intact breakables prepared so
/// far (entries of broken, switched-off or destroyed ones are dropped whenever it is read,
/// so a retired room's leave with it).
class BreakPreparation final : public engine::EngineSystem {
 public:
  static BreakPreparation& Of(engine::Engine& engine) {
    if (auto* own = engine.GetSystem<BreakPreparation>()) return *own;
    return *engine.AddSystem(std::make_unique<BreakPreparation>());
  }
  PreparationSchedule schedule{Breakable::kPreparationUnitsPerFrame};
  std::vector<engine::Ref<Breakable>> prepared;
};

template <class T>
int CountInTree(const engine::SceneObject& root) {
  std::vector<T*> found;
  root.GetComponentsInChildren(found, true);
  return static_cast<int>(found.size());
}

}  // namespace

int Breakable::PreparationUnits() const {
  return 1 + static_cast<int>(_rb.size() + _shatterParticlesInstances.size());
}

engine::Routine Breakable::_PrepareInFrame(uint64_t frame) {
  while (GetEngine().GetClock().FrameCount() < frame)
    co_await engine::NextFrame();
  PrepareBreak();
}

void Breakable::PrepareBreak() {
  if (_prepared || broken) return;
  _prepared = true;

  // The effects: their particle buffers at full size.
  for (const engine::Ref<engine::SceneObject>& ref : _shatterParticlesInstances) {
    engine::SceneObject* instance = ref.Get();
    if (!instance) continue;
    std::vector<engine::ParticleSystem*> systems;
    instance->GetComponentsInChildren(systems, true);
    for (engine::ParticleSystem* system : systems)
      system->ReserveParticles();
    _preparedEffects += static_cast<int>(systems.size());
  }
  // The glow: its own material copy now, and the property's id.
  if (engine::SceneObject* glow = powerConnect.Get()) {
    if (auto* renderer = glow->GetComponent<engine::Renderer>()) renderer->GetMaterial();
    (void)engine::shader_ids::EmissionIntensity();
  }

  engine::SceneObject* brokenVersion = _brokenVersion.Get();
  if (!brokenVersion) return;
  _preparedColliders = CountInTree<engine::Collider>(*brokenVersion);
  _preparedRenderers = CountInTree<engine::Renderer>(*brokenVersion);
  // The intact object's own colliders leave the world together when it breaks.
  const bool keptInside = brokenVersion->GetTransform().IsChildOf(GetTransform());
  _intactColliders =
      CountInTree<engine::Collider>(GetSceneObject()) - (keptInside ? _preparedColliders : 0);

  // Room for all prepared intact breakables of this engine breaking together.
  std::vector<engine::Ref<Breakable>>& prepared = BreakPreparation::Of(GetEngine()).prepared;
  std::erase_if(prepared, [](const engine::Ref<Breakable>& ref) {
    const Breakable* b = ref.Get();
    return !b || b->broken || !b->IsActiveAndEnabled();
  });
  prepared.emplace_back(this);
  size_t bodies = 0, colliders = 0, renderers = 0, effects = 0, most = 0;
  engine::Transform* parent = GetTransform().GetParent();
  size_t besideParent = 0;
  for (const engine::Ref<Breakable>& ref : prepared) {
    const Breakable* b = ref.Get();
    bodies += b->_rb.size();
    colliders += static_cast<size_t>(b->_preparedColliders);
    renderers += static_cast<size_t>(b->_preparedRenderers + b->_preparedEffects);
    effects += static_cast<size_t>(b->_preparedEffects);
    most = std::max({most, static_cast<size_t>(b->_preparedColliders),
                     static_cast<size_t>(std::max(b->_intactColliders, 0))});
    if (b->GetTransform().GetParent() == parent) ++besideParent;
  }
  engine::PhysicsSystem::Of(GetEngine()).Reserve(bodies, colliders, most);
  // Their bodies' blocks in the physics library's pool too: whether a break took a new slab
  // from the heap otherwise hung on what had come and gone before.
  engine::physics::ReserveBulletRoomForPieces(bodies, 0);
  engine::Renderer::ReserveEnabled(renderers);
  engine::ParticleSystem::ReserveEnabled(effects);
  // A broken version kept inside its object joins the object's parent when it appears.
  if (parent && keptInside) parent->ReserveChildren(parent->Children().size() + besideParent);
}

void Breakable::BookPreparation() {
  const uint64_t now = GetEngine().GetClock().FrameCount();
  PreparationSchedule& schedule = BreakPreparation::Of(GetEngine()).schedule;
  StartRoutine(_PrepareInFrame(schedule.Book(now, PreparationUnits())));
}

}  // namespace Brakkon
