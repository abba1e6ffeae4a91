/*
 * Assembles the mini-game's objects from cubes and spheres. Shape makes a child that is only
 * drawn, Solid turns such a child into walkable environment, and the Make functions group them
 * under a root that holds any behaviour. Storey, worker, clock and blood are templates to be
 * copied, while MakeRaptor puts a live object straight into the scene. Positions are local to the
 * parent, and since the mini-game's camera sits at negative z, parts with smaller z lie nearer the
 * viewer.
 */
#include "minigame/minigame_props.h"

#include "engine/physics2d/collider2d.h"
#include "engine/physics2d/rigidbody2d.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "minigame/floor.h"
#include "minigame/minigame_layers.h"
#include "minigame/player.h"
#include "minigame/raptor_puppet.h"
#include "minigame/time_object.h"

namespace Raptor_Game::props {

namespace {
using engine::Color;
using engine::Vec3;

// Built on the first call and then shared by each box, so a storey's many parts add no further
// meshes.
const engine::MeshPtr& Cube() {
  static const engine::MeshPtr mesh = engine::primitives::Cube();
  return mesh;
}
const engine::MeshPtr& Ball() {
  static const engine::MeshPtr mesh = engine::primitives::Sphere(16, 10);
  return mesh;
}

// Each call creates its own material, so recolouring one shape leaves the others alone.
engine::MaterialPtr Flat(Color colour) {
  return engine::Material::Create(engine::Shader::Get(engine::ShaderKind::Unlit), colour);
}

/// A solid box of the walkable environment (local centre and size).
void Solid(engine::SceneObject& parent, const char* name, Vec3 centre, engine::Vec2 size,
           Color colour) {
  engine::SceneObject* o = Shape(parent, name, false, centre, {size.x, size.y, 2}, colour);
  o->SetLayer(layers::kEnvironment);
  o->AddComponent<engine::BoxCollider2D>();
}

constexpr Color kSlab{0.42f, 0.44f, 0.5f, 1};
constexpr Color kLedge{0.95f, 0.7f, 0.15f, 1};
constexpr Color kWall{0.25f, 0.27f, 0.33f, 1};
constexpr Color kInterior{0.16f, 0.18f, 0.24f, 1};
constexpr float kHole = 7;  // m, width of the hole up to the next storey
}  // namespace

// Adds no collider and sets no layer; callers that need physics add both to the returned object.
// Children of a scaled shape inherit its scale, which is why most groups hang from an unscaled
// root.
engine::SceneObject* Shape(engine::SceneObject& parent, const char* name, bool round, Vec3 position,
                           Vec3 scale, Color colour) {
  engine::SceneObject* o = parent.GetEngine().CreateObject(name, &parent);
  o->GetTransform().SetLocalPosition(position);
  o->GetTransform().SetLocalScale(scale);
  o->AddComponent<engine::MeshFilter>()->sharedMesh = round ? Ball() : Cube();
  o->AddComponent<engine::MeshRenderer>()->sharedMaterial = Flat(colour);
  return o;
}

// The root sits at the storey's base and carries the trigger, while the solid parts are children
// on the environment layer. That split lets a ground mask pick out slabs and ledges without
// meeting the trigger.
engine::SceneObject* MakeFloorTemplate(engine::Engine& engine, Layout layout) {
  engine::SceneObject* root = engine.CreateTemplate("Floor");
  root->SetLayer(layers::kPickup);
  auto* trigger = root->AddComponent<engine::BoxCollider2D>();
  trigger->isTrigger = true;
  trigger->size = {2 * kTowerHalfWidth, FloorGenerator::kFloorSpacing};
  // Raised by half its height, the 26 by 20 box covers y from 0 to 20 above the base, so the
  // triggers of stacked storeys meet without overlapping.
  trigger->offset = {0, FloorGenerator::kFloorSpacing / 2};
  root->AddComponent<Floor>()->playerLayer = layers::Mask(layers::kPlayer);

  // The slab the storey stands on, with its hole; its top is just below the storey's base,
  // so rays cast down from the base find it.
  const float w = kTowerHalfWidth;
  // With w = 13 and a hole 7 wide, Left opens x from -13 to -6, Middle from -3.5 to 3.5 and Right
  // from 6 to 13.
  const float holeCentre = layout == Layout::Left    ? -w + kHole / 2
                           : layout == Layout::Right ? w - kHole / 2
                                                     : 0;
  const float holeMin = holeCentre - kHole / 2, holeMax = holeCentre + kHole / 2;
  // A hole that touches a wall leaves no slab on that side, so the test skips a box of zero width.
  // Left gets one slab, 19 wide and centred at 3.5; Middle gets two, each 9.5 wide, centred at
  // -8.25 and 8.25. Their tops lie at y = -0.1.
  if (holeMin > -w) Solid(*root, "Slab", {(-w + holeMin) / 2, -0.6f, 0}, {holeMin + w, 1}, kSlab);
  if (holeMax < w) Solid(*root, "Slab", {(holeMax + w) / 2, -0.6f, 0}, {w - holeMax, 1}, kSlab);
  const float h = FloorGenerator::kFloorSpacing;
  // The walls run from y = -1.1, the slab's underside, to 18.9, which is exactly where the walls
  // of the storey 20 m higher begin. Their inner faces are at x = -13 and 13.
  Solid(*root, "Wall", {-w - 0.5f, h / 2 - 1.1f, 0}, {1, h}, kWall);
  Solid(*root, "Wall", {w + 0.5f, h / 2 - 1.1f, 0}, {1, h}, kWall);
  // Ledges: one each side halfway up, one in the middle near the top.
  Solid(*root, "Ledge", {-w + 3, 6.5f, 0}, {6, 0.6f}, kLedge);
  // The side ledges end at x = -7 and 7, just where the middle one starts and stops, so none hangs
  // directly over another and each can be reached from below.
  Solid(*root, "Ledge", {w - 3, 6.5f, 0}, {6, 0.6f}, kLedge);
  Solid(*root, "Ledge", {0, 13, 0}, {14, 0.6f}, kLedge);
  // The back wall of the storey, with windows.
  Shape(*root, "Interior", false, {0, h / 2 - 1.1f, 1.5f}, {2 * w, h, 0.2f}, kInterior);
  for (int i = -2; i <= 2; ++i)
    Shape(*root, "Window", false, {static_cast<float>(i) * 5, 9.5f, 1.3f}, {2.6f, 3.4f, 0.1f},
          {0.3f, 0.45f, 0.6f, 1});

  // A piece of equipment on the slab, away from the hole.
  const float x = layout == Layout::Right ? -7.0f : 7.0f;
  engine::SceneObject* kit =
      Shape(*root, "Equipment", false, {x, 0.6f, 0}, {1.6f, 1.2f, 1}, {0.2f, 0.75f, 0.35f, 1});
  // The tag tells equipment from workers, since both share the prey layer.
  kit->SetTag("Equipment");
  kit->SetLayer(layers::kPrey);
  kit->AddComponent<engine::Rigidbody2D>();
  kit->AddComponent<engine::BoxCollider2D>()->density = 0.5f;
  // The screen is a child of the scaled box, so its width of 0.8 becomes 0.8 × 1.6 = 1.28 m.
  Shape(*kit, "Screen", false, {0, 0.1f, -0.55f}, {0.8f, 0.6f, 0.1f}, {0.6f, 0.95f, 1, 1});
  return root;
}

engine::SceneObject* MakeWorkerTemplate(engine::Engine& engine) {
  engine::SceneObject* root = engine.CreateTemplate("Worker");
  root->SetTag("Worker");
  root->SetLayer(layers::kPrey);
  // Its y is its height above the floor, as the generator places it.
  root->GetTransform().SetLocalPosition({0, 0.9f, 0});
  auto* body = root->AddComponent<engine::Rigidbody2D>();
  // Without this the tall, narrow box would tip over when pushed.
  body->freezeRotation = true;
  auto* box = root->AddComponent<engine::BoxCollider2D>();
  // Centred on the root, the 1.8 m box has its feet 0.9 below it, which matches the template's
  // height of 0.9 above the floor.
  box->size = {0.8f, 1.8f};
  box->density = 0.3f;
  Shape(*root, "Overalls", false, {0, -0.2f, 0}, {0.8f, 1.3f, 0.6f}, {0.15f, 0.35f, 0.85f, 1});
  Shape(*root, "Head", true, {0, 0.6f, 0}, {0.55f, 0.55f, 0.55f}, {0.95f, 0.78f, 0.62f, 1});
  Shape(*root, "HardHat", false, {0, 0.85f, 0}, {0.7f, 0.2f, 0.7f}, {1, 0.85f, 0.1f, 1});
  return root;
}

engine::SceneObject* MakeClockTemplate(engine::Engine& engine) {
  engine::SceneObject* root = engine.CreateTemplate("Clock");
  root->SetLayer(layers::kPickup);
  root->GetTransform().SetLocalPosition({0, 1.5f, 0});
  auto* trigger = root->AddComponent<engine::CircleCollider2D>();
  trigger->isTrigger = true;
  // Half of the rim's scale of 1.4, so the pick-up area follows the visible clock.
  trigger->radius = 0.7f;
  root->AddComponent<TimeObject>();
  Shape(*root, "Rim", true, {0, 0, 0.05f}, {1.4f, 1.4f, 0.3f}, {0.9f, 0.2f, 0.2f, 1});
  Shape(*root, "Face", true, {0, 0, -0.05f}, {1.15f, 1.15f, 0.3f}, {1, 1, 1, 1});
  Shape(*root, "Hand", false, {0, 0.22f, -0.25f}, {0.08f, 0.45f, 0.05f}, {0.1f, 0.1f, 0.1f, 1});
  Shape(*root, "Hand", false, {0.15f, 0, -0.25f}, {0.3f, 0.08f, 0.05f}, {0.1f, 0.1f, 0.1f, 1});
  return root;
}

// Only drawn, with no collider or body. The z of -0.6 brings the drops in front of whatever they
// are placed on.
engine::SceneObject* MakeBloodTemplate(engine::Engine& engine) {
  engine::SceneObject* root = engine.CreateTemplate("Blood");
  const Color red{0.75f, 0.05f, 0.08f, 1};
  Shape(*root, "Drop", true, {0, 0, -0.6f}, {1.2f, 0.9f, 0.2f}, red);
  Shape(*root, "Drop", true, {0.7f, 0.5f, -0.6f}, {0.5f, 0.5f, 0.2f}, red);
  Shape(*root, "Drop", true, {-0.6f, 0.6f, -0.6f}, {0.4f, 0.4f, 0.2f}, red);
  Shape(*root, "Drop", true, {0.2f, -0.6f, -0.6f}, {0.35f, 0.35f, 0.2f}, red);
  return root;
}

// The root holds the body and collider, and the puppet below it holds the drawn parts, so
// mirroring or animating the puppet leaves the physics box untouched.
Player* MakeRaptor(engine::Engine& engine, Vec3 position) {
  engine::SceneObject* root = engine.CreateObject("Raptor");
  root->SetLayer(layers::kPlayer);
  root->GetTransform().SetPosition(position);
  auto* body = root->AddComponent<engine::Rigidbody2D>();
  body->freezeRotation = true;
  auto* box = root->AddComponent<engine::BoxCollider2D>();
  box->size = {2.4f, 2};
  // Density times area gives a mass of 0.8 whatever the box size; a change to the size must be
  // repeated in this divisor.
  box->density = 0.8f / (2.4f * 2);  // a light raptor: the jump impulse throws it high
  box->friction = 0;

  // The puppet faces left at scale (1, 1, 1); the player mirrors it to face right.
  engine::SceneObject* puppetObj = engine.CreateObject("Puppet", root);
  auto* puppet = puppetObj->AddComponent<RaptorPuppet>();
  engine::SceneObject* torso = engine.CreateObject("Body", puppetObj);
  const Color skin{0.35f, 0.62f, 0.25f, 1}, belly{0.75f, 0.8f, 0.45f, 1};
  const Color dark{0.22f, 0.42f, 0.16f, 1};
  Shape(*torso, "Torso", true, {0.1f, 0.1f, 0}, {1.9f, 1.1f, 0.9f}, skin);
  Shape(*torso, "Belly", true, {0, -0.1f, -0.25f}, {1.3f, 0.7f, 0.5f}, belly);
  for (int i = 0; i < 4; ++i)
    Shape(*torso, "Stripe", false, {0.5f - static_cast<float>(i) * 0.35f, 0.55f, -0.1f},
          {0.12f, 0.25f, 0.6f}, dark);
  // Tail, head, jaw and legs are empty pivots placed at their joints, with the shapes offset from
  // them, so turning a pivot swings the part about its joint. The jaw hangs from the head and
  // moves along with it.
  engine::SceneObject* tail = engine.CreateObject("Tail", torso);
  tail->GetTransform().SetLocalPosition({0.9f, 0.2f, 0});
  Shape(*tail, "TailBase", true, {0.5f, 0.05f, 0}, {1.2f, 0.5f, 0.5f}, skin);
  Shape(*tail, "TailTip", true, {1.2f, 0.15f, 0}, {0.9f, 0.25f, 0.3f}, skin);
  Shape(*torso, "Neck", true, {-0.8f, 0.5f, 0}, {0.5f, 0.9f, 0.45f}, skin);
  engine::SceneObject* head = engine.CreateObject("Head", torso);
  head->GetTransform().SetLocalPosition({-1.05f, 0.85f, 0});
  Shape(*head, "Skull", true, {-0.25f, 0.05f, 0}, {0.95f, 0.5f, 0.5f}, skin);
  Shape(*head, "Eye", true, {-0.3f, 0.18f, -0.24f}, {0.14f, 0.14f, 0.08f}, {1, 0.9f, 0.1f, 1});
  Shape(*head, "Teeth", false, {-0.45f, -0.16f, 0}, {0.5f, 0.06f, 0.42f}, {1, 1, 1, 1});
  engine::SceneObject* jaw = engine.CreateObject("Jaw", head);
  jaw->GetTransform().SetLocalPosition({0.05f, -0.15f, 0});
  Shape(*jaw, "LowerJaw", true, {-0.35f, -0.05f, 0}, {0.75f, 0.22f, 0.42f}, belly);
  Shape(*torso, "Arm", false, {-0.55f, -0.1f, -0.4f}, {0.15f, 0.45f, 0.15f}, dark);
  engine::SceneObject* legs[2];
  for (int i = 0; i < 2; ++i) {
    legs[i] = engine.CreateObject(i == 0 ? "LeftLeg" : "RightLeg", puppetObj);
    legs[i]->GetTransform().SetLocalPosition({0.15f, -0.2f, i == 0 ? -0.35f : 0.35f});
    // The leg nearer the camera takes the skin colour and the far one the dark shade, which keeps
    // them apart in side view.
    const Color leg = i == 0 ? skin : dark;
    Shape(*legs[i], "Thigh", true, {0, -0.25f, 0}, {0.5f, 0.7f, 0.35f}, leg);
    Shape(*legs[i], "Shin", false, {0.1f, -0.6f, 0}, {0.18f, 0.5f, 0.18f}, leg);
    Shape(*legs[i], "Foot", false, {-0.1f, -0.82f, 0}, {0.45f, 0.12f, 0.22f}, leg);
  }
  engine::SceneObject* chomp = engine.CreateObject("Chomp", puppetObj);
  // Lies ahead of the snout on the facing side; as a child of the puppet it changes sides when the
  // puppet is mirrored.
  chomp->GetTransform().SetLocalPosition({-1.8f, 0.6f, 0});

  // The references are filled in last because player and puppet point at each other and at nodes
  // that must exist first.
  auto* player = root->AddComponent<Player>();
  player->_chompNode = &chomp->GetTransform();
  player->animator = puppet;
  player->puppet = &puppetObj->GetTransform();
  player->EnvironmentMask = layers::Mask(layers::kEnvironment);
  player->acceleration = 450;  // 9 m/s under full input
  player->jumpForce = 8;
  puppet->player = player;
  puppet->leftLeg = &legs[0]->GetTransform();
  puppet->rightLeg = &legs[1]->GetTransform();
  puppet->tail = &tail->GetTransform();
  puppet->head = &head->GetTransform();
  puppet->jaw = &jaw->GetTransform();
  puppet->body = &torso->GetTransform();
  return player;
}

}  // namespace Raptor_Game::props
