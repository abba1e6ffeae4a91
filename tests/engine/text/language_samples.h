/*
 * A compile-time table that drives the per-language tests. The layout tests make one case of each
 * row, and the picture test draws one band of its image per row. A row gives both the input, as
 * text and tag, and the expected direction.
 */
#pragma once
// One interface line in each of the game's twenty languages, with the language tag the text
// module takes as its hint.

#include <string_view>

namespace engine::test {

struct LanguageSample {
  // Used as the suffix of a test name, so letters only and no duplicates.
  std::string_view name;
  std::string_view tag;
  // Must stay free of line breaks, since the tests expect one line without a width limit, yet be
  // long enough to wrap at 160 pixels.
  std::string_view text;
  bool rightToLeft;
};

// The Arabic row ends in digits and the Hebrew row in a Latin word, so both mix directions within
// one line.
inline constexpr LanguageSample kLanguageSamples[] = {
    {"Arabic", "ar", "اختر غرفة للعب، ثم حطّمها 24", true},
    {"Chinese", "zh-Hans", "选择一个房间，然后把它砸碎！", false},
    {"Dutch", "nl", "Kies een kamer en sla alles kapot", false},
    {"English", "en", "Choose a room and wreck it", false},
    {"French", "fr", "Choisissez une pièce et détruisez-la", false},
    {"Filipino", "fil", "Pumili ng silid at sirain ito", false},
    {"German", "de", "Wähle einen Raum und zerstöre ihn", false},
    {"Hebrew", "he", "בחר חדר ושבור הכול ב-Brakkon", true},
    {"Indonesian", "id", "Pilih ruangan lalu hancurkan", false},
    {"Italian", "it", "Scegli una stanza e distruggila", false},
    {"Japanese", "ja", "部屋を選んで、全部こわそう！", false},
    {"Korean", "ko", "방을 선택하고 모두 부수세요", false},
    {"Malay", "ms", "Pilih bilik dan musnahkannya", false},
    {"Polish", "pl", "Wybierz pokój i zniszcz go żółwiem", false},
    {"Portuguese", "pt", "Escolha uma sala e destrua-a já", false},
    {"Russian", "ru", "Выберите комнату и разрушьте её", false},
    {"Spanish", "es", "Elige una habitación y destrúyela", false},
    {"Swedish", "sv", "Välj ett rum och förstör det", false},
    {"Thai", "th", "เลือกห้องแล้วทำลายมันให้หมด", false},
    {"Turkish", "tr", "Bir oda seç ve onu yık, şimdi", false},
};

}  // namespace engine::test
