#pragma once
// Localisation: the interface texts in twenty languages. LocalisationController loads one
// language's table (the text resource "Localisation/<Name>", a JSON object of key to text),
// answers look-ups by key and announces a change of language; every translated text carries
// a UILocalisedText that looks its key up when it starts and at each change. The chosen
// language is stored in the setting "USER_LOCALE" at each change (and kept across scenes:
// the first controller survives scene loads).
//
// A key missing from the table shows the key itself and logs "Invalid Key: KEY" once per key;
// a missing or broken table falls back to English with a log line. Writes language_changed.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/result.h"
#include "engine/ui/text.h"
#include "ui/ui_button.h"

namespace Quillmoor {

enum class LANGUAGE : int32_t {
  Arabic,
  Chinese,
  Dutch,
  English,
  French,
  Filipino,
  German,
  Hebrew,
  Indonesian,
  Italian,
  Japanese,
  Korean,
  Malay,
  Polish,
  Portuguese,
  Russian,
  Spanish,
  Swedish,
  Thai,
  Turkish
};
inline constexpr int kLanguageCount = 20;
std::string_view NameOf(LANGUAGE language);
/// The language with exactly this name (case-sensitive).
std::optional<LANGUAGE> LanguageNamed(std::string_view name);
/// The language written right to left.
bool IsRightToLeft(LANGUAGE language);
/// The shaping hint for the text module ("ja", "zh-Hans", ...).
std::string_view ShapingHint(LANGUAGE language);
/// The language's name in itself, for the language buttons.
std::string_view NativeName(LANGUAGE language);

class LocalisationController : public engine::Component {
  BRAKKON_COMPONENT(LocalisationController)

 public:
  static inline engine::Ref<LocalisationController> instance;
  static inline engine::Event<> onLanguageChangedE;
  /// A language to start with instead of the stored one (the command line's --language);
  /// taken by the first controller, so a later scene keeps the language chosen since.
  static inline std::optional<LANGUAGE> startLanguage;
  static constexpr LANGUAGE DEFAULT_LANGUAGE = LANGUAGE::English;

  LANGUAGE currentLanguage = LANGUAGE::English;
  bool Loaded() const { return _loaded; }

  /// Loads the language's table; a missing or broken one falls back to English (and, when
  /// English itself cannot be read, keeps what was loaded). Returns whether `language` loaded.
  bool SetLocalisation(LANGUAGE selectedLanguage);
  /// The text under `identifier`; the key itself when the table lacks it.
  const std::string& GetText(const std::string& identifier);
  /// Whether the loaded table has the key.
  bool HasText(const std::string& identifier) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  /// A language table read from `text` (the file `path`, for messages): a JSON object of key
  /// to text. Anything else is an error naming the file and, where it is one, the key.
  static engine::Result<std::unordered_map<std::string, std::string>> ParseTable(
      std::string_view text, const std::string& path);

 private:
  virtual void OnLanguageChanged();
  void SetLanguage(LANGUAGE language);
  bool LoadTable(LANGUAGE language, std::string& error);

  std::unordered_map<std::string, std::string> _localisedTexts;
  std::unordered_set<std::string> _reportedKeys;
  bool _loaded = false;
};

/// A translated text: the Text on the same object takes the text of `jsonKey`.
class UILocalisedText : public engine::Component {
  BRAKKON_COMPONENT(UILocalisedText)

 public:
  std::string jsonKey;
  bool autoUpdateText = true;
  engine::Ref<engine::Text> textComponent;

  template <class F>
  static void DeclareFields(F& f) {
    f("jsonKey", &UILocalisedText::jsonKey);
    f("autoUpdateText", &UILocalisedText::autoUpdateText);
  }
  void UpdateLocale();
  /// Puts a translated text on `text`'s object with this key, and fills it at once.
  static UILocalisedText* Attach(engine::Text& text, std::string key);

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
};

class UIButtonLocalisation : public ::UIButton {
  BRAKKON_COMPONENT(UIButtonLocalisation)

 public:
  static inline engine::Event<LANGUAGE> onLanguageSelectedE;
  LANGUAGE selectedLanguage = LANGUAGE::English;
  void OnButtonPressed() override;
};

}  // namespace Quillmoor

template <>
struct engine::EnumNames<Quillmoor::LANGUAGE> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 20> kNames = {
      "Arabic",     "Chinese",    "Dutch",   "English",  "French", "Filipino", "German",
      "Hebrew",     "Indonesian", "Italian", "Japanese", "Korean", "Malay",    "Polish",
      "Portuguese", "Russian",    "Spanish", "Swedish",  "Thai",   "Turkish"};
  static constexpr std::array<Quillmoor::LANGUAGE, 20> kValues = {
      Quillmoor::LANGUAGE::Arabic,  Quillmoor::LANGUAGE::Chinese,  Quillmoor::LANGUAGE::Dutch,
      Quillmoor::LANGUAGE::English, Quillmoor::LANGUAGE::French,   Quillmoor::LANGUAGE::Filipino,
      Quillmoor::LANGUAGE::German,  Quillmoor::LANGUAGE::Hebrew,   Quillmoor::LANGUAGE::Indonesian,
      Quillmoor::LANGUAGE::Italian, Quillmoor::LANGUAGE::Japanese, Quillmoor::LANGUAGE::Korean,
      Quillmoor::LANGUAGE::Malay,   Quillmoor::LANGUAGE::Polish,   Quillmoor::LANGUAGE::Portuguese,
      Quillmoor::LANGUAGE::Russian, Quillmoor::LANGUAGE::Spanish,  Quillmoor::LANGUAGE::Swedish,
      Quillmoor::LANGUAGE::Thai,    Quillmoor::LANGUAGE::Turkish};
};
