#include "engine/storage/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <vector>

#include "engine/core/input_file.h"
#include "engine/core/json_document.h"
#include "engine/core/log.h"
#include "engine/storage/data_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::unique_ptr<SettingsStore>& DefaultSlot() {
  static std::unique_ptr<SettingsStore> store;
  return store;
}

std::string Errno() {
  return std::strerror(errno);
}

bool WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Makes a rename durable; failure here does not undo the save, so it is not reported.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

constexpr std::string_view kTemporaryMark = ".tmp-";

// Writes `text` to a new temporary file beside `file` and renames it over `file`. The
// rename replaces whatever entry `file` is (a link included) and never writes through it.
Status ReplaceFile(const fs::path& file, const std::string& text) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::string temp =
      (folder / (file.filename().string() + std::string(kTemporaryMark) + "XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return Fail("cannot create a temporary file: " + Errno());
  ::fchmod(fd, S_IRUSR | S_IWUSR);

  bool ok = WriteAll(fd, text);
  std::string why = ok ? "" : "write failed: " + Errno();
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    why = "flush failed: " + Errno();
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = "close failed: " + Errno();
  }
  if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
    ok = false;
    why = "rename failed: " + Errno();
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return Fail(why);
  }
  SyncFolder(folder);
  return {};
}

}  // namespace

SettingsStore::SettingsStore(fs::path file) : _file(std::move(file)) {
  RemoveStaleTemporaries();
  Load();
}

void SettingsStore::RemoveStaleTemporaries() const {
  const fs::path folder = _file.has_parent_path() ? _file.parent_path() : fs::path(".");
  // Only names Save() makes: "<file>.tmp-" and mkstemp's six characters.
  const std::string prefix = _file.filename().string() + std::string(kTemporaryMark);
  const auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::error_code entryError;
    if (!it->is_regular_file(entryError) || it->is_symlink(entryError)) continue;
    const auto written = it->last_write_time(entryError);
    if (entryError || now - written < std::chrono::seconds(kStaleTemporarySeconds)) continue;
    fs::remove(it->path(), entryError);
  }
}

SettingsStore& SettingsStore::Default() {
  auto& slot = DefaultSlot();
  if (!slot) slot = std::make_unique<SettingsStore>(DataFolder::Path() / kDefaultFileName);
  return *slot;
}

void SettingsStore::ResetDefault() {
  DefaultSlot().reset();
}

// ---- Values ----

bool SettingsStore::HasKey(std::string_view key) const {
  return _values.find(key) != _values.end();
}

int32_t SettingsStore::GetInt(std::string_view key, int32_t defaultValue) const {
  auto it = _values.find(key);
  if (it == _values.end()) return defaultValue;
  if (const auto* v = std::get_if<int32_t>(&it->second)) return *v;
  return defaultValue;
}

void SettingsStore::SetInt(std::string_view key, int32_t value) {
  auto it = _values.find(key);
  if (it == _values.end())
    _values.emplace(std::string(key), value);
  else
    it->second = value;
  _dirty = true;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
  auto it = _values.find(key);
  if (it == _values.end()) return defaultValue;
  if (const auto* v = std::get_if<float>(&it->second)) return *v;
  return defaultValue;
}

void SettingsStore::SetFloat(std::string_view key, float value) {
  if (!std::isfinite(value)) {
    // JSON has no infinities or NaN; storing one would damage the file.
    Log::Warning("Settings: '" + std::string(key) + "' was not set: the value is not finite");
    return;
  }
  auto it = _values.find(key);
  if (it == _values.end())
    _values.emplace(std::string(key), value);
  else
    it->second = value;
  _dirty = true;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = _values.find(key);
  if (it != _values.end())
    if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(defaultValue);
}

void SettingsStore::SetString(std::string_view key, std::string value) {
  auto it = _values.find(key);
  if (it == _values.end())
    _values.emplace(std::string(key), std::move(value));
  else
    it->second = std::move(value);
  _dirty = true;
}

void SettingsStore::DeleteKey(std::string_view key) {
  auto it = _values.find(key);
  if (it == _values.end()) return;
  _values.erase(it);
  _dirty = true;
}

void SettingsStore::DeleteAll() {
  if (_values.empty()) return;
  _values.clear();
  _dirty = true;
}

// ---- File ----

void SettingsStore::Load() {
  _values.clear();
  _dirty = false;
  _damaged = false;
  std::error_code ec;
  if (!fs::exists(_file, ec) && !fs::is_symlink(_file, ec)) return;

  const Result<std::string> read = ReadInputFile(_file, kMaxFileBytes);
  if (!read) {
    // Moved aside whole (a link stays a link), so the next save neither writes into it nor
    // loses it.
    _damaged = true;
    fs::path bad = _file;
    bad += ".bad";
    std::string message = "Settings file " + read.error;
    // A folder in the way is left alone; saving then fails with its own error.
    if (!fs::is_directory(_file, ec) && ::rename(_file.c_str(), bad.c_str()) == 0)
      message += "; it was moved to '" + bad.string() + "'";
    Log::Error(message + "; starting with empty settings");
    return;
  }
  const std::string& text = read.value;
  const Result<Json> parsed = ParseJson(text, _file.string(), {.comments = false});
  if (!parsed) {
    KeepDamagedCopy("it is not valid JSON", text);
    return;
  }
  const Json& doc = parsed.value;
  if (!doc.is_object()) {
    KeepDamagedCopy("it does not hold a JSON object of settings", text);
    return;
  }
  std::vector<std::string> skipped;
  for (const auto& [key, value] : doc.items()) {
    if (value.is_number_integer()) {
      // number_unsigned also counts as integer; check the range through the signed and
      // unsigned readings separately so large values are refused, not wrapped.
      const bool fits =
          value.is_number_unsigned()
              ? value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
              : (value.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                 value.get<int64_t>() <= std::numeric_limits<int32_t>::max());
      if (fits)
        _values.emplace(key, static_cast<int32_t>(value.get<int64_t>()));
      else
        skipped.push_back(key);
    } else if (value.is_number_float()) {
      _values.emplace(key, static_cast<float>(value.get<double>()));
    } else if (value.is_string()) {
      _values.emplace(key, value.get<std::string>());
    } else {
      skipped.push_back(key);
    }
  }
  if (!skipped.empty()) {
    std::string names;
    for (const std::string& k : skipped)
      names += (names.empty() ? "'" : ", '") + k + "'";
    KeepDamagedCopy("these entries are not a 32-bit integer, a number or a string: " + names, text);
  }
}

void SettingsStore::KeepDamagedCopy(std::string_view reason, const std::string& text) {
  _damaged = true;
  fs::path bad = _file;
  bad += ".bad";
  // The bytes already read are written anew: a link at "<file>.bad" is replaced, and
  // whatever it pointed at stays as it was.
  const Status kept = ReplaceFile(bad, text);
  std::string message = "Settings file '" + _file.string() + "' is damaged: " + std::string(reason);
  if (!kept)
    message += "; a copy could not be kept (" + kept.error + ")";
  else
    message += "; the damaged file was kept as '" + bad.string() + "'";
  message +=
      _values.empty() ? "; starting with empty settings" : "; the readable settings were kept";
  Log::Error(message);
}

std::string SettingsStore::Serialise() const {
  Json doc = Json::object();
  for (const auto& entry : _values) {
    // Not a structured binding: clang 14 cannot capture one in a lambda.
    const std::string& key = entry.first;
    std::visit([&](const auto& v) { doc[key] = v; }, entry.second);
  }
  // Strings that are not UTF-8 are written with replacement characters instead of failing.
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

Status SettingsStore::Save() {
  const fs::path folder = _file.has_parent_path() ? _file.parent_path() : fs::path(".");
  std::error_code ec;
  fs::create_directories(folder, ec);
  auto fail = [&](const std::string& why) -> Status {
    const std::string message = "Settings could not be saved to '" + _file.string() + "': " + why;
    Log::Error(message);
    return Fail(message);
  };
  if (!fs::is_directory(folder, ec)) return fail("the folder '" + folder.string() + "' is missing");

  if (Status written = ReplaceFile(_file, Serialise()); !written) return fail(written.error);
  _dirty = false;
  return {};
}

}  // namespace engine
