// The build room: its palette and category filter, placing objects on surfaces, and the
// saved layout (round trip, damaged files, templates that are gone, a failed write).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "characters/character.h"
#include "characters/character_types.h"
#include "destruction/destruction_types.h"
#include "engine/animation/animator.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/type_info.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_components.h"
#include "engine/render/render_components.h"
#include "engine/storage/data_folder.h"
#include "engine/testing/event_log_capture.h"
#include "engine/testing/test_world.h"
#include "engine/ui/ui_system.h"
#include "platform/camera_shake/camera_shaker.h"
#include "services/build_room_file.h"
#include "services/service_types.h"
#include "tests/support/game_types.h"
#include "tests/support/test_files.h"
#include "ui/ui_types.h"
#include "weapons/weapon_types.h"
#include "world/build_controller.h"
#include "world/build_palette.h"
#include "world/build_placement.h"
#include "world/room.h"
#include "world/room_controller.h"
#include "world/world_types.h"

namespace Brakkon::test {
namespace {

namespace fs = std::filesystem;
using engine::Bounds;
using engine::Vec3;
using engine::testing::TestWorld;

// Reads the bytes unchanged, so a file can be compared exactly with what was written. A missing
// file and an empty one both give an empty string; tests that need to tell them apart ask
// fs::exists.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const fs::path& file, const std::string& text) {
  // Replaces what was there. The temporary stream is closed at the end of the statement, so the
  // text can be read back at once.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

/// Collects the warning and error lines logged while it lives.
class LogLines {
 public:
  // Registers this object's address with the process-wide log, so it must stay in place while it
  // lives. There is one sink: a second LogLines takes over from the first, and its destructor
  // leaves none, so their lifetimes should not overlap.
  LogLines() { engine::Log::SetSink(&LogLines::Take, this); }
  ~LogLines() { engine::Log::SetSink(nullptr, nullptr); }
  // Counts lines that contain the text; a line that has it twice counts once.
  size_t Count(const std::string& part) const {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(part) != std::string::npos;
    }));
  }
  std::vector<std::string> lines;

 private:
  // Static because the log takes a plain function; `user` is the pointer given to SetSink. The
  // comparison relies on the levels being declared in rising order of severity.
  static void Take(engine::Log::Level level, std::string_view line, void* user) {
    if (level >= engine::Log::Level::Warning)
      static_cast<LogLines*>(user)->lines.emplace_back(line);
  }
};

// ---- The palette ----

std::vector<PlaceableObject> ShippedPalette() {
  const std::string text = ReadText(fs::path(BRAKKON_SOURCE_ASSETS) / "UI/BuildPalette.json");
  auto palette = ParsePalette(text, "UI/BuildPalette");
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns one.
  EXPECT_TRUE(palette) << palette.error;
  return palette.value;
}

TEST(BuildPaletteTest, TheFilterShowsOneCategoryInPaletteOrder) {
  const std::vector<PlaceableObject> palette = {
      {"Props/A/Table", "Table", PlaceableObjectTypes::Furniture},
      {"Props/A/Barrel", "Barrel", PlaceableObjectTypes::Explosives},
      {"Props/A/Chair", "Chair", PlaceableObjectTypes::Furniture},
      {"Props/A/Vase", "Vase", PlaceableObjectTypes::Ceramics},
  };
  struct Case {
    PlaceableObjectTypes category;
    // Positions in the full palette, not copies of the entries: Furniture gives {0, 2}, skipping
    // the barrel between them. The controller's selection can thus keep using one numbering
    // whichever category is shown. A category without entries gives an empty list.
    std::vector<size_t> shown;
  } cases[] = {
      {PlaceableObjectTypes::Furniture, {0, 2}},
      {PlaceableObjectTypes::Explosives, {1}},
      {PlaceableObjectTypes::Ceramics, {3}},
      {PlaceableObjectTypes::Dummies, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FilterPalette(palette, c.category), c.shown) << NameOf(c.category);
}

TEST(BuildPaletteTest, TheArrowsWrapAtBothEnds) {
  // Furniture is the first category and Dummies the last, so these two checks cover both ends.
  EXPECT_EQ(PreviousCategory(PlaceableObjectTypes::Furniture), PlaceableObjectTypes::Dummies);
  EXPECT_EQ(NextCategory(PlaceableObjectTypes::Dummies), PlaceableObjectTypes::Furniture);
  // Six steps either way come back.
  PlaceableObjectTypes left = PlaceableObjectTypes::Glass, right = left;
  // Starting from a category in the middle, a full round in either direction passes the wrap once.
  // The two walks share the loop but go opposite ways.
  for (int i = 0; i < kPlaceableObjectTypeCount; ++i)
    left = PreviousCategory(left), right = NextCategory(right);
  EXPECT_EQ(left, PlaceableObjectTypes::Glass);
  EXPECT_EQ(right, PlaceableObjectTypes::Glass);
}

TEST(BuildPaletteTest, ABrokenListIsAClearError) {
  struct Case {
    const char* text;
    // A part of the expected message, not the whole. An object's name is the last part of its
    // path, so A/X and B/X collide as 'X', and "Props/" has no name at all. For text that is not
    // JSON, it is enough that the message names the source passed in.
    const char* error;
  } cases[] = {
      {"{}", "expected an array"},
      {"[{\"template\": \"Props/X\"}]", "entry 0 needs"},
      {"[{\"template\": \"Props/X\", \"category\": \"Toys\"}]", "unknown category 'Toys'"},
      {"[{\"template\": \"A/X\", \"category\": \"Glass\"}, {\"template\": \"B/X\", \"category\": "
       "\"Glass\"}]",
       "named 'X' is listed already"},
      {"[{\"template\": \"Props/\", \"category\": \"Glass\"}]", "empty template path"},
      {"[", "Palette"},
  };
  for (const Case& c : cases) {
    auto parsed = ParsePalette(c.text, "Palette");
    // On success there would be no error text to search, so the case ends the test here and shows
    // its input.
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
}

// Every breakable, prop, dummy and barrel of the furnished room can be placed; what hangs from
// the ceiling or is part of the walls cannot.
TEST(BuildPaletteTest, EveryLooseThingOfTheFurnishedRoomIsInThePalette) {
  const std::vector<PlaceableObject> palette = ShippedPalette();
  std::set<std::string> inPalette;
  for (const PlaceableObject& p : palette)
    inPalette.insert(p.templatePath);
  // The exceptions: these may appear in the furnished room without being offered for placing.
  const std::set<std::string> fixed = {"Props/Breakables/CeilingLamp", "Props/Room/CeilingFan",
                                       "Props/Room/PunchingBag", "Props/Voxel/VoxelBeam",
                                       "Props/Voxel/VoxelWall"};
  // Group 1 is the whole path, such as Props/Room/Table, and group 2 just its first folder.
  // Templates from other folders do not match and are not checked.
  const std::regex reference("\"template\": *\"((Props|Characters)/[^\"]+)\"");
  size_t furnished = 0;
  for (const char* file :
       {"Rooms/Default.json", "Rooms/Default/Breakables.json", "Rooms/Default/Dummies.json",
        "Rooms/Default/Glass.json", "Rooms/Default/Structures.json"}) {
    // Kept in a named string because the regex iterator points into it for the whole loop.
    const std::string text = ReadText(fs::path(BRAKKON_SOURCE_ASSETS) / file);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), reference);
         it != std::sregex_iterator(); ++it) {
      const std::string path = (*it)[1];
      ++furnished;
      if (!fixed.count(path)) {
        EXPECT_TRUE(inPalette.count(path)) << path << " (" << file << ")";
      }
    }
  }
  // Guards against an empty pass: if the files could not be read or the pattern stopped matching,
  // the loop would check nothing. Repeated and fixed templates count here too.
  EXPECT_GT(furnished, 30u);
  // An empty category would show the player a blank page when the arrows reach it.
  for (int c = 0; c < kPlaceableObjectTypeCount; ++c)
    EXPECT_FALSE(FilterPalette(palette, static_cast<PlaceableObjectTypes>(c)).empty())
        << NameOf(static_cast<PlaceableObjectTypes>(c));
}

// ---- Placement ----

Bounds Box(Vec3 min, Vec3 max) {
  return Bounds::FromMinMax(min, max);
}

// Two boxes overlap when their ranges cross on all three axes, so one separated axis settles it.
// The 1e-4 margin lets touching faces pass: ranges 0..1 and 1..2 give 1 <= 1 + 1e-4, which is no
// overlap.
bool Overlap(const Bounds& a, const Bounds& b) {
  const Vec3 a0 = a.Min(), a1 = a.Max(), b0 = b.Min(), b1 = b.Max();
  for (int i = 0; i < 3; ++i)
    if (a0[i] >= b1[i] - 1e-4f || a1[i] <= b0[i] + 1e-4f) return false;
  return true;
}

TEST(BuildPlacementTest, ObjectsStandUprightOnTheSurfaceClearOfWhatIsThere) {
  // A 0.6 m cube whose pivot is at its bottom centre, in a room with a floor (top at 0), a
  // wall (face at z = 4) and a crate standing at the origin.
  const Bounds object = Box({-0.3f, 0, -0.3f}, {0.3f, 0.6f, 0.3f});
  const Bounds floor = Box({-5, -0.5f, -5}, {5, 0, 5});
  const Bounds wall = Box({-5, 0, 4}, {5, 4, 4.5f});
  const Bounds crate = Box({-0.4f, 0, -0.4f}, {0.4f, 0.8f, 0.4f});
  struct Case {
    const char* what;
    Vec3 point, normal;
    std::vector<Bounds> there;
    bool placed;
    // The expected pivots include a gap of 0.001: the crate's top at 0.8 gives 0.801, and the wall
    // at 4 less the half width 0.3 gives 3.699. On the wall the cube is centred on the hit height,
    // so its bottom is at 1 - 0.3 = 0.7. At x = 0.5 the cube starts at 0.2, inside the crate that
    // ends at 0.4, so it is lifted; at x = 0.7 it starts at 0.4 and just touches. Ignored when
    // `placed` is false.
    Vec3 pivot;
  } cases[] = {
      {"on the bare floor", {1, 0, 1}, {0, 1, 0}, {floor, wall}, true, {1, 0, 1}},
      {"on the crate's top", {0, 0.8f, 0}, {0, 1, 0}, {floor, crate}, true, {0, 0.801f, 0}},
      {"on the floor beside the crate, overlapping it: lifted on top",
       {0.5f, 0, 0},
       {0, 1, 0},
       {floor, crate},
       true,
       {0.5f, 0.801f, 0}},
      {"just touching the crate's side",
       {0.7f, 0, 0},
       {0, 1, 0},
       {floor, crate},
       true,
       {0.7f, 0, 0}},
      {"on the wall: out of it, touching",
       {0, 1, 4},
       {0, 0, -1},
       {floor, wall},
       true,
       {0, 0.7f, 3.699f}},
      {"under a low beam: no room within reach",
       {0, 0, 2},
       {0, 1, 0},
       {floor, Box({-5, 0.4f, 1.5f}, {5, 5, 2.5f})},
       false,
       {}},
  };
  for (const Case& c : cases) {
    const auto pivot = UprightPlacement(object, c.point, c.normal, c.there);
    ASSERT_EQ(pivot.has_value(), c.placed) << c.what;
    // The ASSERT above has shown that no placement was expected, so there is no pivot to compare.
    if (!pivot) continue;
    EXPECT_NEAR(pivot->x, c.pivot.x, 1e-3f) << c.what;
    EXPECT_NEAR(pivot->y, c.pivot.y, 1e-3f) << c.what;
    EXPECT_NEAR(pivot->z, c.pivot.z, 1e-3f) << c.what;
    Bounds placed = object;
    // The pivot is at the bottom of the cube and the box's centre 0.3 m above it, so the centre is
    // moved by the pivot and not set to it.
    placed.center = object.center + *pivot;
    // Checks the result against the surroundings directly, so a pivot within tolerance of the
    // table still fails if it cuts into something.
    for (const Bounds& b : c.there)
      EXPECT_FALSE(Overlap(placed, b)) << c.what;
  }
}

TEST(BuildPlacementTest, AStackIsClimbedToItsTop) {
  // A pivot at the centre, unlike the cube above, shows that the height is worked out from the
  // box's lower face and not from the pivot.
  const Bounds object = Box({-0.2f, -0.1f, -0.2f}, {0.2f, 0.1f, 0.2f});  // pivot at its centre
  std::vector<Bounds> stack = {Box({-5, -0.5f, -5}, {5, 0, 5})};
  for (int i = 0; i < 5; ++i)
    stack.push_back(Box({-0.3f, 0.3f * i, -0.3f}, {0.3f, 0.3f * (i + 1), 0.3f}));
  // The point given is on the floor, inside the lowest box, so the placement has to get past five
  // boxes in turn and not just one.
  const auto pivot = UprightPlacement(object, {0, 0, 0}, {0, 1, 0}, stack);
  ASSERT_TRUE(pivot);
  // Five boxes of 0.3 m end at 1.5, and the object's half height adds 0.1. The tolerance of 0.01
  // leaves room for small gaps.
  EXPECT_NEAR(pivot->y, 1.5f + 0.1f, 0.01f);
}

// ---- The save file ----

TEST(BuildRoomFileTest, TheLayoutReadsBackExactly) {
  // Includes a value with more digits than a float holds, a very small one and a fractional angle,
  // where rounding in the text would show.
  const std::vector<PlacedObject> objects = {
      {"Props/Breakables/ExplosiveBarrel", {0.5f, 0, 1.2f}, {0, 0, 0}},
      {"Props/Room/Table", {-1.123456789f, 0.000123f, 3.3f}, {0, 270, 0}},
      {"Characters/Dummy", {2, 0.8f, -2}, {0, 90.5f, 0}},
  };
  const std::string text = EncodeBuildRoom(objects);
  auto back = DecodeBuildRoom(text, "build_room.json");
  ASSERT_TRUE(back) << back.error;
  ASSERT_EQ(back.value.size(), objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    EXPECT_EQ(back.value[i].templatePath, objects[i].templatePath);
    // Exact equality is intended: a layout that is saved and loaded again and again must not
    // drift. Nine significant digits, as in -1.12345684, are enough to restore a float.
    EXPECT_EQ(back.value[i].position, objects[i].position);
    EXPECT_EQ(back.value[i].rotation, objects[i].rotation);
  }
  // Readable: one object a line.
  EXPECT_NE(text.find("{\"template\": \"Props/Room/Table\", \"position\": [-1.12345684, 0.000123"),
            std::string::npos)
      << text;
  // An empty layout still has to be a valid document, since a file with no text at all counts as
  // damaged.
  EXPECT_TRUE(DecodeBuildRoom(EncodeBuildRoom({}), "f"));
}

class BuildRoomFileFolder : public ::testing::Test {
 protected:
  // The file's path is built from the folder, so `folder` must stay declared before `file`:
  // members are initialised in the order of declaration.
  BuildRoomFileFolder() : folder(FreshDataFolder()), file(folder / BuildRoomFile::kFileName) {}
  fs::path folder;
  BuildRoomFile file;
};

TEST_F(BuildRoomFileFolder, ADamagedFileIsSetAsideAndTheRoomStartsEmpty) {
  struct Case {
    const char* what;
    // Each text breaks one thing: the syntax, the format number, the kind of `objects`, or a
    // single field of an entry. The position 1e9 is well-formed but out of range.
    std::string text;
  } cases[] = {
      {"not JSON", "{\"format\": 1, \"objects\": [ {\"template\""},
      {"empty", ""},
      {"another format", "{\"format\": 2, \"objects\": []}"},
      {"objects not a list", "{\"format\": 1, \"objects\": {}}"},
      {"no template",
       "{\"format\": 1, \"objects\": [{\"position\": [0,0,0], \"rotation\": [0,0,0]}]}"},
      {"two numbers",
       "{\"format\": 1, \"objects\": [{\"template\": \"A\", \"position\": [0,0], "
       "\"rotation\": [0,0,0]}]}"},
      {"far away",
       "{\"format\": 1, \"objects\": [{\"template\": \"A\", \"position\": [0,1e9,0], "
       "\"rotation\": [0,0,0]}]}"},
      {"no rotation",
       "{\"format\": 1, \"objects\": [{\"template\": \"A\", \"position\": [0,0,0]}]}"},
  };
  for (const Case& c : cases) {
    // Clears the copy set aside by the previous case, so the one compared below comes from this
    // case.
    fs::remove(folder / "build_room.json.bad");
    WriteText(file.Path(), c.text);
    LogLines log;
    bool damaged = false;
    EXPECT_TRUE(file.Load(&damaged).empty()) << c.what;
    EXPECT_TRUE(damaged) << c.what;
    // The damaged file is moved and not copied, so the next load finds nothing and does not report
    // it again.
    EXPECT_FALSE(fs::exists(file.Path())) << c.what;
    // The player's data is kept byte for byte, even though it could not be read.
    EXPECT_EQ(ReadText(folder / "build_room.json.bad"), c.text) << c.what;
    EXPECT_EQ(log.lines.size(), 1u) << c.what;
    EXPECT_EQ(log.Count("kept as"), 1u) << c.what;
  }
  // Too many objects is damage too, and a missing file is simply an empty room.
  std::vector<PlacedObject> many(kMaxPlacedObjects + 1, {"Props/Room/Stool", {}, {}});
  // One object over the limit. The entries themselves are valid, so the number alone makes the
  // file damaged.
  WriteText(file.Path(), EncodeBuildRoom(many));
  bool damaged = false;
  LogLines log;
  EXPECT_TRUE(file.Load(&damaged).empty());
  EXPECT_TRUE(damaged);
  // The load before has moved the file away, so this one meets a missing file. It must set the
  // flag back to false and log nothing, which is why the line count below stays at one.
  EXPECT_TRUE(file.Load(&damaged).empty());
  EXPECT_FALSE(damaged);
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(BuildRoomFileFolder, SavesAreOwnerOnlyAndReplaceALinkWithoutWritingThroughIt) {
  const fs::path elsewhere = folder / "elsewhere.txt";
  WriteText(elsewhere, "keep me");
  // Puts a link where the layout belongs, so a save that opened the path for writing would end up
  // in the other file.
  fs::create_symlink(elsewhere, file.Path());
  const std::vector<PlacedObject> objects = {{"Props/Room/Stool", {1, 0, 1}, {0, 0, 0}}};
  ASSERT_TRUE(file.Save(objects));
  EXPECT_EQ(ReadText(elsewhere), "keep me");
  // Asked before the permissions, because fs::status follows links and would otherwise describe
  // the target.
  EXPECT_FALSE(fs::is_symlink(file.Path()));
  const fs::perms perms = fs::status(file.Path()).permissions();
  // Masks out the owner's bits: whatever the owner may do, group and others must have no access at
  // all.
  EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  EXPECT_EQ(file.Load().size(), 1u);
}

// A write that fails part-way (the file size limit stops it) leaves the old layout whole.
TEST_F(BuildRoomFileFolder, AFailedWriteLeavesTheOldFileWhole) {
  const std::vector<PlacedObject> old = {{"Props/Room/Stool", {1, 0, 1}, {0, 0, 0}}};
  ASSERT_TRUE(file.Save(old));
  const std::string before = ReadText(file.Path());
  // Fifty entries come to far more than the 200 bytes allowed below, so the write is sure to be
  // cut short.
  std::vector<PlacedObject> more(50, {"Props/Room/Table", {2, 0, 2}, {0, 90, 0}});

  struct rlimit limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  // By default this signal ends the process when a write passes the limit. Ignored, the write
  // fails with an error that Save can report.
  auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = limit;
  // Lowers the soft limit and leaves the hard one, so the process is allowed to raise it again
  // afterwards.
  small.rlim_cur = 200;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for the whole process, so nothing but the save runs under it; the checks wait
  // until limit and handler are back.
  const engine::Status saved = file.Save(more);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved);
  // The comparison is with the bytes read before the attempt, so a shortened or partly replaced
  // file fails.
  EXPECT_EQ(ReadText(file.Path()), before);
  // A failed save must also clear away its temporary file, or each failure would leave one more in
  // the data folder.
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// ---- The controller in a room scene ----

void RegisterTypes() {
  RegisterGameTypes();
}

// Runs the real build and room controllers on the game's own content, with a fresh data folder for
// each test, so no layout carries over from one test to another.
class BuildControllerTest : public ::testing::Test {
 protected:
  BuildControllerTest() : folder(FreshDataFolder()) {
    RegisterTypes();
    // Set before the build controller is created, so its layout file lies in the test's folder and
    // not in the player's.
    engine::DataFolder::SetPath(folder);
    world.UseAssets();
    engine::SceneObject* holder = world.Spawn("Build Controller");
    build = holder->AddComponent<BuildController>();
    engine::SceneObject* roomHolder = world->CreateTemplate("Room Controller");
    roomHolder->AddComponent<RoomController>();
    // The room controller is made as a template first and then instantiated; the copy keeps the
    // template's name.
    rooms = world->Instantiate(*roomHolder->GetComponent<RoomController>(), {.keepName = true});
    world.Step();
  }
  // The path is process-wide, so it is put back for the tests that follow.
  ~BuildControllerTest() override { engine::DataFolder::ResetPath(); }

  void EnterBuildRoom() { rooms->SetActiveRoom({"Rooms/Build"}); }
  // The index counts through the full palette, as SelectPlaceable expects, whichever category is
  // shown. An unknown name gives -1.
  int PaletteIndex(const std::string& name) const {
    for (size_t i = 0; i < build->_placeableObjectTemplates.size(); ++i)
      if (build->_placeableObjectTemplates[i].name == name) return static_cast<int>(i);
    return -1;
  }
  /// The straight-down hit on whatever is under (x, z).
  engine::RaycastHit HitBelow(float x, float z) {
    // Objects placed since the last physics step are not yet where the ray looks; syncing first
    // lets a second placement hit the first one's top.
    engine::Physics::SyncTransforms();
    engine::RaycastHit hit;
    EXPECT_TRUE(engine::Physics::Raycast(Vec3{x, 5.5f, z}, Vec3{0, -1, 0}, hit));
    return hit;
  }
  /// The placed copies under the spawned room named `name`.
  std::vector<engine::SceneObject*> Copies(const std::string& name) {
    std::vector<engine::SceneObject*> found;
    // Looks at direct children of the room now spawned, so copies left in an earlier room are not
    // counted.
    for (engine::Transform* child : rooms->SpawnedActiveRoom()->GetTransform().Children())
      if (child->GetSceneObject().GetName() == name) found.push_back(&child->GetSceneObject());
    return found;
  }

  fs::path folder;
  TestWorld world;
  BuildController* build = nullptr;
  RoomController* rooms = nullptr;
};

TEST_F(BuildControllerTest, ThePaletteOpensInTheBuildRoomOnlyAndPlacingStacksUpright) {
  EXPECT_FALSE(build->IsBuilding());
  EnterBuildRoom();
  ASSERT_EQ(Room::Id(), Room::kBuildRoomId);
  EXPECT_TRUE(build->IsBuilding());
  EXPECT_TRUE(build->_placeObjectsLoadedToUI);

  build->SelectPlaceable(PaletteIndex("WoodCrate"));
  // The ray is cast anew for each placement: the first hits the floor, the next one the crate just
  // placed.
  ASSERT_TRUE(build->PlaceAt(HitBelow(0.5f, 1)));
  ASSERT_TRUE(build->PlaceAt(HitBelow(0.5f, 1)));  // on top of the first
  ASSERT_EQ(Copies("WoodCrate").size(), 2u);
  // Children come in the order they were placed, so index 0 is the lower crate.
  const auto lower = WorldBoxOf(*Copies("WoodCrate")[0]);
  const auto upper = WorldBoxOf(*Copies("WoodCrate")[1]);
  ASSERT_TRUE(lower && upper);
  EXPECT_NEAR(lower->Min().y, 0.0f, 0.01f);
  // The upper crate's bottom must meet the lower one's top; the tolerance of 1 cm covers the small
  // gap that placement leaves.
  EXPECT_NEAR(upper->Min().y, lower->Max().y, 0.01f);
  EXPECT_FALSE(Overlap(*lower, *upper));
  for (engine::SceneObject* copy : Copies("WoodCrate"))
    EXPECT_NEAR(engine::Quat::Angle(copy->GetTransform().GetRotation(), engine::Quat::Identity()),
                0, 1e-3f);
  ASSERT_EQ(build->Placed().size(), 2u);
  // Nothing here asked for a save, so each placement must already have written the file.
  EXPECT_EQ(build->File().Load().size(), 2u);

  // Playing in the build room: the toggle re-spawns the room, with the layout.
  build->OnToggleBuildMode();
  EXPECT_FALSE(build->IsBuilding());
  world.Step();
  // Two and not four: the re-spawn rebuilds the layout in a new room and must not add it to copies
  // already there.
  EXPECT_EQ(Copies("WoodCrate").size(), 2u);
  // Away and back: the build interface again, and the layout.
  rooms->SetActiveRoom({"Rooms/Default"});
  EXPECT_FALSE(build->IsBuilding());
  world.Step();
  EnterBuildRoom();
  EXPECT_TRUE(build->IsBuilding());
  world.Step();
  EXPECT_EQ(Copies("WoodCrate").size(), 2u);
}

TEST_F(BuildControllerTest, NothingIsPlacedWithoutAPickAndClearingEmptiesRoomAndFile) {
  EnterBuildRoom();
  // Nothing has been picked yet, so the hit alone is not enough and PlaceAt reports false.
  EXPECT_FALSE(build->PlaceAt(HitBelow(0, 0)));
  build->SelectPlaceable(PaletteIndex("Stool"));
  build->SelectPlaceable(PaletteIndex("Stool"));  // picked again: put down
  EXPECT_EQ(build->SelectedPlaceable(), -1);
  EXPECT_FALSE(build->PlaceAt(HitBelow(0, 0)));
  build->SelectPlaceable(PaletteIndex("Stool"));
  build->FilterUIPlaceableObjectType(PlaceableObjectTypes::Glass);  // another category shown
  // Changing the category drops the pick; otherwise a tap would place something that the palette
  // no longer shows.
  EXPECT_EQ(build->SelectedPlaceable(), -1);
  EXPECT_FALSE(build->PlaceAt(HitBelow(0, 0)));
  build->FilterUIPlaceableObjectType(PlaceableObjectTypes::Furniture);
  build->SelectPlaceable(PaletteIndex("Stool"));
  // The same spot that was refused three times now works, so the refusals came from the missing
  // pick and not from the place.
  ASSERT_TRUE(build->PlaceAt(HitBelow(0, 0)));
  ASSERT_TRUE(fs::exists(build->File().Path()));
  world.Step();
  build->ClearBuildRoom();
  // Destroyed objects go at the end of the frame, so the room is looked at after a step.
  world.Step();
  EXPECT_TRUE(build->Placed().empty());
  EXPECT_TRUE(Copies("Stool").empty());
  // Clearing deletes the file instead of writing an empty layout, and a missing file loads as an
  // empty room.
  EXPECT_FALSE(fs::exists(build->File().Path()));
}

TEST_F(BuildControllerTest, APlacedDummyCountsAmongTheRoomsDummies) {
  EnterBuildRoom();
  world.Step();
  // The build room has no characters of its own, so the one counted below is the placed dummy.
  EXPECT_TRUE(rooms->roomCharacters.empty());
  build->SelectPlaceable(PaletteIndex("Dummy"));
  ASSERT_TRUE(build->PlaceAt(HitBelow(1, 2)));
  // Checked without a step in between: the dummy has to join the list as it is placed.
  EXPECT_EQ(rooms->roomCharacters.size(), 1u);
  // Put back by the next spawn, and found again.
  world.Step();
  rooms->ResetRoom();
  world.Step();
  // Still one: the dummy of the old room must have left the list when the new one joined.
  ASSERT_EQ(rooms->roomCharacters.size(), 1u);
  // Shows that the entry is the copy in the present room and not one left over from the room
  // before.
  EXPECT_TRUE(rooms->roomCharacters[0]->GetTransform().IsChildOf(
      rooms->SpawnedActiveRoom()->GetTransform()));
}

TEST_F(BuildControllerTest, AGoneTemplateIsNamedAndSkippedAndTheRestLoads) {
  const std::vector<PlacedObject> saved = {
      {"Props/Room/Stool", {1, 0, 1}, {0, 0, 0}},
      {"Props/Room/GoneChair", {2, 0, 1}, {0, 0, 0}},
      {"Rooms/Default", {0, 0, 0}, {0, 0, 0}},  // not a palette template
      {"Props/Breakables/ExplosiveBarrel", {-1, 0, 1}, {0, 90, 0}},
  };
  // Saved before the room is entered, because entering it is what puts the layout into the scene.
  ASSERT_TRUE(build->File().Save(saved));
  // A palette line whose template file is gone from the content.
  build->_placeableObjectTemplates.push_back(
      {"Props/Room/GoneChair", "GoneChair", PlaceableObjectTypes::Furniture});
  world.Step();
  engine::testing::EventLogCapture events;
  // Both captures start before the room is entered, since the messages come while the layout is
  // being placed.
  LogLines log;
  EnterBuildRoom();
  EXPECT_EQ(log.Count("'Props/Room/GoneChair' no longer exists"), 1u);
  // A different reason from the line above: this template exists, but a layout may name just what
  // the palette offers, so a whole room cannot be placed inside another.
  EXPECT_EQ(log.Count("'Rooms/Default' is not a placeable template"), 1u);
  EXPECT_EQ(Copies("Stool").size(), 1u);
  // Copies are found by the object's own name, which has a space here, while the palette name and
  // the path do not.
  EXPECT_EQ(Copies("Explosive Barrel").size(), 1u);
  const std::vector<std::string> lines = events.Lines();
  // The event reports what was really placed: two of the four saved entries.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("\"build_room_loaded\"") != std::string::npos &&
                                   l.find("\"count\":2") != std::string::npos;
                          }),
            1)
      << events.Text();
  // Kept in the layout (nothing is lost), reported once a run.
  EXPECT_EQ(build->Placed().size(), 4u);
  world.Step();
  rooms->ResetRoom();
  // The second spawn skips the entry again but must stay silent, so the count is still one.
  EXPECT_EQ(log.Count("'Props/Room/GoneChair'"), 1u);
}

TEST_F(BuildControllerTest, ADamagedLayoutStartsAnEmptyRoomWithOneLine) {
  // Written after the controller exists and before the room is entered, so the damage is met when
  // the layout is needed.
  WriteText(build->File().Path(), "{ not json");
  LogLines log;
  EnterBuildRoom();
  EXPECT_TRUE(build->Placed().empty());
  // The whole log is counted, so no further warning may follow from the room starting empty.
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(fs::exists(folder / "build_room.json.bad"));
}

}  // namespace
}  // namespace Brakkon::test
