/*
 * Checks the font library first against the fonts installed on the machine, then against temporary
 * trees where fonts are absent or damaged. The tests of the first kind share the fixture's one
 * library. The others fill a truetype and an opentype folder with symlinks to the real files, pass
 * the two paths to Create, and check both the returned pointer and the error text. Each tree is
 * deleted before it is built as well as afterwards, because create_symlink fails on a link left by
 * an earlier run.
 */
#include "engine/text/font_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/engine/text/text_fixture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A mix-up between the faces of the collection would still draw Han characters, only in another
// region's shapes, so the family name is compared instead of coverage.
TEST(FontLibrary, CjkCollectionFacesAreTheFourRegions) {
  FontLibrary& fonts = test::SystemFonts();
  EXPECT_EQ(fonts.FamilyName(FontFace::CjkJapanese), "Noto Sans CJK JP");
  EXPECT_EQ(fonts.FamilyName(FontFace::CjkKorean), "Noto Sans CJK KR");
  EXPECT_EQ(fonts.FamilyName(FontFace::CjkSimplified), "Noto Sans CJK SC");
  EXPECT_EQ(fonts.FamilyName(FontFace::CjkTraditional), "Noto Sans CJK TC");
  EXPECT_EQ(fonts.FamilyName(FontFace::Arabic), "Noto Sans Arabic");
}

TEST(FontLibrary, FacesCoverTheirScripts) {
  FontLibrary& fonts = test::SystemFonts();
  EXPECT_TRUE(fonts.HasCodepoint(FontFace::Sans, U'ж'));
  EXPECT_TRUE(fonts.HasCodepoint(FontFace::Arabic, U'ب'));
  EXPECT_TRUE(fonts.HasCodepoint(FontFace::Hebrew, U'ש'));
  EXPECT_TRUE(fonts.HasCodepoint(FontFace::Thai, U'ก'));
  EXPECT_TRUE(fonts.HasCodepoint(FontFace::CjkKorean, U'한'));
  // Without a negative case, a HasCodepoint that answered yes to everything would pass.
  EXPECT_FALSE(fonts.HasCodepoint(FontFace::Sans, U'한'));
  const FontMetrics metrics = fonts.Metrics(FontFace::Sans, 32);
  EXPECT_GT(metrics.ascender, 20);
  // The descender is signed, below zero for the part under the baseline; the line box checks in
  // the layout tests subtract it on that basis.
  EXPECT_LT(metrics.descender, 0);
}

struct MissingCase {
  // Names both the temporary folder and the test case, so it must be unique and made of characters
  // a test name allows.
  const char* label;
  bool removeCore;
  bool removeCjk;
  // The two mentions flags say which package names the error must hold, and together whether
  // Create must fail at all.
  bool mentionsCore;
  bool mentionsCjk;
};

class FontLibraryMissing : public ::testing::TestWithParam<MissingCase> {};

// Copies (or links) the real fonts into a temporary tree and leaves out what the case removes.
TEST_P(FontLibraryMissing, ErrorNamesThePackage) {
  const MissingCase& c = GetParam();
  const fs::path root = fs::path(::testing::TempDir()) / (std::string("fonts_") + c.label);
  fs::remove_all(root);
  fs::create_directories(root / "truetype");
  fs::create_directories(root / "opentype");
  // Default options carry the installed font folders; they serve only as link targets here.
  FontLibraryOptions real;
  if (!c.removeCore) {
    for (const char* file : {"NotoSans-Regular.ttf", "NotoSansArabic-Regular.ttf",
                             "NotoSansHebrew-Regular.ttf", "NotoSansThai-Regular.ttf"}) {
      fs::create_symlink(fs::path(real.truetypeDir) / file, root / "truetype" / file);
    }
  }
  if (!c.removeCjk) {
    fs::create_symlink(fs::path(real.opentypeDir) / "NotoSansCJK-Regular.ttc",
                       root / "opentype" / "NotoSansCJK-Regular.ttc");
  }
  FontLibraryOptions options;
  options.truetypeDir = (root / "truetype").string();
  options.opentypeDir = (root / "opentype").string();
  std::string error;
  auto fonts = FontLibrary::Create(options, error);
  // Null is expected exactly when some package is missing. For "none" both flags are false, so a
  // library must come back and the error may name neither package; for "both" the one message must
  // name the two, so Create cannot stop at the first gap.
  EXPECT_EQ(fonts == nullptr, c.mentionsCore || c.mentionsCjk);
  EXPECT_EQ(error.find("fonts-noto-core") != std::string::npos, c.mentionsCore) << error;
  EXPECT_EQ(error.find("fonts-noto-cjk") != std::string::npos, c.mentionsCjk) << error;
  if (c.mentionsCjk) {
    EXPECT_NE(error.find("NotoSansCJK-Regular.ttc"), std::string::npos);
  }
  // remove_all deletes the symlinks themselves and does not follow them, so the installed fonts
  // stay.
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Cases, FontLibraryMissing,
                         ::testing::Values(MissingCase{"none", false, false, false, false},
                                           MissingCase{"core", true, false, true, false},
                                           MissingCase{"cjk", false, true, false, true},
                                           MissingCase{"both", true, true, true, true}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST(FontLibrary, DamagedFontFileIsAnErrorNotACrash) {
  const fs::path root = fs::path(::testing::TempDir()) / "fonts_damaged";
  fs::remove_all(root);
  fs::create_directories(root / "truetype");
  fs::create_directories(root / "opentype");
  FontLibraryOptions real;
  for (const char* file :
       {"NotoSans-Regular.ttf", "NotoSansArabic-Regular.ttf", "NotoSansHebrew-Regular.ttf"}) {
    fs::create_symlink(fs::path(real.truetypeDir) / file, root / "truetype" / file);
  }
  // The temporary stream is closed at the end of this statement, so the bytes are on disk before
  // Create opens the file.
  std::ofstream(root / "truetype" / "NotoSansThai-Regular.ttf") << "not a font";
  fs::create_symlink(fs::path(real.opentypeDir) / "NotoSansCJK-Regular.ttc",
                     root / "opentype" / "NotoSansCJK-Regular.ttc");
  FontLibraryOptions options;
  options.truetypeDir = (root / "truetype").string();
  options.opentypeDir = (root / "opentype").string();
  std::string error;
  EXPECT_EQ(FontLibrary::Create(options, error), nullptr);
  EXPECT_NE(error.find("NotoSansThai-Regular.ttf"), std::string::npos) << error;
  // A file that exists but cannot be read must lead to the same package hint as a missing one.
  EXPECT_NE(error.find("fonts-noto-core"), std::string::npos) << error;
  fs::remove_all(root);
}

}  // namespace
}  // namespace engine
