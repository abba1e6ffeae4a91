/*
 * Builds the whole mini-game scene in code when the world component wakes. Awake makes the
 * templates, hands them to a FloorGenerator on the same object, then places the ground floor, the
 * raptor, the camera and the backdrop, in that order because each later step uses an earlier one.
 * Start adds the first worker, and OnDestroy removes the templates, which the world owns.
 */
#include "minigame/minigame_world.h"

#include "engine/core/engine.h"
#include "engine/physics2d/collider2d.h"
#include "engine/render/camera.h"
#include "minigame/camera_control.h"
#include "minigame/floor.h"
#include "minigame/minigame_layers.h"
#include "minigame/minigame_props.h"
#include "minigame/player.h"

namespace Raptor_Game {

namespace {
constexpr engine::Vec3 kCameraOffset{0, 4, -17};
}

void MiniGameWorld::Awake() {
  instance = this;
  engine::Engine& engine = GetEngine();
  // Records a template for OnDestroy and passes it through; one made without this would not be
  // cleaned up there.
  auto keep = [&](engine::SceneObject* t) {
    _templates.emplace_back(t);
    return t;
  };
  engine::SceneObject& self = GetSceneObject();
  auto* generator = self.AddComponent<FloorGenerator>();
  generator->_floorObjLeft = keep(props::MakeFloorTemplate(engine, props::Layout::Left));
  generator->_floorObjMiddle = keep(props::MakeFloorTemplate(engine, props::Layout::Middle));
  generator->_floorObjRight = keep(props::MakeFloorTemplate(engine, props::Layout::Right));
  generator->_workerObj = keep(props::MakeWorkerTemplate(engine));
  generator->_timeObj = keep(props::MakeClockTemplate(engine));
  generator->groundLayer = layers::Mask(layers::kEnvironment);

  // The ground floor: a middle storey standing on solid ground.
  const engine::Vec3 origin{0, 0, 0};
  engine::InstantiateOptions options;
  options.parent = &self;
  options.position = &origin;
  // A copy is placed, not the template itself, so the generator can go on stacking middle storeys
  // from it.
  engine::SceneObject* ground = engine.Instantiate(*generator->_floorObjMiddle.Get(), options);
  ground->SetName("Floor 0");
  _groundFloor = ground;
  // Solid ground under it, flush with the slab, so the ground floor's hole is filled.
  engine::SceneObject* earth =
      props::Shape(self, "Ground", false, {0, -2.1f, 0}, {80, 4, 4}, {0.3f, 0.22f, 0.15f, 1});
  // The box is 4 high and centred at -2.1, so its top is at -0.1, level with the slab. It shares
  // the slab's layer, so ground checks treat both alike.
  earth->SetLayer(layers::kEnvironment);
  earth->AddComponent<engine::BoxCollider2D>();

  Player* player = props::MakeRaptor(engine, {-4, 1.2f, 0});
  player->_blood = keep(props::MakeBloodTemplate(engine));
  raptor = player;

  engine::SceneObject* cam = engine.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->GetTransform().SetPosition(player->GetTransform().GetPosition() + kCameraOffset);
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->fieldOfView = 60;
  camera->backgroundColor = {0.55f, 0.78f, 0.95f, 1};
  cam->AddComponent<CameraControl>()->_followTarget = &player->GetTransform();
  // Must follow the camera's placement, because the backdrop takes its height from the camera's
  // position.
  BuildBackdrop(*cam);
}

// The ground floor receives a worker here but no clock. If the floor or the generator is already
// gone, nothing happens.
void MiniGameWorld::Start() {
  if (engine::SceneObject* ground = _groundFloor.Get())
    if (FloorGenerator* generator = FloorGenerator::generator.Get())
      generator->AddWorkerObject(*ground->GetComponent<Floor>());
}

void MiniGameWorld::BuildBackdrop(engine::SceneObject& camera) {
  // Three layers behind the tower: far hills, a city, near cranes. Each slides at its own
  // share of the camera's motion.
  struct Layer {
    const char* name;
    // z is the distance behind the tower; the farther a layer, the larger its two shares.
    float z, amount, vertical;
    engine::Color colour;
    int pieces;
    float width, minHeight, maxHeight;
  };
  const Layer layers[] = {
      {"Hills", 90, 0.9f, 0.97f, {0.62f, 0.75f, 0.85f, 1}, 9, 40, 8, 16},
      {"City", 50, 0.7f, 0.9f, {0.45f, 0.55f, 0.68f, 1}, 16, 9, 12, 34},
      {"Cranes", 22, 0.4f, 0.8f, {0.85f, 0.55f, 0.2f, 1}, 6, 1.2f, 20, 30},
  };
  const engine::Vec3 c = camera.GetTransform().GetPosition();
  for (const Layer& l : layers) {
    engine::SceneObject* root = GetEngine().CreateObject(l.name, &GetSceneObject());
    root->GetTransform().SetPosition({0, c.y - 14, l.z});
    const float span = static_cast<float>(l.pieces) * l.width * 1.6f;
    for (int i = 0; i < l.pieces; ++i) {
      // A fixed pattern of heights (no random draw: the tower's draws stay the same).
      const float t = static_cast<float>((i * 7) % l.pieces) / static_cast<float>(l.pieces);
      // For the nine hills t runs 0, 7/9, 5/9 and so on, giving heights 8, 14.2, 12.4. As t stays
      // below 1, maxHeight is never quite reached.
      const float h = l.minHeight + (l.maxHeight - l.minHeight) * t;
      const float x = -span / 2 + static_cast<float>(i) * l.width * 1.6f;
      // Each box reaches from 30 below the layer's root up to h, so its lower edge stays far down
      // while only the top varies.
      props::Shape(*root, l.name, false, {x, (h - 30) / 2, 0}, {l.width, h + 30, 1}, l.colour);
      if (l.pieces <= 6)  // crane jibs
        props::Shape(*root, "Jib", false, {x + 4, h, 0}, {10, 0.8f, 1}, l.colour);
    }
    auto* parallax = root->AddComponent<Parallax>();
    parallax->_parallaxAmount = l.amount;
    parallax->verticalAmount = l.vertical;
    parallax->_camera = &camera.GetTransform();
  }
}

void MiniGameWorld::OnDestroy() {
  // Clears the pointer only if it still names this world, so a newer world that has already taken
  // it over keeps it.
  if (instance.Get() == this) instance = nullptr;
  // Templates live outside the scene: they go with it.
  for (const engine::Ref<engine::SceneObject>& t : _templates)
    if (engine::SceneObject* o = t.Get()) GetEngine().Destroy(*o);
}

}  // namespace Raptor_Game
