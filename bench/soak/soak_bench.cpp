// The soak: a long run of scripted random mayhem in the furnished room (every weapon in
// assets/Weapons, chosen by select_weapon or through the HUD's weapon panel, fired at random
// points, held, detonated, with a reset every few seconds), headless. Prints the resident
// memory (VmRSS) at the first frame, once warm and at the end, and how much it moved after
// warming up: a leak or a list that grows without end shows as growth.
//
//   build/brakkon_soak_bench [--frames N] [--seed S] [--keep DIR]
//
// 100,000 frames by default (about half an hour of play); the AddressSanitizer build runs
// 20,000 (build-asan/brakkon_soak_bench --frames 20000). The last line is
// `soak rss growth after warm KB: G`.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/options.h"
#include "engine/core/object.h"
#include "engine/physics/bullet_allocations.h"

namespace {

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// The weapons that exist: one template file per weapon in assets/Weapons.
std::vector<std::string> Weapons() {
  std::vector<std::string> names;
  for (const auto& e :
       std::filesystem::directory_iterator(std::string(BRAKKON_ASSETS) + "/Weapons"))
    if (e.is_regular_file() && e.path().extension() == ".json") names.push_back(e.path().stem());
  std::sort(names.begin(), names.end());
  return names;
}

// The HUD group of each weapon, from the panel's own table.
std::string GroupOf(const std::string& weapon) {
  std::ifstream in(std::string(BRAKKON_ASSETS) + "/UI/WeaponGroups.json");
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  const size_t at = s.find("\"" + weapon + "\":");
  if (at == std::string::npos) return {};
  const size_t open = s.find('"', at + weapon.size() + 3);
  const size_t close = s.find('"', open + 1);
  return s.substr(open + 1, close - open - 1);
}

std::string Point(std::mt19937& rng) {
  // Inside the furnished room: walls, floor, furniture, glass and dummies.
  std::uniform_real_distribution<double> x(-4.3, 4.3), y(0.2, 2.8), z(-0.8, 4.5);
  char buf[96];
  std::snprintf(buf, sizeof(buf), "[%.2f, %.2f, %.2f]", x(rng), y(rng), z(rng));
  return buf;
}

std::string WriteScript(const std::filesystem::path& file, int frames, unsigned seed) {
  const std::vector<std::string> weapons = Weapons();
  std::mt19937 rng(seed);
  std::ostringstream out;
  out << "[\n";
  const double end = (frames - 2) / 60.0;
  double t = 0.2, nextReset = 8.0;
  auto step = [&](double at, const std::string& body) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.3f", at);
    out << "{\"at\": " << buf << ", " << body << "},\n";
  };
  std::uniform_real_distribution<double> gap(0.15, 0.6);
  std::uniform_int_distribution<size_t> pick(0, weapons.size() - 1);
  std::uniform_int_distribution<int> shots(1, 4), coin(0, 1);
  while (t < end - 10.0) {  // room for the last weapon's shots before the quit
    if (t >= nextReset) {
      step(t, "\"do\": \"reset\"");
      t += 0.3;
      nextReset += 6.0 + gap(rng) * 10.0;
    }
    const std::string& weapon = weapons[pick(rng)];
    const std::string group = GroupOf(weapon);
    if (coin(rng) && !group.empty()) {
      // Through the HUD: open the group, tap the weapon, close the group.
      step(t, "\"do\": \"tap\", \"ui\": \"" + group + "\"");
      step(t + 0.1, "\"do\": \"tap\", \"ui\": \"" + weapon + "\"");
      step(t + 0.2, "\"do\": \"tap\", \"ui\": \"" + group + "\"");
      t += 0.3;
    } else {
      step(t, "\"do\": \"select_weapon\", \"name\": \"" + weapon + "\"");
      t += 0.1;
    }
    for (int i = shots(rng); i > 0; --i) {
      if (coin(rng)) {
        step(t, "\"do\": \"tap\", \"world\": " + Point(rng));
        t += gap(rng);
      } else {
        // Held: hold-to-fire weapons fire while held, the others on release.
        step(t, "\"do\": \"press\", \"world\": " + Point(rng));
        step(t + 0.5, "\"do\": \"move\", \"world\": " + Point(rng));
        step(t + 1.0, "\"do\": \"release\"");
        t += 1.0 + gap(rng);
      }
    }
    if (weapon == "RemoteBomb") {
      step(t, "\"do\": \"tap\", \"ui\": \"Detonate\"");
      t += 0.2;
    }
  }
  out << "{\"at\": " << end << ", \"do\": \"quit\"}\n]\n";
  std::ofstream(file) << out.str();
  return file.string();
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 100000;
  unsigned seed = 1;
  std::string keep;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--frames") frames = std::max(1000, std::atoi(argv[i + 1]));
    if (flag == "--seed") seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
    if (flag == "--keep") keep = argv[i + 1];
  }
  const std::filesystem::path dir = keep.empty()
                                        ? std::filesystem::temp_directory_path() / "brakkon_soak"
                                        : std::filesystem::path(keep);
  std::filesystem::create_directories(dir);

  Brakkon::app::Options options;
  options.headless = true;
  options.seed = seed;
  options.scene = "Brakkon";
  options.assetsDir = BRAKKON_ASSETS;
  options.dataDir = (dir / "data").string();
  options.script = WriteScript(dir / "soak_script.json", frames, seed);
  options.frames = frames;
  const int warmFrame = frames / 10;
  long startKb = 0, warmKb = 0, endKb = 0, peakAfterWarmKb = 0;
  // Live engine objects beside the memory: a leak of objects shows here as a rising count,
  // while the allocator's high-water marks (a new record of flying debris) do not.
  size_t warmObjects = 0, mostObjectsAfterWarm = 0, endObjects = 0;
  // What the physics library's pool holds: it keeps freed blocks for reuse, so it must level
  // off too.
  size_t warmPoolBytes = 0, endPoolBytes = 0, warmHeapBlocks = 0, endHeapBlocks = 0;
  options.afterFrame = [&](int frame) {
    if (frame == 1) startKb = ResidentKb();
    if (frame == warmFrame) {
      warmKb = ResidentKb();
      warmObjects = engine::Object::LiveCount();
      warmPoolBytes = engine::physics::BulletPoolStats().slabBytes;
      warmHeapBlocks = engine::physics::BulletHeapAllocationCount();
    }
    if (frame >= warmFrame && frame % 1000 == 0) {
      const long kb = ResidentKb();
      const size_t objects = engine::Object::LiveCount();
      peakAfterWarmKb = std::max(peakAfterWarmKb, kb);
      mostObjectsAfterWarm = std::max(mostObjectsAfterWarm, objects);
      std::printf("frame %6d: VmRSS %ld KB, %zu objects, physics pool %zu KB\n", frame, kb, objects,
                  engine::physics::BulletPoolStats().slabBytes / 1024);
      std::fflush(stdout);
    }
    endKb = ResidentKb();
    endObjects = engine::Object::LiveCount();
    endPoolBytes = engine::physics::BulletPoolStats().slabBytes;
    endHeapBlocks = engine::physics::BulletHeapAllocationCount();
  };
  {
    Brakkon::app::Application app(options);
    if (app.Run() != 0) {
      std::fprintf(stderr, "the soak run failed\n");
      return 1;
    }
  }
  std::printf("soak: %d frames, seed %u\n", frames, seed);
  std::printf("VmRSS start %ld KB, warm (frame %d) %ld KB, end %ld KB, peak after warm %ld KB\n",
              startKb, warmFrame, warmKb, endKb, peakAfterWarmKb);
  std::printf("live objects: warm %zu, most after warm %zu, end %zu\n", warmObjects,
              mostObjectsAfterWarm, endObjects);
  std::printf(
      "physics library's pool: warm %zu KB, end %zu KB; blocks it took from the heap after warm: "
      "%zu (slabs and requests beyond its largest class)\n",
      warmPoolBytes / 1024, endPoolBytes / 1024, endHeapBlocks - warmHeapBlocks);
  std::printf("soak rss growth after warm KB: %ld\n", endKb - warmKb);
  return 0;
}
