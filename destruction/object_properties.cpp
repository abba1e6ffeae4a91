#include "destruction/object_properties.h"

#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/math/mathf.h"
#include "engine/physics/collision.h"

namespace Brakkon {

namespace {
std::string_view MaterialName(ObjectProperties::ObjectMaterialProperty material) {
  using Names = engine::EnumNames<ObjectProperties::ObjectMaterialProperty>;
  const auto index = static_cast<size_t>(material);
  return index < Names::kNames.size() ? Names::kNames[index] : std::string_view("?");
}
}  // namespace

ObjectProperties::Impact ObjectProperties::Classify(float relativeSpeed,
                                                    engine::Vec3 firstContactPoint) {
  Impact impact;
  if (!(relativeSpeed > kSilentSpeed)) return impact;  // also refuses NaN
  impact.announce = true;
  impact.volume = engine::mathf::Clamp01(relativeSpeed / 100.0f);
  // Light knocks only sound: the zero vector tells the listeners there is no position.
  impact.position = relativeSpeed >= kDebrisSpeed ? firstContactPoint : engine::Vec3::Zero();
  return impact;
}

void ObjectProperties::OnCollisionEnter(const engine::Collision& collision) {
  // Like materials are silent against each other; each side of a collision between
  // different materials announces its own.
  if (collision.gameObject) {
    if (const auto* other = collision.gameObject->GetComponent<ObjectProperties>();
        other && other->_objectMaterial == _objectMaterial)
      return;
  }
  const engine::Vec3 contact =
      collision.ContactCount() > 0 ? collision.GetContact(0).point : engine::Vec3::Zero();
  const Impact impact = Classify(collision.relativeVelocity.Length(), contact);
  if (!impact.announce) return;
  engine::EventLog::Write("material_collision", {{"material", MaterialName(_objectMaterial)},
                                                 {"volume", impact.volume},
                                                 {"position", impact.position},
                                                 {"object", GetSceneObject().GetName()}});
  onMaterialCollisionE.Raise(_objectMaterial, impact.volume, impact.position);
}

void ObjectProperties::Ignite(engine::SceneObject* _fireEffect) {
  if (ignited) return;
  ignited = true;
  // A missing template is skipped like any other missing optional effect; the object
  // still counts as burning so it is not asked again every particle hit.
  if (!_fireEffect) return;
  const engine::Vec3 position = GetTransform().GetPosition();
  const engine::Quat rotation = GetTransform().GetRotation();
  engine::InstantiateOptions options;
  options.position = &position;
  options.rotation = &rotation;
  fireEffect = GetEngine().Instantiate(*_fireEffect, options);
  engine::EventLog::Write("ignite",
                          {{"object", GetSceneObject().GetName()}, {"position", position}});
}

void ObjectProperties::LateUpdate() {
  engine::SceneObject* effect = fireEffect.Get();
  if (!effect) return;
  // The effect stays put while within 1 unit of the object and trails it at exactly 1
  // unit when the object moves away faster; its rotation is left alone.
  const engine::Vec3 centre = GetTransform().GetPosition();
  engine::Transform& t = effect->GetTransform();
  t.SetPosition(centre + engine::Vec3::ClampLength(t.GetPosition() - centre, 1.0f));
}

}  // namespace Brakkon
