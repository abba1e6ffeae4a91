// The HUD's wiring: ammunition text, reload bar, weapon groups and the hide fade.
#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/testing/test_world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "ui/ui_ammo.h"
#include "ui/ui_hide_elements.h"
#include "ui/ui_weapon_buttons.h"
#include "weapons/weapon.h"
#include "weapons/weapon_controller.h"

namespace {

using namespace Brakkon;

// Feeds the HUD components by raising static events, or by calling a button's handler, and reads
// the result from the text, image, panel or canvas group they drive. The events belong to classes,
// not to objects, so no weapon or weapon controller has to be spawned. The two timed tests run at
// a fifth of normal speed to tell the clocks apart: the reload bar follows game time, the hide
// fade real time.
TEST(HudEventsTest, AmmunitionReadsAgainstAnUnlimitedSupplyAndHidesWithoutAMagazine) {
  engine::testing::TestWorld world;
  engine::SceneObject* o = world.Spawn("Ammo");
  auto* text = o->AddComponent<engine::Text>();
  o->AddComponent<UIAmmo>()->_ammoTxt = text;
  EXPECT_EQ(text->text, "0 / \u221e");
  WeaponController::onWeaponAmmoE.Raise(12);
  EXPECT_EQ(text->text, "12 / \u221e");
  // The weapon has an event of its own beside the controller's, and both end in the same text.
  Weapon::onWeaponAmmoE.Raise(11);
  EXPECT_EQ(text->text, "11 / \u221e");
  WeaponController::onWeaponHasAmmoE.Raise(false);
  EXPECT_FALSE(text->IsEnabled());
}

TEST(HudEventsTest, TheReloadBarFillsInGameTimeAndHides) {
  engine::testing::TestWorld world(0.1);
  engine::SceneObject* panel = world.Spawn("Reload");
  auto* mask = panel->AddComponent<engine::Image>();
  auto* reload = world.Spawn("Reloader")->AddComponent<UIReload>();
  reload->_reloadPanel = panel;
  reload->mask = mask;
  // Starts hidden, so that the event has to be what shows it.
  panel->SetActive(false);
  world->GetClock().SetTimeScale(0.2f);
  WeaponController::onWeaponReloadingE.Raise(2.0f);
  EXPECT_TRUE(panel->IsActiveSelf());
  world.Simulate(5.0);  // 1 s of game time
  EXPECT_NEAR(mask->GetFillAmount(), 0.5f, 0.06f);
  // 10.2 s of real time in all is 2.04 s of game time, just past the 2 s reload.
  world.Simulate(5.2);
  EXPECT_FALSE(reload->reloading);
  EXPECT_FALSE(panel->IsActiveSelf());
}

TEST(HudEventsTest, PressingAGroupTwiceOpensAndClosesItsPanel) {
  engine::testing::TestWorld world;
  auto* panels = world.Spawn("Panels")->AddComponent<UIWeaponsPanel>();
  for (int g = 0; g < kGroupCount; ++g) {
    engine::SceneObject* p = world.Spawn("Group" + std::to_string(g));
    p->SetActive(false);
    // A panel's index is its group's enumeration value: Guns is 1, so its button opens the object
    // named Group1.
    panels->_panels[static_cast<size_t>(g)] = p;
  }
  engine::SceneObject* button = world.Spawn("Guns");
  auto* image = button->AddComponent<engine::Image>();
  auto* group = button->AddComponent<UIButtonWeaponPrimaryGroup>();
  group->_groupName = GroupName::Guns;
  group->_uiBase = image;
  group->OnButtonPressed();
  EXPECT_TRUE(panels->_panels[1]->IsActiveSelf());
  EXPECT_EQ(panels->_activePanel, "Group1");
  // The press acts within the call, so no step is needed before the panel is checked.
  group->OnButtonPressed();
  EXPECT_FALSE(panels->_panels[1]->IsActiveSelf());
  EXPECT_TRUE(panels->_activePanel.empty());
  panels->ShowPanel(static_cast<GroupName>(7));  // outside the enumeration: ignored
  EXPECT_TRUE(panels->_activePanel.empty());
}

TEST(HudEventsTest, HidingFadesOutInHalfASecondAndIgnoresPressesMeanwhile) {
  engine::testing::TestWorld world(0.05);
  world->GetClock().SetTimeScale(0.2f);
  auto* groupObject = world.Spawn("Panel");
  auto* group = groupObject->AddComponent<engine::CanvasGroup>();
  auto* hide = world.Spawn("Hide")->AddComponent<Quillmoor::UI::UIHideElements>();
  hide->_objectsToFade = {group};
  Quillmoor::UI::UIButtonHideElements::onButtonPressedE.Raise(0);
  world.Simulate(0.25);
  // Half of the half second has passed. In game time it would be only 0.05 s, leaving alpha near
  // 0.9. One 0.05 s step moves alpha by 0.1, so the tolerance allows for being a step off.
  EXPECT_NEAR(group->alpha, 0.5f, 0.11f);
  EXPECT_TRUE(hide->IsInTransition());
  world.Simulate(0.3);
  EXPECT_EQ(hide->_currentLayout, Quillmoor::UI::UIHideElements::UILayout::Hide);
  EXPECT_FALSE(group->blocksRaycasts);
  // 0.55 s have passed and the fade is over, so this press is taken and brings the group back.
  Quillmoor::UI::UIButtonHideElements::onButtonPressedE.Raise(0);
  world.Simulate(0.6);
  EXPECT_EQ(group->alpha, 1.0f);
  EXPECT_TRUE(group->interactable);
}

}  // namespace
