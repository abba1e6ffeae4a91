// The shards of a fixed break: for a given seed and impact, a pane makes the same shards in the
// same order, at the same places, with the same outlines and masses, whether its shards come
// from copies made ahead or are made at the break. The table was taken from the game as it
// fractured glass before shards were made ahead.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "destruction/breakable_surface.h"
#include "destruction/glass_shard_spares.h"
#include "engine/core/random.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_filter.h"
#include "glass_fixture.h"
#include "tests/support/same_outline.h"

namespace Brakkon::test {
namespace {

using engine::Vec2;
using engine::Vec3;

// One row of the expected table. A row is matched to a shard by its index in the search result, so
// a change in the order in which shards are made fails the test even when the same pieces appear.
struct ExpectedShard {
  Vec3 position;  // local, under the room
  float mass;
  // Corners relative to `position`, anticlockwise with x to the right and y up. The first shard of
  // "struck_off_centre" has its first corner at -2.309301 - 0.070699 = -2.38 and 0.149311 -
  // 0.034311 = 0.115, which is the pane's lower left corner: -1.7 - 1.36 / 2 and 0.755 - 1.28 / 2.
  std::vector<Vec2> polygon;
};

// A break and the shards it must give. The seed, the impact and the force are all that differ
// between cases; the pane's size and place are fixed in the test, so the rows hold for that one
// pane only.
struct LayoutCase {
  const char* name;
  uint64_t seed;
  Vec2 impact;  // from the pane's middle
  float force;  // > 0: a blast's push, which keeps the pane's mass
  std::vector<ExpectedShard> shards;
};

// Prints the shards in the syntax of the table's own rows, so a failure message shows the actual
// layout in a form that can be set beside the expected one or pasted in its place.
std::string Describe(const std::vector<BreakableSurface*>& shards) {
  std::string out;
  char line[128];
  for (BreakableSurface* s : shards) {
    const Vec3 p = s->GetTransform().GetLocalPosition();
    // The second f of each "%.6ff" is a literal suffix: -1.7 prints as -1.700000f, a C++ float
    // constant. Six decimals are finer than the 1e-4 the test tolerates, so rounding here cannot
    // fail a row.
    std::snprintf(line, sizeof line, "    {{%.6ff, %.6ff, %.6ff}, %.6ff, {", p.x, p.y, p.z,
                  s->Rigidbody()->mass);
    out += line;
    for (const Vec2& v : s->Polygon) {
      std::snprintf(line, sizeof line, "{%.6ff, %.6ff}, ", v.x, v.y);
      out += line;
    }
    out += "}},\n";
  }
  return out;
}

class ShardLayout : public GlassTest, public ::testing::WithParamInterface<LayoutCase> {};

// Runs the same break twice in one room, without and with copies made ahead, against one table.
// Both passes must match it, which proves that taking a ready copy changes neither the random
// draws nor the order of the shards.
TEST_P(ShardLayout, IsTheSameForASeedAndAnImpact) {
  const LayoutCase& c = GetParam();
  engine::SceneObject* room = world.Spawn("Room");
  // Broken in the frame it started (every shard a fresh copy), then once its copies made
  // ahead are ready.
  for (const bool madeAhead : {false, true}) {
    SCOPED_TRACE(madeAhead ? "copies made ahead" : "fresh copies");
    // Taken before the new pane exists, so anything left over from the first pass can be told from
    // the shards of this break.
    const std::vector<BreakableSurface*> before = Panes();
    BreakableSurface* pane = MakePane({1.36f, 1.28f, 0.02f}, room);
    ASSERT_NE(pane, nullptr);
    pane->GetTransform().SetLocalPosition({-1.7f, 0.755f, 2.4f});
    // One step starts the pane but leaves its set empty; thirty are more than enough to fill it.
    // The check below confirms that each pass really takes the path it is named after.
    world.Step(madeAhead ? 30 : 1);
    EXPECT_EQ(pane->SparesReady(), madeAhead ? ShardSpares::kCopies : 0u);
    // Seeded after the waiting steps and right before the break. Seeded earlier, any random number
    // drawn during one step or thirty would shift the sequence and the two passes could differ.
    engine::Random::Global().Seed(c.seed);
    // With the room at the origin, "struck_off_centre" hits at (-1.7 + 0.2, 0.755 - 0.1, 2.4) =
    // (-1.5, 0.655, 2.4).
    const Vec3 at = pane->GetTransform().GetPosition() + Vec3(c.impact.x, c.impact.y, 0);
    // The second point lies 0.5 in front of the glass in every case, but without a force the
    // fourth argument is 0 as well, so only the "blast" case pushes.
    pane->Break(at, at + Vec3(0, 0, -0.5f), c.force, c.force > 0 ? 3.0f : 0.0f, false);
    std::vector<BreakableSurface*> shards;
    // The pane is not in `before`, which was taken ahead of it, so it has to be excluded by name.
    // No step runs between the break and the comparison: the positions read are those the shards
    // were given, before physics moves them.
    for (BreakableSurface* s : Panes())
      if (s != pane && std::find(before.begin(), before.end(), s) == before.end())
        shards.push_back(s);
    // Has to stop the test, not just report: the loop below indexes the table with the shard's
    // number.
    ASSERT_EQ(shards.size(), c.shards.size()) << Describe(shards);
    for (size_t i = 0; i < shards.size(); ++i) {
      SCOPED_TRACE("shard " + std::to_string(i));
      const ExpectedShard& e = c.shards[i];
      const Vec3 p = shards[i]->GetTransform().GetLocalPosition();
      EXPECT_NEAR(p.x, e.position.x, 1e-4f);
      EXPECT_NEAR(p.y, e.position.y, 1e-4f);
      EXPECT_NEAR(p.z, e.position.z, 1e-4f);
      EXPECT_NEAR(shards[i]->Rigidbody()->mass, e.mass, 1e-4f);
      EXPECT_TRUE(SameOutline(shards[i]->Polygon, e.polygon, 1e-4f)) << Describe(shards);
      // The drawn mesh and the collider's mesh both hold six vertices for each corner of the
      // outline: 18 for a triangle, 48 for the shard with eight corners. A copy still carrying the
      // mesh of another outline would show up here.
      EXPECT_EQ(shards[i]->Filter()->sharedMesh->VertexCount(), 6 * e.polygon.size());
      EXPECT_EQ(shards[i]->Collider()->GetMesh()->vertices.size(), 6 * e.polygon.size());
      // The expected positions are local, so they mean the same place only while the shard hangs
      // directly under the room as its pane did.
      EXPECT_EQ(shards[i]->GetTransform().GetParent(), &room->GetTransform());
    }
    // Clears the room for the second pass; the step after it carries the removal out.
    for (BreakableSurface* s : shards)
      world->Destroy(s->GetSceneObject());
    world.Step();
  }
}

TEST_F(GlassTest, CopiesMadeAheadAreOutsideThePhysicsWorldAndSearches) {
  BreakableSurface* pane = MakePane({1.36f, 1.28f, 0.02f});
  ASSERT_NE(pane, nullptr);
  world.Step();
  ASSERT_EQ(pane->SparesReady(), 0u);
  engine::PhysicsSystem& physics = engine::PhysicsSystem::Of(world.GetEngine());
  // Counted after the pane's first step and before any copy is ready, so the pane's own body and
  // collider are in the baseline and a rise can only come from the copies.
  const size_t bodies = physics.BodyCount(), colliders = physics.ColliderCount();
  world.Step(10);
  ASSERT_EQ(pane->SparesReady(), ShardSpares::kCopies);
  EXPECT_EQ(physics.BodyCount(), bodies);
  EXPECT_EQ(physics.ColliderCount(), colliders);
  std::vector<BreakableSurface*> found;
  world->FindObjectsOfType(found, true);
  // The search is the wide one, with the flag that `Panes` leaves off, and still finds just the
  // pane.
  EXPECT_EQ(found.size(), 1u);
  // A light pane only bursts: it has none.
  BreakableSurface* light = MakePane({0.5f, 0.4f, 0.01f});
  // As long a wait as the one that filled the large pane's set, so a zero here means no copies are
  // made, not that they are late.
  world.Step(10);
  EXPECT_EQ(light->SparesReady(), 0u);
}

// The pane breaks before it has had a frame to make copies, so there is no ready set to hand on.
// Its shards must still end up with one between them.
TEST_F(GlassTest, HeavyShardsOfAPaneBrokenBeforeItsFirstFrameShareOneSet) {
  BreakableSurface* pane = MakePane({1.36f, 1.28f, 0.02f});
  ASSERT_NE(pane, nullptr);
  // The count covers all sets in the process, not this pane's alone, so the test compares the
  // difference.
  const size_t before = ShardSpares::LiveCopies();
  // A blast keeps the pane's mass in every shard: all of them can fracture again.
  const Vec3 at = pane->GetTransform().GetPosition();
  pane->Break(at, at + Vec3(0, 0, -0.5f), 400, 3, false);
  world.Step(12);
  std::vector<BreakableSurface*> shards = Panes();
  // With a single shard the last check would pass without showing that anything is shared.
  ASSERT_GE(shards.size(), 2u);
  for (BreakableSurface* shard : shards)
    EXPECT_EQ(shard->SparesReady(), ShardSpares::kCopies);
  // Every shard reports a full set, yet the total grew by one set only. Nine shards with a set
  // each would have added nine times `kCopies`.
  EXPECT_EQ(ShardSpares::LiveCopies() - before, ShardSpares::kCopies);
}

// Neighbouring rows share corners, which helps when checking an edit by hand. In
// "struck_off_centre" the second corner of the first shard is at x = -2.309301 + 0.141399 =
// -2.167902, and the first corner of the sixth is at -1.856486 - 0.311416, the same. Without a
// force the masses differ from shard to shard; in "blast" all nine are 1.867726.
INSTANTIATE_TEST_SUITE_P(
    Breaks, ShardLayout,
    ::testing::Values(
        LayoutCase{
            "struck_off_centre",
            7,
            {0.2f, -0.1f},
            0,
            {
                {{-2.309301f, 0.149311f, 2.400000f},
                 0.236603f,
                 {{-0.070699f, -0.034311f}, {0.141399f, -0.034311f}, {-0.070699f, 0.068622f}}},
                {{-1.748015f, 1.260513f, 2.400000f},
                 1.250735f,
                 {{0.509637f, -0.173233f},
                  {0.580140f, 0.123390f},
                  {0.564814f, 0.134487f},
                  {-0.631985f, 0.134487f},
                  {-0.631985f, -0.054459f},
                  {-0.094952f, -0.146830f}}},
                {{-1.112605f, 1.097043f, 2.400000f},
                 0.675104f,
                 {{0.092605f, -0.340538f},
                  {0.092605f, 0.297957f},
                  {0.029159f, 0.297957f},
                  {-0.055271f, 0.286861f},
                  {-0.125774f, -0.009763f},
                  {-0.103301f, -0.195605f}}},
                {{-1.201431f, 0.512385f, 2.400000f},
                 0.894015f,
                 {{0.135237f, -0.397385f},
                  {0.181431f, -0.397385f},
                  {0.181431f, 0.244120f},
                  {-0.014475f, 0.389053f},
                  {-0.077983f, 0.360580f},
                  {-0.143235f, 0.313975f},
                  {-0.242227f, -0.148066f},
                  {-0.243279f, -0.163688f}}},
                {{-1.914557f, 0.622172f, 2.400000f},
                 1.066805f,
                 {{0.469848f, -0.273475f},
                  {0.470899f, -0.257854f},
                  {0.392364f, 0.162509f},
                  {-0.465443f, 0.237345f},
                  {-0.465443f, -0.106603f}}},
                {{-1.856486f, 0.270153f, 2.400000f},
                 1.373660f,
                 {{-0.311416f, -0.155153f},
                  {0.790292f, -0.155153f},
                  {0.411777f, 0.078544f},
                  {-0.523514f, 0.245416f},
                  {-0.523514f, -0.052220f}}},
                {{-1.933977f, 0.966094f, 2.400000f},
                 1.178663f,
                 {{0.589311f, -0.139733f},
                  {0.654564f, -0.093129f},
                  {0.091010f, 0.147590f},
                  {-0.446023f, 0.239961f},
                  {-0.446023f, -0.106577f},
                  {0.411784f, -0.181413f}}},
                {{-1.436839f, 0.658453f, 2.400000f},
                 0.495377f,
                 {{-0.006819f, -0.294135f}, {0.092173f, 0.167907f}, {-0.085354f, 0.126227f}}},
                {{-1.144843f, 1.391302f, 2.400000f},
                 0.102344f,
                 {{0.061397f, 0.003698f}, {-0.038359f, 0.003698f}, {-0.023033f, -0.007399f}}},
                {{-1.435412f, 1.018491f, 2.400000f},
                 0.671976f,
                 {{0.219507f, -0.117054f},
                  {0.197034f, 0.068789f},
                  {-0.407555f, 0.095192f},
                  {0.155999f, -0.145526f}}},
            }},
        LayoutCase{
            "struck_near_a_corner",
            11,
            {0.6f, 0.55f},
            0,
            {
                {{-1.958652f, 0.622518f, 2.400000f},
                 1.579841f,
                 {{-0.421348f, -0.507518f},
                  {0.363730f, -0.507518f},
                  {0.579634f, -0.233599f},
                  {0.396933f, 0.316501f},
                  {-0.421348f, 0.714583f}}},
                {{-1.104928f, 1.344090f, 2.400000f},
                 0.292626f,
                 {{0.072509f, -0.098072f},
                  {0.084928f, -0.057217f},
                  {0.084928f, 0.050910f},
                  {-0.166138f, 0.050910f}}},
                {{-1.293595f, 0.240179f, 2.400000f},
                 0.608165f,
                 {{-0.301327f, -0.125179f},
                  {0.228616f, -0.125179f},
                  {0.161947f, 0.172521f},
                  {-0.085423f, 0.148741f}}},
                {{-1.565532f, 1.187395f, 2.400000f},
                 1.449129f,
                 {{0.545532f, -0.292371f},
                  {0.545532f, 0.020310f},
                  {0.533113f, 0.058622f},
                  {0.294466f, 0.207605f},
                  {-0.814468f, 0.207605f},
                  {-0.814468f, 0.149706f},
                  {0.003813f, -0.248376f}}},
                {{-1.060600f, 0.320446f, 2.400000f},
                 0.426851f,
                 {{-0.004379f, -0.205446f},
                  {0.040600f, -0.205446f},
                  {0.040600f, 0.206059f},
                  {-0.071048f, 0.092253f}}},
                {{-1.258727f, 0.683373f, 2.400000f},
                 0.772314f,
                 {{0.238727f, -0.156868f},
                  {0.238727f, 0.211651f},
                  {-0.302992f, 0.255647f},
                  {-0.120291f, -0.294453f},
                  {0.127079f, -0.270674f}}},
                {{-1.024141f, 1.246866f, 2.400000f},
                 0.082594f,
                 {{0.004141f, -0.039161f}, {0.004141f, 0.040007f}, {-0.008278f, -0.000848f}}},
            }},
        LayoutCase{"blast",
                   23,
                   {-0.3f, 0.2f},
                   400,
                   {
                       {{-1.326595f, 0.675018f, 2.400000f},
                        1.867726f,
                        {{0.306595f, -0.387476f},
                         {0.306595f, 0.312201f},
                         {-0.084409f, 0.341827f},
                         {-0.485639f, 0.004231f},
                         {-0.195912f, -0.249421f}}},
                       {{-1.744020f, 0.930747f, 2.400000f},
                        1.867726f,
                        {{0.333016f, 0.086098f},
                         {0.060118f, 0.247832f},
                         {-0.274886f, -0.010288f},
                         {-0.206856f, -0.204563f},
                         {-0.068214f, -0.251498f}}},
                       {{-1.961000f, 0.380433f, 2.400000f},
                        1.867726f,
                        {{-0.419000f, -0.265433f},
                         {-0.018156f, -0.265433f},
                         {0.438492f, 0.045164f},
                         {0.148766f, 0.298816f},
                         {0.010124f, 0.345751f},
                         {-0.419000f, -0.196118f}}},
                       {{-1.326481f, 1.214366f, 2.400000f},
                        1.867726f,
                        {{0.306480f, -0.227146f},
                         {0.306480f, 0.180634f},
                         {-0.370345f, 0.180634f},
                         {-0.357422f, -0.035787f},
                         {-0.084524f, -0.197521f}}},
                       {{-2.186991f, 1.326911f, 2.400000f},
                        1.867726f,
                        {{0.240046f, 0.068089f},
                         {-0.193009f, 0.068089f},
                         {-0.193009f, 0.041630f},
                         {-0.026353f, -0.134914f}}},
                       {{-2.212326f, 0.685009f, 2.400000f},
                        1.867726f,
                        {{-0.167674f, 0.232055f},
                         {-0.167674f, -0.500694f},
                         {0.261450f, 0.041175f},
                         {0.193420f, 0.235449f},
                         {0.043803f, 0.354405f}}},
                       {{-1.435147f, 0.231498f, 2.400000f},
                        1.867726f,
                        {{-0.544009f, -0.116498f},
                         {0.415147f, -0.116498f},
                         {0.415147f, 0.056045f},
                         {-0.087361f, 0.194099f}}},
                       {{-1.939764f, 1.186502f, 2.400000f},
                        1.867726f,
                        {{0.255862f, -0.007923f},
                         {0.242938f, 0.208498f},
                         {-0.007181f, 0.208498f},
                         {-0.273580f, 0.005496f},
                         {-0.228759f, -0.147087f},
                         {-0.079142f, -0.266043f}}},
                       {{-2.300896f, 1.122547f, 2.400000f},
                        1.867726f,
                        {{0.132373f, -0.083132f},
                         {0.087552f, 0.069451f},
                         {-0.079104f, 0.245994f},
                         {-0.079104f, -0.205482f}}},
                   }}),
    [](const auto& param) { return std::string(param.param.name); });

// A set tops itself up only when it could not serve a whole fracture any more: each top-up
// takes memory from the heap, so a pane and two of its heavy pieces break from copies made
// before the first of them.
TEST_F(GlassTest, ASetIsToppedUpOnlyWhenItCouldNotServeAWholeFracture) {
  BreakableSurface* pane = MakePane({1.36f, 1.28f, 0.02f});
  ASSERT_NE(pane, nullptr);
  world.Step(12);
  ASSERT_EQ(pane->SparesReady(), ShardSpares::kCopies);
  BreakableSurface* next = pane;
  // Each round breaks a piece that draws on the set the round before left, so the count runs down
  // across rounds until a top-up is due.
  for (int fracture = 0; fracture < 4; ++fracture) {
    SCOPED_TRACE(fracture);
    ASSERT_NE(next, nullptr);
    const size_t before = next->SparesReady();
    // A blast keeps the mass in every shard, so each can fracture again.
    const Vec3 at = next->GetTransform().GetPosition();
    next->Break(at, at + Vec3(0, 0, -0.5f), 400, 3, false);
    // A single step, so that the count read below is what the fracture left, before a top-up can
    // hide it.
    world.Step();
    // Cleared so that the piece just broken is not compared with the shards as a candidate.
    next = nullptr;
    // Takes the heaviest, and the first listed among equals, since only a strictly greater mass
    // replaces it. After a blast the masses are equal, so the order of the search decides.
    for (BreakableSurface* shard : Panes())
      if (!next || shard->Rigidbody()->mass > next->Rigidbody()->mass) next = shard;
    ASSERT_NE(next, nullptr);
    const size_t left = next->SparesReady();
    // Shows that the fracture took copies from the set and that the chosen shard holds that same
    // set; otherwise the check below would say nothing about topping up.
    ASSERT_LT(left, before);
    world.Step(12);
    // The limit is strict. A set left with exactly `kShardsPerFracture` copies can serve one more
    // fracture and must stay as it is through the twelve steps; with one copy fewer it must be
    // full again.
    EXPECT_EQ(next->SparesReady(),
              left < ShardSpares::kShardsPerFracture ? ShardSpares::kCopies : left);
  }
}

}  // namespace
}  // namespace Brakkon::test
