/*
 * Lays text out one paragraph at a time, splitting at line feeds. Each code point gets a bidi
 * level, script and face; equal neighbours form runs, which are shaped once to measure advances
 * and then shaped again, cut to each line, to emit glyphs. Indices within a paragraph count code
 * points from its start, and byteOffsets maps them back to source bytes. Glyph positions stay
 * relative to their own line until the closing loops, which need every line, add alignment and
 * baseline. All shaping shares one HarfBuzz buffer, so a result must be read before the next shape
 * call.
 */
#include "engine/text/text_layout.h"

#include <fribidi.h>

#include <algorithm>
#include <cmath>

#include "engine/text/font_library_impl.h"

namespace engine {

namespace {

// A run of characters with one embedding level, one script and one face.
struct Run {
  // The range is half-open: a run holding only character 5 is {5, 6}.
  uint32_t begin = 0;  // code point indices into the paragraph
  uint32_t end = 0;
  FriBidiLevel level = 0;
  hb_script_t script = HB_SCRIPT_COMMON;
  FontFace face = FontFace::Sans;
};

// Decides what is trimmed from a line's end, so it includes the no-break spaces; whether a line
// may break there is left to IsBreakingSpace.
bool IsSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == 0x00A0 || c == 0x3000 || c == 0x200B || c == 0x2009 ||
         c == 0x202F;
}

// A space after which a line may break (no-break spaces excluded).
bool IsBreakingSpace(char32_t c) {
  return IsSpace(c) && c != 0x00A0 && c != 0x202F;
}

// Ideographic scripts break between any two characters (with a few punctuation exceptions).
bool IsIdeographic(char32_t c) {
  // The ranges also cover CJK punctuation and the space U+3000, so the wrapping rule has to
  // exclude spaces and the two punctuation lists itself. Hangul syllables (from U+AC00) lie
  // outside, so purely Korean text wraps at its spaces.
  return (c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3000 && c <= 0x30FF) ||
         (c >= 0x3100 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Closing punctuation and small kana that must not start a line.
bool NoBreakBefore(char32_t c) {
  // The ASCII marks matter after an ideograph, where a break would otherwise be allowed before the
  // comma in "字,".
  static constexpr char32_t kChars[] = {
      U'、', U'。', U'，', U'．', U'！', U'？', U'：', U'；', U'」', U'』', U'）', U'〕',
      U'］', U'｝', U'〉', U'》', U'】', U'ー', U'…',  U'ぁ', U'ぃ', U'ぅ', U'ぇ', U'ぉ',
      U'っ', U'ゃ', U'ゅ', U'ょ', U'ァ', U'ィ', U'ゥ', U'ェ', U'ォ', U'ッ', U'ャ', U'ュ',
      U'ョ', U'!',  U'?',  U'.',  U',',  U':',  U';',  U')',  U']',  U'}'};
  return std::find(std::begin(kChars), std::end(kChars), c) != std::end(kChars);
}

// Opening punctuation that must not end a line.
bool NoBreakAfter(char32_t c) {
  static constexpr char32_t kChars[] = {U'「', U'『', U'（', U'〔', U'［', U'｛',
                                        U'〈', U'《', U'【', U'(',  U'[',  U'{'};
  return std::find(std::begin(kChars), std::end(kChars), c) != std::end(kChars);
}

// Characters that fail this test have no script of their own and borrow one from a neighbour in
// Layout.
bool IsRealScript(hb_script_t s) {
  return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
}

// Decodes UTF-8; malformed sequences become U+FFFD, one per bad byte.
void DecodeUtf8(std::string_view text, std::vector<char32_t>& cps, std::vector<uint32_t>& offsets) {
  cps.clear();
  offsets.clear();
  size_t i = 0;
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < text.size()) {
    const unsigned char b0 = byte(i);
    // These defaults describe a bad byte and are replaced only once a whole sequence has passed
    // every check. Bytes E2 82 41 therefore give U+FFFD, U+FFFD, 'A', because decoding resumes at
    // the very next byte.
    char32_t cp = 0xFFFD;
    size_t length = 1;
    if (b0 < 0x80) {
      cp = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xF4) {
      // C0 and C1 could only start overlong forms, and bytes above F4 would exceed U+10FFFF, so
      // neither reaches this point.
      const size_t need = b0 < 0xE0 ? 2 : (b0 < 0xF0 ? 3 : 4);
      if (i + need <= text.size()) {
        // Keeps the lead byte's payload bits; each continuation byte then adds six. E2 82 AC goes
        // 0x2, 0x82, 0x20AC.
        char32_t value = b0 & (need == 2 ? 0x1F : (need == 3 ? 0x0F : 0x07));
        bool ok = true;
        for (size_t k = 1; k < need; ++k) {
          const unsigned char b = byte(i + k);
          if ((b & 0xC0) != 0x80) {
            ok = false;
            break;
          }
          value = (value << 6) | (b & 0x3F);
        }
        // The smallest value that needs this many bytes. E0 80 AF decodes to 0x2F, below 0x800,
        // and is rejected as overlong.
        const char32_t minimum = need == 2 ? 0x80 : (need == 3 ? 0x800 : 0x10000);
        if (ok && value >= minimum && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
          cp = value;
          length = need;
        }
      }
    }
    cps.push_back(cp);
    offsets.push_back(static_cast<uint32_t>(i));
    i += length;
  }
  // The extra entry lets a line that ends at the end of the text look up its byteEnd like any
  // other.
  offsets.push_back(static_cast<uint32_t>(text.size()));
}

FontFace CjkFaceForLanguage(std::string_view language) {
  const auto starts = [&](std::string_view prefix) {
    return language.size() >= prefix.size() && language.substr(0, prefix.size()) == prefix;
  };
  if (starts("ja")) return FontFace::CjkJapanese;
  if (starts("ko")) return FontFace::CjkKorean;
  // Regions are tested besides the script tag because a tag like "zh-TW" names no script. Plain
  // "zh" and an empty string fall through to Simplified.
  if (starts("zh-Hant") || starts("zh-TW") || starts("zh-HK") || starts("zh-MO")) {
    return FontFace::CjkTraditional;
  }
  return FontFace::CjkSimplified;
}

FontFace FaceForScript(hb_script_t script, FontFace cjkFace) {
  switch (script) {
    case HB_SCRIPT_ARABIC:
      return FontFace::Arabic;
    case HB_SCRIPT_HEBREW:
      return FontFace::Hebrew;
    case HB_SCRIPT_THAI:
      return FontFace::Thai;
    // Kana and Hangul identify their regional face by themselves; Han and Bopomofo do not, so they
    // take the caller's choice.
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA:
      return FontFace::CjkJapanese;
    case HB_SCRIPT_HANGUL:
      return FontFace::CjkKorean;
    case HB_SCRIPT_HAN:
    case HB_SCRIPT_BOPOMOFO:
      return cjkFace;
    default:
      return FontFace::Sans;
  }
}

}  // namespace

// Clearing and resizing keep the vectors' capacity, so memory settles at the longest text seen. A
// shaper has one Scratch, so its Layout calls must not overlap.
struct TextShaper::Scratch {
  std::vector<char32_t> cps;
  std::vector<uint32_t> byteOffsets;  // one per code point, plus the end
  // Per paragraph:
  std::vector<FriBidiCharType> types;
  std::vector<FriBidiBracketType> brackets;
  std::vector<FriBidiLevel> levels;
  std::vector<hb_script_t> scripts;
  std::vector<FontFace> faces;
  std::vector<float> prefix;          // advance width before each code point
  std::vector<uint8_t> clusterStart;  // 1 where a glyph cluster starts
  std::vector<uint8_t> breakBefore;   // 1 where a line may break before the code point
  std::vector<Run> runs;
  // The runs cut to the line being emitted, in visual order once reordered.
  std::vector<Run> pieces;
  std::vector<float> advances;
  hb_buffer_t* buffer = nullptr;

  Scratch() : buffer(hb_buffer_create()) {}
  ~Scratch() { hb_buffer_destroy(buffer); }
};

TextShaper::TextShaper(FontLibrary& fonts) : _fonts(fonts), _scratch(std::make_unique<Scratch>()) {}
// Defined here because unique_ptr needs the complete Scratch type to destroy it, and the header
// only declares it.
TextShaper::~TextShaper() = default;

TextLayout TextShaper::Layout(std::string_view utf8, const TextLayoutOptions& options) {
  TextLayout layout;
  Layout(utf8, options, layout);
  return layout;
}

void TextShaper::Layout(std::string_view utf8, const TextLayoutOptions& options, TextLayout& out) {
  Scratch& s = *_scratch;
  FontLibrary::Impl& fonts = _fonts.Internal();
  // The comparison is also false for NaN, so that too becomes 1 pixel.
  const float size = options.pixelSize > 0 ? options.pixelSize : 1.0f;
  out.glyphs.clear();
  out.lines.clear();
  out.pixelSize = size;
  out.missingGlyphs = 0;
  out.size = {};

  DecodeUtf8(utf8, s.cps, s.byteOffsets);
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  const hb_language_t language = options.language.empty()
                                     ? HB_LANGUAGE_INVALID
                                     : hb_language_from_string(options.language.c_str(), -1);
  const FontMetrics baseMetrics = _fonts.Metrics(FontFace::Sans, size);

  // Shapes code points [begin, end) of the paragraph with its whole text as context.
  const auto shape = [&](const char32_t* text, uint32_t length, const Run& run) {
    hb_buffer_clear_contents(s.buffer);
    // Passing the paragraph with an offset and length makes HarfBuzz number clusters from the
    // paragraph's start, not the run's, so they index advances, clusterStart and byteOffsets
    // directly.
    hb_buffer_add_utf32(s.buffer, reinterpret_cast<const uint32_t*>(text), static_cast<int>(length),
                        run.begin, static_cast<int>(run.end - run.begin));
    // Odd levels are right-to-left. HarfBuzz returns such glyphs already in visual order, so
    // emitLine can always append from left to right.
    hb_buffer_set_direction(s.buffer, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(s.buffer, run.script);
    if (language != HB_LANGUAGE_INVALID) hb_buffer_set_language(s.buffer, language);
    // Fills only properties still unset: direction and script stand, and the language falls back
    // to the process default when there was no hint.
    hb_buffer_guess_segment_properties(s.buffer);
    hb_shape(fonts.HbFont(run.face, size), s.buffer, nullptr, 0);
  };

  size_t paragraphStart = 0;
  const size_t total = s.cps.size();
  // The test is <=, so empty text gives one empty line and "a\n" gives two lines, the second
  // empty.
  while (paragraphStart <= total) {
    size_t paragraphEnd = paragraphStart;
    while (paragraphEnd < total && s.cps[paragraphEnd] != U'\n')
      ++paragraphEnd;
    size_t contentEnd = paragraphEnd;
    if (contentEnd > paragraphStart && s.cps[contentEnd - 1] == U'\r') --contentEnd;
    const auto n = static_cast<uint32_t>(contentEnd - paragraphStart);
    const char32_t* text = s.cps.data() + paragraphStart;

    // Bidi levels of the logical text (no visual reordering of the characters themselves).
    s.types.resize(n);
    s.brackets.resize(n);
    s.levels.resize(n);
    // Works both ways: it carries the requested direction in and FriBidi's resolved direction out,
    // which paragraphRtl then reads.
    FriBidiParType baseDirection = FRIBIDI_PAR_ON;
    if (options.direction == TextDirection::LeftToRight) baseDirection = FRIBIDI_PAR_LTR;
    if (options.direction == TextDirection::RightToLeft) baseDirection = FRIBIDI_PAR_RTL;
    if (n > 0) {
      const auto* fribidiText = reinterpret_cast<const FriBidiChar*>(text);
      fribidi_get_bidi_types(fribidiText, static_cast<FriBidiStrIndex>(n), s.types.data());
      fribidi_get_bracket_types(fribidiText, static_cast<FriBidiStrIndex>(n), s.types.data(),
                                s.brackets.data());
      // The call returns the highest level plus one, so 0 means failure; every run is then shaped
      // left to right.
      if (fribidi_get_par_embedding_levels_ex(s.types.data(), s.brackets.data(),
                                              static_cast<FriBidiStrIndex>(n), &baseDirection,
                                              s.levels.data()) == 0) {
        std::fill(s.levels.begin(), s.levels.end(), FriBidiLevel{0});
      }
    } else if (baseDirection == FRIBIDI_PAR_ON) {
      baseDirection = FRIBIDI_PAR_LTR;
    }
    const bool paragraphRtl = FRIBIDI_IS_RTL(baseDirection);

    // Scripts: neutral characters take the script of the text before them (or after, at the
    // start), so spaces and punctuation stay inside their word's run.
    s.scripts.resize(n);
    bool hasKana = false, hasHangul = false;
    for (uint32_t i = 0; i < n; ++i) {
      s.scripts[i] = hb_unicode_script(unicode, text[i]);
      hasKana |= s.scripts[i] == HB_SCRIPT_HIRAGANA || s.scripts[i] == HB_SCRIPT_KATAKANA;
      hasHangul |= s.scripts[i] == HB_SCRIPT_HANGUL;
    }
    hb_script_t last = HB_SCRIPT_INVALID;
    for (uint32_t i = 0; i < n; ++i) {
      if (IsRealScript(s.scripts[i])) {
        last = s.scripts[i];
      } else if (last != HB_SCRIPT_INVALID) {
        s.scripts[i] = last;
      }
    }
    // After the forward pass only neutrals at the start are unresolved, and walking backwards
    // gives them the first real script. A paragraph such as "123" has none and becomes Latin.
    hb_script_t next = HB_SCRIPT_LATIN;
    for (uint32_t i = n; i-- > 0;) {
      if (IsRealScript(s.scripts[i])) {
        next = s.scripts[i];
      } else {
        s.scripts[i] = next;
      }
    }

    // Faces, with fallback to any face that has the character.
    FontFace cjkFace = CjkFaceForLanguage(options.language);
    // The guess is made per paragraph, so the same Han character can get different faces in two
    // paragraphs. Kana win when Hangul is present as well.
    if (options.language.empty()) {
      if (hasKana)
        cjkFace = FontFace::CjkJapanese;
      else if (hasHangul)
        cjkFace = FontFace::CjkKorean;
    }
    const FontFace fallbacks[] = {FontFace::Sans,   cjkFace,        FontFace::Arabic,
                                  FontFace::Hebrew, FontFace::Thai, FontFace::CjkJapanese};
    s.faces.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      FontFace face = FaceForScript(s.scripts[i], cjkFace);
      const char32_t c = text[i];
      // Controls and joiners are handled by the shaper whatever the face.
      const bool invisible =
          c < 0x20 || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E);
      if (!invisible && !_fonts.HasCodepoint(face, c)) {
        // The first face that has the character wins. If none does, the script's own face stays,
        // shaping yields glyph 0 and missingGlyphs counts it.
        for (FontFace candidate : fallbacks) {
          if (_fonts.HasCodepoint(candidate, c)) {
            face = candidate;
            break;
          }
        }
      }
      s.faces[i] = face;
    }
    // Marks follow the face of their base character, so a cluster is never split.
    for (uint32_t i = 1; i < n; ++i) {
      const auto category = hb_unicode_general_category(unicode, text[i]);
      const bool mark = category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
                        category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
                        category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
      // Going left to right lets a second mark inherit the base's face through the first. A mark
      // the base's face lacks keeps its own.
      if (mark && _fonts.HasCodepoint(s.faces[i - 1], text[i])) s.faces[i] = s.faces[i - 1];
    }

    // Runs of one level, script and face.
    s.runs.clear();
    // The runs cover the paragraph in logical order without gaps, which emitLine relies on. Levels
    // are compared, not just directions, because reordering needs them.
    for (uint32_t i = 0; i < n; ++i) {
      if (s.runs.empty() || s.runs.back().level != s.levels[i] ||
          s.runs.back().script != s.scripts[i] || s.runs.back().face != s.faces[i]) {
        s.runs.push_back({i, i + 1, s.levels[i], s.scripts[i], s.faces[i]});
      } else {
        s.runs.back().end = i + 1;
      }
    }

    // Advance of every code point (a cluster's advance on its first character) for wrapping.
    s.advances.assign(n, 0.0f);
    s.clusterStart.assign(n + 1, 0);
    s.clusterStart[n] = 1;
    for (const Run& run : s.runs) {
      shape(text, n, run);
      unsigned count = 0;
      const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(s.buffer, &count);
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(s.buffer, &count);
      for (unsigned g = 0; g < count; ++g) {
        // Positions are in 1/64 pixel. If "ffi" becomes one glyph with an advance of 1152, the
        // advances are 18, 0, 0 and only the first character is marked as a cluster start.
        s.advances[info[g].cluster] += static_cast<float>(pos[g].x_advance) / 64.0f;
        s.clusterStart[info[g].cluster] = 1;
      }
    }
    // The width of [a, b) is prefix[b] - prefix[a]. These sums only choose the breaks; a line's
    // final width comes from shaping its pieces.
    s.prefix.resize(n + 1);
    s.prefix[0] = 0;
    for (uint32_t i = 0; i < n; ++i)
      s.prefix[i + 1] = s.prefix[i] + s.advances[i];

    s.breakBefore.assign(n + 1, 0);
    // Stops the search for the next candidate at the paragraph's end.
    s.breakBefore[n] = 1;
    for (uint32_t i = 1; i < n; ++i) {
      if (!s.clusterStart[i]) continue;
      const char32_t before = text[i - 1], c = text[i];
      // Only the last of several spaces offers a break: "ab  cd" may break before 'c', so both
      // spaces stay with the first line.
      if (IsBreakingSpace(before) && !IsSpace(c)) {
        s.breakBefore[i] = 1;
      } else if ((IsIdeographic(before) || IsIdeographic(c)) && !IsSpace(c) && !IsSpace(before) &&
                 !NoBreakBefore(c) && !NoBreakAfter(before)) {
        // One ideograph on either side is enough, so "A日" may split. "日本。" may split before 本 but
        // not before 。.
        s.breakBefore[i] = 1;
      }
    }

    const auto trimmedEnd = [&](uint32_t begin, uint32_t end) {
      while (end > begin && IsSpace(text[end - 1]))
        --end;
      return end;
    };
    // Trailing spaces cost nothing, so they never push a word onto the next line; a range of only
    // spaces measures 0.
    const auto widthOf = [&](uint32_t begin, uint32_t end) {
      return s.prefix[trimmedEnd(begin, end)] - s.prefix[begin];
    };

    // Greedy wrapping over the break opportunities; a word wider than the line is broken at
    // cluster boundaries.
    const bool wrap = options.maxWidth > 0;
    uint32_t lineBegin = 0;
    const auto emitLine = [&](uint32_t begin, uint32_t end) {
      // Trailing spaces go before reordering, or mixed-direction text could move them into the
      // middle of the line. The line's byte range still includes them.
      const uint32_t visibleEnd = trimmedEnd(begin, end);
      s.pieces.clear();
      for (const Run& run : s.runs) {
        const uint32_t a = std::max(run.begin, begin), b = std::min(run.end, visibleEnd);
        if (a < b) s.pieces.push_back({a, b, run.level, run.script, run.face});
      }
      // Rule L2 of the bidi algorithm on whole runs: from the highest level down to the lowest
      // odd level, reverse every sequence of runs at that level or above.
      FriBidiLevel highest = 0, lowestOdd = 127;
      for (const Run& piece : s.pieces) {
        highest = std::max(highest, piece.level);
        if (piece.level & 1) lowestOdd = std::min(lowestOdd, piece.level);
      }
      // With levels 0 1 2 2 1 for A B C D E, level 2 gives A B D C E and level 1 gives A E C D B,
      // so C and D read left to right again. Without an odd level lowestOdd stays 127 and nothing
      // is reversed.
      for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t i = 0; i < s.pieces.size();) {
          if (s.pieces[i].level < level) {
            ++i;
            continue;
          }
          size_t j = i;
          while (j < s.pieces.size() && s.pieces[j].level >= level)
            ++j;
          std::reverse(s.pieces.begin() + static_cast<ptrdiff_t>(i),
                       s.pieces.begin() + static_cast<ptrdiff_t>(j));
          i = j;
        }
      }

      TextLine line;
      line.firstGlyph = static_cast<uint32_t>(out.glyphs.size());
      line.byteBegin = s.byteOffsets[paragraphStart + begin];
      line.byteEnd = s.byteOffsets[paragraphStart + end];
      line.rightToLeft = paragraphRtl;
      line.ascender = baseMetrics.ascender;
      line.descender = baseMetrics.descender;
      float pen = 0;
      for (const Run& piece : s.pieces) {
        shape(text, n, piece);
        hb_font_t* font = fonts.HbFont(piece.face, size);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(s.buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(s.buffer, &count);
        for (unsigned g = 0; g < count; ++g) {
          PositionedGlyph glyph;
          glyph.face = piece.face;
          glyph.glyph = info[g].codepoint;
          // HarfBuzz's y grows upwards and the layout's downwards, hence the minus signs. Until
          // the baseline is added, y holds only the glyph's own offset.
          glyph.position = {pen + static_cast<float>(pos[g].x_offset) / 64.0f,
                            -static_cast<float>(pos[g].y_offset) / 64.0f};
          glyph.advance = static_cast<float>(pos[g].x_advance) / 64.0f;
          glyph.cluster = s.byteOffsets[paragraphStart + info[g].cluster];
          glyph.rightToLeft = (piece.level & 1) != 0;
          if (glyph.glyph == 0) ++out.missingGlyphs;
          // The line is as tall as Noto Sans, or as its tallest ink if that reaches further
          // (stacked Arabic or Thai marks). Fonts' own line metrics would space Arabic twice
          // as far apart as Latin.
          hb_glyph_extents_t extents{};
          if (hb_font_get_glyph_extents(font, glyph.glyph, &extents)) {
            // y_bearing is the ink's top above the baseline and height is negative: 1280 and -1600
            // give a top of 20 and a bottom of 20 - 25 = -5.
            const float top = static_cast<float>(extents.y_bearing + pos[g].y_offset) / 64.0f;
            line.ascender = std::max(line.ascender, top);
            line.descender =
                std::min(line.descender, top + static_cast<float>(extents.height) / 64.0f);
          }
          pen += glyph.advance;
          out.glyphs.push_back(glyph);
        }
      }
      line.glyphCount = static_cast<uint32_t>(out.glyphs.size()) - line.firstGlyph;
      line.width = pen;
      out.lines.push_back(line);
    };

    // Handled apart because the wrapping loop would emit nothing for an empty paragraph.
    if (n == 0) {
      emitLine(0, 0);
    } else if (!wrap) {
      emitLine(0, n);
    } else {
      // lastGood is the furthest break that fits, or lineBegin if none does; candidate is the next
      // one to test. With 40 px words, 10 px spaces and a maxWidth of 100, "aaa bbb ccc" fits at 4
      // (40) and 8 (90) but not at 11 (140), so the line ends at 8.
      uint32_t lastGood = 0;
      uint32_t candidate = 1;
      while (lineBegin < n) {
        while (candidate <= n && !s.breakBefore[candidate])
          ++candidate;
        if (widthOf(lineBegin, candidate) <= options.maxWidth) {
          lastGood = candidate;
          if (candidate == n) {
            emitLine(lineBegin, n);
            break;
          }
          ++candidate;
          continue;
        }
        if (lastGood > lineBegin) {
          emitLine(lineBegin, lastGood);
          lineBegin = lastGood;
        } else {
          // Emergency break: as many whole clusters as fit, at least one.
          uint32_t q = lineBegin + 1;
          // Takes one cluster even if it is wider than maxWidth; otherwise lineBegin would not
          // advance and the loop would never end.
          while (q < candidate && !s.clusterStart[q])
            ++q;
          // Stops short of candidate, already known to be too wide. With 10 px letters and a
          // maxWidth of 35, q ends at 3.
          for (uint32_t k = q + 1; k < candidate; ++k) {
            if (s.clusterStart[k] && widthOf(lineBegin, k) <= options.maxWidth) q = k;
          }
          emitLine(lineBegin, q);
          lineBegin = q;
        }
        // Earlier break points are tested again because widths now count from the new line's
        // start.
        lastGood = lineBegin;
        candidate = lineBegin + 1;
      }
    }
    paragraphStart = paragraphEnd + 1;
    if (paragraphEnd >= total) break;
  }

  // Every line of a layout gets the same height (the tallest line's), so lines stay evenly
  // spaced whatever script each holds.
  float ascender = baseMetrics.ascender, descender = baseMetrics.descender;
  for (const TextLine& line : out.lines) {
    ascender = std::max(ascender, line.ascender);
    descender = std::min(descender, line.descender);
  }
  // descender is negative, so subtracting it adds. Rounding up comes before the spacing: 25.7 +
  // 7.1 with no gap gives 33, or 49.5 at a spacing of 1.5.
  const float lineHeight =
      std::ceil(ascender - descender + baseMetrics.lineGap) * std::max(options.lineSpacing, 0.0f);
  float y = 0;
  for (TextLine& line : out.lines) {
    line.ascender = ascender;
    line.descender = descender;
    // Only the baseline is rounded, not y, so errors do not build up: steps of 49.5 from 25.7 give
    // 26, 75, 125.
    line.baseline = std::round(y + ascender);
    y += lineHeight;
  }

  // Alignment within the box: the wrap width, or the widest line.
  float boxWidth = options.maxWidth > 0 ? options.maxWidth : 0.0f;
  // A single cluster wider than maxWidth widens the box, so alignment offsets do not turn
  // negative.
  for (const TextLine& line : out.lines)
    boxWidth = std::max(boxWidth, line.width);
  for (TextLine& line : out.lines) {
    switch (options.align) {
      case TextAlign::Left:
        line.left = 0;
        break;
      case TextAlign::Center:
        line.left = std::round((boxWidth - line.width) * 0.5f);
        break;
      case TextAlign::Right:
        line.left = boxWidth - line.width;
        break;
    }
    // Each glyph belongs to exactly one line, so it is shifted once.
    for (uint32_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) {
      out.glyphs[g].position.x += line.left;
      out.glyphs[g].position.y += line.baseline;
    }
  }
  out.size = {boxWidth, y};
}

}  // namespace engine
