// The default room's voxel structures and props, loaded from the game's own content.

#include <gtest/gtest.h>

#include <set>

#include "../destruction_fixture.h"
#include "app/registration.h"
#include "destruction/cereal.h"
#include "destruction/deformable_surface.h"
#include "destruction/fan_rotate.h"
#include "destruction/hologram.h"
#include "destruction/liquid.h"
#include "destruction/swing_object.h"
#include "destruction/voxel_wall.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"

namespace Brakkon {
namespace {

using engine::Vec3;

// Loads templates from the game's content into a fresh world for each test. Component types are
// registered before the assets are set up, as the templates name components by type.
class StructuresContent : public test::DestructionTest {
 protected:
  StructuresContent() {
    // A local static is initialised once per process, so the registration runs a single time
    // although the fixture is built anew for each test.
    static bool registered = [] {
      Brakkon::app::RegisterComponentTypes();
      return true;
    }();
    (void)registered;
    // Silent sound with the game's recipes: the room's furniture names its break sounds.
    const engine::Result<engine::AudioSystem*> sound = world.UseSilentSound();
    EXPECT_TRUE(sound) << sound.error;
    world.UseAssets();
  }

  // Returns null after recording a failure if the template does not load, so callers have to
  // assert on the result before using it.
  engine::SceneObject* Spawn(std::string_view path) {
    auto loaded = world.SpawnTemplate(path);
    EXPECT_TRUE(loaded) << loaded.error;
    return loaded ? loaded.value : nullptr;
  }
};

// The most vertices a block's surface can have: one per grid edge.
size_t MostVertices(const VoxelWall& block) {
  const auto [x, y, z] = block.Samples();
  const size_t nx = static_cast<size_t>(x), ny = static_cast<size_t>(y),
               nz = static_cast<size_t>(z);
  // Counts the grid edges along x, y and z in turn. With 2 samples each way that is 4 + 4 + 4 =
  // 12, the edges of a single cell.
  return (nx - 1) * ny * nz + nx * (ny - 1) * nz + nx * ny * (nz - 1);
}

TEST_F(StructuresContent, VoxelBlocksAreBuiltOnTheDeformableLayerAndFitSixteenBitIndices) {
  for (const char* path : {"Props/Voxel/VoxelWall", "Props/Voxel/VoxelBeam"}) {
    SCOPED_TRACE(path);
    engine::SceneObject* o = Spawn(path);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->GetLayer(), DeformableSurface::deformableSurfaceLayer);
    const VoxelWall* block = o->GetComponent<VoxelWall>();
    ASSERT_TRUE(block);
    // Sixteen bits number the vertices 0 to 65535. The bound is the worst case for the grid, not
    // today's count, so it still holds after material is removed.
    EXPECT_LE(MostVertices(*block), 65536u);
    EXPECT_GT(block->VertexCount(), 10);
    EXPECT_TRUE(o->GetComponent<engine::MeshRenderer>()->IsEnabled());
    const engine::MeshCollider* collider = o->GetComponent<engine::MeshCollider>();
    ASSERT_TRUE(collider && collider->GetCellMesh());
    // The collider and the visible mesh must describe one surface, or things would hit what is not
    // drawn.
    EXPECT_EQ(collider->GetCellMesh()->vertices.size(), static_cast<size_t>(block->VertexCount()));
    EXPECT_EQ(o->GetComponent<engine::MeshFilter>()->sharedMesh, block->GetMesh());
  }
}

TEST_F(StructuresContent, TheRoomsWallSectionFacesIntoTheRoom) {
  engine::SceneObject* group = Spawn("Rooms/Default/Structures");
  ASSERT_TRUE(group);
  // Find gives null when there is no such child, so the result is tested before the object is
  // taken from it.
  engine::SceneObject* wall = group->GetTransform().Find("Voxel Wall")
                                  ? &group->GetTransform().Find("Voxel Wall")->GetSceneObject()
                                  : nullptr;
  ASSERT_TRUE(wall);
  world.Step();
  // The ray starts at x = 0 and may run 10 units along -x, seeing layer 13 alone, so furniture on
  // other layers cannot block it.
  engine::RaycastHit hit;
  // From the middle of the room towards the left wall: the block's front face is struck.
  ASSERT_TRUE(engine::Physics::Raycast({0, 1.5f, 1.0f}, {-1, 0, 0}, hit, 10, 1u << 13));
  EXPECT_EQ(&hit.collider->GetSceneObject(), wall);
  EXPECT_NEAR(hit.point.x, -4.35f, 0.01f);
  EXPECT_GT(hit.normal.x, 0.99f);
  const engine::Mesh& mesh = *wall->GetComponent<engine::MeshFilter>()->sharedMesh;
  // Mesh normals are in the block's local space. Turning one into world space shows that the drawn
  // side faces the room, as the struck side does.
  EXPECT_GT(wall->GetTransform().TransformDirection(mesh.Normals()[0]).x, 0.99f);
}

TEST_F(StructuresContent, EveryPropCarriesItsBehaviour) {
  engine::SceneObject* group = Spawn("Rooms/Default/Structures");
  ASSERT_TRUE(group);
  std::vector<Liquid*> liquids;
  group->GetComponentsInChildren(liquids);
  EXPECT_EQ(liquids.size(), 3u);
  for (Liquid* l : liquids)
    EXPECT_TRUE(l->_particles) << l->GetSceneObject().Path();
  std::vector<Cereal*> cereals;
  group->GetComponentsInChildren(cereals);
  // Three boxes and three distinct kinds together mean that no kind is repeated.
  ASSERT_EQ(cereals.size(), 3u);
  std::set<Cereal::CerealType> kinds;
  for (Cereal* c : cereals)
    kinds.insert(c->cerealType);
  EXPECT_EQ(kinds.size(), 3u);
  Hologram* hologram = group->GetComponentInChildren<Hologram>();
  ASSERT_TRUE(hologram);
  // The hologram has to notice things inside it without pushing them out, which takes a trigger.
  EXPECT_TRUE(hologram->GetComponent<engine::Collider>()->isTrigger);
  FanRotate* fan = group->GetComponentInChildren<FanRotate>();
  ASSERT_TRUE(fan);
  // A kinematic body turns as the fan tells it to and is not knocked about by collisions.
  EXPECT_TRUE(fan->GetComponent<engine::RigidBody>()->isKinematic);
  EXPECT_TRUE(group->GetComponentInChildren<SwingObject>());
  std::vector<VoxelWall*> blocks;
  group->GetComponentsInChildren(blocks);
  EXPECT_EQ(blocks.size(), 2u);

  // Liquids pick their colour when they start; the shader shows it, so the bubbles stay.
  world.Step();
  for (Liquid* l : liquids) {
    EXPECT_TRUE(l->_particles);
    // 0.45 is the lowest level a liquid may pick, so reaching it shows that the fill took place.
    EXPECT_GE(l->GetComponent<engine::Renderer>()->GetMaterial()->GetFloat("_Amount"), 0.45f);
  }
}

TEST_F(StructuresContent, TheFurnishedRoomHoldsThemAndTheyStayPut) {
  // Gravity is needed for this test to mean anything: a prop without support would fall well
  // beyond the limit in two seconds.
  engine::Physics::SetGravity({0, -9.81f, 0});
  engine::SceneObject* room = Spawn("Rooms/Default");
  ASSERT_TRUE(room);
  engine::Transform* structures = room->GetTransform().Find("Structures");
  ASSERT_TRUE(structures);
  std::vector<std::pair<engine::Transform*, Vec3>> props;
  // Direct children are enough, as each is the root of one prop. Their world positions are noted
  // before the first step.
  for (engine::Transform* child : structures->Children())
    props.emplace_back(child, child->GetPosition());
  world.Simulate(2.0);
  // The limit of 0.3 leaves room for settling and gentle swinging, while a prop thrown out of an
  // overlap would exceed it.
  for (const auto& [t, start] : props)  // nothing overlaps at the start and flies off
    EXPECT_LT((t->GetPosition() - start).Length(), 0.3f) << t->GetSceneObject().GetName();
}

}  // namespace
}  // namespace Brakkon
