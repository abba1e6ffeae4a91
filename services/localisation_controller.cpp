/*
 * Loads one language's table of texts at a time and pushes it into the interface through events. A
 * pressed language button raises its language, the controller loads that table in SetLocalisation,
 * and the change event makes each enabled text look its key up again. Texts reach the controller
 * through the static instance and leave their content alone until a table has loaded. A failed
 * load leaves the current table in place, because the new one is parsed completely before it is
 * swapped in.
 */
#include "services/localisation_controller.h"

#include <nlohmann/json.hpp>

#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/json_document.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/storage/settings_store.h"

namespace Quillmoor {

namespace {
constexpr std::string_view kSettingKey = "USER_LOCALE";
using Names = engine::EnumNames<LANGUAGE>;

struct LanguageInfo {
  std::string_view hint;
  std::string_view native;
};
// Indexed by the enum's value, so the rows must keep the enum's order: French is 4 and finds
// {"fr", "Français"}. A row out of place would give a language another's hint and name.
constexpr std::array<LanguageInfo, kLanguageCount> kInfo = {{
    {"ar", "العربية"},          {"zh-Hans", "中文"}, {"nl", "Nederlands"}, {"en", "English"},
    {"fr", "Français"},         {"fil", "Filipino"}, {"de", "Deutsch"},    {"he", "עברית"},
    {"id", "Bahasa Indonesia"}, {"it", "Italiano"},  {"ja", "日本語"},     {"ko", "한국어"},
    {"ms", "Bahasa Melayu"},    {"pl", "Polski"},    {"pt", "Português"},  {"ru", "Русский"},
    {"es", "Español"},          {"sv", "Svenska"},   {"th", "ไทย"},        {"tr", "Türkçe"},
}};

size_t IndexOf(LANGUAGE language) {
  return static_cast<size_t>(language);
}
}  // namespace

// This name is also the last part of the table's resource path and the value stored in the
// setting, so changing one affects both.
std::string_view NameOf(LANGUAGE language) {
  return Names::kNames[IndexOf(language)];
}

std::optional<LANGUAGE> LanguageNamed(std::string_view name) {
  for (size_t i = 0; i < Names::kNames.size(); ++i)
    if (Names::kNames[i] == name) return Names::kValues[i];
  return std::nullopt;
}

bool IsRightToLeft(LANGUAGE language) {
  return language == LANGUAGE::Arabic || language == LANGUAGE::Hebrew;
}

std::string_view ShapingHint(LANGUAGE language) {
  return kInfo[IndexOf(language)].hint;
}

std::string_view NativeName(LANGUAGE language) {
  return kInfo[IndexOf(language)].native;
}

// ---- LocalisationController ----

void LocalisationController::Awake() {
  if (instance && instance.Get() != this) {
    // The surviving controller keeps the language chosen earlier in this run.
    GetEngine().Destroy(GetSceneObject());
    return;
  }
  instance = this;
  if (!GetTransform().GetParent()) GetEngine().DontDestroyOnLoad(GetSceneObject());
  engine::SettingsStore& settings = engine::SettingsStore::Default();
  if (startLanguage) {
    // Where the run starts only: the player's choice later in the run is what the next
    // scene's controller must find.
    const LANGUAGE start = *startLanguage;
    startLanguage.reset();
    // This also writes the start language to the setting, replacing the one stored before.
    SetLocalisation(start);
  } else if (settings.HasKey(kSettingKey)) {
    const std::string stored = settings.GetString(kSettingKey);
    if (auto language = LanguageNamed(stored)) {
      SetLocalisation(*language);
    } else {
      // A setting naming no language would leave every text blank: English instead.
      engine::Log::Warning("USER_LOCALE '" + stored + "' names no language; using English");
      SetLocalisation(DEFAULT_LANGUAGE);
    }
  } else {
    SetLocalisation(DEFAULT_LANGUAGE);
  }
}

void LocalisationController::OnEnable() {
  UIButtonLocalisation::onLanguageSelectedE.Subscribe(this, &LocalisationController::SetLanguage);
}

void LocalisationController::OnDisable() {
  UIButtonLocalisation::onLanguageSelectedE.Unsubscribe(this, &LocalisationController::SetLanguage);
}

void LocalisationController::OnDestroy() {
  if (instance.Get() == this) instance = nullptr;
}

void LocalisationController::SetLanguage(LANGUAGE language) {
  SetLocalisation(language);
}

// Fills `error` and returns false without touching _localisedTexts, which lets SetLocalisation try
// a second language and still keep the old table if both fail.
bool LocalisationController::LoadTable(LANGUAGE language, std::string& error) {
  const std::string path = "Localisation/" + std::string(NameOf(language));
  std::optional<std::string> text;
  if (engine::Resources::Exists()) text = engine::Resources::Get().LoadText(path);
  if (!text) {
    error = "Text resource does not exist: " + path;
    return false;
  }
  engine::Result<std::unordered_map<std::string, std::string>> table = ParseTable(*text, path);
  if (!table) {
    error = table.error;
    return false;
  }
  _localisedTexts = std::move(table.value);
  return true;
}

// One bad value refuses the whole table: {"A": "x", "B": 3} fails naming B, and A is not kept. An
// empty object passes and gives an empty table, for which GetText then returns the keys
// themselves.
engine::Result<std::unordered_map<std::string, std::string>> LocalisationController::ParseTable(
    std::string_view text, const std::string& path) {
  engine::Result<nlohmann::json> json = engine::ParseJson(text, path);
  if (!json) return engine::Fail(json.error);
  if (!json.value.is_object()) return engine::Fail(path + " is not a JSON object of key to text");
  std::unordered_map<std::string, std::string> table;
  for (const auto& [key, value] : json.value.items()) {
    if (!value.is_string())
      return engine::Fail(path + ": the text of \"" + key + "\" is not a string");
    table.emplace(key, value.get<std::string>());
  }
  return table;
}

// If French cannot be read but English can, the error is logged, English becomes the current
// language and the stored setting, the change is announced, and the result is still false because
// French did not load.
bool LocalisationController::SetLocalisation(LANGUAGE selectedLanguage) {
  std::string error;
  LANGUAGE loaded = selectedLanguage;
  bool ok = LoadTable(selectedLanguage, error);
  if (!ok) {
    engine::Log::Error(error + "; falling back to English");
    // English is not tried twice when it was the language asked for. Returning here leaves the
    // current language, the setting and the reported keys as they were, and raises no event.
    if (selectedLanguage == DEFAULT_LANGUAGE || !LoadTable(DEFAULT_LANGUAGE, error)) {
      if (selectedLanguage != DEFAULT_LANGUAGE) engine::Log::Error(error);
      return false;  // nothing better to show: the previous table stays
    }
    loaded = DEFAULT_LANGUAGE;
  }
  _loaded = true;
  currentLanguage = loaded;
  // Another table may lack other keys, so each load reports its missing keys afresh.
  _reportedKeys.clear();
  engine::SettingsStore& settings = engine::SettingsStore::Default();
  settings.SetString(kSettingKey, std::string(NameOf(loaded)));
  engine::EventLog::Write("language_changed", {{"name", NameOf(loaded)}});
  // Comes last because the texts answer the event at once by reading the table, the loaded flag
  // and the current language.
  OnLanguageChanged();
  return ok;
}

// The event is raised only here, so an override that does not call this leaves the texts on the
// old language.
void LocalisationController::OnLanguageChanged() {
  onLanguageChangedE.Raise();
}

bool LocalisationController::HasText(const std::string& identifier) const {
  return _localisedTexts.contains(identifier);
}

// The reference points into the table or, for a missing key, at the caller's own argument. It must
// not be held past the next language change, nor past the life of a temporary passed as the key.
const std::string& LocalisationController::GetText(const std::string& identifier) {
  auto it = _localisedTexts.find(identifier);
  if (it != _localisedTexts.end()) return it->second;
  if (_reportedKeys.insert(identifier).second) engine::Log::Error("Invalid Key: " + identifier);
  return identifier;
}

// ---- UILocalisedText ----

UILocalisedText* UILocalisedText::Attach(engine::Text& text, std::string key) {
  auto* localised = text.GetSceneObject().AddComponent<UILocalisedText>();
  localised->jsonKey = std::move(key);
  localised->textComponent = &text;
  // An update that ran while the component was being added would have found an empty key and done
  // nothing, so the text is filled here, once key and target are set.
  localised->UpdateLocale();
  return localised;
}

void UILocalisedText::Awake() {
  if (!textComponent) textComponent = GetComponent<engine::Text>();
}

void UILocalisedText::Start() {
  // Covers a text enabled before the controller had loaded its table.
  UpdateLocale();
}

void UILocalisedText::OnEnable() {
  LocalisationController::onLanguageChangedE.Subscribe(this, &UILocalisedText::UpdateLocale);
  // A language chosen while this text was hidden shows as soon as it is shown again.
  UpdateLocale();
}

void UILocalisedText::OnDisable() {
  LocalisationController::onLanguageChangedE.Unsubscribe(this, &UILocalisedText::UpdateLocale);
}

void UILocalisedText::UpdateLocale() {
  if (!autoUpdateText || jsonKey.empty()) return;
  engine::Text* text = textComponent.Get();
  if (!text) return;
  LocalisationController* controller = LocalisationController::instance.Get();
  if (!controller || !controller->Loaded()) return;  // the laid-out text stays
  text->text = controller->GetText(jsonKey);
  // Taken from the language really loaded, so after a fallback the hint is "en" and matches the
  // English text.
  text->language = std::string(ShapingHint(controller->currentLanguage));
}

// ---- UIButtonLocalisation ----

void UIButtonLocalisation::OnButtonPressed() {
  ::UIButton::OnButtonPressed();
  // The event is static, so the button needs no reference to the controller, whose SetLanguage
  // receives it while enabled.
  onLanguageSelectedE.Raise(selectedLanguage);
}

}  // namespace Quillmoor
