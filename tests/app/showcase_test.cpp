// The toolkit showcase scene as a player uses it: headless, with the sound captured
// through the loopback device.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/registration.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/wav_file.h"
#include "engine/render/screen.h"
#include "engine/testing/test_world.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "tests/support/test_files.h"

namespace Brakkon::app {
namespace {

using engine::SceneObject;

// Gives each test a fresh world with the showcase scene loaded, and ways to find a control's
// position and read the status text.
class ShowcaseTest : public ::testing::Test {
 protected:
  // The component types, the interface and the sound are in place before the scene that uses them
  // is loaded. A failed ASSERT here makes gtest skip the test body, so the tests can use the audio
  // pointer without checking it.
  void SetUp() override {
    engine::Screen::SetSize(1280, 720);
    RegisterComponentTypes();
    engine::UiSystem::Install(world.GetEngine());
    engine::AudioDeviceOptions output;
    // Loopback output needs no sound card: samples are mixed only when a test asks for them with
    // Render.
    output.backend = engine::AudioBackendKind::Loopback;
    std::string error;
    auto sound =
        engine::AudioSystem::Create(output, std::string(BRAKKON_SOURCE_ASSETS) + "/Audio", error);
    ASSERT_TRUE(sound) << error;
    this->audio = world->AddSystem(std::move(sound));
    const engine::Status scenes = world.UseAssets().RegisterScenes();
    ASSERT_TRUE(scenes) << scenes.error;
    ASSERT_TRUE(world->GetScenes().LoadSceneNow("showcase"));
    world.Step();
  }

  // Takes a path below the Showcase canvas. A missing object fails the test but still returns 0,0,
  // since ASSERT cannot be used in a function that returns a value.
  engine::Vec2 CentreOf(const std::string& path) {
    SceneObject* canvas = world->FindObject("Showcase");
    SceneObject* o = canvas ? canvas->Find(path) : nullptr;
    EXPECT_NE(o, nullptr) << path;
    return o ? o->GetComponent<engine::RectTransform>()->GetWorldRect().Center() : engine::Vec2{};
  }
  std::string Status() {
    return world->FindObject("Showcase")->Find("Panel/Status")->GetComponent<engine::Text>()->text;
  }

  engine::testing::TestWorld world;
  // Borrowed: the world took ownership of the system in SetUp.
  engine::AudioSystem* audio = nullptr;
};

TEST_F(ShowcaseTest, SoundButtonPlaysAnAudibleClick) {
  // Two interleaved channels, so 4410 frames need 8820 floats.
  std::vector<float> silence(2 * 4410);
  // Draws off the sound from before the tap, so that the next Render starts at the click. The
  // samples themselves are not looked at.
  ASSERT_TRUE(audio->Device().Render(silence.data(), 4410));

  world.Tap(CentreOf("Panel/Sound Button"), /*touch=*/true);
  EXPECT_EQ(Status(), "Played \"button_click\"");

  // A quarter of a second at 44100 Hz.
  const int frames = 44100 / 4;
  std::vector<float> mix(2 * static_cast<size_t>(frames));
  ASSERT_TRUE(audio->Device().Render(mix.data(), frames));
  double sum = 0;
  for (float s : mix)
    sum += static_cast<double>(s) * s;
  // Root mean square over both channels. The 0.005 threshold is about 46 dB below full scale, low
  // enough for a soft click but above silence.
  const double rms = std::sqrt(sum / static_cast<double>(mix.size()));
  EXPECT_GT(rms, 0.005) << "the showcase's sound is silent";

  std::string error;
  const std::string path = Brakkon::test::TestFile("click.wav");
  EXPECT_TRUE(engine::WriteWavFile(path, mix.data(), static_cast<size_t>(frames), 2,
                                   audio->Device().SampleRate(), error))
      << error;
  // A plain WAV header takes 44 bytes, so a larger file holds samples too.
  EXPECT_GT(std::filesystem::file_size(path), 44u);
}

TEST_F(ShowcaseTest, ToggleAndSliderDriveTheStatusAndTheFillBar) {
  world.Tap(CentreOf("Panel/Lights Toggle/Box"), true);
  EXPECT_EQ(Status(), "Lights off");

  const engine::Vec2 handle = CentreOf("Panel/Power Slider/Handle");
  // Far enough right of the slider's centre to reach full power, as the 100% below shows.
  const engine::Vec2 end = CentreOf("Panel/Power Slider") + engine::Vec2{190, 0};
  // Press, move and release each get a frame of their own, so the interface sees a drag that
  // begins on the handle and not a jump.
  world.Press(handle, true);
  world.Step();
  world.Move(end, true);
  world.Step();
  world.Release(end, true);
  world.Step();
  EXPECT_EQ(Status(), "Power 100%");
  auto* bar =
      world->FindObject("Showcase")->Find("Panel/Power Bar/Amount")->GetComponent<engine::Image>();
  EXPECT_FLOAT_EQ(bar->GetFillAmount(), 1.0f);
}

TEST_F(ShowcaseTest, EveryLanguageLineHasAllItsGlyphs) {
  world.Step();  // texts are laid out when the interface is drawn
  SceneObject* languages = world->FindObject("Showcase")->Find("Languages");
  ASSERT_NE(languages, nullptr);
  // Without the count, an empty list would pass the loop below unnoticed.
  ASSERT_EQ(languages->GetTransform().GetChildCount(), 20);
  for (engine::Transform* line : languages->GetTransform().Children()) {
    auto* text = line->GetSceneObject().GetComponent<engine::Text>();
    ASSERT_NE(text, nullptr);
    // An empty text has no missing glyphs either, so the width proves that something was laid out.
    EXPECT_GT(text->RenderedSize().x, 100) << line->GetSceneObject().GetName();
    EXPECT_EQ(text->MissingGlyphs(), 0) << line->GetSceneObject().GetName();
  }
}

}  // namespace
}  // namespace Brakkon::app
