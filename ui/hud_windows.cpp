/*
 * Builds the pop-up windows as a closed frame with a full-size "Contents" child, which the callers
 * fill with buttons and texts. Each builder follows the same order: MakeWindow first, then the
 * contents, then FinishWindow, which hands the finished children to the tween and hides them. A
 * child added after FinishWindow is not part of the pop-in. The settings window has a fixed
 * layout, while the room window takes its buttons and height from a JSON resource. Both return the
 * window closed, and opening it is left to the caller.
 */
#include "ui/hud_windows.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "services/localisation_controller.h"
#include "ui/tweens.h"
#include "ui/ui_buttons.h"
#include "ui/ui_factory.h"
#include "ui/ui_graphics_button.h"

namespace Brakkon::ui {

// A text on the object itself takes precedence over the label LabelOf finds. An object with
// neither is left unchanged.
void Localise(engine::SceneObject& button, const std::string& key) {
  engine::Text* text = button.GetComponent<engine::Text>();
  if (!text) text = LabelOf(button);
  if (text) Quillmoor::UILocalisedText::Attach(*text, key);
}

Tweening::WindowTween* MakeWindow(engine::SceneObject& parent, const std::string& name,
                                  engine::Vec2 size, const std::string& titleKey) {
  // The frame starts at zero size, and rectSize below holds the size it opens to.
  engine::Image* frame = MakePanel(parent, name, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
                                   {0.07f, 0.08f, 0.11f, 0.95f});
  engine::SceneObject& o = frame->GetSceneObject();
  // Has the full size from the start instead of stretching with the frame, so children anchored to
  // its edges are already in their final places while the frame is still closed.
  engine::SceneObject* contents =
      MakeElement(o, "Contents", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size});
  engine::Text* title = MakeText(*contents, "Title",
                                 {{0.5f, 1}, {0.5f, 1}, {0, -20}, {size.x - 40, 70}}, titleKey, 48);
  Quillmoor::UILocalisedText::Attach(*title, titleKey);
  auto* scale = o.AddComponent<Tweening::ScaleTween>();
  scale->length = 0.3f;
  auto* window = o.AddComponent<Tweening::WindowTween>();
  window->rectSize = size;
  // Both scales are zero so that the tween's present state agrees with the closed frame.
  window->startScale = window->currentScale = {0, 0};
  window->rect = o.GetComponent<engine::RectTransform>();
  window->scaleTween = scale;
  engine::Button* close =
      MakeButton(*contents, "Close", {{1, 1}, {1, 1}, {-16, -16}, {80, 80}}, "");
  MakeIcon(close->GetSceneObject(), "Icon", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {44, 44}},
           engine::Sprites::Find("Cross"));
  // Wired to this window's tween alone. An owner that tracks which window is open has to listen to
  // onSettled to notice this way of closing.
  auto* closer = close->GetSceneObject().AddComponent<Tweening::UIButtonTriggerTween>();
  closer->windowTween = window;
  closer->exitTween = true;
  return window;
}

// Does nothing if the window lacks its ScaleTween or its "Contents" child, both of which
// MakeWindow creates.
void FinishWindow(Tweening::WindowTween& window) {
  auto* scale = window.scaleTween.Get();
  engine::SceneObject* contents = window.GetSceneObject().Find("Contents");
  if (!scale || !contents) return;
  // Clearing first lets a second call rebuild the list without entering a child twice.
  scale->objectsToTween.clear();
  // Direct children are enough: the icons and labels inside a button scale with it. The title and
  // the close button are children too, so they pop in with the rest.
  for (engine::Transform* child : contents->GetTransform().Children()) {
    scale->objectsToTween.push_back(child);
    child->SetLocalScale({0, 0, 0});
    // Inactive as well as scaled to nothing, so a closed window's buttons cannot take touches.
    child->GetSceneObject().SetActive(false);
  }
  scale->ResetProgress();
}

Tweening::WindowTween* MakeSettingsWindow(engine::SceneObject& parent, bool withExit) {
  Tweening::WindowTween* window = MakeWindow(parent, "Settings Window", {1240, 860}, "Settings");
  // Dereferenced without a check because MakeWindow has just created that child. Renaming
  // "Contents" there means changing it here, in MakeRoomWindow and in FinishWindow.
  engine::SceneObject& contents = *window->GetSceneObject().Find("Contents");
  const engine::Vec2 topLeft{0, 1};

  // Graphics level: the button steps it, four pips show it.
  engine::Button* graphics =
      MakeButton(contents, "GraphicsLevel", {topLeft, topLeft, {60, -120}, {540, 100}}, "Graphics");
  Localise(graphics->GetSceneObject(), "Graphics");
  if (engine::Text* label = LabelOf(graphics->GetSceneObject())) {
    label->alignment = engine::TextAnchor::MiddleLeft;
    // The negative size insets a label stretched over the button: 540 by 100 becomes 500 by 88,
    // which keeps left-aligned text off the edge.
    label->GetSceneObject().GetComponent<engine::RectTransform>()->sizeDelta = {-40, -12};
  }
  auto* graphicsButton = graphics->GetSceneObject().AddComponent<UIButtonGraphics>();
  // Measured from the right edge: pip 0 is at -180 and pip 3 at -30, so they read left to right.
  // _graphicsPip is filled in the same order, and each pip starts in the "off" colour.
  for (int i = 0; i < 4; ++i) {
    engine::Image* pip = MakeIcon(graphics->GetSceneObject(), "Pip" + std::to_string(i),
                                  {{1, 0.5f}, {1, 0.5f}, {-30.0f - 50.0f * (3 - i), 0}, {36, 36}},
                                  engine::Sprites::Find("Circle"), graphicsButton->_graphicsOff);
    graphicsButton->_graphicsPip.push_back(pip);
  }

  // Sound on / off.
  engine::Button* sound =
      MakeButton(contents, "Sound", {{1, 1}, {1, 1}, {-60, -120}, {540, 100}}, "");
  auto* audio = sound->GetSceneObject().AddComponent<UIButtonAudio>();
  // The two texts occupy the same rectangle and would overprint if both showed, so the component
  // is given both objects.
  engine::Text* on = MakeText(sound->GetSceneObject(), "Sound On",
                              {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {500, 90}}, "Sound on", 34);
  engine::Text* off = MakeText(sound->GetSceneObject(), "Sound Off",
                               {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {500, 90}}, "Sound off", 34);
  Quillmoor::UILocalisedText::Attach(*on, "SoundOn");
  Quillmoor::UILocalisedText::Attach(*off, "SoundOff");
  audio->_audioTextOn = &on->GetSceneObject();
  audio->_audioTextOff = &off->GetSceneObject();

  // Languages, each in its own name.
  engine::Text* languages =
      MakeText(contents, "Languages Title", {topLeft, topLeft, {60, -250}, {1120, 60}}, "Language",
               36, engine::TextAnchor::MiddleLeft);
  Quillmoor::UILocalisedText::Attach(*languages, "Language");
  engine::SceneObject* grid =
      MakeElement(contents, "Languages", {topLeft, topLeft, {60, -320}, {1120, 360}});
  for (int i = 0; i < Quillmoor::kLanguageCount; ++i) {
    // Relies on the LANGUAGE values running from 0 without gaps up to kLanguageCount.
    const auto language = static_cast<Quillmoor::LANGUAGE>(i);
    // Five to a row: language 7 goes to column 2, row 1, at x = 452 and y = -90. The grid's height
    // of 360 holds four rows, so 20 languages.
    const int column = i % 5, row = i / 5;
    // Written in its own language and not localised, so players can find theirs even when the
    // current language is one they cannot read.
    engine::Button* b = MakeButton(*grid, std::string(Quillmoor::NameOf(language)),
                                   {topLeft, topLeft, {column * 226.0f, -row * 90.0f}, {210, 76}},
                                   std::string(Quillmoor::NativeName(language)), kButtonColour, 26);
    b->GetSceneObject().AddComponent<Quillmoor::UIButtonLocalisation>()->selectedLanguage =
        language;
  }

  // Links (the phone's browser service; logged on desktop) and exit.
  const char* links[] = {"Privacy", "Discord", "YouTube"};
  // Parallel to `links`; entry i is the target of the button with label i.
  const ExternalLink kinds[] = {ExternalLink::Privacy, ExternalLink::Discord,
                                ExternalLink::YouTube};
  for (int i = 0; i < 3; ++i) {
    engine::Button* b =
        MakeButton(contents, links[i], {{0, 0}, {0, 0}, {60.0f + i * 250.0f, 50}, {230, 90}},
                   links[i], kButtonColour, 28);
    // The other two labels are service names, which stay the same in every language.
    if (i == 0) Localise(b->GetSceneObject(), "Privacy");
    b->GetSceneObject().AddComponent<UIButtonExternal>()->externalLink = kinds[i];
  }
  // Exit and main menu use the same corner, so a window has exactly one of them.
  if (withExit) {
    engine::Button* exit =
        MakeButton(contents, "Exit", {{1, 0}, {1, 0}, {-60, 50}, {300, 90}}, "Exit", kAccentColour);
    Localise(exit->GetSceneObject(), "Exit");
    exit->GetSceneObject().AddComponent<UIButtonExit>();
  } else {
    engine::Button* menu = MakeButton(contents, "MainMenu", {{1, 0}, {1, 0}, {-60, 50}, {300, 90}},
                                      "Main menu", kAccentColour);
    Localise(menu->GetSceneObject(), "MainMenu");
    menu->GetSceneObject().AddComponent<UIButtonSceneLoader>()->sceneName = SceneName::Menu;
  }
  FinishWindow(*window);
  return window;
}

Tweening::WindowTween* MakeRoomWindow(engine::SceneObject& parent) {
  std::optional<std::string> text;
  // `text` stays empty when no resources are mounted or the file is not found, and the array check
  // below reports both.
  if (engine::Resources::Exists()) text = engine::Resources::Get().LoadText("UI/Rooms");
  // The two flags turn exceptions off and allow comments in the file. Malformed JSON therefore
  // yields a discarded value, which is not an array and takes the same error path as a missing
  // file: the window is still built, just without rooms.
  nlohmann::json rooms =
      text ? nlohmann::json::parse(*text, nullptr, false, true) : nlohmann::json();
  if (!rooms.is_array()) {
    engine::Log::Error("UI/Rooms: expected an array of {\"name\", \"key\", \"ResourcesLocation\"}");
    rooms = nlohmann::json::array();
  }
  struct Entry {
    std::string name, key, location;
  };
  std::vector<Entry> entries;
  for (size_t i = 0; i < rooms.size(); ++i) {
    const nlohmann::json& room = rooms[i];
    // is_object comes first because value() throws on anything else. The null default lets
    // is_string reject a missing field and one of the wrong type alike.
    if (!room.is_object() || !room.value("name", nlohmann::json()).is_string() ||
        !room.value("ResourcesLocation", nlohmann::json()).is_string()) {
      engine::Log::Error("UI/Rooms: room " + std::to_string(i) +
                         " needs \"name\" and \"ResourcesLocation\"");
      // One bad entry costs only its own button. The index in the log counts from 0.
      continue;
    }
    const std::string name = room["name"];
    // The localisation key is optional: a missing one, or one that is not a string, falls back to
    // the room's name.
    const nlohmann::json key = room.value("key", nlohmann::json(name));
    entries.push_back({name, key.is_string() ? key.get<std::string>() : name,
                       room["ResourcesLocation"].get<std::string>()});
  }

  // Two columns; the window grows a row at a time, so a new room is one line of UI/Rooms.
  constexpr float kRow = 120, kTop = 130, kColumnWidth = 440;
  // Rounds up, so an odd last room gets a row to itself: 7 rooms need 4 rows and a height of 130 +
  // 480 + 60 = 670. Five rooms come to 550, which the minimum raises to 560, and an empty list
  // gets 560 too.
  const int rows = static_cast<int>((entries.size() + 1) / 2);
  const float height = std::max(560.0f, kTop + rows * kRow + 60);
  Tweening::WindowTween* window = MakeWindow(parent, "Room Window", {1000, height}, "Rooms");
  engine::SceneObject& contents = *window->GetSceneObject().Find("Contents");
  for (size_t i = 0; i < entries.size(); ++i) {
    // Even entries go left and odd ones right, with centres at -230 and 230, which leaves 20 units
    // between the columns. The whole-number i / 2 gives the row: entry 5 is in row 2, at y = -370.
    const float x = (i % 2 == 0 ? -0.5f : 0.5f) * (kColumnWidth + 20);
    const float y = -kTop - static_cast<float>(i / 2) * kRow;
    engine::Button* b =
        MakeButton(contents, entries[i].name, {{0.5f, 1}, {0.5f, 1}, {x, y}, {kColumnWidth, 100}},
                   entries[i].name);
    Localise(b->GetSceneObject(), entries[i].key);
    b->GetSceneObject().AddComponent<UIRoomButton>()->Room.ResourcesLocation = entries[i].location;
  }
  FinishWindow(*window);
  return window;
}

}  // namespace Brakkon::ui
