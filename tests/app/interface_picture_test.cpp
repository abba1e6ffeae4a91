// The interface as the player sees it, drawn by the real renderer in an off-screen window: the
// main menu, the settings window, the HUD with a weapon group open and the room window, in
// languages of three scripts and both directions. Each text must leave ink where it belongs:
// the picture inside the text's rectangle changes when the text is taken away. The pictures
// are kept for looking at (their paths are printed).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/particle_physics_bridge.h"
#include "app/registration.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/render/render_backend.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/render/screenshot.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "services/localisation_controller.h"
#include "tests/support/drawing_test_sanitizer_options.h"
#include "tests/support/test_files.h"

namespace {

using Quillmoor::LANGUAGE;

constexpr int kWidth = 1280, kHeight = 720;
constexpr double kFrame = 1.0 / 60;

class InterfacePictureTest : public ::testing::TestWithParam<LANGUAGE> {
 protected:
  void SetUp() override {
    engine::DataFolder::SetPath(Brakkon::test::FreshDataFolder());
    engine::SettingsStore::ResetDefault();
    Quillmoor::LocalisationController::startLanguage = GetParam();
    Brakkon::app::Options options;
    options.width = kWidth;
    options.height = kHeight;
    engine::Random::Global().Seed(1);
    _engine = std::make_unique<engine::Engine>();
    Brakkon::app::RegisterComponentTypes();
    _particles = std::make_unique<Brakkon::app::ParticlePhysicsBridge>();
    const auto root = engine::FindAssetsRoot("", "");
    const std::string error = Brakkon::app::AddSystems(*_engine, options, root);
    ASSERT_TRUE(error.empty()) << error;
    _renderer = _engine->GetSystem<engine::RenderSystem>();
    ASSERT_NE(_renderer, nullptr);
    _resources = std::make_unique<engine::Resources>(*_engine, root);
    engine::Resources::SetCurrent(_resources.get());
    const engine::Status scenes = _resources->RegisterScenes();
    ASSERT_TRUE(scenes) << scenes.error;
  }
  void TearDown() override {
    _engine.reset();
    _particles.reset();
    engine::Resources::SetCurrent(nullptr);
    Quillmoor::LocalisationController::startLanguage.reset();
    engine::SettingsStore::ResetDefault();
  }

  void Step(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i)
      _engine->Frame(kFrame);
  }

  /// Presses the active interface button named `name` and lets a second pass.
  void Press(const std::string& name) {
    std::vector<engine::Canvas*> canvases;
    engine::Canvas::RootCanvases(*_engine, canvases);
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
      std::vector<engine::Button*> buttons;
      (*it)->GetSceneObject().GetComponentsInChildren(buttons);
      for (engine::Button* b : buttons)
        if (b->GetSceneObject().GetName() == name) {
          b->Press();
          Step(1.0);
          return;
        }
    }
    FAIL() << "no button named " << name << " on screen";
  }

  /// The interface element named `name`, on whichever canvas it is.
  engine::SceneObject* FindElement(const std::string& name) {
    if (engine::SceneObject* root = _engine->FindObject(name)) return root;
    std::vector<engine::Canvas*> canvases;
    engine::Canvas::RootCanvases(*_engine, canvases);
    for (engine::Canvas* canvas : canvases) {
      std::vector<engine::RectTransform*> rects;
      canvas->GetSceneObject().GetComponentsInChildren(rects);
      for (engine::RectTransform* rect : rects)
        if (rect->GetSceneObject().GetName() == name) return &rect->GetSceneObject();
    }
    return nullptr;
  }

  std::vector<uint8_t> Picture() {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::string error;
    EXPECT_TRUE(_renderer->Backend().ReadPixels(width, height, rgba, error)) << error;
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    return rgba;
  }

  /// Keeps the picture on screen as `<test>_<screen>.png` and checks that every text shown
  /// under `root` leaves ink inside its own rectangle.
  void CheckInk(const std::string& screen, const std::string& root) {
    engine::SceneObject* holder = FindElement(root);
    ASSERT_NE(holder, nullptr) << root;
    // Frozen time, so that only the texts differ between the two pictures.
    _engine->GetClock().SetTimeScale(0);
    _engine->Frame(kFrame);
    const std::string path = Brakkon::test::TestFile(screen + ".png");
    std::string error;
    ASSERT_TRUE(engine::SaveScreenshot(_renderer->Backend(), path, error)) << error;
    std::printf("%s: %s\n", screen.c_str(), path.c_str());
    const std::vector<uint8_t> with = Picture();

    std::vector<engine::Text*> texts, shown;
    holder->GetComponentsInChildren(texts);
    for (engine::Text* t : texts)
      if (t->IsActiveAndEnabled() && !t->text.empty() && t->color.a > 0.5f) shown.push_back(t);
    ASSERT_GE(shown.size(), 3u) << screen;
    engine::Canvas::ForceUpdateCanvases();
    std::vector<engine::Rect> rects;
    for (engine::Text* t : shown) {
      rects.push_back(t->GetSceneObject().GetComponent<engine::RectTransform>()->GetWorldRect());
      t->SetEnabled(false);
    }
    _engine->Frame(kFrame);
    const std::vector<uint8_t> without = Picture();
    for (engine::Text* t : shown)
      t->SetEnabled(true);
    _engine->GetClock().SetTimeScale(1);

    for (size_t i = 0; i < shown.size(); ++i) {
      const engine::Rect& r = rects[i];
      int ink = 0;
      const int x0 = std::max(0, static_cast<int>(r.x)),
                x1 = std::min(kWidth, static_cast<int>(r.x + r.width));
      const int y0 = std::max(0, static_cast<int>(r.y)),
                y1 = std::min(kHeight, static_cast<int>(r.y + r.height));
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          // The interface measures from the bottom, the picture's rows from the top.
          const size_t at = (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4;
          const int d = std::abs(with[at] - without[at]) +
                        std::abs(with[at + 1] - without[at + 1]) +
                        std::abs(with[at + 2] - without[at + 2]);
          ink += d > 90;
        }
      // A short caption in 20-unit type is about 12 pixels high here.
      EXPECT_GE(ink, 12) << screen << ": \"" << shown[i]->text << "\" ("
                         << shown[i]->GetSceneObject().GetName() << ") leaves no ink in its box";
    }
  }

  std::unique_ptr<engine::Engine> _engine;
  std::unique_ptr<Brakkon::app::ParticlePhysicsBridge> _particles;
  std::unique_ptr<engine::Resources> _resources;
  engine::RenderSystem* _renderer = nullptr;
};

TEST_P(InterfacePictureTest, EveryTextOfTheMenuTheSettingsTheHudAndTheRoomWindowShows) {
  ASSERT_TRUE(_engine->GetScenes().LoadSceneNow("Menu"));
  Step(1.0);
  CheckInk("menu", "Main Menu");
  Press("Settings");
  CheckInk("settings", "Settings Window");
  Press("Close");
  Press("Play");
  Step(1.0);
  ASSERT_NE(_engine->FindObject("HUD"), nullptr) << "the room scene is loaded";
  Press("Guns");
  CheckInk("hud", "HUD");
  Press("Rooms");
  CheckInk("rooms", "Room Window");
  Press("Menu");
  CheckInk("hud_settings", "Settings Window");
}

INSTANTIATE_TEST_SUITE_P(Languages, InterfacePictureTest,
                         ::testing::Values(LANGUAGE::English, LANGUAGE::Arabic, LANGUAGE::Japanese,
                                           LANGUAGE::Thai),
                         [](const auto& language) {
                           return std::string(Quillmoor::NameOf(language.param));
                         });

}  // namespace
