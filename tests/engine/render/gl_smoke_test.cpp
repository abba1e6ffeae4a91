// Draws a small test scene with the OpenGL backend in an off-screen window (Mesa's software
// renderer), writes a screenshot and checks that known objects appear where they should.

#include <gtest/gtest.h>

#include <stb_image.h>
#include "engine/testing/offscreen_display.h"

#include <cstdlib>
#include <set>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/primitives.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/render/screenshot.h"
#include "engine/render/trail_renderer.h"
#include "engine/window/window.h"
#include "tests/support/drawing_test_sanitizer_options.h"

namespace engine {
namespace {

// Ints rather than bytes, so that failure messages print numbers and not characters.
struct Rgb {
  int r, g, b;
};

// A frame read back from the backend: four bytes a pixel, rows stored from the top down.
class Picture {
 public:
  // Reports the backend's error text itself and also returns the result, so a caller can stop with
  // ASSERT before it looks at pixels that were never filled.
  bool Read(RenderBackend& backend) {
    std::string error;
    const bool ok = backend.ReadPixels(width, height, pixels, error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  /// Pixel at (x, y) with y counted from the bottom, as screen positions are.
  Rgb At(float x, float y) const {
    // A position off the picture reads the nearest edge pixel. This needs a successful Read first:
    // with a width of 0 the upper bound would fall below the lower one.
    const int px = std::clamp(static_cast<int>(x), 0, width - 1);
    // Turns the bottom-up y into a row from the top: with height 360, y 0 is row 359 and y 359 is
    // row 0.
    const int py = std::clamp(height - 1 - static_cast<int>(y), 0, height - 1);
    // For a width of 640, pixel 10 of row 2 starts at byte (2 * 640 + 10) * 4 = 5160.
    const uint8_t* p = &pixels[(static_cast<size_t>(py) * width + px) * 4];
    return {p[0], p[1], p[2]};
  }
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

class GlSmokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::OffscreenDisplay display = testing::OpenOffscreenDisplay(engine, 640, 360);
    ASSERT_TRUE(display) << display.error;
    // The fixture takes the window over, since the GL context must outlive this function.
    window = std::move(display.window);
    renderer = display.renderer;
    // These settings are static and may have been changed by an earlier test, so each test starts
    // from known values.
    RenderSettings::SetRenderScale(1.0f);
    RenderSettings::SetHdr(true);
    BuildScene();
  }

  SceneObject* AddMesh(const char* name, const MeshPtr& mesh, const MaterialPtr& material,
                       const Vec3& position, const Vec3& scale = Vec3::One()) {
    SceneObject* o = engine.CreateObject(name);
    o->GetTransform().SetPosition(position);
    o->GetTransform().SetLocalScale(scale);
    o->AddComponent<MeshFilter>()->sharedMesh = mesh;
    o->AddComponent<MeshRenderer>()->sharedMaterial = material;
    return o;
  }

  void BuildScene() {
    SceneObject* cam = engine.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->GetTransform().SetPosition({0, 2.5f, -8});
    cam->GetTransform().LookAt({0, 0.8f, 0});
    camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 50;

    SceneObject* sun = engine.CreateObject("Sun");
    sun->GetTransform().SetRotation(Quat::Euler(50, 30, 0));
    sun->AddComponent<Light>()->intensity = 1.1f;
    SceneObject* lamp = engine.CreateObject("Lamp");
    lamp->GetTransform().SetPosition({2, 2.5f, -1.5f});
    auto* point = lamp->AddComponent<Light>();
    point->type = LightType::Point;
    point->color = Color(1.0f, 0.85f, 0.6f);
    point->intensity = 1.5f;
    point->range = 6;

    const MeshPtr cube = primitives::Cube();
    // The top of the floor is at y 0 (centre -0.1, half height 0.1), so the crate, 1.2 high with
    // its centre at 0.6, stands right on it.
    AddMesh("Floor", cube, Material::Create(nullptr, Color(0.75f, 0.68f, 0.58f)), {0, -0.1f, 0},
            {14, 0.2f, 14});
    AddMesh("Back Wall", cube, Material::Create(nullptr, Color(0.55f, 0.7f, 0.62f)), {0, 3, 4},
            {14, 6, 0.2f});
    // Its front face is at z -0.6, which the colour checks aim at.
    redCube = AddMesh("Red Crate", cube, Material::Create(nullptr, Color(0.85f, 0.1f, 0.08f)),
                      {-2.2f, 0.6f, 0}, {1.2f, 1.2f, 1.2f});
    AddMesh("Blue Ball", primitives::Sphere(), Material::Create(nullptr, Color(0.1f, 0.3f, 0.9f)),
            {0, 0.6f, 0.5f}, {1.2f, 1.2f, 1.2f});
    greenPost = AddMesh("Green Post", primitives::Cylinder(),
                        Material::Create(nullptr, Color(0.15f, 0.75f, 0.2f)), {2.2f, 0.8f, 0},
                        {0.8f, 0.8f, 0.8f});
    // A glass pane in front of the post.
    auto glass = Material::Create(Shader::Find("Brakkon/Glass"), Color(0.75f, 0.9f, 1.0f, 0.35f));
    // At z -1.2 it is nearer the camera than the post at z 0, so the post is seen through it.
    pane = AddMesh("Pane", primitives::Cube(), glass, {2.2f, 0.9f, -1.2f}, {1.6f, 1.8f, 0.03f});

    // A magenta line across the top of the view.
    SceneObject* beam = engine.CreateObject("Beam");
    line = beam->AddComponent<LineRenderer>();
    line->SetPositions({{-3, 3.2f, 0}, {3, 3.2f, 0}});
    line->SetWidth(0.12f, 0.12f);
    auto lineMaterial = Material::Create(Shader::Find("Brakkon/Line"), Color(1, 0.1f, 0.9f));
    line->sharedMaterial = lineMaterial;

    // A burst of bright sparks above the ball.
    SceneObject* fx = engine.CreateObject("Sparks");
    fx->GetTransform().SetPosition({0, 2.2f, 0});
    sparks = fx->AddComponent<ParticleSystem>();
    // Started by hand at the end of the setup, once the burst, shape and material are all in
    // place.
    sparks->playOnAwake = false;
    sparks->loop = false;
    sparks->rateOverTime = 0;
    // The one source of particles: with a rate of 0 and no looping, the 400 released here are all
    // there will be.
    sparks->bursts = {ParticleBurst{0, 400, 1, 0.01f}};
    sparks->shape = EmitterShape::Sphere;
    sparks->shapeRadius = 0.2f;
    sparks->startSpeed = FloatRange(1.5f, 3.0f);
    // Far longer than the 20 frames the test runs, so no spark has died when they are counted.
    sparks->startLifetime = 5.0f;
    sparks->startSize = FloatRange(0.08f, 0.16f);
    sparks->startColor = Color(1.0f, 0.85f, 0.2f);
    // A fixed seed gives the same spread in each run, which the pixel checks around the burst
    // depend on.
    sparks->randomSeed = 7;
    auto sparkMaterial = Material::Create(Shader::Find("Brakkon/Particle"), Color::White());
    sparkMaterial->SetFloat("_Additive", 1);
    sparkMaterial->SetFloat("_Emission_Intensity", 1);
    sparks->sharedMaterial = sparkMaterial;
    sparks->Play();
  }

  // The result has its origin at the bottom left, as Picture::At expects.
  Vec3 ScreenOf(const Vec3& world) const { return camera->WorldToScreenPoint(world); }

  // Declared first so it closes last: the engine's GL backend goes before the context does.
  std::unique_ptr<Window> window;
  Engine engine;
  // This and the pointers below own nothing; they point at what lives with the engine and must not
  // be used after it.
  RenderSystem* renderer = nullptr;
  Camera* camera = nullptr;
  SceneObject* redCube = nullptr;
  SceneObject* greenPost = nullptr;
  SceneObject* pane = nullptr;
  LineRenderer* line = nullptr;
  ParticleSystem* sparks = nullptr;
};

TEST_F(GlSmokeTest, DrawsTheTestSceneAndWritesAScreenshot) {
  // A third of a second: at speeds of 1.5 to 3 the sparks have spread about 0.5 to 1 unit from
  // where they started.
  for (int i = 0; i < 20; ++i)
    engine.Frame(1.0 / 60);
  EXPECT_EQ(sparks->ParticleCount(), 400);

  Picture pic;
  ASSERT_TRUE(pic.Read(renderer->Backend()));
  ASSERT_EQ(pic.width, Screen::Width());
  ASSERT_EQ(pic.height, Screen::Height());

  // Not blank: many distinct colours.
  std::set<uint32_t> colours;
  // Looks at each seventh pixel. The step is a multiple of 4, so `i` stays on the first byte of a
  // pixel and i + 2 stays inside the buffer.
  for (size_t i = 0; i < pic.pixels.size(); i += 4 * 7)
    colours.insert(pic.pixels[i] << 16 | pic.pixels[i + 1] << 8 | pic.pixels[i + 2]);
  EXPECT_GT(colours.size(), 200u);

  // The red crate is red where it stands.
  const Vec3 crate = ScreenOf({-2.2f, 0.6f, -0.61f});
  const Rgb c = pic.At(crate.x, crate.y);
  EXPECT_GT(c.r, 120) << c.r << "," << c.g << "," << c.b;
  // Compares the channels with each other, since lighting changes how bright the red is but should
  // leave it well above the other two.
  EXPECT_GT(c.r, 2 * c.g);
  EXPECT_GT(c.r, 2 * c.b);

  // The line is magenta across the top.
  const Vec3 mid = ScreenOf({-1.5f, 3.2f, 0});
  const Rgb l = pic.At(mid.x, mid.y);
  EXPECT_GT(l.r, 150) << l.r << "," << l.g << "," << l.b;
  EXPECT_GT(l.b, 150);
  EXPECT_LT(l.g, 120);

  // The sparks are bright and yellow around the burst.
  const Vec3 burst = ScreenOf({0, 2.2f, 0});
  int bright = 0;
  // Samples every second pixel of a square 120 pixels wide around the burst, 61 * 61 = 3721 in
  // all. The sparks fly apart, so no single pixel is sure to show one.
  for (int dy = -60; dy <= 60; dy += 2)
    for (int dx = -60; dx <= 60; dx += 2) {
      const Rgb s = pic.At(burst.x + static_cast<float>(dx), burst.y + static_cast<float>(dy));
      // Yellow means strong red and green with blue at least 41 below red; a white or grey
      // highlight fails the last part.
      if (s.r > 200 && s.g > 160 && s.b < s.r - 40) ++bright;
    }
  EXPECT_GT(bright, 20);

  // The glass pane tints the green post behind it but lets it show through.
  const Vec3 behind = ScreenOf({2.2f, 0.9f, -1.25f});
  const Rgb withPane = pic.At(behind.x, behind.y);
  pane->SetActive(false);
  // Hiding the pane shows only in a newly drawn frame; the earlier picture keeps the pixels with
  // the glass.
  engine.Frame(1.0 / 60);
  Picture noPane;
  ASSERT_TRUE(noPane.Read(renderer->Backend()));
  const Rgb post = noPane.At(behind.x, behind.y);
  // Checked first without the glass, so that the two checks after it really compare glass over a
  // green post.
  EXPECT_GT(post.g, post.r + 40) << "the post alone is green";
  EXPECT_GT(withPane.g, withPane.r) << "still green through the glass";
  EXPECT_GT(withPane.b, post.b + 10) << "the glass adds its blue tint";
  pane->SetActive(true);

  // The screenshot file holds the same picture.
  engine.Frame(1.0 / 60);
  const std::string path = ::testing::TempDir() + "brakkon_render_smoke.png";
  std::string error;
  // This shows a later frame than `pic`, with the sparks further on, so the checks below compare
  // the size and the crate's colour and not each byte.
  ASSERT_TRUE(renderer->Screenshot(path, error)) << error;
  int w = 0, h = 0, channels = 0;
  // Asking for 4 channels fixes the layout at four bytes a pixel, whatever the file itself holds.
  stbi_uc* png = stbi_load(path.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(png, nullptr) << path;
  EXPECT_EQ(w, pic.width);
  EXPECT_EQ(h, pic.height);
  // Image rows run from the top, so y is flipped as in Picture::At. There is no clamping here: the
  // crate must be in view.
  const int px = static_cast<int>(crate.x), py = h - 1 - static_cast<int>(crate.y);
  const stbi_uc* p = png + (static_cast<size_t>(py) * w + px) * 4;
  EXPECT_GT(p[0], 2 * p[1]);
  // Opaque: a transparent screenshot would look wrong in a viewer although its colours were right.
  EXPECT_EQ(p[3], 255);
  stbi_image_free(png);
  window->SwapBuffers();
}

TEST_F(GlSmokeTest, RenderScaleAndLowDynamicRangeStillShowTheScene) {
  // Overrides what SetUp chose; the new values apply from the next frame drawn.
  RenderSettings::SetRenderScale(0.5f);
  RenderSettings::SetHdr(false);
  for (int i = 0; i < 3; ++i)
    engine.Frame(1.0 / 60);
  Picture pic;
  ASSERT_TRUE(pic.Read(renderer->Backend()));
  EXPECT_EQ(pic.width, Screen::Width()) << "scaled up to the whole window";
  const Vec3 crate = ScreenOf({-2.2f, 0.6f, -0.61f});
  const Rgb c = pic.At(crate.x, crate.y);
  // Only the ratio is checked, as brightness may differ without HDR.
  EXPECT_GT(c.r, 2 * c.g) << c.r << "," << c.g << "," << c.b;
  const std::string path = ::testing::TempDir() + "brakkon_render_half_ldr.png";
  std::string error;
  EXPECT_TRUE(renderer->Screenshot(path, error)) << error;
  // The settings outlive the fixture, and the showcase test below draws without setting them
  // itself.
  RenderSettings::SetRenderScale(1.0f);
  RenderSettings::SetHdr(true);
}

TEST_F(GlSmokeTest, ShaderGlobalsAndSpecialMaterialsDrawWithoutErrors) {
  // Every built-in shader on a mesh, with its special properties set.
  const MeshPtr sphere = primitives::Sphere();
  // Six spheres 1.2 apart, from x -3 to x 3, in front of the rest of the scene.
  float x = -3;
  for (const char* name : {"Brakkon/Unlit", "Brakkon/Cracks", "Brakkon/Liquid", "Brakkon/Hologram",
                           "Brakkon/Planet", "Brakkon/Funnel"}) {
    auto m = Material::Create(Shader::Find(name), Color(0.9f, 0.5f, 0.2f, 0.8f));
    m->SetFloat("_Amount", 0.6f);
    m->SetFloat("Alpha", 0.8f);
    m->SetFloat("_Emission_Intensity", 0.5f);
    AddMesh(name, sphere, m, {x, 1.8f, -2}, {0.8f, 0.8f, 0.8f});
    x += 1.2f;
  }
  // Globals are not tied to one material, so they are set once for all the spheres and must be in
  // place before the frames are drawn.
  Shader::SetGlobalFloat("_Disturb", 1.0f);
  Shader::SetGlobalFloat("_PlanetKill", 0.5f);
  for (int i = 0; i < 3; ++i)
    engine.Frame(1.0 / 60);
  // Static state: left set, it would reach the materials of later tests.
  Shader::ClearGlobals();
  EXPECT_GT(renderer->Stats().drawCalls, 5);
  // Five opaque pieces and six spheres drawn twice make 22; the pane, the line and the sparks
  // bring it to 25, so 30 leaves little room for extra calls.
  EXPECT_LT(renderer->Stats().drawCalls, 30) << "opaque meshes are drawn twice: shadows and colour";
  std::string error;
  EXPECT_TRUE(renderer->Screenshot(::testing::TempDir() + "brakkon_render_shaders.png", error))
      << error;
}

// A furnished corner of a room with the effects the game uses: a picture for people to judge.
TEST(GlShowcaseTest, RoomWithEffectsLooksBusyAndBright) {
  // SDL reads the variable when its video starts, so it must be set before the window is made. A
  // driver chosen from outside is kept.
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  WindowOptions options;
  options.width = 960;
  options.height = 540;
  options.vsync = false;
  std::string error;
  auto window = Window::Create(options, error);
  ASSERT_TRUE(window) << error;
  // Needs the window's context, so it comes after Window::Create.
  auto backend = CreateGlBackend(error);
  ASSERT_TRUE(backend) << error;
  // Declared after the window and so destroyed before it: the backend handed to the engine's
  // render system must go while the context still exists.
  Engine engine;
  RenderSystem* renderer = RenderSystem::Install(engine, std::move(backend));

  // Arguments are mesh, material, position, scale and then an optional rotation.
  const auto add = [&](const MeshPtr& mesh, const MaterialPtr& m, Vec3 p, Vec3 s,
                       Quat r = Quat::Identity()) {
    SceneObject* o = engine.CreateObject("Piece");
    o->GetTransform().SetPositionAndRotation(p, r);
    o->GetTransform().SetLocalScale(s);
    o->AddComponent<MeshFilter>()->sharedMesh = mesh;
    o->AddComponent<MeshRenderer>()->sharedMaterial = m;
    return o;
  };
  SceneObject* rig = engine.CreateObject("Rig");
  rig->GetTransform().SetPosition({0, 2.2f, -7});
  // A child of the rig with no position of its own: the rig places it and the camera only adds the
  // tilt.
  SceneObject* cam = engine.CreateObject("Main Camera", rig);
  cam->SetTag("MainCamera");
  cam->GetTransform().SetLocalRotation(Quat::Euler(8, 0, 0));
  cam->AddComponent<Camera>()->fieldOfView = 40;
  SceneObject* sun = engine.CreateObject("Sun");
  sun->GetTransform().SetRotation(Quat::Euler(45, -35, 0));
  sun->AddComponent<Light>()->intensity = 1.0f;
  SceneObject* lamp = engine.CreateObject("Ceiling Lamp");
  lamp->GetTransform().SetPosition({-1.5f, 3.2f, 0});
  auto* flash = lamp->AddComponent<Light>();
  flash->type = LightType::Point;
  flash->intensity = 4;  // a weapon flash
  flash->range = 7;
  flash->color = Color(1, 0.8f, 0.5f);

  const MeshPtr cube = primitives::Cube(), sphere = primitives::Sphere(),
                cylinder = primitives::Cylinder();
  add(cube, Material::Create(nullptr, Color(0.72f, 0.55f, 0.38f)), {0, -0.1f, 0}, {12, 0.2f, 12});
  add(cube, Material::Create(nullptr, Color(0.93f, 0.88f, 0.78f)), {0, 2.5f, 3}, {12, 5, 0.2f});
  add(cube, Material::Create(nullptr, Color(0.6f, 0.78f, 0.9f)), {-4.5f, 2.5f, 0}, {0.2f, 5, 12});
  // A table with bottles of juice.
  const MaterialPtr wood = Material::Create(nullptr, Color(0.55f, 0.33f, 0.18f));
  add(cube, wood, {1.5f, 0.8f, 0.5f}, {2.4f, 0.1f, 1.2f});
  // Four legs, set in from the edges of the table. Each runs from y 0 to 0.8 and ends inside the
  // top, which spans 0.75 to 0.85, so no gap shows.
  for (float x : {0.5f, 2.5f})
    for (float z : {0.05f, 0.95f})
      add(cube, wood, {x, 0.4f, z}, {0.1f, 0.8f, 0.1f});
  const Color juices[] = {{0, 0.6f, 0.1f}, {0.85f, 0.15f, 0}, {0.9f, 0.6f, 0}};
  for (int i = 0; i < 3; ++i) {
    SceneObject* bottle =
        add(cylinder, Material::Create(Shader::Find("Brakkon/Liquid"), Color(0.85f, 0.9f, 0.95f)),
            {0.8f + 0.7f * static_cast<float>(i), 1.15f, 0.5f}, {0.22f, 0.3f, 0.22f});
    Material* own = bottle->GetComponent<MeshRenderer>()->GetMaterial();
    own->SetColor("_Colour", juices[i]);
    // Amounts of 0.45, 0.55 and 0.65, so the bottles differ in more than colour.
    own->SetFloat("_Amount", 0.45f + 0.1f * static_cast<float>(i));
  }
  // Crates, one cracked and one glowing.
  add(cube, Material::Create(nullptr, Color(0.2f, 0.45f, 0.85f)), {-2.5f, 0.5f, 0.5f}, {1, 1, 1},
      Quat::Euler(0, 20, 0));
  // A copy, so that the vertex colours set below stay off the cube mesh which the other pieces
  // share.
  auto cracked = std::make_shared<Mesh>(*primitives::Cube());
  std::vector<Color> marks(cracked->VertexCount(), Color(0, 0, 0));
  // Marks each third vertex red and leaves the others black. The list has exactly one colour for
  // each vertex of the mesh.
  for (size_t i = 0; i < marks.size(); i += 3)
    marks[i] = Color(1, 0, 0);
  cracked->SetColors(marks);
  add(cracked, Material::Create(Shader::Find("Brakkon/Cracks"), Color(0.8f, 0.8f, 0.75f)),
      {-2.3f, 1.5f, 0.6f}, {0.8f, 0.8f, 0.8f}, Quat::Euler(0, -10, 0));
  auto neon = Material::Create(nullptr, Color(1, 0.2f, 0.6f));
  neon->SetFloat("_Emission_Intensity", 2.5f);
  add(sphere, neon, {-0.8f, 0.35f, -0.6f}, {0.7f, 0.7f, 0.7f});
  // A window pane, a hologram and a tornado funnel.
  add(cube, Material::Create(Shader::Find("Brakkon/Glass"), Color(0.75f, 0.9f, 1.0f, 0.3f)),
      {3.4f, 1.4f, -0.8f}, {1.4f, 2.2f, 0.03f}, Quat::Euler(0, -25, 0));
  add(sphere, Material::Create(Shader::Find("Brakkon/Hologram")), {1.5f, 2.0f, 1.6f},
      {0.9f, 0.9f, 0.9f});
  auto funnelMaterial = Material::Create(Shader::Find("Brakkon/Funnel"));
  funnelMaterial->SetFloat("Alpha", 0.9f);
  add(primitives::Funnel(0.15f, 1.1f, 3.0f), funnelMaterial, {-3.2f, 0.0f, 1.8f}, {1, 1, 1});
  Shader::SetGlobalFloat("_Disturb", 0.3f);

  // A laser beam, a bullet trail and sparks where the beam strikes.
  auto* beam = engine.CreateObject("Laser")->AddComponent<LineRenderer>();
  // Ends just in front of the blue crate: turned by 20 degrees, its face is at about z -0.03 at
  // this x. The sparks below start from the same point.
  beam->SetPositions({{0.6f, 1.4f, -5}, {-2.5f, 0.6f, -0.05f}});
  beam->SetWidth(0.06f, 0.03f);
  auto beamMaterial = Material::Create(Shader::Find("Brakkon/Line"), Color(1, 0.15f, 0.1f));
  beamMaterial->SetFloat("_Emission_Intensity", 2);
  beam->sharedMaterial = beamMaterial;
  SceneObject* bullet = engine.CreateObject("Bullet");
  auto* trail = bullet->AddComponent<TrailRenderer>();
  // Longer than the whole run of 40 frames (0.67 s), so the trail still shows the full path in the
  // final picture.
  trail->time = 2;
  trail->startWidth = 0.08f;
  trail->startColor = Color(1, 1, 0.7f);
  auto trailMaterial = Material::Create(Shader::Find("Brakkon/Line"));
  trailMaterial->SetTransparent(true);
  trail->sharedMaterial = trailMaterial;
  SceneObject* fx = engine.CreateObject("Sparks");
  // Turned back towards the camera and upwards, away from the crate, so the sparks fly off its
  // face.
  fx->GetTransform().SetPositionAndRotation({-2.5f, 0.6f, -0.05f},
                                            Quat::LookRotation({0.3f, 0.4f, -1}));
  auto* sparks = fx->AddComponent<ParticleSystem>();
  sparks->rateOverTime = 150;
  sparks->startLifetime = FloatRange(0.3f, 0.7f);
  sparks->startSpeed = FloatRange(2, 4);
  sparks->startSize = FloatRange(0.04f, 0.09f);
  sparks->shapeAngle = 35;
  sparks->gravityModifier = 1;
  sparks->startColor = Color(1, 0.7f, 0.2f);
  auto sparkMaterial = Material::Create(Shader::Find("Brakkon/Particle"));
  sparkMaterial->SetFloat("_Additive", 1);
  sparkMaterial->SetFloat("_Emission_Intensity", 1.5f);
  sparks->sharedMaterial = sparkMaterial;

  // The bullet moves before each frame, so the trail grows bit by bit. `t` ends at 39/40, which
  // takes the bullet from (2.5, 2.6, -3) to about (-1.4, 1.82, 0.41).
  for (int i = 0; i < 40; ++i) {
    const float t = static_cast<float>(i) / 40.0f;
    bullet->GetTransform().SetPosition({2.5f - 4.0f * t, 2.6f - 0.8f * t, -3 + 3.5f * t});
    engine.Frame(1.0 / 60);
  }
  // Done before the checks, because a failed ASSERT leaves the test at once and the globals would
  // stay set.
  Shader::ClearGlobals();
  Picture pic;
  ASSERT_TRUE(pic.Read(renderer->Backend()));
  std::set<uint32_t> colours;
  for (size_t i = 0; i < pic.pixels.size(); i += 4 * 5)
    colours.insert(pic.pixels[i] << 16 | pic.pixels[i + 1] << 8 | pic.pixels[i + 2]);
  // A higher bar than in the smoke test: the picture is larger, and the room should look busy and
  // not merely be drawn.
  EXPECT_GT(colours.size(), 1000u);
  // Seventeen meshes plus beam, trail and sparks make 20 objects; two calls for each would already
  // be 40, so not all may be drawn twice.
  EXPECT_LT(renderer->Stats().drawCalls, 40);
  EXPECT_TRUE(renderer->Screenshot(::testing::TempDir() + "brakkon_render_room.png", error))
      << error;
  renderer = nullptr;
}

// Opens no window, so there is no current context, provided earlier tests have closed theirs.
// Creation must then return null with a message that names the context, not crash on the first GL
// call.
TEST(GlBackendTest, RefusesToStartWithoutAContext) {
  std::string error;
  EXPECT_EQ(CreateGlBackend(error), nullptr);
  EXPECT_NE(error.find("context"), std::string::npos);
}

}  // namespace
}  // namespace engine
