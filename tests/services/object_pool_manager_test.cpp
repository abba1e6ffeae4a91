/*
 * Checks how scene objects are recycled: ObjectPoolManager fills a pool per template with inactive
 * copies under its own object, hands them out active and takes them back. A copy holds a weak link
 * to its pool, which is how it finds its way home and how the tests tell pooled copies from plain
 * ones. Particle effects return by themselves when they stop. Listed pools are made when the world
 * is first stepped, others when first asked for, so the place of world.Step() in a test is part of
 * what it checks.
 */
#include "services/object_pool_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/render/particle_system.h"
#include "engine/testing/test_world.h"
#include "services/poolable.h"
#include "services/service_types.h"

namespace Brakkon::test {
namespace {

using engine::ParticleSystem;
using engine::Ref;
using engine::SceneObject;
using engine::Vec3;
using engine::testing::TestWorld;

// Collects error lines for as long as it lives. The sink gets this object's address, so the
// recorder must stay where it was built, and its destructor must run before the address becomes
// stale. It clears the sink and does not bring back an earlier one.
struct LogRecorder {
  LogRecorder() {
    engine::Log::SetSink(
        [](engine::Log::Level level, std::string_view line, void* user) {
          // Lesser levels are left out so that a test can count errors exactly. The line is a
          // view, so it is copied into a string to outlast the call.
          if (level >= engine::Log::Level::Error)
            static_cast<LogRecorder*>(user)->errors.emplace_back(line);
        },
        this);
  }
  ~LogRecorder() { engine::Log::SetSink(nullptr, nullptr); }
  std::vector<std::string> errors;
};

// The Make helpers for effects and bullets create templates, which are not live objects.
// MakeManager puts a manager into the world but does not step it, so each test decides what
// happens before the listed pools are made.
class PoolServiceTest : public ::testing::Test {
 protected:
  /// A short, non-looping effect: one burst of particles that live 0.05 s.
  Poolable* MakeEffect(const std::string& name, int capacity, bool playOnAwake = true) {
    SceneObject* t = world->CreateTemplate(name);
    // Not the origin, so a test can see whether copies take over the template's placement.
    t->GetTransform().SetLocalPosition({1, 2, 3});
    auto* ps = t->AddComponent<ParticleSystem>();
    ps->loop = false;
    ps->duration = 0.1f;
    // Leaves the burst as the only source of particles. They live 0.05 s, so they are gone before
    // the 0.1 s duration is over and the effect ends quickly.
    ps->rateOverTime = 0;
    ps->bursts = {engine::ParticleBurst{0.0f, 5, 1, 0.01f}};
    ps->startLifetime = 0.05f;
    ps->startSpeed = 0.0f;
    ps->playOnAwake = playOnAwake;
    auto* p = t->AddComponent<Poolable>();
    p->initialPoolCapacity = capacity;
    return p;
  }
  /// A poolable template without particles (bullets).
  Poolable* MakeBullet(const std::string& name, int capacity) {
    auto* p = world->CreateTemplate(name)->AddComponent<Poolable>();
    p->initialPoolCapacity = capacity;
    return p;
  }
  ObjectPoolManager* MakeManager(std::vector<Poolable*> listed = {}) {
    SceneObject* o = world.Spawn("Pools");
    // Away from the origin so that local and world positions of the copies differ: local (1, 2, 3)
    // under the manager is (11, 2, 3) in the world.
    o->GetTransform().SetLocalPosition({10, 0, 0});
    auto* m = o->AddComponent<ObjectPoolManager>();
    for (Poolable* p : listed)
      m->poolables.emplace_back(p);
    return m;
  }
  // Direct children only, active or not, so it also counts the copies waiting in a pool.
  std::vector<SceneObject*> Children(const engine::Component& c) {
    std::vector<SceneObject*> out;
    for (engine::Transform* t : c.GetTransform().Children())
      out.push_back(&t->GetSceneObject());
    return out;
  }
  static bool Available(ObjectPoolManager& m, const Poolable& tmpl, const Poolable* copy) {
    const auto* pool = m.FindPool(tmpl);
    // A template without a pool gives the same answer as a copy that is in use: not available.
    if (!pool) return false;
    for (const Ref<Poolable>& r : pool->GetAvailable())
      if (r.Get() == copy) return true;
    return false;
  }

  TestWorld world;
};

TEST_F(PoolServiceTest, StartMakesTheListedPoolsUnderTheManager) {
  Poolable* effect = MakeEffect("Explosion", 10);
  // The null entry stands for an empty slot in the list and must not keep the other pools from
  // being made.
  ObjectPoolManager* m = MakeManager({effect, nullptr});
  world.Step();
  ASSERT_NE(m->FindPool(*effect), nullptr);
  const auto children = Children(*m);
  ASSERT_EQ(children.size(), 10u);
  for (SceneObject* c : children) {
    EXPECT_FALSE(c->IsActiveSelf());
    // The template itself never becomes a member of its pool.
    EXPECT_NE(c->GetComponent<Poolable>(), effect);
    EXPECT_EQ(c->GetTransform().GetLocalPosition(), (Vec3{1, 2, 3}))
        << "the template's values become local to the manager";
  }
  EXPECT_EQ(m->GetSceneObject().GetScene(), &world->GetScenes().GetPersistentScene());

  // Ten at once come from the pool; the eleventh makes one more.
  std::vector<Poolable*> out;
  for (int i = 0; i < 11; ++i)
    out.push_back(m->GetPoolable(*effect));
  EXPECT_EQ(Children(*m).size(), 11u);
  // The extra copy joins the pool for good, so the next peak of eleven would need no new one.
  EXPECT_EQ(m->FindPool(*effect)->GetAll().size(), 11u);
  for (Poolable* p : out) {
    EXPECT_TRUE(p->GetSceneObject().IsActiveSelf());
    EXPECT_FALSE(p->pool.expired());
  }
}

// Without a listing, the first request makes the pool and fills it to the template's capacity,
// here three copies although only one is asked for.
TEST_F(PoolServiceTest, GetPoolableMakesAPoolOnFirstUse) {
  Poolable* bullet = MakeBullet("Bullet", 3);
  ObjectPoolManager* m = MakeManager();
  world.Step();
  EXPECT_EQ(m->FindPool(*bullet), nullptr);
  Poolable* copy = m->GetPoolable(*bullet);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(m->FindPool(*bullet), nullptr);
  EXPECT_EQ(m->FindPool(*bullet)->GetAll().size(), 3u) << "made with the template's capacity";
  // The copy's link leads to the very pool the manager keeps for the template.
  EXPECT_EQ(copy->pool.lock().get(), m->FindPool(*bullet));
  EXPECT_TRUE(copy->GetSceneObject().IsActiveSelf());
  EXPECT_EQ(copy->GetTransform().GetParent(), &m->GetTransform());
}

TEST_F(PoolServiceTest, ReturnedCopiesAreReusedLastInFirstOut) {
  // With capacity 0 copies are made only on request, so a and b are the whole pool and the order
  // of reuse is easy to follow.
  Poolable* bullet = MakeBullet("Bullet", 0);
  ObjectPoolManager* m = MakeManager();
  world.Step();
  Poolable* a = m->GetPoolable(*bullet);
  Poolable* b = m->GetPoolable(*bullet);
  a->GetTransform().SetPosition({5, 5, 5});
  m->ReturnPoolable(*a);
  m->ReturnPoolable(*b);
  // A second return must be ignored. If b were listed twice, the two requests below would both
  // hand it out, to two users at once.
  m->ReturnPoolable(*b);
  EXPECT_FALSE(a->GetSceneObject().IsActiveSelf());
  EXPECT_EQ(m->GetPoolable(*bullet), b);
  Poolable* again = m->GetPoolable(*bullet);
  EXPECT_EQ(again, a);
  // Neither the return nor the next request moves the copy; whoever takes one has to place it.
  EXPECT_EQ(again->GetTransform().GetPosition(), (Vec3{5, 5, 5})) << "placement is kept";
  EXPECT_EQ(m->FindPool(*bullet)->GetAll().size(), 2u);
}

TEST_F(PoolServiceTest, FinishedEffectIsBackInItsPoolAtTheEndOfThatFrame) {
  // Capacity 1, so the request at the end can only give back this same copy or a new one.
  Poolable* effect = MakeEffect("Explosion", 1);
  ObjectPoolManager* m = MakeManager({effect});
  world.Step();
  Poolable* fx = m->GetPoolable(*effect);
  ParticleSystem* ps = fx->ps.Get();
  ASSERT_NE(ps, nullptr) << "taken when the copy was created";
  world.Step();
  EXPECT_TRUE(ps->IsPlaying());
  EXPECT_GT(ps->ParticleCount(), 0);
  int frames = 1;
  // The limit of 120 frames ends the loop if the effect never comes back; the check after it then
  // fails.
  while (fx->GetSceneObject().IsActiveSelf() && frames < 120) {
    // An active effect at the end of a frame is never a finished one.
    EXPECT_FALSE(ps->IsStopped()) << "frame " << frames;
    world.Step();
    ++frames;
  }
  EXPECT_LT(frames, 120);
  EXPECT_FALSE(fx->GetSceneObject().IsActiveSelf());
  EXPECT_TRUE(Available(*m, *effect, fx));
  EXPECT_EQ(m->GetPoolable(*effect), fx) << "and it is handed out again";
  // Being switched on again is enough to start a playOnAwake effect anew.
  EXPECT_TRUE(ps->IsPlaying()) << "playing again from the start";
}

TEST_F(PoolServiceTest, StoppedEffectReturnsInTheLateStep) {
  // This system never starts playing, so no stop is ever reported: the late step finds it.
  Poolable* effect = MakeEffect("Dud", 1, /*playOnAwake=*/false);
  ObjectPoolManager* m = MakeManager({effect});
  world.Step();
  Poolable* fx = m->GetPoolable(*effect);
  EXPECT_TRUE(fx->GetSceneObject().IsActiveSelf());
  // One step is enough: the copy is active before it and back in the pool after it.
  world.Step();
  EXPECT_FALSE(fx->GetSceneObject().IsActiveSelf());
  EXPECT_TRUE(Available(*m, *effect, fx));
}

TEST_F(PoolServiceTest, StoppingAnEffectReturnsItAtOnce) {
  Poolable* effect = MakeEffect("Explosion", 1);
  ObjectPoolManager* m = MakeManager({effect});
  world.Step();
  Poolable* fx = m->GetPoolable(*effect);
  world.Step();
  // No step follows, so the return has to happen inside this call. Clearing removes the live
  // particles, which would otherwise keep the effect going for a while.
  fx->ps->Stop(true, /*clear=*/true);
  EXPECT_FALSE(fx->GetSceneObject().IsActiveSelf());
  EXPECT_TRUE(Available(*m, *effect, fx));
}

TEST_F(PoolServiceTest, FinishedEffectThatIsNotPooledIsDestroyed) {
  Poolable* effect = MakeEffect("Explosion", 1);
  // A manager is present, so the copy is destroyed for having no pool and not for want of a
  // manager.
  MakeManager();
  world.Step();
  // Instantiated directly and not through the manager, so it has no link to a pool. The Ref turns
  // false once its object is destroyed, which is what the check below relies on.
  Ref<SceneObject> plain = world->Instantiate(effect->GetSceneObject());
  world.Simulate(1.0);
  EXPECT_FALSE(plain) << "no pool to go back to";
}

TEST_F(PoolServiceTest, TemplateListedTwiceIsReportedAndPooledOnce) {
  Poolable* effect = MakeEffect("Explosion", 2);
  Poolable* other = MakeBullet("Bullet", 1);
  ObjectPoolManager* m = MakeManager({effect, effect, other});
  // Installed before the step, because the list is read and the duplicate reported there.
  LogRecorder log;
  world.Step();
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_THAT(log.errors[0], ::testing::HasSubstr("'Explosion' is listed twice"));
  // Pooling the effect twice would give five children instead of three.
  EXPECT_EQ(Children(*m).size(), 3u) << "two copies of the effect, one bullet";
  EXPECT_NE(m->FindPool(*other), nullptr) << "entries after the duplicate still pooled";
}

TEST_F(PoolServiceTest, GetPoolableBeforeStartIsKept) {
  Poolable* effect = MakeEffect("Explosion", 2);
  ObjectPoolManager* m = MakeManager({effect});
  // Makes the pool before the manager has started. The start must keep it: a second pool would
  // leave four children instead of two, and replacing the first would break the link of this copy.
  Poolable* early = m->GetPoolable(*effect);
  world.Step();
  EXPECT_EQ(Children(*m).size(), 2u);
  EXPECT_FALSE(early->pool.expired());
  m->ReturnPoolable(*early);
  EXPECT_TRUE(Available(*m, *effect, early));
}

TEST_F(PoolServiceTest, RoomResetDeactivatesEverythingUnderTheManager) {
  Poolable* bullet = MakeBullet("Bullet", 3);
  ObjectPoolManager* m = MakeManager({bullet});
  world.Step();
  Poolable* inUse = m->GetPoolable(*bullet);
  // A child that belongs to no pool. The reset switches it off as well, but has nowhere to return
  // it to.
  SceneObject* stray = world.Spawn("stray", &m->GetSceneObject());

  m->DeactivateAll();
  for (SceneObject* c : Children(*m))
    EXPECT_FALSE(c->IsActiveSelf()) << c->GetName();
  EXPECT_FALSE(stray->IsActiveSelf());
  EXPECT_TRUE(Available(*m, *bullet, inUse)) << "put back: nothing else would return it";

  // Every reset reuses the same copies: resets do not make the pool grow.
  for (int reset = 0; reset < 5; ++reset) {
    for (int i = 0; i < 3; ++i)
      ASSERT_NE(m->GetPoolable(*bullet), nullptr);
    m->DeactivateAll();
  }
  EXPECT_EQ(m->FindPool(*bullet)->GetAll().size(), 3u);
  EXPECT_EQ(m->FindPool(*bullet)->GetAvailable().size(), 3u);

  // A later explicit return of a copy already back is ignored.
  m->ReturnPoolable(*inUse);
  // Still three and not four: the copy was put back by the last reset.
  EXPECT_EQ(m->FindPool(*bullet)->GetAvailable().size(), 3u);
}

TEST_F(PoolServiceTest, ManagerAndItsCopiesSurviveSceneChanges) {
  Poolable* effect = MakeEffect("Explosion", 4);
  engine::SceneManager& scenes = world->GetScenes();
  auto build = [&](const std::string& name) {
    // The name is captured by value because the builder runs after this call has ended, when a
    // reference to the parameter would be stale. The template is captured by reference and lives
    // in the test's scope.
    return [&, name](engine::Engine& e, engine::Scene&) {
      auto* m = e.CreateObject(name)->AddComponent<ObjectPoolManager>();
      m->poolables.emplace_back(effect);
      e.CreateObject("Menu");
      return true;
    };
  };
  scenes.Register("Room", build("Pools A"));
  scenes.Register("Menu", build("Pools B"));
  ASSERT_TRUE(scenes.LoadSceneNow("Room"));
  world.Step();
  Ref<ObjectPoolManager> first = ObjectPoolManager::instance;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetSceneObject().GetName(), "Pools A");

  // The menu step before a scene change: active poolables directly under the menu's own
  // object are returned (they are not moved, so they go with the old scene).
  SceneObject* menu = world->FindObject("Menu");
  Ref<Poolable> playing = first->GetPoolable(*effect);
  playing->GetTransform().SetParent(&menu->GetTransform(), false);
  // Returning a copy switches it off but leaves its parent alone, so the child list does not
  // change under this loop.
  for (engine::Transform* child : menu->GetTransform().Children())
    if (auto* p = child->GetSceneObject().GetComponent<Poolable>(); p && p->IsActiveAndEnabled())
      first->ReturnPoolable(*p);
  EXPECT_FALSE(playing->GetSceneObject().IsActiveSelf());

  // Loading this scene creates a second manager, which must give way to the first one in the
  // persistent scene.
  ASSERT_TRUE(scenes.LoadSceneNow("Menu"));
  world.Step();
  EXPECT_EQ(ObjectPoolManager::instance, first) << "the first manager stays";
  EXPECT_EQ(world->FindObject("Pools B"), nullptr) << "the later one is destroyed";
  EXPECT_FALSE(playing) << "it went with the old scene";
  // Four were made and one went with the old scene.
  EXPECT_EQ(Children(*first).size(), 3u);

  // The pool forgets the destroyed copy and keeps handing out live ones.
  for (int i = 0; i < 5; ++i) {
    Poolable* p = first->GetPoolable(*effect);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetTransform().GetParent(), &first->GetTransform());
  }
}

// Unlike ReturnPoolable, which leaves a copy where it hangs, Repool also moves it back under the
// manager.
TEST_F(PoolServiceTest, RepoolPutsTheCopyBackUnderTheManager) {
  Poolable* bullet = MakeBullet("Bullet", 1);
  ObjectPoolManager* m = MakeManager({bullet});
  world.Step();
  Poolable* copy = m->GetPoolable(*bullet);
  SceneObject* room = world.Spawn("Room");
  room->GetTransform().SetLocalPosition({0, 5, 0});
  copy->GetTransform().SetParent(&room->GetTransform(), false);
  copy->GetTransform().SetLocalPosition({1, 1, 1});
  copy->Repool();
  EXPECT_EQ(copy->GetTransform().GetParent(), &m->GetTransform());
  // Keeping local values means that the copy jumps in the world: from (1, 6, 1) under the room to
  // (11, 1, 1) under the manager.
  EXPECT_EQ(copy->GetTransform().GetLocalPosition(), (Vec3{1, 1, 1})) << "local values kept";
  EXPECT_FALSE(copy->GetSceneObject().IsActiveSelf());
  EXPECT_TRUE(Available(*m, *bullet, copy));
}

// Three kinds of object go through the same call: a copy from a pool, a direct copy that has a
// Poolable but no pool, and an object without a Poolable. Only the first survives.
TEST_F(PoolServiceTest, TryPoolReturnsPooledCopiesAndDestroysTheRest) {
  Poolable* bullet = MakeBullet("Bullet", 1);
  ObjectPoolManager* m = MakeManager({bullet});
  world.Step();
  Ref<Poolable> pooled = m->GetPoolable(*bullet);
  Ref<SceneObject> plainPoolable = world->Instantiate(bullet->GetSceneObject());
  Ref<SceneObject> plain = world.Spawn("plain");
  Poolable::TryPool(pooled->GetSceneObject());
  Poolable::TryPool(*plainPoolable);
  Poolable::TryPool(*plain);
  world.Step();
  ASSERT_TRUE(pooled);
  EXPECT_TRUE(Available(*m, *bullet, pooled.Get()));
  EXPECT_FALSE(plainPoolable) << "a Poolable that never came from a pool";
  EXPECT_FALSE(plain);
}

TEST_F(PoolServiceTest, TryPoolWithoutAManagerDestroys) {
  Poolable* bullet = MakeBullet("Bullet", 1);
  ObjectPoolManager* m = MakeManager({bullet});
  world.Step();
  Ref<Poolable> pooled = m->GetPoolable(*bullet);
  // Taken out from under the manager first; as its child the copy would be destroyed along with it
  // and there would be nothing left to test.
  pooled->GetTransform().SetParent(nullptr, false);
  world->Destroy(m->GetSceneObject());
  world.Step();
  ASSERT_FALSE(ObjectPoolManager::instanceExists());
  ASSERT_TRUE(pooled);
  EXPECT_TRUE(pooled->pool.expired()) << "the pool went with its manager";
  Poolable::TryPool(pooled->GetSceneObject());
  world.Step();
  EXPECT_FALSE(pooled);
}

// The caller gets a usable object in each case. It comes from a pool only if a manager exists and
// the template has a Poolable; the crate has none, so it is a plain copy without a parent.
TEST_F(PoolServiceTest, TryGetPoolable) {
  Poolable* bullet = MakeBullet("Bullet", 1);
  SceneObject* crate = world->CreateTemplate("Crate");

  // Without a manager: plain copies.
  SceneObject* early = Poolable::TryGetPoolable(bullet->GetSceneObject());
  ASSERT_NE(early, nullptr);
  EXPECT_TRUE(early->GetComponent<Poolable>()->pool.expired());

  ObjectPoolManager* m = MakeManager();
  world.Step();
  SceneObject* pooled = Poolable::TryGetPoolable(bullet->GetSceneObject());
  ASSERT_NE(pooled, nullptr);
  EXPECT_EQ(pooled->GetTransform().GetParent(), &m->GetTransform());
  EXPECT_FALSE(pooled->GetComponent<Poolable>()->pool.expired());

  SceneObject* plain = Poolable::TryGetPoolable(*crate);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->IsTemplate());
  EXPECT_EQ(plain->GetTransform().GetParent(), nullptr);
}

TEST_F(PoolServiceTest, PoolsAreDeclaredInContentFiles) {
  // The process id keeps test processes that run at the same time out of each other's files.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("brakkon-pools-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "Effects");
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before anything loads it.
  std::ofstream(root / "Effects" / "Spark.json") << R"({"name": "Spark",
      "components": [{"type": "Poolable", "initialPoolCapacity": 3}]})";
  std::ofstream(root / "Pools.json") << R"({"name": "Pools",
      "components": [{"type": "ObjectPoolManager",
                      "poolables": [{"template": "Effects/Spark"}]}]})";
  // The JSON names component types as text, so they have to be registered before loading.
  RegisterServiceTypes();
  world.UseAssets(root);
  auto loaded = world.SpawnTemplate("Pools");
  // Removed before the first assertion so that a failed load leaves no files behind. The template
  // it refers to was read along with it, so the step below needs no file.
  std::filesystem::remove_all(root);
  ASSERT_TRUE(loaded) << loaded.error;
  world.Step();
  ASSERT_TRUE(ObjectPoolManager::instanceExists());
  EXPECT_EQ(Children(*ObjectPoolManager::instance).size(), 3u);
}

// A pooled effect plays again and again: its copies have their particle room when they are
// made, so that the first play of each (however many play at once) allocates nothing.
TEST_F(PoolServiceTest, PooledCopiesHaveTheirParticleRoomWhenMade) {
  Poolable* effect = MakeEffect("Splinters", 3);
  effect->GetComponent<ParticleSystem>()->maxParticles = 28;
  // A second particle system on a child object, with a different limit, shows that room is made
  // for the whole hierarchy and not only for the root.
  SceneObject* child = world->CreateTemplate("Dust");
  child->GetTransform().SetParent(&effect->GetTransform(), false);
  child->AddComponent<ParticleSystem>()->maxParticles = 12;
  ObjectPoolManager* m = MakeManager({effect});
  world.Step();
  ASSERT_EQ(Children(*m).size(), 3u);
  for (SceneObject* copy : Children(*m)) {
    std::vector<ParticleSystem*> systems;
    // The flag includes inactive objects, which matters because the copies are still waiting in
    // the pool.
    copy->GetComponentsInChildren(systems, true);
    ASSERT_EQ(systems.size(), 2u);
    for (ParticleSystem* ps : systems)
      EXPECT_GE(ps->Particles().capacity(), static_cast<size_t>(ps->maxParticles))
          << copy->GetName() << " " << ps->GetSceneObject().GetName();
  }
}

}  // namespace
}  // namespace Brakkon::test
