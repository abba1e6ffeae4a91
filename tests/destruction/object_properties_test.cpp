// The material of room objects: which impacts are announced, by which side, how loud and
// where; ignition and the burning effect that follows its object; content files.

#include "destruction/object_properties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "destruction_fixture.h"
#include "engine/content/resources.h"
#include "engine/physics/collision.h"

namespace Brakkon::test {
namespace {

using engine::Vec3;

// ---- The rule, speed by speed ---------------------------------------------------------

struct SpeedCase {
  // Speed of the impact, the length of the relative velocity when a collision supplies it.
  float speed;
  bool announce;
  // Expected volume, a hundredth of the speed and at most 1. It isn't compared in rows where
  // announce is false.
  float volume;
  // Whether the contact point is passed on. If not, the impact must carry the zero vector, which
  // stands for "sound only".
  bool hasPosition;
};

class ImpactRule : public ::testing::TestWithParam<SpeedCase> {};

// Feeds Classify directly, with no scene or bodies, so the limits can be checked at exact speeds
// that a simulated collision would hardly hit.
TEST_P(ImpactRule, ClassifiesBySpeed) {
  const SpeedCase c = GetParam();
  const Vec3 contact{1, 2, 3};
  const ObjectProperties::Impact impact = ObjectProperties::Classify(c.speed, contact);
  EXPECT_EQ(impact.announce, c.announce);
  // For a silent impact only the announce flag is part of the rule, so volume and position are
  // left unchecked.
  if (!c.announce) return;
  EXPECT_FLOAT_EQ(impact.volume, c.volume);
  EXPECT_EQ(impact.position, c.hasPosition ? contact : Vec3::Zero());
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, ImpactRule,
    ::testing::Values(SpeedCase{0.0f, false, 0, false}, SpeedCase{4.99f, false, 0, false},
                      SpeedCase{5.0f, false, 0, false},  // exactly 5: nothing
                      SpeedCase{5.01f, true, 0.0501f, false}, SpeedCase{30.0f, true, 0.3f, false},
                      SpeedCase{49.99f, true, 0.4999f, false},
                      SpeedCase{50.0f, true, 0.5f, true},  // exactly 50: with a position
                      SpeedCase{60.0f, true, 0.6f, true}, SpeedCase{100.0f, true, 1.0f, true},
                      SpeedCase{150.0f, true, 1.0f, true},  // clamped
                      SpeedCase{std::numeric_limits<float>::quiet_NaN(), false, 0, false}));

// ---- One side of a collision, fed by hand ---------------------------------------------

class ImpactSide : public DestructionTest {
 protected:
  /// Calls this object's collision begin with a collision against `other`.
  void Hit(engine::SceneObject& self, engine::SceneObject* other, Vec3 relativeVelocity,
           Vec3 point) {
    // The contact and the collision live on this stack frame and the span only points at the
    // contact, so both are valid just for the duration of the callback.
    engine::ContactPoint contact;
    contact.point = point;
    engine::Collision c;
    c.gameObject = other;
    c.relativeVelocity = relativeVelocity;
    c.contacts = std::span<const engine::ContactPoint>(&contact, 1);
    // Only self is told about the collision. Any event recorded afterwards therefore comes from
    // this one side, never from the other object.
    self.GetComponent<ObjectProperties>()->OnCollisionEnter(c);
  }
};

// Equal materials must win over speed: 60 and 500 would otherwise be announced with a position,
// and 6 as a light knock.
TEST_F(ImpactSide, LikeMaterialsAreSilentAtAnySpeed) {
  const Material wood = Material::WOOD;
  engine::SceneObject* a = MakeBox("A", {0, 0, 0}, &wood, 0);
  engine::SceneObject* b = MakeBox("B", {5, 0, 0}, &wood, 0);
  for (float speed : {6.0f, 60.0f, 500.0f})
    Hit(*a, b, {speed, 0, 0}, {1, 1, 1});
  EXPECT_TRUE(events.empty());
}

// The velocities lie along different axes, so the callback has to use the length of the vector. A
// length of 5 is silent, and a length of 50 gives volume 0.5 together with the contact point.
TEST_F(ImpactSide, ExactThresholdsThroughTheCallback) {
  const Material rock = Material::ROCK;
  engine::SceneObject* a = MakeBox("A", {0, 0, 0}, &rock, 0);
  Hit(*a, nullptr, {0, 5, 0}, {1, 1, 1});
  EXPECT_TRUE(events.empty());
  Hit(*a, nullptr, {0, 0, 50}, {1, 1, 1});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].material, Material::ROCK);
  EXPECT_FLOAT_EQ(events[0].volume, 0.5f);
  EXPECT_EQ(events[0].position, (Vec3{1, 1, 1}));
}

// A null other object and one without ObjectProperties both count as a different material, so the
// side that has a material still speaks. The speed is the length of (0, -20, 0), which is 20 and
// gives volume 0.2; the negative sign plays no part.
TEST_F(ImpactSide, OtherWithoutPropertiesStillAnnouncesThisSide) {
  const Material can = Material::CAN;
  engine::SceneObject* a = MakeBox("A", {0, 0, 0}, &can, 0);
  engine::SceneObject* plain = MakeBox("Plain", {5, 0, 0}, nullptr, 0);
  Hit(*a, plain, {0, -20, 0}, {1, 1, 1});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].material, Material::CAN);
  EXPECT_FLOAT_EQ(events[0].volume, 0.2f);
  EXPECT_EQ(events[0].position, Vec3::Zero());  // a light knock only sounds
}

TEST_F(ImpactSide, LogsTheAnnouncement) {
  const Material metal = Material::METAL;
  engine::SceneObject* a = MakeBox("A", {0, 0, 0}, &metal, 0);
  // Exactly one line may be logged for one announcement. Its text must hold the event name, the
  // material's name and the volume, here 60 / 100 = 0.6.
  const auto lines = CaptureLog([&] { Hit(*a, nullptr, {60, 0, 0}, {1, 2, 3}); });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"material_collision\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"METAL\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("0.6"), std::string::npos) << lines[0];
}

// ---- Real collisions in the physics world ----------------------------------------------

TEST_F(DestructionTest, WoodHittingMetalAnnouncesBothSidesWithTheContactPoint) {
  const Material wood = Material::WOOD, metal = Material::METAL;
  engine::SceneObject* plank = MakeBox("Plank", {0, 0, 0}, &wood);
  // One step at 60 m/s moves the plank 1.2 m: it meets the safe's face (x = 1.65) just
  // 5 cm deep, so both sides see nearly the same contact.
  MakeBox("Safe", {2.15f, 0, 0}, &metal, 0);
  // The speed is chosen with the gap in mind: changing it, the step length or the safe's position
  // changes how deep the boxes overlap at first contact, and with it the expected contact point.
  plank->GetComponent<engine::RigidBody>()->SetVelocity({60, 0, 0});
  world.Step(5);
  // Five steps run but only two events may appear, one from each side, so a contact that lasts or
  // settles must not be announced again.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(EventsOf(Material::WOOD), 1);
  EXPECT_EQ(EventsOf(Material::METAL), 1);
  for (const MaterialEvent& e : events) {
    EXPECT_NEAR(e.volume, 0.6f, 0.01f);
    // The plank's leading face travels from 0.5 to 1.7 in the step and the safe's face is at 1.65,
    // so 1.675 is the middle of the overlap.
    EXPECT_NEAR(e.position.x, 1.675f, 0.05f) << "the contact lies where the faces met";
  }
}

TEST_F(DestructionTest, SameMaterialBodiesStaySilent) {
  const Material glass = Material::GLASS;
  engine::SceneObject* a = MakeBox("A", {0, 0, 0}, &glass);
  MakeBox("B", {1.3f, 0, 0}, &glass);
  // The gap between the faces is 0.3 m, so the boxes meet in the first step. With different
  // materials this speed would be announced at volume 0.8, which leaves the shared material as the
  // reason for the silence.
  a->GetComponent<engine::RigidBody>()->SetVelocity({80, 0, 0});
  world.Step(5);
  EXPECT_TRUE(events.empty());
}

TEST_F(DestructionTest, SlowContactIsSilent) {
  const Material rock = Material::ROCK, wall = Material::WALL;
  engine::SceneObject* a = MakeBox("A", {0, 0, 0}, &rock);
  MakeBox("Wall", {1.3f, 0, 0}, &wall, 0);
  // At 3 m/s the 0.3 m gap takes about 0.1 s, or five steps of 0.02 s. The 30 steps below leave
  // ample time for the contact to happen, so the silence comes from the low speed and not from a
  // miss.
  a->GetComponent<engine::RigidBody>()->SetVelocity({3, 0, 0});
  world.Step(30);
  EXPECT_TRUE(events.empty());
}

// ---- Ignition ---------------------------------------------------------------------------

class Ignition : public DestructionTest {
 protected:
  // The log is moved off the origin and turned by 30 degrees, so an effect left at a default pose
  // can't pass for one placed at the log.
  void SetUp() override {
    flames = world->CreateTemplate("Flames");
    const Material wood = Material::WOOD;
    log = MakeBox("Log", {2, 1, 0}, &wood, 0);
    log->GetTransform().SetRotation(engine::Quat::Euler(0, 30, 0));
    properties = log->GetComponent<ObjectProperties>();
  }
  // A bare template object: the tests need something to copy, not a real fire.
  engine::SceneObject* flames = nullptr;
  engine::SceneObject* log = nullptr;
  ObjectProperties* properties = nullptr;
};

TEST_F(Ignition, MakesOneEffectAtTheObjectWithNoParent) {
  properties->Ignite(flames);
  ASSERT_TRUE(properties->ignited);
  engine::SceneObject* effect = properties->fireEffect.Get();
  ASSERT_NE(effect, nullptr);
  // The effect has to be a copy living in the scene, not the template itself.
  EXPECT_FALSE(effect->IsTemplate());
  // Without a parent the effect doesn't inherit the log's movement; following is done step by
  // step, as the next test shows.
  EXPECT_EQ(effect->GetTransform().GetParent(), nullptr);
  EXPECT_NEAR(Vec3::Distance(effect->GetTransform().GetPosition(), {2, 1, 0}), 0.0f, 1e-5f);
  EXPECT_NEAR(
      engine::Quat::Angle(effect->GetTransform().GetRotation(), log->GetTransform().GetRotation()),
      0.0f, 1e-3f);

  // Counting all objects also catches a second effect that was created but never stored in
  // fireEffect.
  const size_t before = world->ObjectCount();
  properties->Ignite(flames);  // burning already
  EXPECT_EQ(world->ObjectCount(), before);
  EXPECT_EQ(properties->fireEffect.Get(), effect);
}

TEST_F(Ignition, EffectStaysWithinOneUnitAndTrailsAtExactlyOne) {
  properties->Ignite(flames);
  // This reference is valid only until the effect is destroyed below and isn't used after that.
  engine::Transform& effect = properties->fireEffect->GetTransform();
  const engine::Quat turned = engine::Quat::Euler(10, 20, 30);
  // A rotation unlike the log's shows that following moves the effect but never turns it back to
  // match.
  effect.SetRotation(turned);

  log->GetTransform().SetPosition({2.6f, 1, 0});  // 0.6 away: the effect stays put
  world.Step(1);
  EXPECT_NEAR(Vec3::Distance(effect.GetPosition(), {2, 1, 0}), 0.0f, 1e-5f);

  log->GetTransform().SetPosition({6, 1, 0});  // far away: pulled to 1 unit behind it
  // The effect is still at x = 2, four units from the log at x = 6. It is moved along the line
  // between them until one unit remains, so it ends at 6 - 1 = 5.
  world.Step(1);
  EXPECT_NEAR(Vec3::Distance(effect.GetPosition(), {5, 1, 0}), 0.0f, 1e-4f);
  EXPECT_NEAR(engine::Quat::Angle(effect.GetRotation(), turned), 0.0f, 1e-3f);

  // Once the effect is gone the object simply carries on.
  world->Destroy(properties->fireEffect.Get());
  // The per-step following has to cope with an empty handle. The object stays marked as ignited
  // even though nothing burns on it any more.
  world.Step(2);
  EXPECT_FALSE(properties->fireEffect);
  EXPECT_TRUE(properties->ignited);
}

// A null template still sets the ignited flag; only the effect is left out.
TEST_F(Ignition, MissingTemplateIsSkipped) {
  properties->Ignite(nullptr);
  EXPECT_TRUE(properties->ignited);
  EXPECT_FALSE(properties->fireEffect);
}

// ---- Content files ----------------------------------------------------------------------

struct PropCase {
  const char* path;
  Material material;
};

// WithParamInterface adds the parameter to a fixture that already derives from a test class;
// TestWithParam would bring in a second Test base.
class MaterialProps : public DestructionTest, public ::testing::WithParamInterface<PropCase> {};

TEST_P(MaterialProps, SampleCarriesItsMaterial) {
  auto loaded = world.SpawnTemplate(GetParam().path);
  ASSERT_TRUE(loaded) << loaded.error;
  auto* p = loaded.value->GetComponent<ObjectProperties>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->_objectMaterial, GetParam().material);
  EXPECT_FALSE(p->ignited);
}

// The rows are kept by hand, one for each of the 18 enumerators. A new material needs a sample
// file and a row here, since nothing compares this list with the enumeration.
INSTANTIATE_TEST_SUITE_P(
    AllMaterials, MaterialProps,
    ::testing::Values(PropCase{"Props/Materials/Rock", Material::ROCK},
                      PropCase{"Props/Materials/WoodCrate", Material::WOOD},
                      PropCase{"Props/Materials/GlassBottle", Material::GLASS},
                      PropCase{"Props/Materials/MetalBox", Material::METAL},
                      PropCase{"Props/Materials/PlasticTub", Material::PLASTIC},
                      PropCase{"Props/Materials/WoodFloorPlank", Material::WOODFLOOR},
                      PropCase{"Props/Materials/WallBlock", Material::WALL},
                      PropCase{"Props/Materials/CerealBox", Material::CEREAL},
                      PropCase{"Props/Materials/Trolley", Material::TROLLEY},
                      PropCase{"Props/Materials/Melon", Material::MELON},
                      PropCase{"Props/Materials/CardBox", Material::CARD},
                      PropCase{"Props/Materials/Can", Material::CAN},
                      PropCase{"Props/Materials/JuiceCarton", Material::JUICE},
                      PropCase{"Props/Materials/Pipe", Material::PIPE},
                      PropCase{"Props/Materials/WindowPane", Material::WINDOW},
                      PropCase{"Props/Materials/Barrel", Material::BARREL},
                      PropCase{"Props/Materials/TinTray", Material::LIGHTMETAL},
                      PropCase{"Props/Materials/DummyTorso", Material::DUMMY}));

TEST_F(DestructionTest, MaterialByNumberOrNameAndABadNameIsRefused) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() /
      ("brakkon_materials_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(root);
  // The stream is a temporary that closes at the end of the statement, so the file is fully
  // written before the world reads it.
  std::ofstream(root / "ByNumber.json")
      << R"({"name": "N", "components": [{"type": "ObjectProperties", "_objectMaterial": 17}]})";
  std::ofstream(root / "Bad.json")
      << R"({"name": "B", "components": [{"type": "ObjectProperties", "_objectMaterial": "STONE"}]})";
  world.UseAssets(root);
  auto byNumber = world.SpawnTemplate("ByNumber");
  ASSERT_TRUE(byNumber) << byNumber.error;
  // 17 is the last enumerator. A number in a content file is taken as the enumerator's value.
  EXPECT_EQ(byNumber.value->GetComponent<ObjectProperties>()->_objectMaterial, Material::DUMMY);
  auto bad = world.SpawnTemplate("Bad");
  // An unknown name must fail the whole load instead of falling back to a default, and the error
  // has to name both the field and the bad value so the file can be corrected.
  EXPECT_FALSE(bad);
  EXPECT_NE(bad.error.find("_objectMaterial"), std::string::npos) << bad.error;
  EXPECT_NE(bad.error.find("STONE"), std::string::npos) << bad.error;
  std::filesystem::remove_all(root);
}

TEST(MaterialEnumeration, ValuesAndNamesMatch) {
  using Names = engine::EnumNames<Material>;
  ASSERT_EQ(Names::kNames.size(), 18u);
  // Values must run from 0 without gaps in the order of the names. Content files may store the
  // number, so inserting or reordering a material would silently change what existing files mean.
  for (size_t i = 0; i < Names::kValues.size(); ++i)
    EXPECT_EQ(static_cast<size_t>(Names::kValues[i]), i) << Names::kNames[i];
  EXPECT_EQ(Names::kNames[0], "ROCK");
  EXPECT_EQ(Names::kNames[16], "LIGHTMETAL");
  EXPECT_EQ(Names::kNames[17], "DUMMY");
}

}  // namespace
}  // namespace Brakkon::test
