/*
 * Drives particle systems through whole engine frames of 0.02 s and checks their life cycle,
 * bursts, collisions and stepping. A system added to an active object starts playing at once, so
 * most tests first stop and clear it, then set the fields and call Play. Collisions go through a
 * static physics hook, for which a flat floor stands in here, and come back as calls on the
 * components of the system's object. Expected counts follow from frames, rates and lifetimes, so
 * changing the frame length changes what many tests mean.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/particle_system.h"

namespace engine {
namespace {

constexpr double kFrame = 1.0 / 50.0;

/// A floor at y = 0 covering everything, standing on object `floor`.
class FloorPhysics final : public ParticlePhysics {
 public:
  SceneObject* floor = nullptr;
  int casts = 0;
  // Reports a hit when the segment starts at or above the floor and ends at or below it. The hit
  // point is found by similar triangles: from y = 0.3 to y = -0.1, t is 0.3 / 0.4 = 0.75 of the
  // way.
  bool SegmentCast(const Vec3& from, const Vec3& to, uint32_t layerMask,
                   ParticleHit& hit) override {
    ++casts;
    lastMask = layerMask;
    if (from.y < 0.0f || to.y > 0.0f) return false;
    const float t = from.y / (from.y - to.y);
    hit.point = Vec3::Lerp(from, to, t);
    hit.normal = Vec3::Up();
    hit.object = floor;
    return true;
  }
  Vec3 Gravity() const override { return {0, -9.81f, 0}; }
  // The mask of the latest cast, kept so a test can see that collidesWith reaches the physics
  // unchanged.
  uint32_t lastMask = 0;
};

/// Records what the particle system tells the components of its object.
class Listener final : public Component {
  BRAKKON_COMPONENT(Listener)
 public:
  std::vector<std::string> struck;
  int stopped = 0;
  void OnParticleCollision(SceneObject& other) override { struck.push_back(other.GetName()); }
  void OnParticleSystemStopped() override { ++stopped; }
};

class ParticleSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    object = engine.CreateObject("Sparks");
    listener = object->AddComponent<Listener>();
    ps = object->AddComponent<ParticleSystem>();
  }
  // The hook is static and the tests point it at a FloorPhysics on their own stack, so it must not
  // stay set for the next test.
  void TearDown() override { ParticleSystem::SetPhysics(nullptr); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i)
      engine.Frame(kFrame);
  }
  /// A one-shot burst effect: `count` particles at once, no rate, living `life` seconds.
  void MakeBurst(int count, float life, bool playOnAwake = false) {
    // Setting these fields does not restart a system; callers stop it before and play it after, or
    // the burst would mix with particles from the default rate.
    ps->playOnAwake = playOnAwake;
    ps->loop = false;
    ps->duration = 0.5f;
    ps->rateOverTime = 0;
    ps->startLifetime = life;
    ps->bursts = {ParticleBurst{0.0f, count, 1, 0.01f}};
  }

  Engine engine;
  SceneObject* object = nullptr;
  Listener* listener = nullptr;
  ParticleSystem* ps = nullptr;
};

TEST_F(ParticleSystemTest, PlaysOnAwakeAndEmitsAtItsRate) {
  // Added to an active object: it plays at once with the defaults (10 per second, looping).
  EXPECT_TRUE(ps->IsPlaying());
  Step(50);  // one second
  // 10 particles a second for 50 frames of 0.02 s gives 10, with one either way allowed for
  // rounding at the frame edges.
  EXPECT_NEAR(ps->ParticleCount(), 10, 1);
  EXPECT_TRUE(ps->IsEmitting());
}

TEST_F(ParticleSystemTest, BurstEmitsItsCountOnceAndStopsWithOneNotification) {
  ps->Stop(true, true);
  // Stopping with clear sends a notification itself, so the count is reset before the part under
  // test.
  listener->stopped = 0;
  MakeBurst(23, 0.3f);
  ps->Play();
  Step();
  EXPECT_EQ(ps->ParticleCount(), 23);
  Step(10);  // 0.2 s more: past the duration, no second burst
  EXPECT_EQ(ps->ParticleCount(), 23);
  EXPECT_TRUE(ps->IsPlaying());
  Step(20);  // the particles died at 0.3 s; the 0.5 s cycle ends at 0.5 s
  EXPECT_EQ(ps->ParticleCount(), 0);
  // Stopping takes both the end of the cycle and the death of the last particle. After 31 frames,
  // 0.62 s, the 0.3 s lifetime and the 0.5 s cycle are both over.
  EXPECT_TRUE(ps->IsStopped());
  EXPECT_FALSE(ps->IsPlaying());
  EXPECT_EQ(listener->stopped, 1);
  Step(10);
  EXPECT_EQ(listener->stopped, 1);
}

// After a plain Stop the system is neither playing nor stopped until its last particle dies. That
// takes at most 0.5 s, and the 31 frames stepped afterwards cover 0.62 s.
TEST_F(ParticleSystemTest, StopEndsPlayingAtOnceAndStopsWhenParticlesDie) {
  ps->startLifetime = 0.5f;
  Step(25);
  ASSERT_GT(ps->ParticleCount(), 0);
  listener->stopped = 0;
  ps->Stop();
  EXPECT_FALSE(ps->IsPlaying());
  EXPECT_FALSE(ps->IsStopped()) << "particles still alive";
  const int alive = ps->ParticleCount();
  Step();
  EXPECT_LE(ps->ParticleCount(), alive) << "no new particles after Stop";
  Step(30);
  EXPECT_TRUE(ps->IsStopped());
  EXPECT_EQ(listener->stopped, 1);
  // Playing again starts a fresh cycle.
  ps->Play();
  EXPECT_TRUE(ps->IsPlaying());
  // 0.3 s at 10 per second is about three particles, enough to show that emission resumed.
  Step(15);
  EXPECT_GT(ps->ParticleCount(), 0);
}

// Unlike an explicit Stop, reaching the end of the cycle leaves IsPlaying true while particles
// live. The checks fall at 0.8 s, between the cycle's end and the 2 s lifetime, and at 2.2 s,
// after both.
TEST_F(ParticleSystemTest, FinishedCyclePlaysOnWhileParticlesLive) {
  ps->Stop(true, true);
  MakeBurst(5, 2.0f);
  ps->Play();
  Step(40);  // past the 0.5 s cycle, particles still alive
  EXPECT_FALSE(ps->IsEmitting());
  EXPECT_TRUE(ps->IsPlaying());
  EXPECT_FALSE(ps->IsStopped());
  Step(70);
  EXPECT_TRUE(ps->IsStopped());
}

TEST_F(ParticleSystemTest, StopWithClearStopsImmediately) {
  Step(10);
  listener->stopped = 0;
  ps->Stop(true, true);
  EXPECT_EQ(ps->ParticleCount(), 0);
  EXPECT_TRUE(ps->IsStopped());
  EXPECT_EQ(listener->stopped, 1);
}

TEST_F(ParticleSystemTest, ClearRemovesParticlesButKeepsPlaying) {
  Step(20);
  ps->Clear();
  EXPECT_EQ(ps->ParticleCount(), 0);
  EXPECT_TRUE(ps->IsPlaying());
}

TEST_F(ParticleSystemTest, BurstReplacedAtRunTimeUsesTheNewCount) {
  ps->Stop(true, true);
  MakeBurst(10, 1.0f);
  ps->SetBurst(0, ParticleBurst{0.0f, 37, 1, 0.01f});
  ps->Play();
  Step();
  EXPECT_EQ(ps->ParticleCount(), 37);
  EXPECT_EQ(ps->GetBurst(0).count, 37);
  EXPECT_EQ(ps->BurstCount(), 1);
  // Out-of-range burst indices are ignored.
  ps->SetBurst(5, ParticleBurst{});
  EXPECT_EQ(ps->BurstCount(), 1);
}

TEST_F(ParticleSystemTest, LoopingBurstRepeatsEveryCycle) {
  ps->Stop(true, true);
  // The 10 s lifetime outlasts the test, so no particle dies and the count is the total emitted:
  // three bursts of 5.
  MakeBurst(5, 10.0f);
  ps->loop = true;
  ps->Play();
  Step(50);  // one second: two cycles of 0.5 s began (t = 0 and t = 0.5)
  EXPECT_EQ(ps->ParticleCount(), 15) << "bursts at 0, 0.5 and 1.0 s";
}

TEST_F(ParticleSystemTest, MaxParticlesCapsEmission) {
  ps->Stop(true, true);
  MakeBurst(500, 1.0f);
  ps->maxParticles = 100;
  ps->Play();
  Step();
  EXPECT_EQ(ps->ParticleCount(), 100);
}

TEST_F(ParticleSystemTest, GravityPullsParticlesDown) {
  ps->Stop(true, true);
  MakeBurst(20, 5.0f);
  // With no start speed, gravity is the one thing moving the particles: half of 9.81 over one
  // second is a fall of about 4.9 m, which clears the 4 m limit checked below.
  ps->startSpeed = 0.0f;
  ps->gravityModifier = 1.0f;
  ps->Play();
  Step(50);
  for (const auto& p : ps->Particles())
    EXPECT_LT(p.position.y, -4.0f);
}

TEST_F(ParticleSystemTest, CollisionsReachComponentsOnItsObjectOncePerObjectAndFrame) {
  FloorPhysics physics;
  SceneObject* floor = engine.CreateObject("Floor");
  physics.floor = floor;
  ParticleSystem::SetPhysics(&physics);
  ps->Stop(true, true);
  object->GetTransform().SetPosition({0, 1, 0});
  object->GetTransform().SetRotation(Quat::LookRotation(Vec3::Down()));  // cone points down
  MakeBurst(30, 5.0f);
  // At 20 m/s the 1 m to the floor takes 0.05 s, so the spray lands within the first few of the
  // ten frames.
  ps->startSpeed = 20.0f;
  ps->collisionEnabled = true;
  ps->bounce = 0.0f;
  ps->collidesWith = 1u << 3;
  ps->Play();
  Step(10);
  ASSERT_FALSE(listener->struck.empty());
  EXPECT_EQ(listener->struck[0], "Floor");
  EXPECT_EQ(physics.lastMask, 1u << 3);
  // Several particles struck the floor in the same frame; it is reported once per frame.
  EXPECT_LE(listener->struck.size(), 10u);
  for (const auto& p : ps->Particles())
    EXPECT_GE(p.position.y, 0.0f) << "none went through";
}

TEST_F(ParticleSystemTest, LifetimeLossOfOneKillsOnImpact) {
  FloorPhysics physics;
  physics.floor = engine.CreateObject("Floor");
  ParticleSystem::SetPhysics(&physics);
  ps->Stop(true, true);
  object->GetTransform().SetPosition({0, 0.5f, 0});
  object->GetTransform().SetRotation(Quat::LookRotation(Vec3::Down()));
  MakeBurst(10, 5.0f);
  ps->startSpeed = 30.0f;
  // A zero cone angle sends the particles straight down. At 30 m/s they cover 0.6 m a frame, more
  // than the 0.5 m drop, so three frames are enough for them to land.
  ps->shapeAngle = 0.0f;
  ps->collisionEnabled = true;
  // A loss of 1 takes the whole lifetime, so the particles die on impact although they had 5 s to
  // live.
  ps->lifetimeLoss = 1.0f;
  ps->Play();
  Step(3);
  EXPECT_EQ(ps->ParticleCount(), 0);
}

TEST_F(ParticleSystemTest, NoPhysicsMeansNoCollisions) {
  ps->collisionEnabled = true;
  Step(20);
  EXPECT_TRUE(listener->struck.empty());
}

TEST_F(ParticleSystemTest, ActivatingAgainRestartsAPlayOnAwakeEffect) {
  ps->Stop(true, true);
  // The burst is set up with playOnAwake true but Play is not called; switching the object on must
  // start it.
  MakeBurst(8, 0.2f, true);
  object->SetActive(false);
  EXPECT_EQ(ps->ParticleCount(), 0);
  object->SetActive(true);
  EXPECT_TRUE(ps->IsPlaying());
  Step();
  EXPECT_EQ(ps->ParticleCount(), 8);
}

TEST_F(ParticleSystemTest, PlayReachesChildSystems) {
  SceneObject* child = engine.CreateObject("Child", object);
  auto* childPs = child->AddComponent<ParticleSystem>();
  ps->Stop();
  EXPECT_FALSE(childPs->IsPlaying()) << "Stop went to the child too";
  ps->Play();
  EXPECT_TRUE(childPs->IsPlaying());
  ps->Play(false);
}

TEST_F(ParticleSystemTest, StopActionDestroyRemovesTheObject) {
  ps->Stop(true, true);
  MakeBurst(3, 0.1f);
  ps->stopAction = ParticleStopAction::Destroy;
  ps->Play();
  // The reference turns false when its object is destroyed. The fixture's plain pointers to the
  // object and its components are stale from then on.
  Ref<SceneObject> ref(object);
  Step(40);
  EXPECT_FALSE(ref) << "destroyed at the end of the frame it stopped";
}

TEST_F(ParticleSystemTest, BoundsHoldTheParticles) {
  ps->Stop(true, true);
  MakeBurst(50, 5.0f);
  ps->Play();
  Step(25);
  // The emitter's bounds are taken after 0.5 s of movement, so they must have grown with the
  // particles.
  const Bounds b = ps->GetBounds();
  for (const auto& p : ps->Particles())
    EXPECT_TRUE(b.Contains(p.position));
}

TEST_F(ParticleSystemTest, SameSeedSameParticles) {
  // Each run has its own engine. The system has already started on its own when the seed is set,
  // so it is stopped with clear and played again to draw its particles from that seed.
  const auto run = [](uint32_t seed) {
    Engine e;
    SceneObject* o = e.CreateObject("P");
    auto* p = o->AddComponent<ParticleSystem>();
    p->randomSeed = seed;
    p->Stop(true, true);
    p->Play();
    for (int i = 0; i < 30; ++i)
      e.Frame(kFrame);
    std::vector<Vec3> out;
    for (const auto& q : p->Particles())
      out.push_back(q.position);
    return out;
  };
  EXPECT_EQ(run(42), run(42));
  EXPECT_NE(run(42), run(43));
}

// Switches another object off, or destroys it, when its system's particles strike.
class Spoiler final : public Component {
  BRAKKON_COMPONENT(Spoiler)
 public:
  SceneObject* switchOff = nullptr;
  SceneObject* destroy = nullptr;
  SceneObject* switchOn = nullptr;
  void OnParticleCollision(SceneObject&) override {
    if (switchOff) switchOff->SetActive(false);
    if (destroy) GetEngine().Destroy(*destroy);
    if (switchOn) switchOn->SetActive(true);
    // Clearing the pointers makes the spoiler act on its first strike alone, and lets the test see
    // that the strike took place.
    switchOff = destroy = switchOn = nullptr;
  }
};

TEST_F(ParticleSystemTest, EveryBusySystemStepsOnceAFrameWhateverTheOthersDo) {
  // Five systems of one long burst each; the first one's strike on the floor switches the
  // second off, destroys the third and switches a sixth on, all during one frame's pass.
  FloorPhysics physics;
  physics.floor = engine.CreateObject("Floor");
  ParticleSystem::SetPhysics(&physics);
  std::vector<ParticleSystem*> systems;
  std::vector<SceneObject*> objects;
  for (int i = 0; i < 6; ++i) {
    SceneObject* o = engine.CreateObject("System " + std::to_string(i));
    // The first system starts 5 cm above the floor and falls, reaching it after about 0.1 s. The
    // others hang still at 5 m without gravity or collisions, so just one system triggers the
    // changes.
    o->GetTransform().SetPosition({static_cast<float>(i), i == 0 ? 0.05f : 5.0f, 0});
    auto* p = o->AddComponent<ParticleSystem>();
    p->Stop(true, true);
    p->playOnAwake = false;
    p->loop = false;
    p->duration = 0.5f;
    p->rateOverTime = 0;
    p->startLifetime = 10.0f;
    p->startSpeed = 0.0f;
    p->gravityModifier = i == 0 ? 1.0f : 0.0f;
    p->collisionEnabled = i == 0;
    p->lifetimeLoss = 0;
    p->bursts = {ParticleBurst{0.0f, 4, 1, 0.01f}};
    p->Play();
    systems.push_back(p);
    objects.push_back(o);
  }
  // Switched off before playOnAwake is set, so it stays idle until the spoiler switches it on in
  // the middle of a frame.
  objects[5]->SetActive(false);
  systems[5]->playOnAwake = true;
  auto* spoiler = objects[0]->AddComponent<Spoiler>();
  spoiler->switchOff = objects[1];
  spoiler->destroy = objects[2];
  spoiler->switchOn = objects[5];
  ps->Stop(true, true);

  Step(30);
  EXPECT_EQ(spoiler->switchOff, nullptr) << "the first system struck the floor";
  // Age divided by the frame length gives the number of steps a particle has had, or -1 when there
  // is none. A skipped or doubled step shifts it by 1, which the 0.5 tolerance below catches. The
  // systems live 10 s, so the first particle is still there after 40 frames.
  const auto agedFrames = [](const ParticleSystem* p) {
    return p->Particles().empty() ? -1.0 : p->Particles()[0].age / kFrame;
  };
  EXPECT_NEAR(agedFrames(systems[0]), 30, 0.5);
  EXPECT_EQ(systems[1]->ParticleCount(), 0) << "switched off: cleared";
  EXPECT_NEAR(agedFrames(systems[3]), 30, 0.5);
  EXPECT_NEAR(agedFrames(systems[4]), 30, 0.5);
  // Switched on mid-frame it starts afresh, and from then on steps once a frame too.
  const double fresh = agedFrames(systems[5]);
  EXPECT_GE(fresh, 0.0);
  Step(10);
  EXPECT_NEAR(agedFrames(systems[5]), fresh + 10, 0.5);
  EXPECT_NEAR(agedFrames(systems[3]), 40, 0.5);
}

TEST_F(ParticleSystemTest, ASystemOfAnotherEngineStepsOnlyWithItsOwnFrames) {
  Engine other;
  auto* elsewhere = other.CreateObject("Elsewhere")->AddComponent<ParticleSystem>();
  elsewhere->Stop(true, true);
  elsewhere->startLifetime = 10.0f;
  // Emit works on a stopped system, giving one particle whose age counts the steps.
  elsewhere->Emit(1);
  ps->Stop(true, true);
  ps->startLifetime = 10.0f;
  ps->Emit(1);
  Step(5);
  other.Frame(kFrame);
  // Were systems stepped by the frames of another engine, both ages would come out as 6 instead of
  // 5 and 1.
  EXPECT_NEAR(ps->Particles()[0].age / kFrame, 5, 0.5);
  EXPECT_NEAR(elsewhere->Particles()[0].age / kFrame, 1, 0.5);
}

}  // namespace
}  // namespace engine
