// Bullet holes: one world-space mesh of decals, each copied from the template with its
// indices offset, turned onto the struck surface, showing one of the atlas pictures.

#include "destruction/bullethole_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "destruction/bullet_hole_atlas.h"
#include "destruction_fixture.h"
#include "engine/core/random.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "ui/ui_buttons.h"
#include "world/room_controller.h"
#include "world/room_data.h"

namespace Brakkon::test {
namespace {

using engine::Quat;
using engine::Vec2;
using engine::Vec3;

// Drives a BulletholeController on an object with a mesh filter and renderer, and checks the
// geometry it piles up. A SpawnBullethole call appends one copy of the template to the vertices,
// uvs and triangles lists, so the tests find hole k by starting at k times the template's size.
// They compare those lists with the template and with the mesh given to the filter. SetUp steps
// the world once, so a test that brings its own template needs a controller of its own. The atlas
// test at the end needs no world and reads the pictures directly.
class Bulletholes : public DestructionTest {
 protected:
  void SetUp() override {
    // Picture and turn are random, so a fixed seed gives the tests that expect variety the same
    // draws on each run.
    engine::Random::Global().Seed(7);
    object = world.Spawn("Bullet Holes");
    object->AddComponent<engine::MeshFilter>();
    object->AddComponent<engine::MeshRenderer>();
    controller = object->AddComponent<BulletholeController>();
    world.Step(1);  // Start
  }
  // The generator is global: without reseeding, later tests would start from wherever this one
  // stopped drawing.
  void TearDown() override { engine::Random::Global().Seed(1); }

  // The stride from one hole to the next in vertices and uvs; triangles has its own stride,
  // TemplateIndices.
  size_t TemplateVertices() const { return controller->bulletHoleVerts.size(); }
  size_t TemplateIndices() const { return controller->bulletHoleTriangles.size(); }

  engine::SceneObject* object = nullptr;
  BulletholeController* controller = nullptr;
};

TEST_F(Bulletholes, StartsEmptyAndBecomesTheInstance) {
  EXPECT_EQ(BulletholeController::Instance.Get(), controller);
  EXPECT_EQ(controller->vertexCount, 0);
  EXPECT_TRUE(controller->vertices.empty());
  ASSERT_TRUE(controller->mesh);
  EXPECT_EQ(controller->mesh->GetIndexFormat(), engine::IndexFormat::UInt32);
  // No bulletHole mesh was assigned in SetUp, so this is the controller's own template, and it is
  // more than one triangle.
  EXPECT_GT(TemplateVertices(), 3u);
  // The template stays inside the first atlas quarter, so adding 0 or 0.5 on either axis lands it
  // wholly in one quarter and never beyond 1.
  for (const Vec2& uv : controller->bulletHoleUVs) {
    EXPECT_GE(uv.x, 0.0f);
    EXPECT_LE(uv.x, 0.5f);
    EXPECT_GE(uv.y, 0.0f);
    EXPECT_LE(uv.y, 0.5f);
  }
  world->Destroy(object);
  world.Step(1);
  EXPECT_FALSE(BulletholeController::Instance);
}

TEST_F(Bulletholes, EachHoleAppendsTheTemplateWithIndicesOffset) {
  controller->SpawnBullethole({0, 1, 2}, Quat::Identity());
  controller->SpawnBullethole({3, 1, 2}, Quat::Identity());
  const size_t n = TemplateVertices();
  ASSERT_EQ(controller->vertices.size(), 2 * n);
  ASSERT_EQ(controller->uvs.size(), 2 * n);
  EXPECT_EQ(controller->vertexCount, static_cast<int32_t>(2 * n));
  ASSERT_EQ(controller->triangles.size(), 2 * TemplateIndices());
  // With n vertices in the template, its index 2 stays 2 in the first hole and becomes n + 2 in
  // the second. Without that offset the second hole would draw the first one's vertices again.
  for (size_t i = 0; i < TemplateIndices(); ++i) {
    EXPECT_EQ(controller->triangles[i], controller->bulletHoleTriangles[i]);
    EXPECT_EQ(controller->triangles[TemplateIndices() + i],
              controller->bulletHoleTriangles[i] + static_cast<int32_t>(n));
  }
  // The mesh shows them, in world space, with the triangles as given.
  auto* filter = object->GetComponent<engine::MeshFilter>();
  ASSERT_EQ(filter->sharedMesh, controller->mesh);
  const engine::Mesh& m = *controller->mesh;
  EXPECT_TRUE(m.Drawable());
  EXPECT_EQ(m.VertexCount(), 2 * n);
  ASSERT_EQ(m.Triangles().size(), controller->triangles.size());
  EXPECT_EQ(m.Triangles().back(), static_cast<uint32_t>(controller->triangles.back()));
  EXPECT_EQ(m.UVs().size(), 2 * n);
  EXPECT_EQ(m.Normals().size(), 2 * n);
  EXPECT_EQ(controller->HoleCount(), 2);
}

TEST_F(Bulletholes, PictureIsOneAtlasQuarterPerHole) {
  std::set<std::pair<float, float>> offsets;
  // If the quarters are equally likely, 40 holes miss one of them about 4 times in 100,000, and
  // the seed makes the outcome repeatable.
  for (int i = 0; i < 40; ++i) {
    controller->SpawnBullethole({0, 0, 0}, Quat::Identity());
    const size_t first = static_cast<size_t>(i) * TemplateVertices();
    const Vec2 offset = controller->uvs[first] - controller->bulletHoleUVs[0];
    EXPECT_TRUE(offset.x == 0.0f || offset.x == 0.5f) << offset.x;
    EXPECT_TRUE(offset.y == 0.0f || offset.y == 0.5f) << offset.y;
    // The offset was read from the first vertex only; the others must share it, or the hole would
    // show parts of two pictures.
    for (size_t v = 0; v < TemplateVertices(); ++v) {
      const Vec2 d = controller->uvs[first + v] - controller->bulletHoleUVs[v];
      EXPECT_NEAR((d - offset).Length(), 0.0f, 1e-6f);
    }
    offsets.insert({offset.x, offset.y});
  }
  EXPECT_EQ(offsets.size(), 4u) << "all four pictures turn up";
}

struct NormalCase {
  Vec3 normal;
};

class HoleOrientation : public Bulletholes, public ::testing::WithParamInterface<NormalCase> {};

TEST_P(HoleOrientation, LiesOnTheStruckSurfaceFacingOut) {
  const Vec3 n = GetParam().normal.Normalized();
  const Vec3 pos{1, 2, 3};
  // Takes the template's z axis onto the normal, which is why local z can be read as height over
  // the surface below. For the normal (0, 0, -1) the half turn has no single axis, but the height
  // and distance checks hold for any choice.
  const Quat rot = Quat::FromToRotation(Vec3::Forward(), n);
  std::set<int> turns;
  for (int hole = 0; hole < 6; ++hole) {
    controller->SpawnBullethole(pos, rot);
    const size_t first = static_cast<size_t>(hole) * TemplateVertices();
    for (size_t v = 0; v < TemplateVertices(); ++v) {
      const Vec3 local = controller->bulletHoleVerts[v];
      const Vec3 placed = controller->vertices[first + v];
      // Height over the surface is the template's z; the distance in the plane is kept.
      EXPECT_NEAR(Vec3::Dot(placed - pos, n), local.z, 1e-4f);
      const Vec3 inPlane = Vec3::ProjectOnPlane(placed - pos, n);
      EXPECT_NEAR(inPlane.Length(), (Vec2{local.x, local.y}).Length(), 1e-4f);
    }
    // The turn about the normal: the angle of the template's second vertex in the plane.
    const Vec3 ref = controller->vertices[first + 1] - controller->vertices[first];
    // Rounding to whole degrees keeps small float differences from passing for separate turns in
    // most cases.
    turns.insert(static_cast<int>(std::lround(Vec3::Angle(ref, rot * Vec3::Right()))));
    // The computed normals face out of the surface.
    EXPECT_GT(Vec3::Dot(controller->mesh->Normals()[first], n), 0.99f);
  }
  EXPECT_GT(turns.size(), 1u) << "holes are turned at random about the normal";
  // The detector is left in the pose of the last hole. Only its position and forward axis are
  // compared, as the turn about the normal is random.
  const engine::Transform& detector = *controller->positionDetector;
  EXPECT_NEAR(Vec3::Distance(detector.GetPosition(), pos), 0.0f, 1e-5f);
  EXPECT_NEAR(Vec3::Dot(detector.Forward(), n), 1.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, HoleOrientation,
                         ::testing::Values(NormalCase{{0, 0, -1}}, NormalCase{{0, 0, 1}},
                                           NormalCase{{1, 0, 0}}, NormalCase{{-1, 0, 0}},
                                           NormalCase{{0, 1, 0}}, NormalCase{{0, -1, 0}},
                                           NormalCase{{1, 1, -1}}));

TEST_F(Bulletholes, ClearingRemovesAllAndTheNextHoleStartsFromZero) {
  for (int i = 0; i < 3; ++i)
    controller->SpawnBullethole({0, 0, static_cast<float>(i)}, Quat::Identity());
  // The unary plus turns each lambda into a plain function pointer; two lambdas have different
  // types and could not share one braced list. The first round clears three holes, the second the
  // single hole left by the first.
  for (void (*clear)(BulletholeController&) : {+[](BulletholeController& c) { c.ClearHoles(); },
                                               +[](BulletholeController& c) { c.ResetRoom(); }}) {
    clear(*controller);
    EXPECT_TRUE(controller->vertices.empty());
    EXPECT_TRUE(controller->triangles.empty());
    EXPECT_TRUE(controller->uvs.empty());
    EXPECT_EQ(controller->vertexCount, 0);
    EXPECT_EQ(controller->mesh->VertexCount(), 0u);
    // An empty controller takes its mesh off the filter but keeps the mesh object, which the next
    // hole puts back.
    EXPECT_EQ(object->GetComponent<engine::MeshFilter>()->sharedMesh, nullptr);

    controller->SpawnBullethole({0, 0, 0}, Quat::Identity());
    // Equality with the bare template shows the offset is back at 0; a vertexCount left over would
    // have shifted these indices.
    EXPECT_EQ(controller->triangles, controller->bulletHoleTriangles);
    EXPECT_EQ(object->GetComponent<engine::MeshFilter>()->sharedMesh, controller->mesh);
  }
}

TEST_F(Bulletholes, ManyHolesPassTheSixteenBitLimit) {
  // Rounding down and adding one always passes 70000 vertices: a template of 9 would give 7777 + 1
  // holes and 70002 vertices.
  const int holes = static_cast<int>(70000 / TemplateVertices()) + 1;
  for (int i = 0; i < holes; ++i)
    controller->SpawnBullethole({static_cast<float>(i % 100), static_cast<float>(i / 100), 0},
                                Quat::Identity());
  EXPECT_GT(controller->vertexCount, 65536);
  EXPECT_TRUE(controller->mesh->Drawable());
  // This start lies beyond 65535, so the last index compared below survives only if the mesh keeps
  // 32-bit indices.
  const int32_t lastHoleStart = controller->vertexCount - static_cast<int32_t>(TemplateVertices());
  EXPECT_EQ(controller->mesh->Triangles().back(),
            static_cast<uint32_t>(lastHoleStart + controller->bulletHoleTriangles.back()));
}

// Built on the plain fixture because the template has to be in place before the step that runs
// Start, and Bulletholes takes that step in its SetUp.
TEST_F(DestructionTest, ATemplateMeshFromContentIsCopiedAsGiven) {
  engine::SceneObject* o = world.Spawn("Holes");
  o->AddComponent<engine::MeshFilter>();
  auto* c = o->AddComponent<BulletholeController>();
  auto tri = std::make_shared<engine::Mesh>();
  tri->SetVertices({{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}});
  tri->SetUVs({{0, 0}, {0.5f, 0}, {0, 0.5f}});
  tri->SetTriangles({0, 2, 1});
  c->bulletHole = tri;
  world.Step(1);
  c->SpawnBullethole({0, 0, 0}, Quat::Identity());
  c->SpawnBullethole({1, 0, 0}, Quat::Identity());
  // The second copy adds 3 to each index, so 0, 2, 1 becomes 3, 5, 4 and the winding is kept.
  EXPECT_EQ(c->triangles, (std::vector<int32_t>{0, 2, 1, 3, 5, 4}));
}

TEST_F(Bulletholes, LogsEachHole) {
  const auto lines = CaptureLog([&] { controller->SpawnBullethole({1, 2, 3}, Quat::Identity()); });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"bullet_hole\""), std::string::npos) << lines[0];
}

// The reset and room buttons both clear the holes: the room that is thrown away must not
// leave its holes on the fresh copy's walls (nor in memory).
TEST_F(Bulletholes, TheResetAndRoomButtonsClearEveryHole) {
  const RoomData room;
  struct Case {
    const char* what;
    // A std::function, since the room case captures the room by reference and could not be a plain
    // function pointer.
    std::function<void()> press;
  };
  for (const Case& c : {Case{"reset", [] { UIResetButton::onResetButtonE.Raise(); }},
                        Case{"room", [&] { UIRoomButton::onRoomSelectedE.Raise(room); }}}) {
    for (int i = 0; i < 3; ++i)
      controller->SpawnBullethole({static_cast<float>(i), 0, 0}, Quat::Identity());
    ASSERT_EQ(controller->HoleCount(), 3) << c.what;
    c.press();
    EXPECT_EQ(controller->HoleCount(), 0) << c.what;
    EXPECT_TRUE(controller->triangles.empty()) << c.what;
    controller->SpawnBullethole({0, 0, 0}, Quat::Identity());
    EXPECT_EQ(controller->triangles.front(), 0) << c.what << ": the next hole starts afresh";
    // Removes the hole just added, so the next case starts from none and its count of 3 holds.
    c.press();
  }

  // A controller that has gone no longer listens.
  world->Destroy(object);
  world.Step(1);
  // Nothing is compared here: the raise only has to get through without reaching the destroyed
  // controller.
  UIResetButton::onResetButtonE.Raise();
}

TEST(BulletHoleAtlasPictures, FourDistinctPicturesDarkAtTheCentre) {
  EXPECT_EQ(BulletHoleAtlas::PictureAt({0.1f, 0.1f}), 0);
  // The picture number is the column plus twice the row: (0.6, 0.1) is column 1, row 0, giving 1,
  // and (0.1, 0.6) is column 0, row 1, giving 2.
  EXPECT_EQ(BulletHoleAtlas::PictureAt({0.6f, 0.1f}), 1);
  EXPECT_EQ(BulletHoleAtlas::PictureAt({0.1f, 0.6f}), 2);
  EXPECT_EQ(BulletHoleAtlas::PictureAt({0.6f, 0.6f}), 3);
  for (Vec2 centre :
       {Vec2{0.25f, 0.25f}, Vec2{0.75f, 0.25f}, Vec2{0.25f, 0.75f}, Vec2{0.75f, 0.75f}}) {
    EXPECT_LT(BulletHoleAtlas::Sample(centre).r, 0.1f);
    // A quarter reaches 0.25 from its centre, so 0.245 samples just inside its right edge, for
    // example (0.495, 0.25) in the first.
    EXPECT_GT(BulletHoleAtlas::Sample(centre + Vec2{0.245f, 0}).r, 0.4f);
  }
  const std::vector<uint8_t> pixels = BulletHoleAtlas::Pixels(64);
  ASSERT_EQ(pixels.size(), 64u * 64u * 4u);
  // The four quarters are different pictures.
  std::set<std::vector<uint8_t>> quarters;
  for (int q = 0; q < 4; ++q) {
    std::vector<uint8_t> quarter;
    for (int j = 0; j < 32; ++j)
      for (int i = 0; i < 32; ++i) {
        // q / 2 picks the row of quarters and q % 2 the column, with 64 pixels to a row and 4
        // bytes to a pixel. For q = 3 and i = j = 0 that is (32 * 64 + 32) * 4 = 8320. Only the
        // first byte of a pixel is kept, which is enough to tell the pictures apart.
        const size_t at = (static_cast<size_t>((q / 2) * 32 + j) * 64 + (q % 2) * 32 + i) * 4;
        quarter.push_back(pixels[at]);
      }
    quarters.insert(quarter);
  }
  EXPECT_EQ(quarters.size(), 4u);
}

}  // namespace
}  // namespace Brakkon::test
