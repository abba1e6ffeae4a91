// Fracturing panes: the slab mesh, the pane built from its scale, the Voronoi shards, the
// collision rule and the glass burst.

#include "destruction/breakable_surface.h"
#include "ui/ui_buttons.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/random.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/mesh_renderer.h"
#include "glass_fixture.h"
#include "world/room_controller.h"

namespace Brakkon::test {
namespace {

using engine::Vec2;
using engine::Vec3;

// Drives panes of glass through their whole life and checks the geometry, the random numbers, the
// physics and the logged events at each stage. Polygons are first turned into slab meshes on their
// own; then panes made by MakePane are broken directly with Break or struck through Hit, and the
// resulting shards are collected with Panes. Particles and removals show up only after a further
// world step, so the tests step before checking them. The random generator is global, so tests
// that depend on exact shards seed it just before breaking. The two polygon helpers here judge
// winding, convexity and area.
float SignedArea(const std::vector<Vec2>& polygon) {
  float twice = 0;
  for (size_t i = 0; i < polygon.size(); ++i)
    twice += Vec2::Cross(polygon[i], polygon[(i + 1) % polygon.size()]);
  return twice * 0.5f;
}

bool IsConvexCounterClockwise(const std::vector<Vec2>& polygon) {
  if (polygon.size() < 3) return false;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Vec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()],
               c = polygon[(i + 2) % polygon.size()];
    // Each corner must turn left. The small negative tolerance lets nearly straight corners
    // through, and the area check below then rejects polygons that have collapsed to a line.
    if (Vec2::Cross(b - a, c - b) < -1e-5f) return false;
  }
  return SignedArea(polygon) > 0;
}

// ---- The slab mesh --------------------------------------------------------------------

struct SlabCase {
  const char* name;
  std::vector<Vec2> polygon;
  // Six per corner, because sharp edges need unshared normals: one on each face and four for each
  // side quad. A square gives 2 x 4 + 4 x 4 = 24.
  size_t vertices;
  // Each face of an n-gon is n - 2 triangles and each side is two, so 12n - 12 indices: 36 for a
  // square, 24 for a triangle, 60 for a hexagon.
  size_t indices;
};

class SlabMesh : public ::testing::TestWithParam<SlabCase> {};

TEST_P(SlabMesh, HasSharpFacesWhoseWindingAndNormalsPointOut) {
  const SlabCase& c = GetParam();
  const engine::MeshPtr mesh = BreakableSurface::MeshFromPolygon(c.polygon, 0.02f);
  ASSERT_EQ(mesh->VertexCount(), c.vertices);
  ASSERT_EQ(mesh->Triangles().size(), c.indices);
  EXPECT_EQ(mesh->Normals().size(), c.vertices);
  EXPECT_TRUE(mesh->Colors().empty());
  EXPECT_TRUE(mesh->UVs().empty());
  EXPECT_EQ(mesh->GetIndexFormat(), engine::IndexFormat::UInt16);

  // The average of the corners at z = 0 lies inside a convex slab, which is what lets the dot
  // product below tell outward from inward.
  Vec3 centre;
  for (const Vec2& p : c.polygon)
    centre += Vec3(p.x, p.y, 0) / static_cast<float>(c.polygon.size());
  const auto& v = mesh->Vertices();
  const auto& n = mesh->Normals();
  const auto& t = mesh->Triangles();
  for (size_t i = 0; i < t.size(); i += 3) {
    const Vec3 a = v[t[i]], b = v[t[i + 1]], d = v[t[i + 2]];
    const Vec3 face = Vec3::Cross(b - a, d - a).Normalized();
    const Vec3 faceCentre = (a + b + d) / 3.0f;
    // The winding faces the way the normals point, and both point away from the slab.
    EXPECT_GT(Vec3::Dot(face, n[t[i]]), 0.99f) << "triangle " << i / 3;
    EXPECT_GT(Vec3::Dot(face, faceCentre - centre), 0.0f) << "triangle " << i / 3;
  }
  // Fixes the vertex layout: the first n vertices are the +z face, the next n the -z face, each
  // half the 0.02 thickness from the middle. Side vertices follow from 2n.
  for (size_t i = 0; i < c.polygon.size(); ++i) {
    EXPECT_EQ(n[i], Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(v[i].z, 0.01f);
    EXPECT_EQ(n[c.polygon.size() + i], Vec3(0, 0, -1));
    EXPECT_FLOAT_EQ(v[c.polygon.size() + i].z, -0.01f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outlines, SlabMesh,
    ::testing::Values(
        SlabCase{"Square", {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, 24, 36},
        SlabCase{"Triangle", {{0, 0}, {1, 0}, {0, 1}}, 18, 24},
        SlabCase{"Hexagon",
                 {{1, 0}, {0.5f, 0.87f}, {-0.5f, 0.87f}, {-1, 0}, {-0.5f, -0.87f}, {0.5f, -0.87f}},
                 36,
                 60}),
    [](const ::testing::TestParamInfo<SlabCase>& p) { return std::string(p.param.name); });

TEST(SlabMesh, SquareHasTheListedTriangles) {
  const engine::MeshPtr mesh =
      BreakableSurface::MeshFromPolygon({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, 0.02f);
  // The front is a fan from vertex 0 and the back a fan from vertex 4 with its last two indices
  // swapped, so that it winds the other way. Each side then takes four vertices of its own, from 8
  // on.
  const std::vector<uint32_t> expected{0,  1,  2,  0,  2,  3,  4,  6,  5,  4,  7,  6,
                                       8,  9,  10, 8,  10, 11, 12, 13, 14, 12, 14, 15,
                                       16, 17, 18, 16, 18, 19, 20, 21, 22, 20, 22, 23};
  EXPECT_EQ(mesh->Triangles(), expected);
  // The first side quad runs along the bottom edge and faces down.
  const auto& v = mesh->Vertices();
  // A side quad goes front, back, back, front: down at the start of the edge and up again at its
  // end.
  EXPECT_EQ(v[8], Vec3(-1, -1, 0.01f));
  EXPECT_EQ(v[9], Vec3(-1, -1, -0.01f));
  EXPECT_EQ(v[10], Vec3(1, -1, -0.01f));
  EXPECT_EQ(v[11], Vec3(1, -1, 0.01f));
  EXPECT_EQ(mesh->Normals()[8], Vec3(0, -1, 0));
}

// ---- Random sites ---------------------------------------------------------------------

TEST(NormalizedRandom, FollowsTheSeededRandomWithTheGivenMeanAndSpread) {
  engine::Random::Global().Seed(11);
  double sum = 0, squares = 0;
  // With 20000 draws the standard error of the mean is 0.5 / sqrt(20000), about 0.0035, so the
  // 0.02 tolerance is more than five times the expected noise.
  constexpr int kDraws = 20000;
  for (int i = 0; i < kDraws; ++i) {
    const double x = BreakableSurface::NormalizedRandom(0.5f, 0.5f);
    // The logarithm in the formula is infinite for a draw of exactly zero, and one such value
    // would spoil both sums.
    ASSERT_TRUE(std::isfinite(x));
    sum += x;
    squares += x * x;
  }
  const double mean = sum / kDraws;
  EXPECT_NEAR(mean, 0.5, 0.02);
  EXPECT_NEAR(std::sqrt(squares / kDraws - mean * mean), 0.5, 0.02);

  // Box–Muller's sine branch, from two draws of the game's random in order.
  engine::Random::Global().Seed(3);
  // A separate generator with the same seed yields the same sequence without consuming draws from
  // the global one that the function under test reads.
  engine::Random copy(3);
  // Declarators in one declaration are initialised left to right, so u1 is certain to be the first
  // draw and u2 the second.
  const float u1 = copy.Value(), u2 = copy.Value();
  EXPECT_FLOAT_EQ(BreakableSurface::NormalizedRandom(2, 3),
                  std::sqrt(-2 * std::log(u1)) * std::sin(6.2831855f * u2) * 3 + 2);
}

// ---- A pane built from its scale ------------------------------------------------------

struct ScaleCase {
  Vec3 scale;
  // The length of the scale vector: for 2 x 1 x 0.02 that is sqrt(4 + 1 + 0.0004) = 2.23616.
  float mass;
};

class PaneFromScale : public GlassTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(PaneFromScale, MovesItsSizeIntoItsGeometry) {
  const ScaleCase c = GetParam();
  BreakableSurface* pane = MakePane(c.scale);
  ASSERT_NE(pane, nullptr);
  // The outline is centred on the pivot, so a 2 x 1 pane has corners at x = ±1 and y = ±0.5,
  // listed counter-clockwise from the lower left.
  const float hx = c.scale.x / 2, hy = c.scale.y / 2;
  const std::vector<Vec2> expected{{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  EXPECT_EQ(pane->Polygon, expected);
  EXPECT_FLOAT_EQ(pane->Thickness, c.scale.z);
  // The scale has to go back to one once the geometry holds the size, or the pane would be scaled
  // twice.
  EXPECT_EQ(pane->GetTransform().GetLocalScale(), Vec3::One());
  ASSERT_NE(pane->Filter()->sharedMesh, nullptr);
  EXPECT_EQ(pane->Filter()->sharedMesh->VertexCount(), 24u);
  ASSERT_NE(pane->Collider()->GetMesh(), nullptr);
  EXPECT_EQ(pane->Collider()->GetMesh()->vertices.size(), 24u);
  EXPECT_NEAR(pane->Rigidbody()->mass, c.mass, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PaneFromScale,
                         ::testing::Values(ScaleCase{{2, 2, 0.02f}, 2.82850f},
                                           ScaleCase{{2, 1, 0.02f}, 2.23616f},
                                           ScaleCase{{0.5f, 0.4f, 0.01f}, 0.64039f}));

// Collider and body are optional: the mesh is still built, and Rigidbody() gives null where other
// panes have a mass to set.
TEST_F(GlassTest, APaneWithoutMeshColliderOrBodyStillGetsItsMesh) {
  engine::SceneObject* o = Spawn(R"({"name": "Bare", "scale": [1, 1, 0.1], "components": [
    {"type": "MeshFilter"}, {"type": "MeshRenderer"},
    {"type": "BreakableSurface", "_reload": true}]})");
  auto* pane = o->GetComponent<BreakableSurface>();
  ASSERT_NE(pane->Filter()->sharedMesh, nullptr);
  EXPECT_EQ(pane->Filter()->sharedMesh->VertexCount(), 24u);
  EXPECT_EQ(pane->Rigidbody(), nullptr);
}

// ---- Fracture -------------------------------------------------------------------------

class Fracture : public GlassTest {};

TEST_F(Fracture, MakesAtMostTenConvexShardsThatTileThePane) {
  engine::SceneObject* room = world.Spawn("Room");
  BreakableSurface* pane = MakePane({2, 1, 0.02f}, room);
  pane->GetTransform().SetLocalPosition({0, 1.5f, 2});
  world.Step();
  // Seeded after the step, so the shards depend only on the draws made by Break itself.
  engine::Random::Global().Seed(42);

  const auto lines = CaptureLog([&] {
    // With zero strength there is no push, which is also what makes the shards take their mass
    // from their own size and not from the pane.
    pane->Break(pane->GetTransform().GetPosition() + Vec3(0.3f, 0.1f, 0), {}, 0, 0, false);
  });
  // The pane is switched off at once, inside Break, while its burst particles are only seen after
  // the next step.
  EXPECT_FALSE(pane->GetSceneObject().IsActiveSelf());

  const std::vector<BreakableSurface*> shards = Panes();
  ASSERT_GE(shards.size(), 2u);
  ASSERT_LE(shards.size(), 10u);
  float area = 0;
  for (BreakableSurface* shard : shards) {
    EXPECT_TRUE(IsConvexCounterClockwise(shard->Polygon));
    area += SignedArea(shard->Polygon);
    EXPECT_FALSE(shard->broken);
    EXPECT_EQ(shard->age, 0);
    EXPECT_FLOAT_EQ(shard->Thickness, 0.02f);
    EXPECT_TRUE(shard->GetSceneObject().CompareTag("Glass"));
    EXPECT_EQ(shard->GetSceneObject().GetLayer(), BreakableSurface::glassLayer);
    EXPECT_EQ(shard->GetTransform().GetParent(), &room->GetTransform());
    // Each shard turns about its own middle, and its cell stays where it was in the pane.
    const Vec3 at = shard->GetTransform().GetLocalPosition();
    EXPECT_FLOAT_EQ(at.z, 2);
    Vec3 middle;
    for (const engine::Vec2& p : shard->Polygon) {
      middle = middle + Vec3(p.x, p.y, 0) * (1.0f / shard->Polygon.size());
      // Adding the shard's position to a corner gives the corner in the room's space, which must
      // stay within the pane's half size of 1 by 0.5 around (0, 1.5).
      EXPECT_LE(std::fabs(at.x + p.x), 1.0f + 1e-4f);
      EXPECT_LE(std::fabs(at.y + p.y - 1.5f), 0.5f + 1e-4f);
    }
    // The average of the corners need not coincide exactly with the pivot, so a quarter of a metre
    // is allowed.
    EXPECT_LT(middle.Length(), 0.25f);
    EXPECT_EQ(shard->Filter()->sharedMesh->VertexCount(), 6 * shard->Polygon.size());
    // A shard made without a push weighs what its own size says.
    EXPECT_NEAR(shard->Rigidbody()->mass, shard->Renderer()->GetBounds().Size().Length(), 1e-4f);
    // No piece can be larger than the whole pane, whose size vector is 2.236 long.
    EXPECT_LT(shard->Rigidbody()->mass, 2.24f);
  }
  // The shards must add up to the pane's 2 x 1: a lost cell would make the sum too small and an
  // overlap too large.
  EXPECT_NEAR(area, 2.0f, 1e-3f);
  EXPECT_EQ(Count(lines,
                  {"\"glass_fractured\"", ("\"shards\":" + std::to_string(shards.size())).c_str()}),
            1);
  // The pane's burst: its mass x 10 particles (2.236 -> 22) at its centre.
  EXPECT_EQ(burst->GetBurst(0).count, 22);
  EXPECT_EQ(burst->GetTransform().GetPosition(), Vec3(0, 1.5f, 2));
  EXPECT_EQ(Count(lines, {"\"sound\"", "glass_smash_medium"}), 1);

  world.Step();
  EXPECT_EQ(burst->ParticleCount(), 22);
  EXPECT_EQ(Panes().size(), shards.size());  // the pane itself is gone
}

TEST_F(Fracture, TheSameSeedGivesTheSameShards) {
  std::vector<std::vector<Vec2>> first;
  for (int round = 0; round < 2; ++round) {
    BreakableSurface* pane = MakePane({2, 1, 0.02f});
    world.Step();
    // Seeding each round right before the break discards whatever draws building and stepping the
    // pane have made.
    engine::Random::Global().Seed(99);
    pane->Break(pane->GetTransform().GetPosition(), {}, 0, 0, false);
    std::vector<std::vector<Vec2>> polygons;
    for (BreakableSurface* shard : Panes()) {
      polygons.push_back(shard->Polygon);
      // Clears the first round's shards, with the step below completing the removal, so that Panes
      // returns only new ones in the second round. The exact comparison also needs the shards to
      // be listed in the same order.
      world->Destroy(shard->GetSceneObject());
    }
    world.Step();
    if (round == 0)
      first = polygons;
    else
      EXPECT_EQ(polygons, first);
  }
}

TEST_F(Fracture, ASecondBreakDoesNothing) {
  BreakableSurface* pane = MakePane({2, 1, 0.02f});
  world.Step();
  const auto lines = CaptureLog([&] {
    pane->Break(pane->GetTransform().GetPosition(), {}, 0, 0, false);
    const size_t shards = Panes().size();
    // The second call comes in the same frame, while the pane object still exists, so the broken
    // state itself has to stop it from adding shards, events or sounds.
    pane->Break(pane->GetTransform().GetPosition(), {}, 0, 0, false);
    EXPECT_EQ(Panes().size(), shards);
  });
  EXPECT_EQ(Count(lines, {"\"glass_fractured\""}), 1);
  EXPECT_EQ(Count(lines, {"\"sound\""}), 1);
}

TEST_F(Fracture, BlastShardsKeepThePanesMassAndArePushed) {
  BreakableSurface* pane = MakePane({2, 1, 0.02f});
  world.Step();
  const float mass = pane->Rigidbody()->mass;
  // The blast starts 1 m behind the pane on the -z side, so the shards have to gain speed towards
  // +z.
  pane->Break(pane->GetTransform().GetPosition(), {0, 0, -1}, 500, 5, false);
  const std::vector<BreakableSurface*> shards = Panes();
  ASSERT_FALSE(shards.empty());
  world.Step(2);
  for (BreakableSurface* shard : shards) {
    // Unlike shards made without a push, each of these carries the full 2.236 of the pane,
    // whatever its own size.
    EXPECT_FLOAT_EQ(shard->Rigidbody()->mass, mass);
    EXPECT_GT(shard->Rigidbody()->GetVelocity().z, 0.1f);  // away from the blast at z = -1
  }
}

TEST_F(Fracture, HeavyShardsFractureAgainOnceOldEnough) {
  BreakableSurface* pane = MakePane({2, 1, 0.02f});
  world.Step();
  // A blast, however weak, makes the shards inherit the pane's mass. That keeps them above 1, the
  // mass that is still too light to fracture, without throwing them far.
  pane->Break(pane->GetTransform().GetPosition(), {0, 0, -50}, 1, 100, false);  // a faint blast
  std::vector<BreakableSurface*> shards = Panes();
  ASSERT_FALSE(shards.empty());
  BreakableSurface* shard = shards.front();
  ASSERT_GT(shard->Rigidbody()->mass, 1.0f);  // kept the pane's mass
  // Five steps is the youngest age at which a knock can break a pane.
  world.Step(5);
  // The shard may have drifted since the break, so the contact is taken from where it is now.
  const Vec3 at = shard->Renderer()->GetBounds().center;
  Hit(*shard, {0, 0, 60}, at);
  EXPECT_TRUE(shard->broken);
  // The struck shard drops out of the list, leaving one fewer, so any higher count means that it
  // produced pieces of its own.
  EXPECT_GT(Panes().size(), shards.size() - 1);  // its own shards replace it
}

TEST_F(Fracture, APaneOfMassOneOnlyBursts) {
  BreakableSurface* pane = MakePane({2, 1, 0.02f});
  // Exactly 1 is the boundary: fracturing needs more than this. The size alone would have given
  // 2.236, and the knock of 60 is fast enough to break a heavy pane.
  pane->Rigidbody()->mass = 1;
  world.Step(6);
  const Vec3 contact = pane->GetTransform().GetPosition() + Vec3(0.5f, 0.2f, 0);
  const auto lines = CaptureLog([&] { Hit(*pane, {0, 0, 60}, contact); });
  EXPECT_TRUE(pane->broken);
  EXPECT_EQ(Panes().size(), 1u);  // no shards; the pane itself goes at the end of the frame
  EXPECT_EQ(Count(lines, {"\"glass_fractured\""}), 0);
  EXPECT_EQ(Count(lines, {"\"glass_shattered\""}), 1);
  EXPECT_EQ(Count(lines, {"\"sound\"", "glass_smash_medium"}), 1);
  // The same ten particles per unit of mass as a fracture, here 1 x 10.
  EXPECT_EQ(burst->GetBurst(0).count, 10);
  EXPECT_EQ(burst->GetTransform().GetPosition(), contact);  // a collision bursts at the contact
  world.Step();
  EXPECT_EQ(burst->ParticleCount(), 10);
  EXPECT_TRUE(Panes().empty());
}

// ---- The collision rule ---------------------------------------------------------------

struct KnockCase {
  const char* name;
  int steps;    // physics steps lived before the knock
  float speed;  // m/s
  bool breaks;
};

class HeavyPaneKnock : public GlassTest, public ::testing::WithParamInterface<KnockCase> {};

// Age and speed are tested one at a time: at speed 100 only the step count changes, from 4 to 5,
// and at 10 steps only the speed, from 50 to 51. Age is thus an inclusive limit and speed an
// exclusive one.
TEST_P(HeavyPaneKnock, FracturesOnlyWhenOldEnoughAndFastEnough) {
  const KnockCase c = GetParam();
  BreakableSurface* pane = MakePane({2, 1, 0.02f});
  world.Step(c.steps);  // one physics step per frame of 0.02 s
  ASSERT_EQ(pane->age, c.steps);
  Hit(*pane, {0, 0, c.speed}, pane->GetTransform().GetPosition());
  EXPECT_EQ(pane->broken, c.breaks);
  // An unbroken pane is the only entry in the list, so more than one entry means shards.
  EXPECT_EQ(Panes().size() > 1, c.breaks);
}

INSTANTIATE_TEST_SUITE_P(Rule, HeavyPaneKnock,
                         ::testing::Values(KnockCase{"YoungAtFourSteps", 4, 100, false},
                                           KnockCase{"OldEnoughAtFive", 5, 100, true},
                                           KnockCase{"FiftyIsNotAboveFifty", 10, 50, false},
                                           KnockCase{"FiftyOneBreaks", 10, 51, true}),
                         [](const ::testing::TestParamInfo<KnockCase>& p) {
                           return std::string(p.param.name);
                         });

struct ShardKnockCase {
  const char* name;
  float speed;
  bool bursts;
  // This and the volume are fragments looked for in the logged sound line, not values passed to
  // the pane.
  const char* sound;
  const char* volume;
};

class LightShardKnock : public GlassTest, public ::testing::WithParamInterface<ShardKnockCase> {};

TEST_P(LightShardKnock, ClinksOrBursts) {
  const ShardKnockCase c = GetParam();
  BreakableSurface* shard = MakePane({0.3f, 0.3f, 0.02f});
  // Set explicitly below 0.5, so that a burst plays the small smash sound.
  shard->Rigidbody()->mass = 0.4f;
  // Six steps put the shard past the age limit, so only the speed decides the outcome.
  world.Step(6);
  const Vec3 contact = shard->GetTransform().GetPosition() + Vec3(0.1f, 0, 0);
  const auto lines = CaptureLog([&] { Hit(*shard, {0, c.speed, 0}, contact); });
  EXPECT_EQ(Count(lines, {"\"sound\"", c.sound, "played", c.volume}), 1) << lines.size();
  EXPECT_EQ(Count(lines, {"\"glass_shattered\""}), c.bursts ? 1 : 0);
  world.Step();
  EXPECT_EQ(Panes().empty(), c.bursts);
  if (c.bursts) {
    EXPECT_EQ(burst->GetTransform().GetPosition(), contact);
  }
}

// The clink's volume is a tenth of the speed: 8 gives 0.8 and 10 gives 1. Above 10 the shard
// bursts, a far lower limit than the 50 of a heavy pane.
INSTANTIATE_TEST_SUITE_P(
    Rule, LightShardKnock,
    ::testing::Values(ShardKnockCase{"SoftKnockClinks", 8, false, "glass_clink", "\"volume\":0.8"},
                      ShardKnockCase{"TenStillClinks", 10, false, "glass_clink", "\"volume\":1"},
                      ShardKnockCase{"HardKnockBursts", 11, true, "glass_smash_small",
                                     "\"volume\":1"}),
    [](const ::testing::TestParamInfo<ShardKnockCase>& p) { return std::string(p.param.name); });

TEST_F(GlassTest, SmashSoundsFollowTheMass) {
  struct Case {
    float mass;
    const char* clip;
  };
  // Each limit is tried on both sides: exactly 5 is still medium and exactly 0.5 still small, so a
  // pane has to be heavier than the limit to get the louder clip.
  for (const Case c : {Case{6, "glass_smash_large"}, Case{5, "glass_smash_medium"},
                       Case{0.51f, "glass_smash_medium"}, Case{0.5f, "glass_smash_small"}}) {
    BreakableSurface* pane = MakePane({1, 1, 0.02f});
    pane->Rigidbody()->mass = c.mass;
    const auto lines = CaptureLog([&] { pane->PlaySmashSound(); });
    EXPECT_EQ(Count(lines, {"\"sound\"", c.clip}), 1) << c.mass;
    world.Step();
  }
}

TEST_F(GlassTest, APaneThatLeavesTheWorldRemovesItself) {
  BreakableSurface* near = MakePane({1, 1, 0.02f});
  near->GetTransform().SetPosition({0, 999, 0});
  BreakableSurface* far = MakePane({1, 1, 0.02f});
  // One pane sits just inside the limit at 999 and the other just past 1000, on different axes, so
  // height is not the only direction that counts.
  far->GetTransform().SetPosition({0, 0, 1000.5f});
  engine::Ref<BreakableSurface> nearRef(near), farRef(far);
  world.Step();
  EXPECT_TRUE(nearRef);
  EXPECT_FALSE(farRef);
}

TEST_F(GlassTest, TheSharedBurstIsClearedOnAReset) {
  BreakableSurface* pane = MakePane({2, 1, 0.02f});
  world.Step();
  pane->Break(pane->GetTransform().GetPosition(), {}, 0, 0, false);
  world.Step();
  // Without live particles the zero expected after the reset would prove nothing.
  ASSERT_GT(burst->ParticleCount(), 0);
  UIResetButton::onResetButtonE.Raise();
  EXPECT_EQ(burst->ParticleCount(), 0);
  // The first pane is gone by now, so a new one refills the same burst before the second event,
  // choosing a room, is tried.
  pane = MakePane({2, 1, 0.02f});
  world.Step();
  pane->Break(pane->GetTransform().GetPosition(), {}, 0, 0, false);
  world.Step();
  ASSERT_GT(burst->ParticleCount(), 0);
  UIRoomButton::onRoomSelectedE.Raise(RoomData{"Rooms/Default"});
  EXPECT_EQ(burst->ParticleCount(), 0);
}

TEST_F(GlassTest, ASecondPaneBreakingWhileTheBurstPlaysGetsItsOwnBurst) {
  BreakableSurface* first = MakePane({2, 1, 0.02f});
  BreakableSurface* second = MakePane({2, 2, 0.02f});
  second->GetTransform().SetPosition({3, 0, 0});
  world.Step();
  first->Break(first->GetTransform().GetPosition(), {}, 0, 0, false);
  world.Step(5);
  // Read right before the second break, so the sum below fails if starting the new burst clears or
  // restarts the particles still in flight.
  const int before = burst->ParticleCount();
  second->Break(second->GetTransform().GetPosition(), {}, 0, 0, false);
  world.Step();
  EXPECT_EQ(burst->ParticleCount(), before + 28);  // mass 2.83 -> 28 more particles
}

}  // namespace
}  // namespace Brakkon::test
