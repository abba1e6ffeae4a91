#pragma once
// The weapon panel: five group buttons, each opening its group's panel of weapon buttons,
// one button per weapon template of the weapon controller's catalogue (so weapons added to
// the content appear without code changes). A weapon's group comes from the content table
// UI/WeaponGroups ("Rocket": "Explosives", ...), else from its firing kind.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/ui/image.h"
#include "ui/ui_button.h"

namespace Brakkon {

class Weapon;

enum class GroupName : int32_t {
  Explosives = 0,
  Guns = 1,
  Advanced = 2,
  Misc = 3,
  Controllables = 4
};
inline constexpr int kGroupCount = 5;
std::string_view NameOf(GroupName group);

/// The group a weapon template's button goes in.
GroupName GroupOf(const Weapon& weapon);
/// The table of UI/WeaponGroups read from `text`: weapon template name to group. Entries that
/// name no group are left out, each with a line in `errors`; text that is not a JSON object
/// gives an empty table and one line.
std::map<std::string, GroupName, std::less<>> ParseWeaponGroups(std::string_view text,
                                                                std::vector<std::string>& errors);

class UIWeaponsPanel : public engine::Component {
  BRAKKON_COMPONENT(UIWeaponsPanel)

 public:
  std::array<engine::Ref<engine::SceneObject>, kGroupCount> _panels;
  /// Name of the open group panel; empty when none is open.
  std::string _activePanel;

  void ShowPanel(GroupName groupName);
  void HideAllPanels();

  void OnEnable() override;
  void OnDisable() override;
};

class UIButtonWeaponPrimaryGroup : public ::UIButton {
  BRAKKON_COMPONENT(UIButtonWeaponPrimaryGroup)

 public:
  static inline engine::Event<GroupName> onWeaponGroupSelectedE;
  static inline engine::Ref<engine::Image> _selectedBaseImage;
  GroupName _groupName = GroupName::Explosives;
  engine::Ref<engine::Image> _uiBase;

  void OnButtonPressed() override;
};

class UIButtonWeapon : public Brakkon::UIButton {
  BRAKKON_COMPONENT(UIButtonWeapon)

 public:
  static inline engine::Event<Weapon*> onWeaponSelectedE;
  static inline engine::Event<Weapon*> onCustomisableWeaponSelectedE;
  static inline engine::Ref<engine::Image> _selectedBaseImage;
  engine::Ref<Weapon> weapon;
  engine::Ref<engine::Image> _uiBase;

  void OnButtonPressed() override;
};

class UIButtonControl : public ::UIButton {
  BRAKKON_COMPONENT(UIButtonControl)

 public:
  static inline engine::Event<> onButtonPressedE;
  static inline engine::Ref<engine::Image> _selectedBaseImage;
  engine::Ref<engine::Image> _uiBase;
  bool triggeredManually = false;
  bool manualSwitch = false;

  void SetColours(bool value);
  void SetColours();
  void OnButtonPressed() override;
  void OnEnable() override;
  void OnDisable() override;
};

class UIButtonDetonate : public ::UIButton {
  BRAKKON_COMPONENT(UIButtonDetonate)

 public:
  static inline engine::Event<> onDetonationInvokedE;
  void OnButtonPressed() override;
};

}  // namespace Brakkon

template <>
struct engine::EnumNames<Brakkon::GroupName> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 5> kNames = {"Explosives", "Guns", "Advanced",
                                                             "Misc", "Controllables"};
  static constexpr std::array<Brakkon::GroupName, 5> kValues = {
      Brakkon::GroupName::Explosives, Brakkon::GroupName::Guns, Brakkon::GroupName::Advanced,
      Brakkon::GroupName::Misc, Brakkon::GroupName::Controllables};
};
