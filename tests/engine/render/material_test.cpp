/*
 * Checks how shaders are looked up by name and how the chosen shader decides which properties a
 * material can hold. Global floats belong to Shader itself rather than to a material, so the test
 * that uses them clears them at both ends. The property cases build one material per row and
 * compare its setters and getters with the row's flags. The last test moves up to renderers, where
 * asking for a material gives the renderer its own copy and leaves the shared one as it was.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace engine {
namespace {

TEST(ShaderTest, BuiltInsAreFoundByName) {
  for (const char* name : {"Brakkon/Lit", "Brakkon/Unlit", "Brakkon/Glass", "Brakkon/Cracks",
                           "Brakkon/Liquid", "Brakkon/Hologram", "Brakkon/Planet", "Brakkon/Funnel",
                           "Brakkon/Particle", "Brakkon/Line"}) {
    const Shader* s = Shader::Find(name);
    // This has to be an ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->Name(), name);
  }
  EXPECT_EQ(Shader::Find("Standard"), nullptr);
}

TEST(ShaderTest, GlobalFloatsAreSharedAndStartAtZero) {
  Shader::ClearGlobals();
  EXPECT_EQ(Shader::GetGlobalFloat("_Disturb"), 0.0f);
  Shader::SetGlobalFloat("_Disturb", 0.7f);
  Shader::SetGlobalFloat("_PlanetKill", 1.5f);
  // Set by string and read by id: both must lead to the same stored value.
  EXPECT_EQ(Shader::GetGlobalFloat(shader_ids::Disturb()), 0.7f);
  EXPECT_EQ(Shader::GetGlobalFloat("_PlanetKill"), 1.5f);
  Shader::ClearGlobals();
  EXPECT_EQ(Shader::GetGlobalFloat("_PlanetKill"), 0.0f);
}

// The two flags differ when the name exists with another type: _Smoothness on Lit is found, yet
// setting it as a colour fails.
struct PropertyCase {
  const char* shader;
  const char* property;
  bool isColor;
  bool has;       // the shader declares the name
  bool declared;  // ... with this type
};

class MaterialPropertyTest : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(MaterialPropertyTest, OnlyDeclaredPropertiesKeepValues) {
  const PropertyCase& c = GetParam();
  Material m(Shader::Find(c.shader));
  EXPECT_EQ(m.HasProperty(c.property), c.has);
  if (c.isColor) {
    EXPECT_EQ(m.SetColor(c.property, Color(0.1f, 0.2f, 0.3f, 0.4f)), c.declared);
    // A refused set stores nothing, so the getter falls back to a clear colour, or to 0 for
    // floats.
    EXPECT_EQ(m.GetColor(c.property), c.declared ? Color(0.1f, 0.2f, 0.3f, 0.4f) : Color::Clear());
  } else {
    EXPECT_EQ(m.SetFloat(c.property, 0.6f), c.declared);
    EXPECT_EQ(m.GetFloat(c.property), c.declared ? 0.6f : 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaterialPropertyTest,
    ::testing::Values(PropertyCase{"Brakkon/Liquid", "_Amount", false, true, true},
                      PropertyCase{"Brakkon/Liquid", "_Colour", true, true, true},
                      // A container whose shader has no fill level reads 0 for it.
                      PropertyCase{"Brakkon/Lit", "_Amount", false, false, false},
                      PropertyCase{"Brakkon/Lit", "_Emission_Intensity", false, true, true},
                      PropertyCase{"Brakkon/Lit", "_DummyColour", true, true, true},
                      PropertyCase{"Brakkon/Funnel", "Alpha", false, true, true},
                      PropertyCase{"Brakkon/Lit", "Alpha", false, false, false},
                      // A float property is not a colour.
                      PropertyCase{"Brakkon/Lit", "_Smoothness", true, true, false}));

TEST(MaterialTest, TransparencyDefaultsFromTheShaderAndCanChange) {
  EXPECT_FALSE(Material(Shader::Find("Brakkon/Lit")).Transparent());
  EXPECT_TRUE(Material(Shader::Find("Brakkon/Glass")).Transparent());
  Material m;
  m.SetTransparent(true);
  EXPECT_TRUE(m.Transparent());
}

TEST(MaterialTest, ChangingShaderKeepsSharedProperties) {
  Material m(Shader::Find("Brakkon/Lit"));
  m.SetMainColor(Color::Red());
  m.SetShader(Shader::Find("Brakkon/Glass"));
  EXPECT_EQ(m.GetMainColor(), Color::Red());
  EXPECT_EQ(&m.GetShader(), Shader::Find("Brakkon/Glass"));
  // A null shader selects the default one, so GetShader can still return a reference.
  m.SetShader(nullptr);
  EXPECT_EQ(&m.GetShader(), Shader::Default());
}

TEST(RendererMaterialTest, OwnCopyLeavesTheSharedMaterialAlone) {
  Engine engine;
  auto shared = Material::Create(Shader::Find("Brakkon/Liquid"), Color::White());
  SceneObject* a = engine.CreateObject("A");
  SceneObject* b = engine.CreateObject("B");
  auto* ra = a->AddComponent<MeshRenderer>();
  auto* rb = b->AddComponent<MeshRenderer>();
  ra->sharedMaterial = shared;
  rb->sharedMaterial = shared;

  // The first call makes the copy, and later calls must hand back the same pointer or earlier
  // edits would be lost.
  Material* own = ra->GetMaterial();
  EXPECT_NE(own, shared.get());
  EXPECT_EQ(ra->GetMaterial(), own) << "the second request returns the same copy";
  own->SetFloat("_Amount", 0.65f);
  EXPECT_EQ(own->GetFloat("_Amount"), 0.65f);
  // Nothing here sets _Amount on the shared material, so 0.5 is the value it was created with; the
  // 0.65 went to the copy alone.
  EXPECT_EQ(shared->GetFloat("_Amount"), 0.5f);
  EXPECT_EQ(rb->sharedMaterial, shared);
  EXPECT_EQ(&rb->DrawMaterial(), shared.get());

  // A renderer without a material gets a copy of the default.
  SceneObject* c = engine.CreateObject("C");
  auto* rc = c->AddComponent<MeshRenderer>();
  EXPECT_EQ(rc->GetMaterial()->GetShader().Kind(), ShaderKind::Lit);
  EXPECT_NE(rc->sharedMaterial, Renderer::DefaultMaterial());
}

}  // namespace
}  // namespace engine
