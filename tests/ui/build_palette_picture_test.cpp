// The build palette's pictures: each template drawn in its own colours, centred, on a clear
// background; a template with nothing to draw gets the plain ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "characters/character_types.h"
#include "destruction/destruction_types.h"
#include "engine/animation/animator.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/type_info.h"
#include "engine/physics/physics_components.h"
#include "engine/render/render_components.h"
#include "engine/testing/test_world.h"
#include "engine/ui/ui_system.h"
#include "platform/camera_shake/camera_shaker.h"
#include "services/service_types.h"
#include "tests/support/game_types.h"
#include "ui/ui_build_pictures.h"
#include "ui/ui_types.h"
#include "weapons/weapon_types.h"
#include "world/world_types.h"

namespace Brakkon::test {
namespace {

void RegisterTypes() {
  RegisterGameTypes();
}

// The bounds start inside out, the minimum at 1048576 and the maximum at -1, so the first drawn
// pixel sets both.
struct Coverage {
  int opaque = 0;
  int reddish = 0;
  bool cornersClear = true;
  int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
};

Coverage Measure(const engine::Sprite& sprite) {
  Coverage c;
  const auto& p = sprite.Pixels();
  const int w = sprite.Width(), h = sprite.Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Pixels lie row by row, four bytes each, with alpha in the fourth: in a picture 64 wide, x
      // 2 of row 1 starts at byte 264.
      const size_t at = static_cast<size_t>((y * w + x) * 4);
      // Only alpha 0 counts as clear, so a half-transparent edge pixel is part of the drawing and
      // widens its bounds.
      if (p[at + 3] == 0) continue;
      ++c.opaque;
      // Red must be more than twice green and more than twice blue: 200, 90, 80 counts, while 200,
      // 120, 80 does not, since twice 120 is 240.
      if (p[at] > 2 * p[at + 1] && p[at] > 2 * p[at + 2]) ++c.reddish;
      // A corner is a block of two by two pixels, and one drawn pixel in any of the four spoils
      // the result.
      if ((x < 2 || x >= w - 2) && (y < 2 || y >= h - 2)) c.cornersClear = false;
      c.minX = std::min(c.minX, x), c.maxX = std::max(c.maxX, x);
      c.minY = std::min(c.minY, y), c.maxY = std::max(c.maxY, y);
    }
  return c;
}

TEST(PalettePictureTest, ATemplateIsDrawnInItsColoursAndCentred) {
  RegisterTypes();
  engine::testing::TestWorld world;
  world.UseAssets();
  struct Case {
    const char* path;
    bool red;  // the barrel is red, the crate is not
  } cases[] = {{"Props/Breakables/ExplosiveBarrel", true}, {"Props/Materials/WoodCrate", false}};
  for (const Case& c : cases) {
    auto tmpl = engine::Resources::Get().LoadTemplate(c.path);
    ASSERT_TRUE(tmpl) << tmpl.error;
    const engine::SpritePtr picture = ui::PalettePicture(*tmpl.value, c.path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), ui::kPalettePictureSize);
    const Coverage m = Measure(*picture);
    const int area = picture->Width() * picture->Height();
    // Together with the next check this refuses both a nearly empty picture and one filled to its
    // edges.
    EXPECT_GT(m.opaque, area / 5) << c.path;
    EXPECT_LT(m.opaque, area) << c.path;
    EXPECT_TRUE(m.cornersClear) << c.path;
    // Comparing the two truth values tests both ways: the barrel needs more than a third of its
    // drawn pixels reddish, the crate must not have that many.
    EXPECT_EQ(m.reddish > m.opaque / 3, c.red) << c.path;
    // Centred: the drawing's middle within a few pixels of the picture's.
    EXPECT_NEAR((m.minX + m.maxX) / 2.0, picture->Width() / 2.0, 4) << c.path;
    EXPECT_NEAR((m.minY + m.maxY) / 2.0, picture->Height() / 2.0, 4) << c.path;
  }
  // Nothing to draw: the ring.
  engine::SceneObject* empty = world->CreateTemplate("Empty");
  // Compares the sprites themselves, so a ring drawn anew would not pass.
  EXPECT_EQ(ui::PalettePicture(*empty, "Empty"), engine::Sprites::Find("Ring"));
}

}  // namespace
}  // namespace Brakkon::test
