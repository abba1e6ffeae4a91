#include "destruction/glass_shard_spares.h"

#include <algorithm>

#include "destruction/breakable_surface.h"
#include "destruction/global_glass_shatter.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/staged_copy.h"
#include "engine/core/transform.h"
#include "engine/physics/bullet_allocations.h"
#include "engine/physics/physics_system.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"

namespace Brakkon {
namespace {

/// One game world's sets, refilled in turn after the frame's updates.
class ShardSpareRefill final : public engine::EngineSystem {
 public:
  static ShardSpareRefill& Of(engine::Engine& engine) {
    if (auto* own = engine.GetSystem<ShardSpareRefill>()) return *own;
    return *engine.AddSystem(std::make_unique<ShardSpareRefill>());
  }

  void OnLateFrame() override {
    size_t budget = ShardSpares::kCopiesPerFrame;
    for (size_t i = 0; i < sets.size();) {
      std::shared_ptr<ShardSpares> set = sets[i].lock();
      if (!set) {
        sets[i] = std::move(sets.back());
        sets.pop_back();
        continue;
      }
      if (budget > 0) budget -= set->Refill(budget);
      ++i;
    }
  }

  std::vector<std::weak_ptr<ShardSpares>> sets;
};

}  // namespace

std::shared_ptr<ShardSpares> ShardSpares::Start(BreakableSurface& pane) {
  engine::Engine& engine = pane.GetEngine();
  auto set = std::make_shared<ShardSpares>(engine);
  set->_source = &pane;
  set->_lastTouched = engine.GetClock().FrameCount();
  set->_ready.reserve(kCopies);
  ShardSpareRefill::Of(engine).sets.push_back(set);
  return set;
}

ShardSpares::~ShardSpares() {
  _liveCopies -= _ready.size();
}

std::unique_ptr<engine::StagedCopy> ShardSpares::Take() {
  _lastTouched = _engine->GetClock().FrameCount();
  if (_ready.empty()) return nullptr;
  std::unique_ptr<engine::StagedCopy> copy = std::move(_ready.back());
  _ready.pop_back();
  --_liveCopies;
  return copy;
}

void ShardSpares::SetSource(BreakableSurface* piece) {
  _source = piece;
}

BreakableSurface* ShardSpares::Source() const {
  return _source.Get();
}

size_t ShardSpares::Refill(size_t budget) {
  // Not in the frame of a fracture nor in the next, where its shards take their first step.
  if (_ready.size() >= kCopies || _engine->GetClock().FrameCount() <= _lastTouched + 1) return 0;
  // A set that was full once is topped up only when it could not serve a whole fracture.
  if (_filled && _ready.size() >= kShardsPerFracture) return 0;
  BreakableSurface* source = _source.Get();
  if (!source || source->broken || !source->IsActiveAndEnabled()) return 0;
  engine::SceneObject& original = source->GetSceneObject();
  size_t made = 0;
  while (made < budget && _ready.size() < kCopies) {
    // Whole within the frame: the source may be gone by the next.
    auto copy = std::make_unique<engine::StagedCopy>(*_engine, original);
    copy->Finish();
    if (!copy->Root()) break;
    MakeRoom(*copy->Root());
    _ready.push_back(std::move(copy));
    ++_liveCopies;
    ++made;
  }
  if (made == 0) return 0;
  _filled = _ready.size() >= kCopies;
  // Placing the ready copies at once finds room in the physics world, the drawing list and
  // under the pane's parent.
  engine::PhysicsSystem::Of(*_engine).Reserve(_ready.size(), _ready.size(), 1);
  engine::physics::ReserveBulletRoomForPieces(_ready.size(), 2 * kCornersEach);
  engine::Renderer::ReserveEnabled(_ready.size());
  // The shared glass burst plays at the fracture: its particles at full size now.
  if (engine::ParticleSystem* burst = GlobalGlassShatter::_glassShatter.Get())
    burst->ReserveParticles();
  if (engine::Transform* parent = source->GetTransform().GetParent())
    parent->ReserveChildren(parent->Children().size() + _ready.size());
  return made;
}

void ShardSpares::MakeRoom(engine::SceneObject& copy) {
  if (auto* pane = copy.GetComponent<BreakableSurface>()) pane->ReserveShardStorage(kCornersEach);
}

}  // namespace Brakkon
