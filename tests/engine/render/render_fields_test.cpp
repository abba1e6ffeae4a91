/*
 * Loads render components from JSON through their field tables and checks the values they end up
 * with. Problems are not thrown but reported to a load context, which here collects them as text
 * with the path of the field in front. Valid content must leave that list empty, while bad content
 * must name both the field and the offending part. The last test covers copying from a template,
 * where meshes and materials are shared and plain settings are carried over.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

namespace engine {
namespace {

// Keeps each error in order of arrival, so tests can check the first one and the number of them.
class RecordingContext final : public LoadContext {
 public:
  std::vector<std::string> errors;
  void Error(std::string_view message) override {
    errors.push_back(FieldPath() + ": " + std::string(message));
  }
  // References to scene objects are dropped, which is enough here because none of the loaded JSON
  // holds one.
  void DeferReference(const ContentNode&, std::string, std::function<bool(SceneObject*)>) override {
  }
};

template <class T>
std::vector<std::string> Load(T& component, const char* json) {
  // The content node is given a pointer to this document, so the document has to stay alive until
  // loading is done.
  const nlohmann::json doc = nlohmann::json::parse(json);
  RecordingContext ctx;
  TypeOf<T>().fields->LoadObject(&component, ContentNode(&doc), ctx, T::TypeName());
  return ctx.errors;
}

class RenderFieldsTest : public ::testing::Test {
 protected:
  Engine engine;
  // Created from the engine member, which must therefore stay declared above it.
  SceneObject* object = engine.CreateObject("Thing");
};

TEST_F(RenderFieldsTest, MaterialFromContent) {
  auto* r = object->AddComponent<MeshRenderer>();
  const auto errors = Load(*r, R"({"material": {"name": "Juice", "shader": "Brakkon/Liquid",
      "color": [0.9, 0.9, 1, 0.5], "transparent": true,
      "floats": {"_Amount": 0.6}, "colors": {"_Colour": [0, 0.6, 0.1]}}})");
  // The streamed message is evaluated on failure alone, so front() is not called on an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  ASSERT_TRUE(r->sharedMaterial);
  const Material& m = *r->sharedMaterial;
  EXPECT_EQ(m.name, "Juice");
  EXPECT_EQ(m.GetShader().Kind(), ShaderKind::Liquid);
  EXPECT_TRUE(m.Transparent());
  EXPECT_FLOAT_EQ(m.GetFloat("_Amount"), 0.6f);
  // The JSON gives three channels for this colour, and the missing alpha becomes 1. The main
  // colour below has four and keeps its 0.5.
  EXPECT_EQ(m.GetColor("_Colour"), Color(0, 0.6f, 0.1f, 1));
  EXPECT_EQ(m.GetMainColor(), Color(0.9f, 0.9f, 1, 0.5f));
}

struct BadMaterial {
  const char* json;
  const char* mentions;
};

// The fixture is already a gtest Test, so the parameter comes in through WithParamInterface rather
// than TestWithParam, which would bring in a second Test base.
class BadMaterialTest : public RenderFieldsTest,
                        public ::testing::WithParamInterface<BadMaterial> {};

TEST_P(BadMaterialTest, IsRefusedWithAMessageNamingTheField) {
  auto* r = object->AddComponent<MeshRenderer>();
  const auto errors = Load(*r, GetParam().json);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find(GetParam().mentions), std::string::npos) << errors[0];
  // The word "material" shows that the message locates the field and does not just repeat the bad
  // value.
  EXPECT_NE(errors[0].find("material"), std::string::npos) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadMaterialTest,
    ::testing::Values(BadMaterial{R"({"material": {"shader": "Standard"}})", "Standard"},
                      BadMaterial{R"({"material": {"floats": {"_Nope": 1}}})", "_Nope"},
                      BadMaterial{R"({"material": {"color": [1, 0]}})", "colour"},
                      BadMaterial{R"({"material": {"color": [1, "x", 0]}})", "channel"},
                      BadMaterial{R"({"material": "red"})", "material object"},
                      BadMaterial{R"({"material": {"transparent": 1}})", "transparent"}));

TEST_F(RenderFieldsTest, MeshByPrimitiveName) {
  auto* f = object->AddComponent<MeshFilter>();
  EXPECT_TRUE(Load(*f, R"({"mesh": "Cube"})").empty());
  ASSERT_TRUE(f->sharedMesh);
  EXPECT_EQ(f->sharedMesh->VertexCount(), 24u);
  // A mesh can be given as a bare name or as an object with a primitive key. The letter case of
  // the name does not matter: "Cube" and "sphere" both load.
  EXPECT_TRUE(Load(*f, R"({"mesh": {"primitive": "sphere"}})").empty());
  EXPECT_EQ(f->sharedMesh->name, "Sphere");
  const auto errors = Load(*f, R"({"mesh": "teapot"})");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("teapot"), std::string::npos);
  // The sphere from the previous load is still there, so a failed load must not reset the field to
  // null.
  EXPECT_EQ(f->sharedMesh->name, "Sphere") << "a bad value leaves the field as it was";
}

TEST_F(RenderFieldsTest, ParticleSettingsAndBurstsLoad) {
  auto* ps = object->AddComponent<ParticleSystem>();
  const auto errors = Load(*ps, R"({"loop": false, "startSpeed": {"min": 1, "max": 3},
      "bursts": [{"time": 0, "count": 25}], "shape": "Sphere", "stopAction": "Destroy"})");
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_FALSE(ps->loop);
  // A speed can be given as a range with min and max as well as a single number.
  EXPECT_EQ(ps->startSpeed.max, 3);
  ASSERT_EQ(ps->BurstCount(), 1);
  EXPECT_EQ(ps->GetBurst(0).count, 25);
  EXPECT_EQ(ps->shape, EmitterShape::Sphere);
  EXPECT_EQ(ps->stopAction, ParticleStopAction::Destroy);
}

TEST_F(RenderFieldsTest, CopiesShareMeshAndMaterialAndKeepSettings) {
  SceneObject* tmpl = engine.CreateTemplate("Crate");
  auto* filter = tmpl->AddComponent<MeshFilter>();
  filter->sharedMesh = std::make_shared<Mesh>();
  auto* renderer = tmpl->AddComponent<MeshRenderer>();
  renderer->sharedMaterial = Material::Create(nullptr, Color::Red());
  auto* ps = tmpl->AddComponent<ParticleSystem>();
  ps->bursts = {ParticleBurst{0.1f, 12, 2, 0.05f}};
  ps->collisionEnabled = true;

  SceneObject* copy = engine.Instantiate(*tmpl);
  ASSERT_NE(copy, nullptr);
  // Compares pointers: the copy refers to the same mesh object, so an edit to that mesh would show
  // on both.
  EXPECT_EQ(copy->GetComponent<MeshFilter>()->sharedMesh, filter->sharedMesh);
  auto* copyRenderer = copy->GetComponent<MeshRenderer>();
  // Checked before GetMaterial is called below, since that call gives the copy a material of its
  // own.
  EXPECT_EQ(copyRenderer->sharedMaterial, renderer->sharedMaterial);
  // The copy's own material does not touch the template's.
  copyRenderer->GetMaterial()->SetMainColor(Color::Blue());
  EXPECT_EQ(renderer->sharedMaterial->GetMainColor(), Color::Red());
  auto* copyPs = copy->GetComponent<ParticleSystem>();
  EXPECT_EQ(copyPs->GetBurst(0).count, 12);
  EXPECT_TRUE(copyPs->collisionEnabled);
  // Nothing calls Play here; the copy starts because Instantiate makes a live object and
  // playOnAwake is left at its default.
  EXPECT_TRUE(copyPs->IsPlaying()) << "a live copy plays on awake";
}

}  // namespace
}  // namespace engine
