/*
 * Answers material impacts by choosing a debris template, finding that template's pool and
 * restarting one of its copies at the impact. A copy's active flag doubles as its pool state:
 * switched off means free, whether its effect ended or StopAll did it. Each pool is ordered by
 * last start, which lets TakeCopy reuse the oldest copy once the limit is reached. Pools belong to
 * templates rather than materials, so wood and wood floor draw on the same copies.
 */
#include "destruction/debris_controller.h"

#include <algorithm>

#include "world/room_controller.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"

namespace Brakkon {

void DebrisController::Start() {
  // Ready before the first burst of gunfire, which would otherwise make them mid-game.
  for (engine::SceneObject* source :
       {_rockDebris.Get(), _woodDebris.Get(), _glassDebris.Get(), _metalDebris.Get(),
        _plasticDebris.Get(), _wallDebris.Get()}) {
    if (!source) continue;
    // Two fields naming the same template get the same pool, so the second pass finds it full
    // already and adds nothing.
    Copies& copies = CopiesOf(*source);
    while (copies.items.size() < kReadyPerMaterial)
      if (!MakeCopy(copies)) break;
  }
}

void DebrisController::OnEnable() {
  ObjectProperties::onMaterialCollisionE.Subscribe(this, &DebrisController::PlayMaterialEffect);
  RoomController::onResetRoomE.Subscribe(this, &DebrisController::StopAll);
}

void DebrisController::OnDisable() {
  ObjectProperties::onMaterialCollisionE.Unsubscribe(this, &DebrisController::PlayMaterialEffect);
  RoomController::onResetRoomE.Unsubscribe(this, &DebrisController::StopAll);
}

engine::SceneObject* DebrisController::DebrisFor(
    ObjectProperties::ObjectMaterialProperty material) const {
  using M = ObjectProperties::ObjectMaterialProperty;
  switch (material) {
    case M::ROCK:
      return _rockDebris.Get();
    case M::WOOD:
    case M::WOODFLOOR:
      return _woodDebris.Get();
    case M::GLASS:
      return _glassDebris.Get();
    case M::METAL:
    case M::PIPE:
    case M::BARREL:
    case M::LIGHTMETAL:
      return _metalDebris.Get();
    case M::PLASTIC:
    case M::DUMMY:
      return _plasticDebris.Get();
    case M::WALL:
      return _wallDebris.Get();
    case M::CEREAL:
    case M::TROLLEY:
    case M::MELON:
    case M::CARD:
    case M::CAN:
    case M::JUICE:
    case M::WINDOW:
      return nullptr;
  }
  // Reached only by a value outside the enumeration; the switch has no default.
  return nullptr;
}

DebrisController::Copies& DebrisController::CopiesOf(engine::SceneObject& source) {
  for (Copies& c : _copies)
    if (c.source == &source) return c;
  // A free slot, or one whose template is no longer among the six (replaced since).
  const auto current = [this](const engine::SceneObject* t) {
    for (const engine::Ref<engine::SceneObject>* field :
         {&_rockDebris, &_woodDebris, &_glassDebris, &_metalDebris, &_plasticDebris, &_wallDebris})
      if (field->Get() == t) return true;
    return false;
  };
  // Merely a fallback: there are as many slots as template fields, so a source from one of those
  // fields finds its own slot or a replaceable one.
  Copies* slot = &_copies[0];
  for (Copies& c : _copies) {
    if (!c.source || !current(c.source)) {
      slot = &c;
      break;
    }
  }
  // The old template's copies are children of this object and would stay there unused once their
  // slot is handed over.
  for (const engine::Ref<engine::SceneObject>& item : slot->items)
    if (engine::SceneObject* o = item.Get()) GetEngine().Destroy(*o);
  slot->items.clear();
  slot->items.reserve(kMostPerMaterial);
  slot->source = &source;
  return *slot;
}

engine::SceneObject* DebrisController::MakeCopy(Copies& copies) {
  engine::InstantiateOptions options;
  options.parent = &GetSceneObject();
  options.worldPositionStays = true;
  engine::SceneObject* copy = GetEngine().Instantiate(*copies.source, options);
  if (!copy) return nullptr;
  copy->SetActive(false);
  // An ended effect waits switched off for its next impact instead of going.
  std::vector<engine::ParticleSystem*> systems;
  // The copy is already switched off, so the search has to include inactive objects.
  copy->GetComponentsInChildren(systems, true);
  for (engine::ParticleSystem* system : systems) {
    // Disable leaves the object inactive, which is what TakeCopy looks for when it wants a free
    // copy. Other stop actions are left as the template set them.
    if (system->stopAction == engine::ParticleStopAction::Destroy)
      system->stopAction = engine::ParticleStopAction::Disable;
    system->ReserveParticles();
  }
  copies.items.emplace_back(copy);
  return copy;
}

engine::SceneObject* DebrisController::TakeCopy(engine::SceneObject& source) {
  Copies& copies = CopiesOf(source);
  // Copies destroyed by someone else are forgotten.
  std::erase_if(copies.items, [](const engine::Ref<engine::SceneObject>& r) { return !r; });
  // Relies on the clean-up above, since the test dereferences every entry. A free copy is
  // preferred; failing that, a new one is made while there are fewer than kMostPerMaterial, and
  // only then is a playing one taken.
  auto idle =
      std::find_if(copies.items.begin(), copies.items.end(),
                   [](const engine::Ref<engine::SceneObject>& r) { return !r->IsActiveSelf(); });
  if (idle == copies.items.end() && copies.items.size() >= kMostPerMaterial)
    idle = copies.items.begin();  // all playing: the oldest starts over
  engine::Ref<engine::SceneObject> copy;
  if (idle != copies.items.end()) {
    // Held before the erase, which invalidates the iterator.
    copy = *idle;
    copies.items.erase(idle);
  } else {
    copy = MakeCopy(copies);
    if (!copy) return nullptr;
    // MakeCopy has appended the copy itself; without this the push below would list it twice.
    copies.items.pop_back();
  }
  // Most recently started last: the front is always the oldest.
  copies.items.push_back(copy);
  return copy.Get();
}

void DebrisController::StopAll() {
  // The copies stay in their pools, so the next impact can use them without making new ones.
  for (Copies& c : _copies)
    for (const engine::Ref<engine::SceneObject>& item : c.items)
      if (engine::SceneObject* o = item.Get()) o->SetActive(false);
}

size_t DebrisController::PooledCopies(ObjectProperties::ObjectMaterialProperty material) const {
  const engine::SceneObject* source = DebrisFor(material);
  // Searches without CopiesOf, which could claim a slot and destroy another template's copies just
  // for a count.
  for (const Copies& c : _copies)
    if (source && c.source == source) return c.items.size();
  return 0;
}

void DebrisController::PlayMaterialEffect(ObjectProperties::ObjectMaterialProperty _objectMaterial,
                                          float /*amount*/, engine::Vec3 position) {
  // The zero vector marks a light knock: sound only.
  if (position == engine::Vec3::Zero()) return;
  engine::SceneObject* debris = DebrisFor(_objectMaterial);
  if (!debris) return;
  engine::SceneObject* copy = TakeCopy(*debris);
  if (!copy) return;
  // Off first: a copy still playing elsewhere starts over here.
  copy->SetActive(false);
  // Moved while switched off, so that the effect begins at the new impact.
  copy->GetTransform().SetPositionAndRotation(position, engine::Quat::Identity());
  copy->SetActive(true);
}

}  // namespace Brakkon
