/*
 * Checks what loading a scene replaces, keeps and announces, and which objects a search by type
 * returns. Scenes are registered as functions that fill them, under a name and a build index, and
 * can be loaded by either. LoadSceneNow acts at once, while LoadScene only queues the change for
 * the end of the frame, so results are read after a Step.
 */
#include <gtest/gtest.h>

#include "engine/testing/test_world.h"
#include "recorder.h"

namespace engine::testing {
namespace {

TEST(SceneTest, LoadReplacesTheSceneAndKeepsPersistentObjects) {
  TestWorld world;
  SceneManager& scenes = world->GetScenes();
  scenes.Register(
      "A",
      [](Engine& e, Scene&) {
        e.CreateObject("fromA")->AddComponent<Recorder>()->label = "a";
        return true;
      },
      0);
  scenes.Register(
      "B",
      [](Engine& e, Scene&) {
        e.CreateObject("fromB");
        return true;
      },
      1);
  std::vector<std::string> loaded;
  std::vector<std::string> changed;
  scenes.onSceneLoadedE.Subscribe([&](Scene& s) { loaded.push_back(s.GetName()); });
  scenes.onActiveSceneChangedE.Subscribe(
      [&](const std::string& from, Scene& to) { changed.push_back(from + ">" + to.GetName()); });

  ASSERT_TRUE(scenes.LoadSceneNow("A"));
  SceneObject* keeper = world.Spawn("keeper");
  // The keeper was spawned while A was active and would otherwise go with it.
  world->DontDestroyOnLoad(*keeper);
  Ref<SceneObject> fromA = world->FindObject("fromA");
  ASSERT_TRUE(fromA);

  // Drops the earlier lines, so what follows comes from unloading A.
  gJournal.Clear();
  ASSERT_TRUE(scenes.LoadScene(1));
  EXPECT_TRUE(fromA);  // the load happens at the end of the frame
  world.Step();
  EXPECT_FALSE(fromA);
  EXPECT_NE(world->FindObject("fromB"), nullptr);
  EXPECT_EQ(world->FindObject("keeper"), keeper);
  EXPECT_EQ(scenes.GetActiveScene().GetName(), "B");
  EXPECT_EQ(scenes.GetActiveScene().GetBuildIndex(), 1);
  EXPECT_EQ(loaded, (std::vector<std::string>{"A", "B"}));
  // The world starts with an active scene named "Untitled", so even the first load reports a
  // change.
  EXPECT_EQ(changed, (std::vector<std::string>{"Untitled>A", "A>B"}));
  EXPECT_EQ(gJournal.lines.back(), "a:OnDestroy");
  // An unknown name is refused right away, without waiting for the frame to end.
  EXPECT_FALSE(scenes.LoadScene("Nowhere"));
}

TEST(SceneTest, FindObjectsOfTypeActiveOnlyOrAll) {
  TestWorld world;
  world.Spawn("a")->AddComponent<Recorder>();
  SceneObject* off = world.Spawn("b");
  off->AddComponent<Recorder>();
  off->SetActive(false);
  world->CreateTemplate("t")->AddComponent<Recorder>();
  std::vector<Recorder*> active, all;
  world->FindObjectsOfType(active);
  world->FindObjectsOfType(all, /*includeInactive=*/true);
  EXPECT_EQ(active.size(), 1u);
  EXPECT_EQ(all.size(), 2u);  // templates are not in a scene
}

TEST(SceneTest, FindObjectsOfTypeCanLeaveOutOneRootsTree) {
  TestWorld world;
  SceneObject* kept = world.Spawn("kept");
  kept->AddComponent<Recorder>();
  SceneObject* doomed = world.Spawn("doomed");
  doomed->AddComponent<Recorder>();
  SceneObject* child = world.Spawn("child");
  // Spawned as a root and moved afterwards, so the search must go by the present tree.
  child->GetTransform().SetParent(&doomed->GetTransform());
  child->AddComponent<Recorder>();
  doomed->SetActive(false);
  std::vector<Recorder*> found;
  // Leaves out doomed and its child although inactive objects are asked for; only kept remains.
  world->FindObjectsOfType(found, /*includeInactive=*/true, doomed);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(&found[0]->GetSceneObject(), kept);
  found.clear();
  // With no root to leave out, all three Recorders are found, two of them inactive.
  world->FindObjectsOfType(found, /*includeInactive=*/true, nullptr);
  EXPECT_EQ(found.size(), 3u);
}

}  // namespace
}  // namespace engine::testing
