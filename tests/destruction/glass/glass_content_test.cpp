// The glass content: prop templates, effects and the default room's glass group load, are
// built as the components expect, and stand still under gravity until they are struck.

#include <gtest/gtest.h>

#include "app/registration.h"
#include "destruction/subdivided_slab_mesh.h"
#include "engine/content/resources.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "glass_fixture.h"
#include "world/world_types.h"

namespace Brakkon::test {
namespace {

using engine::Vec3;

// Loads the shipped glass templates and checks that they fit the components that use them, then
// lets the default room's glass stand or fall under real gravity. The room tests spawn the glass
// group, find its parts by name and simulate, comparing positions before and after. A last test
// checks the subdivided slab mesh on its own, without any content.
class GlassContent : public GlassTest {};

TEST_F(GlassContent, TemplatesLoad) {
  // The whole game's types: the room holds every kind of object.
  Brakkon::app::RegisterComponentTypes();
  engine::Resources& resources = world.UseAssets();
  for (const char* path :
       {"Props/Glass/FracturingPane", "Props/Glass/ThickGlass", "Effects/GlassShatter",
        "Effects/ThickGlassShatter", "Rooms/Default/Glass", "Rooms/Default"}) {
    auto loaded = resources.LoadTemplate(path);
    // A plain expectation, so one broken template does not hide the state of those after it.
    EXPECT_TRUE(loaded.Ok()) << path << ": " << loaded.error;
  }
}

TEST_F(GlassContent, TheRoomsGlassStandsStillUntilStruck) {
  world.UseAssets();
  // The base fixture switches gravity off for every test and restores it in its destructor, so a
  // test about standing still has to turn it on itself.
  engine::Physics::SetGravity({0, -9.81f, 0});
  auto group = world.SpawnTemplate("Rooms/Default/Glass");
  ASSERT_TRUE(group.Ok()) << group.error;
  engine::SceneObject* root = group.value;

  engine::SceneObject* pane = root->Find("Framed Pane/Pane");
  engine::SceneObject* top = root->Find("Glass Table/Table Top");
  engine::SceneObject* thick = root->Find("Thick Glass");
  // All three lookups are checked before any is dereferenced, since a renamed child would
  // otherwise crash the test.
  ASSERT_TRUE(pane && top && thick);
  auto* surface = pane->GetComponent<BreakableSurface>();
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->Polygon.size(), 4u);
  EXPECT_FLOAT_EQ(surface->Thickness, 0.02f);
  EXPECT_GT(surface->Rigidbody()->mass, 1.0f);  // heavy enough to fracture
  EXPECT_GT(top->GetComponent<BreakableSurface>()->Rigidbody()->mass, 1.0f);
  EXPECT_EQ(pane->GetLayer(), BreakableSurface::glassLayer);
  EXPECT_TRUE(pane->CompareTag("Glass"));

  auto* glass = thick->GetComponent<RigidGlass>();
  ASSERT_NE(glass, nullptr);
  EXPECT_EQ(thick->GetLayer(), RigidGlass::RigidGlassLayer);
  world.Step();
  EXPECT_GT(glass->colours.size(), 1000u);  // fine enough to show cracks
  // Colours are stored per vertex, so the two arrays have to stay the same length.
  EXPECT_EQ(glass->colours.size(), glass->vertices.size());

  const Vec3 paneStart = pane->GetTransform().GetPosition();
  const Vec3 topStart = top->GetTransform().GetPosition();
  world.Simulate(2.0);
  // Three centimetres leave room for settling onto the frame over the two seconds, but not for
  // slipping out of it.
  EXPECT_LT(Vec3::Distance(pane->GetTransform().GetPosition(), paneStart), 0.03f);
  // A dot product of 0.99 allows a tilt of about 8 degrees.
  EXPECT_GT(Vec3::Dot(pane->GetTransform().Up(), Vec3::Up()), 0.99f);  // still upright
  EXPECT_LT(Vec3::Distance(top->GetTransform().GetPosition(), topStart), 0.03f);
  EXPECT_FALSE(surface->broken);
  EXPECT_FLOAT_EQ(glass->hp, 10);
}

TEST_F(GlassContent, AStruckTableTopFallsThroughItsFrame) {
  world.UseAssets();
  engine::Physics::SetGravity({0, -9.81f, 0});
  auto group = world.SpawnTemplate("Rooms/Default/Glass");
  ASSERT_TRUE(group.Ok()) << group.error;
  engine::SceneObject* table = group.value->Find("Glass Table");
  engine::SceneObject* top = table->Find("Table Top");
  // Ten steps let the top settle before its height is taken as the reference.
  world.Simulate(0.2);
  const Vec3 centre = top->GetTransform().GetPosition();
  top->GetComponent<BreakableSurface>()->Break(centre, centre, 0, 0, true);
  // Held as Refs because shards may burst and be destroyed during the simulation below.
  std::vector<engine::Ref<BreakableSurface>> shards;
  // The framed pane belongs to the same group, so only surfaces below the table count as its
  // shards.
  for (BreakableSurface* s : Panes())
    if (s->GetTransform().IsChildOf(table->GetTransform())) shards.emplace_back(s);
  EXPECT_GE(shards.size(), 2u);
  world.Simulate(1.5);
  // The shards in the middle lose their support and fall; none rises.
  int fell = 0;
  for (const auto& shard : shards) {
    if (!shard) continue;  // burst on the way down
    const float y = shard->GetTransform().GetPosition().y;
    EXPECT_LT(y, centre.y + 0.05f);
    fell += y < centre.y - 0.2f;
  }
  // One fallen shard is enough, because pieces near the edge may stay on the frame.
  EXPECT_GT(fell, 0);
}

TEST(SubdividedSlabMesh, IsAClosedUnitSlabWithColours) {
  const engine::MeshPtr mesh = SubdividedSlabMesh::Build(4, 3);
  // Two faces of 5 x 4 grid points make 40 vertices, and four sides of four make 16 more: 56 in
  // all.
  EXPECT_EQ(mesh->VertexCount(), 2u * 5 * 4 + 16);
  // Two faces of 12 cells with six indices each give 144, and the four side quads add 24.
  EXPECT_EQ(mesh->Triangles().size(), 2u * 4 * 3 * 6 + 4 * 6);
  EXPECT_EQ(mesh->Colors().size(), mesh->VertexCount());
  EXPECT_EQ(mesh->GetBounds().Size(), Vec3::One());
  const auto& v = mesh->Vertices();
  const auto& n = mesh->Normals();
  const auto& t = mesh->Triangles();
  for (size_t i = 0; i < t.size(); i += 3) {
    // Left unnormalised, because only the sign of the dot products matters.
    const Vec3 face = Vec3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
    EXPECT_GT(Vec3::Dot(face, n[t[i]]), 0) << "triangle " << i / 3;
    // The three corners add up to three times the triangle's centre. With the slab centred on the
    // origin, a positive product means that the face points outwards.
    EXPECT_GT(Vec3::Dot(face, v[t[i]] + v[t[i + 1]] + v[t[i + 2]]), 0) << "triangle " << i / 3;
  }
}

}  // namespace
}  // namespace Brakkon::test
