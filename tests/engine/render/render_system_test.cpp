#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/primitives.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/render/trail_renderer.h"
#include "tests/engine/render/headless_render_fixture.h"

namespace engine {
namespace {

class RenderSystemTest : public HeadlessRenderTest {
 protected:
  MeshRenderer* AddMesh(const Vec3& at, const MeshPtr& mesh, const MaterialPtr& material) {
    SceneObject* o = engine.CreateObject("Mesh");
    o->GetTransform().SetPosition(at);
    o->AddComponent<MeshFilter>()->sharedMesh = mesh;
    auto* r = o->AddComponent<MeshRenderer>();
    r->sharedMaterial = material;
    return r;
  }
};

TEST_F(RenderSystemTest, HeadlessRunsNeedNoGlAndCannotTakeScreenshots) {
  EXPECT_TRUE(renderer->Headless());
  engine.Frame(1.0 / 60);
  std::string error;
  EXPECT_FALSE(renderer->Screenshot("/tmp/never.png", error));
  EXPECT_NE(error.find("headless"), std::string::npos);
}

TEST_F(RenderSystemTest, SharedMeshesAndMaterialsBatchIntoFewDrawCalls) {
  const MeshPtr cube = primitives::Cube(), sphere = primitives::Sphere();
  const MaterialPtr red = Material::Create(nullptr, Color::Red());
  const MaterialPtr blue = Material::Create(nullptr, Color::Blue());
  for (int i = 0; i < 300; ++i) {
    const Vec3 at{static_cast<float>(i % 20) - 10.0f, static_cast<float>(i / 20) - 7.0f, 10.0f};
    AddMesh(at, i % 3 == 0 ? sphere : cube, i % 2 == 0 ? red : blue);
  }
  engine.Frame(1.0 / 60);
  const RenderStats& s = renderer->Stats();
  EXPECT_EQ(s.meshesDrawn, 300);
  EXPECT_EQ(s.batches, 4) << "two meshes times two materials";
  EXPECT_EQ(s.drawCalls, 4);
}

TEST_F(RenderSystemTest, OwnMaterialCopiesDrawSeparately) {
  const MeshPtr cube = primitives::Cube();
  const MaterialPtr shared = Material::Create(nullptr, Color::White());
  AddMesh({0, 0, 0}, cube, shared);
  AddMesh({1, 0, 0}, cube, shared);
  AddMesh({2, 0, 0}, cube, shared)->GetMaterial()->SetMainColor(Color::Green());
  engine.Frame(1.0 / 60);
  EXPECT_EQ(renderer->Stats().batches, 2);
}

TEST_F(RenderSystemTest, CullsWhatTheCameraCannotSeeAndWhatIsDisabled) {
  const MeshPtr cube = primitives::Cube();
  const MaterialPtr m = Material::Create();
  AddMesh({0, 0, 0}, cube, m);
  AddMesh({0, 0, -20}, cube, m);  // behind the camera
  AddMesh({500, 0, 0}, cube, m);  // far off to the side
  AddMesh({0, 1, 0}, cube, m)->SetEnabled(false);
  MeshRenderer* hidden = AddMesh({0, 2, 0}, cube, m);
  hidden->GetSceneObject().SetActive(false);
  engine.Frame(1.0 / 60);
  EXPECT_EQ(renderer->Stats().meshesDrawn, 1);
}

TEST_F(RenderSystemTest, TransparentMeshesAreSortedBackToFront) {
  const MeshPtr quad = primitives::Quad();
  const MaterialPtr glass = Material::Create(Shader::Find("Brakkon/Glass"), Color(1, 1, 1, 0.3f));
  AddMesh({0, 0, 0}, quad, glass);
  AddMesh({0, 0, 5}, quad, glass);
  AddMesh({0, 0, 2}, quad, glass);
  engine.Frame(1.0 / 60);
  const RenderFrame& f = renderer->LastFrame();
  ASSERT_EQ(f.transparent.size(), 3u);
  EXPECT_TRUE(f.opaque.empty());
  EXPECT_GT(f.transparent[0].viewDepth, f.transparent[1].viewDepth);
  EXPECT_GT(f.transparent[1].viewDepth, f.transparent[2].viewDepth);
}

TEST_F(RenderSystemTest, LightsReachTheFrameDirectionalFirst) {
  SceneObject* p = engine.CreateObject("Point");
  auto* point = p->AddComponent<Light>();
  point->type = LightType::Point;
  point->intensity = 3;
  SceneObject* d = engine.CreateObject("Sun");
  d->GetTransform().SetRotation(Quat::LookRotation({0, -1, 1}));
  d->AddComponent<Light>();
  SceneObject* off = engine.CreateObject("Off");
  off->AddComponent<Light>()->intensity = 0;
  engine.Frame(1.0 / 60);
  const RenderFrame& f = renderer->LastFrame();
  ASSERT_EQ(f.lights.size(), 2u);
  EXPECT_EQ(f.lights[0].type, LightType::Directional);
  EXPECT_NEAR(f.lights[0].direction.y, -0.7071f, 1e-3);
  EXPECT_EQ(f.lights[1].intensity, 3);
}

TEST_F(RenderSystemTest, LineBecomesACameraFacingRibbon) {
  SceneObject* o = engine.CreateObject("Beam");
  auto* line = o->AddComponent<LineRenderer>();
  line->SetPositions({{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}});
  line->SetWidth(0.2f, 0.2f);
  engine.Frame(1.0 / 60);
  const RenderFrame& f = renderer->LastFrame();
  ASSERT_EQ(f.ribbons.size(), 1u);
  ASSERT_EQ(f.ribbons[0].vertices.size(), 12u);  // two segments, two triangles each
  for (const RibbonVertex& v : f.ribbons[0].vertices) {
    EXPECT_NEAR(std::fabs(v.position.y), 0.1f, 1e-4) << "widened across the view";
    EXPECT_NEAR(v.position.z, 0.0f, 1e-4);
  }
  const Bounds b = line->GetBounds();
  EXPECT_TRUE(b.Contains({1, 0, 0}));
  EXPECT_TRUE(b.Contains({-1, 0.09f, 0}));
  // A line of one point draws nothing.
  line->SetPositionCount(1);
  engine.Frame(1.0 / 60);
  EXPECT_TRUE(renderer->LastFrame().ribbons.empty());
}

TEST_F(RenderSystemTest, TrailFollowsItsObjectAgesOutAndClears) {
  SceneObject* o = engine.CreateObject("Bullet");
  auto* trail = o->AddComponent<TrailRenderer>();
  trail->time = 0.5f;
  for (int i = 0; i < 10; ++i) {
    o->GetTransform().SetPosition({static_cast<float>(i) * 0.5f, 0, 0});
    engine.Frame(1.0 / 50);
  }
  EXPECT_EQ(trail->PositionCount(), 10);
  EXPECT_FALSE(renderer->LastFrame().ribbons.empty());
  for (int i = 0; i < 40; ++i)
    engine.Frame(1.0 / 50);  // standing still for 0.8 s
  EXPECT_EQ(trail->PositionCount(), 1) << "only the newest point is less than 0.5 s old";
  trail->Clear();
  EXPECT_EQ(trail->PositionCount(), 0);
}

TEST_F(RenderSystemTest, ParticlesArriveAsOneBatchPerSystem) {
  SceneObject* o = engine.CreateObject("Fx");
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->rateOverTime = 100;
  ps->startLifetime = 10;
  for (int i = 0; i < 30; ++i)
    engine.Frame(1.0 / 60);
  const RenderFrame& f = renderer->LastFrame();
  ASSERT_EQ(f.particles.size(), 1u);
  EXPECT_EQ(static_cast<int>(f.particles[0].count), ps->ParticleCount());
  EXPECT_EQ(renderer->Stats().particlesDrawn, ps->ParticleCount());
}

TEST_F(RenderSystemTest, WithoutACameraNothingIsDrawn) {
  AddMesh({0, 0, 0}, primitives::Cube(), Material::Create());
  engine.DestroyImmediate(&camera->GetSceneObject());
  engine.Frame(1.0 / 60);
  EXPECT_EQ(renderer->Stats().meshesDrawn, 0);
}

TEST_F(RenderSystemTest, MeshRendererBoundsAreInWorldSpace) {
  MeshRenderer* r = AddMesh({3, 0, 0}, primitives::Cube(), Material::Create());
  r->GetTransform().SetLocalScale({2, 1, 0.02f});
  const Bounds b = r->GetBounds();
  EXPECT_NEAR(b.center.x, 3, 1e-5);
  EXPECT_NEAR(b.Size().x, 2, 1e-5);
  EXPECT_NEAR(b.Size().z, 0.02f, 1e-5);
  // A pane 2 x 1 x 0.02 has a bounds diagonal of about 2.24.
  EXPECT_NEAR(b.Size().Length(), 2.236f, 1e-3);
}

}  // namespace
}  // namespace engine
