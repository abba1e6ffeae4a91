/*
 * Copies templates into a live world and checks what the copy holds, where it stands and when its
 * components wake. Linker and Tuning carry references in several shapes, and their DeclareFields
 * functions drive both the copying and the text from DescribeTree. References into the copied tree
 * must move to the copy, while those to outside objects stay as they are. The shared gJournal
 * records Recorder callbacks, so tests clear it just before the step they examine.
 */
#include <gtest/gtest.h>

#include "engine/core/describe.h"
#include "engine/testing/test_world.h"
#include "recorder.h"

namespace engine::testing {
namespace {

// Puts a reference inside a nested struct, so copying has to follow that struct's own
// DeclareFields to redirect it.
struct Tuning {
  float radius = 1;
  Ref<SceneObject> effect;
  template <class F>
  static void DeclareFields(F& f) {
    f("radius", &Tuning::radius);
    f("effect", &Tuning::effect);
  }
};

class Linker : public Component {
  BRAKKON_COMPONENT(Linker)
 public:
  Ref<SceneObject> child;
  Ref<Recorder> recorder;
  Ref<SceneObject> outside;
  // Tested with one transform inside the tree and one outside, since each element has to be judged
  // on its own.
  std::vector<Ref<Transform>> points;
  Tuning tuning;
  int notDeclared = 0;

  template <class F>
  static void DeclareFields(F& f) {
    f("child", &Linker::child);
    f("recorder", &Linker::recorder);
    f("outside", &Linker::outside);
    f("points", &Linker::points);
    f("tuning", &Linker::tuning);
  }
};

TEST(CopyTest, ReferencesIntoTheTreePointToTheCopy) {
  TestWorld world;
  SceneObject* outside = world.Spawn("outside");
  SceneObject* tmpl = world->CreateTemplate("Weapon");
  SceneObject* barrel = world->CreateObject("Barrel", tmpl);
  barrel->GetTransform().SetLocalPosition({0, 0, 2});
  auto* rec = barrel->AddComponent<Recorder>();
  rec->label = "barrel";
  auto* link = tmpl->AddComponent<Linker>();
  link->child = barrel;
  link->recorder = rec;
  link->outside = outside;
  link->points = {&barrel->GetTransform(), &outside->GetTransform()};
  link->tuning = {3.5f, barrel};
  link->notDeclared = 7;
  EXPECT_FALSE(tmpl->IsActiveInHierarchy());
  EXPECT_FALSE(barrel->IsActiveInHierarchy());

  // The journal is global and an exact list is compared below, so lines left by earlier work would
  // break the test.
  gJournal.Clear();
  SceneObject* copy = world->Instantiate(*tmpl, nullptr, /*keepName=*/true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetName(), "Weapon");
  EXPECT_TRUE(copy->IsActiveInHierarchy());
  auto* cl = copy->GetComponent<Linker>();
  SceneObject* copiedBarrel = copy->Find("Barrel");
  ASSERT_NE(copiedBarrel, nullptr);
  EXPECT_NE(copiedBarrel, barrel);
  EXPECT_EQ(cl->child.Get(), copiedBarrel);
  EXPECT_EQ(cl->recorder.Get(), copiedBarrel->GetComponent<Recorder>());
  EXPECT_EQ(cl->recorder->label, "barrel");
  EXPECT_EQ(cl->outside.Get(), outside);
  ASSERT_EQ(cl->points.size(), 2u);
  EXPECT_EQ(cl->points[0].Get(), &copiedBarrel->GetTransform());
  EXPECT_EQ(cl->points[1].Get(), &outside->GetTransform());
  EXPECT_EQ(cl->tuning.radius, 3.5f);
  EXPECT_EQ(cl->tuning.effect.Get(), copiedBarrel);
  EXPECT_EQ(cl->notDeclared, 0);  // undeclared state starts fresh
  EXPECT_EQ(copiedBarrel->GetTransform().GetLocalPosition(), (Vec3{0, 0, 2}));
  // Exactly one Awake and one OnEnable, both from the copied Recorder. The template's own Recorder
  // adds nothing.
  EXPECT_EQ(gJournal.lines, (std::vector<std::string>{"barrel:Awake", "barrel:OnEnable"}));

  SceneObject* renamed = world->Instantiate(*tmpl);
  // Without keepName the copy's name gains a suffix.
  EXPECT_EQ(renamed->GetName(), "Weapon (Copy)");
}

TEST(CopyTest, DescriptionsComeFromTheSameFieldDeclarations) {
  TestWorld world;
  SceneObject* root = world.Spawn("Root");
  SceneObject* child = world.Spawn("Barrel", root);
  child->SetLayer(16);
  auto* link = root->AddComponent<Linker>();
  link->child = child;
  link->tuning.radius = 2.5f;
  const std::string text = DescribeTree(*root);
  EXPECT_NE(text.find("Root position=[0, 0, 0]"), std::string::npos) << text;
  // References are printed as a path from the root, empty ones as none. The member notDeclared
  // does not appear because only declared fields are described.
  EXPECT_NE(text.find("  - Linker {child: object Root/Barrel, recorder: none, outside: none, "
                      "points: [], tuning: {radius: 2.5, effect: none}}"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  Barrel layer=16"), std::string::npos) << text;
}

TEST(CopyTest, CopyUnderParentKeepsLocalOrWorldValues) {
  TestWorld world;
  SceneObject* parent = world.Spawn("parent");
  parent->GetTransform().SetPosition({10, 0, 0});
  SceneObject* tmpl = world->CreateTemplate("T");
  tmpl->GetTransform().SetLocalPosition({1, 2, 3});

  InstantiateOptions local;
  local.parent = parent;
  // By default the template's position is taken as local to the parent: 10 + 1 gives a world x of
  // 11.
  EXPECT_EQ(world->Instantiate(*tmpl, local)->GetTransform().GetPosition(), (Vec3{11, 2, 3}));
  InstantiateOptions world_;
  world_.parent = parent;
  world_.worldPositionStays = true;
  SceneObject* w = world->Instantiate(*tmpl, world_);
  EXPECT_EQ(w->GetTransform().GetPosition(), (Vec3{1, 2, 3}));
  // Keeping the world position makes the local one absorb the parent's offset: 1 - 10 gives -9.
  EXPECT_EQ(w->GetTransform().GetLocalPosition(), (Vec3{-9, 2, 3}));
  const Vec3 at{5, 5, 5};
  InstantiateOptions placed;
  // Options hold a pointer, so the vector must outlive the Instantiate call. The given position
  // replaces the template's own (1, 2, 3).
  placed.position = &at;
  EXPECT_EQ(world->Instantiate(*tmpl, placed)->GetTransform().GetPosition(), at);
}

TEST(CopyTest, InactiveTemplateRootGivesInactiveCopy) {
  TestWorld world;
  SceneObject* tmpl = world->CreateTemplate("T");
  // The root's own active flag is copied along with it, unlike the inactivity that comes from
  // being a template, which a copy does not inherit.
  tmpl->SetActive(false);
  tmpl->AddComponent<Recorder>();
  gJournal.Clear();
  SceneObject* copy = world->Instantiate(*tmpl);
  EXPECT_FALSE(copy->IsActiveInHierarchy());
  EXPECT_TRUE(gJournal.lines.empty());
  copy->SetActive(true);
  // Awake is put off until the copy is first activated, and then comes before any other callback.
  EXPECT_EQ(gJournal.lines.front(), "r:Awake");
}

}  // namespace
}  // namespace engine::testing
