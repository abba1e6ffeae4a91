#pragma once
// A glass pane that fractures into Voronoi shards around the point of impact. The pane is a
// convex polygon in its local x-y plane extruded to a slab along local z, with its own mesh,
// mesh collider and rigid body. Breaking scatters ten random sites around the impact,
// clips the polygon to each site's Voronoi cell and replaces the pane by one copy per
// non-empty cell; heavy shards can break again, light ones burst on a hard knock. The copies
// come from a set made ahead (glass_shard_spares.h) when it has them, so that a fracture in
// a warm room allocates nothing; the shards are the same either way.
//
// The scene object also carries a MeshFilter, MeshRenderer, MeshCollider (convex) and
// RigidBody, sits on layer 17 and is tagged "Glass".

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_clip_field.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/math/vec.h"
#include "engine/render/mesh.h"

namespace engine {
struct InstantiateOptions;
struct MeshData;
class MeshCollider;
class MeshFilter;
class MeshRenderer;
class RigidBody;
}  // namespace engine

namespace Brakkon {

class ShardSpares;

class BreakableSurface : public engine::Component {
  BRAKKON_COMPONENT(BreakableSurface)

 public:
  /// The physics layer of panes and shards.
  static constexpr int glassLayer = 17;
  /// The tag of panes and their shards (blasts find them by it).
  static constexpr std::string_view glassTag = "Glass";

  /// Smash sounds by mass: above 5, above 0.5, and the rest.
  engine::AudioClipHandle _smashSoundLarge, _smashSoundMedium, _smashSoundSmall;
  /// Light knocks of small shards, one chosen at random.
  std::vector<engine::AudioClipHandle> _collideSounds;
  /// Build the mesh from the polygon when the component is created.
  bool _reload = false;
  /// Outline in local x-y, counter-clockwise and convex; empty: the rectangle of the scale.
  std::vector<engine::Vec2> Polygon;
  /// Slab thickness along local z (m).
  float Thickness = 1.0f;
  /// Relative speed (m/s) above which a collision fractures a heavy pane.
  float MinImpactToBreak = 50.0f;
  /// Set by Break; never copied to shards.
  bool broken = false;
  /// Physics steps this pane has existed; never copied.
  int age = 0;

  template <class F>
  static void DeclareFields(F& f) {
    f("_smashSoundLarge", &BreakableSurface::_smashSoundLarge);
    f("_smashSoundMedium", &BreakableSurface::_smashSoundMedium);
    f("_smashSoundSmall", &BreakableSurface::_smashSoundSmall);
    f("_collideSounds", &BreakableSurface::_collideSounds);
    f("_reload", &BreakableSurface::_reload);
    f("Polygon", &BreakableSurface::Polygon);
    f("Thickness", &BreakableSurface::Thickness);
    f("MinImpactToBreak", &BreakableSurface::MinImpactToBreak);
  }

  /// Fractures the pane around world point `position`; `impactPosition`, `force` and
  /// `distance` describe an explosion that pushes the shards (force <= 0: no push);
  /// `collision` tells that the break comes from the pane's own collision, in which case
  /// the glass burst plays at `position`. A pane of mass 1 or less only bursts. The pane is
  /// gone at the end of the frame. A second call does nothing.
  void Break(const engine::Vec3& position, const engine::Vec3& impactPosition, float force,
             float distance, bool collision);

  /// (Re)builds mesh, collider and mass from Polygon and Thickness (an empty polygon takes
  /// the scale's rectangle and resets the scale). force <= 0: the mass becomes the length of
  /// the world bounds' size; otherwise the mass is kept and the body is pushed by an
  /// explosion of `force` at `impactPosition` with radius `distance` (0: everywhere).
  void Reload(const engine::Vec3& impactPosition, float force, float distance);

  /// The slab of `polygon` (counter-clockwise) and `thickness`: front cap at +z, back cap at
  /// -z, one quad per edge; 6n vertices and 12n - 12 indices, normals only.
  static engine::MeshPtr MeshFromPolygon(const std::vector<engine::Vec2>& polygon, float thickness);
  /// The same slab, written into the given arrays (cleared first; they keep their room).
  static void WriteSlab(std::span<const engine::Vec2> polygon, float thickness,
                        std::vector<engine::Vec3>& vertices, std::vector<engine::Vec3>& normals,
                        std::vector<uint32_t>& indices);
  /// Gives the outline, the mesh and the collision points room for a shard of `corners`
  /// corners, so that its Reload allocates nothing (copies made ahead).
  void ReserveShardStorage(size_t corners);
  /// Copies made ahead for this pane's next fracture (shared with its heavy pieces).
  size_t SparesReady() const;
  /// A normally distributed number (Box–Muller, sine branch) from the game's random.
  static float NormalizedRandom(float mean, float stddev);

  void PlaySmashSound();
  void PlayCollideSound(float volume);

  engine::MeshFilter* Filter();
  engine::MeshRenderer* Renderer();
  engine::MeshCollider* Collider();
  engine::RigidBody* Rigidbody();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  /// Mass of the pane's body, 0 without one.
  float Mass();
  /// Moves the shared glass burst to `position` and plays it.
  static void PlayGlassShatterAt(const engine::Vec3& position);
  /// What Reload without a push makes the mass: the length of the world bounds' size.
  float MassFromBounds();
  /// A new shard object: a copy made ahead, placed beside this pane, or a fresh copy.
  engine::SceneObject* NewShardObject(const engine::InstantiateOptions& options);
  /// Gives a copy made from another member of the set what a copy of this pane would have.
  void MatchCopyOfThis(BreakableSurface& shard, float massOfACopy);

  /// The mesh and collision points this component made: rewritten in place while no one
  /// else holds them.
  engine::MeshPtr _mesh;
  std::shared_ptr<engine::MeshData> _shape;
  std::shared_ptr<ShardSpares> _spares;

  engine::Ref<engine::MeshFilter> _filter;
  engine::Ref<engine::MeshRenderer> _renderer;
  engine::Ref<engine::MeshCollider> _collider;
  engine::Ref<engine::RigidBody> _rigidbody;
};

}  // namespace Brakkon
