// The shipped dummies as physics sees them: the limbs pair one body with one collider, the
// ragdoll falls under gravity and comes to rest in one piece, and the room's dummies stand
// where they are placed.

#include <cmath>

#include "characters/breakable_character_joints.h"
#include "characters_fixture.h"
#include "engine/physics/collider.h"

namespace Brakkon::test {
namespace {

using engine::Vec3;

struct JointGap {
  std::string limb;
  float gap;  // metres between the limb's pivot and where its parent holds it
};

/// How far each jointed limb has come away from the point of its parent it is joined at.
std::vector<JointGap> JointGaps(const Character& c) {
  std::vector<JointGap> gaps;
  std::vector<engine::CharacterJoint*> joints;
  c.GetSceneObject().GetComponentsInChildren(joints, true);
  for (engine::CharacterJoint* j : joints) {
    const engine::RigidBody* parent = j->connectedBody.Get();
    if (!parent) continue;
    const Vec3 held = parent->GetTransform().TransformPoint(j->connectedAnchor);
    const Vec3 pivot = j->GetTransform().TransformPoint(j->anchor);
    gaps.push_back({j->GetSceneObject().GetName(), Vec3::Distance(held, pivot)});
  }
  return gaps;
}

/// The hips, or a limb whose joint has not broken (a torn-off limb may roll away).
bool StillJoined(const engine::RigidBody& body) {
  return body.GetSceneObject().GetName() == "Hips" ||
         body.GetComponent<engine::CharacterJoint>() != nullptr;
}

class RagdollContent : public CharactersTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RagdollContent, EveryBodyPartPairsOneBodyWithOneCollider) {
  Character* c = SpawnDummy(GetParam());
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->_ragdollRigidbodies.size(), c->_colliders.size());
  ASSERT_EQ(c->_ragdollRigidbodies.size(), 13u);  // the root and twelve limbs
  for (size_t k = 0; k < c->_ragdollRigidbodies.size(); ++k) {
    EXPECT_EQ(&c->_ragdollRigidbodies[k]->GetSceneObject(), &c->_colliders[k]->GetSceneObject())
        << k;
    const engine::SceneObject& o = c->_colliders[k]->GetSceneObject();
    EXPECT_EQ(o.GetTag(), k == 0 ? "Ragdoll" : "RagdollComponent") << o.GetName();
    if (k > 0) {
      const auto* part = o.GetComponent<CharacterComponent>();
      ASSERT_NE(part, nullptr) << o.GetName();
      EXPECT_EQ(part->character.Get(), c) << o.GetName();
      EXPECT_EQ(part->SelectedForDestruction, o.GetName() == "Head") << o.GetName();
      EXPECT_EQ(static_cast<bool>(part->joint), o.GetName() != "Hips") << o.GetName();
    }
  }
  EXPECT_FALSE(c->segmentedParts.empty());
  EXPECT_TRUE(c->_colliders[0]->isTrigger) << "the root must not shield the limbs from shots";
}

TEST_P(RagdollContent, FallsUnderGravityAndComesToRestInOnePiece) {
  Character* c = SpawnDummy(GetParam());
  ASSERT_NE(c, nullptr);
  c->_getUpAfterFallingDown = false;
  const Vec3 start = Limb(*c, "Hips")->GetTransform().GetPosition();
  c->TurnToRagdoll(400, start + Vec3{0, 0.3f, -0.5f}, 2, true, false);

  float worstGap = 0;
  std::string worstLimb;
  std::vector<Vec3> settled;
  float drift = 0;
  for (int i = 0; i < 400; ++i) {  // 8 s
    world.Step();
    for (const JointGap& g : JointGaps(*c))
      if (g.gap > worstGap) {
        worstGap = g.gap;
        worstLimb = g.limb;
      }
    if (i == 299) {
      for (const engine::Ref<engine::RigidBody>& b : c->_ragdollRigidbodies)
        settled.push_back(b->GetTransform().GetPosition());
    } else if (i > 299) {
      for (size_t k = 0; k < settled.size(); ++k)
        if (StillJoined(*c->_ragdollRigidbodies[k]))
          drift = std::max(
              drift,
              Vec3::Distance(settled[k], c->_ragdollRigidbodies[k]->GetTransform().GetPosition()));
    }
  }
  // The solver lets joints give a little at the hardest impact; none may come apart.
  EXPECT_LT(worstGap, 0.25f) << worstLimb << " came away from its parent";
  for (const JointGap& g : JointGaps(*c))
    EXPECT_LT(g.gap, 0.05f) << g.limb << " rests apart from its parent";
  EXPECT_LT(drift, 0.2f) << "still creeping after 6 s";
  // Contacts still tremble a little; the get-up check must find a still moment.
  EXPECT_TRUE(StepUntil([&] { return MaxLimbSpeed(*c) < 0.2f; }, 3)) << "never still";
  for (const engine::Ref<engine::RigidBody>& b : c->_ragdollRigidbodies) {
    const Vec3 p = b->GetTransform().GetPosition();
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_GT(p.y, -0.05f) << b->GetSceneObject().GetName() << " sank into the floor";
    EXPECT_LT(Vec3::Distance(p, start), 2.5f) << b->GetSceneObject().GetName() << " flew off";
  }
  EXPECT_LT(Limb(*c, "Hips")->GetTransform().GetPosition().y, 0.4f) << "lies on the floor";
  std::vector<engine::CharacterJoint*> joints;
  c->GetSceneObject().GetComponentsInChildren(joints, true);
  EXPECT_EQ(joints.size(), 11u) << "a plain fall tears nothing off";
}

INSTANTIATE_TEST_SUITE_P(Templates, RagdollContent,
                         ::testing::Values("Characters/Dummy", "Characters/HoldingDummy",
                                           "Characters/BreakableDummy"));

TEST_F(CharactersTest, BreakableDummyTakesItsJointStrengthsFromTheStart) {
  Character* c = SpawnDummy("Characters/BreakableDummy");
  ASSERT_NE(c, nullptr);
  const auto* strengths = c->GetComponent<BreakableCharacterJoints>();
  ASSERT_NE(strengths, nullptr);
  std::vector<engine::CharacterJoint*> joints;
  c->GetSceneObject().GetComponentsInChildren(joints, true);
  ASSERT_EQ(joints.size(), 11u);
  for (const engine::CharacterJoint* j : joints) {
    EXPECT_EQ(j->breakForce, strengths->breakForce);
    EXPECT_EQ(j->breakTorque, strengths->breakTorque);
  }
}

TEST_F(CharactersTest, StandingDummyStaysPutAndIdles) {
  Character* c = SpawnDummy("Characters/Dummy", {1, 0, 2});
  ASSERT_NE(c, nullptr);
  world.Simulate(3.0);
  EXPECT_FALSE(c->IsRagdoll());
  EXPECT_TRUE(GetUp(*c).IsAnimated());
  EXPECT_NEAR(Limb(*c, "Hips")->GetTransform().GetPosition().y, 1.0f, 0.08f);
  EXPECT_EQ(CountEvents("character_ragdoll"), 0);
}

}  // namespace
}  // namespace Brakkon::test
