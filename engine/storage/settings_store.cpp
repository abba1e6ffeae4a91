#include "engine/storage/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <vector>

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

}  // namespace

SettingsStore::SettingsStore(fs::path file) : _file(std::move(file)) {
  Load();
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
  if (!fs::exists(_file, ec)) return;

  std::ifstream in(_file, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    Log::Error("Settings file '" + _file.string() +
               "' cannot be read; starting with empty settings");
    return;
  }

  const Json doc = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    KeepDamagedCopy("it is not valid JSON");
    return;
  }
  if (!doc.is_object()) {
    KeepDamagedCopy("it does not hold a JSON object of settings");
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
    KeepDamagedCopy("these entries are not a 32-bit integer, a number or a string: " + names);
  }
}

void SettingsStore::KeepDamagedCopy(std::string_view reason) {
  _damaged = true;
  fs::path bad = _file;
  bad += ".bad";
  std::error_code ec;
  fs::copy_file(_file, bad, fs::copy_options::overwrite_existing, ec);
  std::string message = "Settings file '" + _file.string() + "' is damaged: " + std::string(reason);
  if (ec)
    message += "; a copy could not be kept (" + ec.message() + ")";
  else
    message += "; the damaged file was kept as '" + bad.string() + "'";
  message +=
      _values.empty() ? "; starting with empty settings" : "; the readable settings were kept";
  Log::Error(message);
}

std::string SettingsStore::Serialise() const {
  Json doc = Json::object();
  for (const auto& [key, value] : _values) {
    std::visit([&](const auto& v) { doc[key] = v; }, value);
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

  const std::string text = Serialise();
  std::string temp = (folder / (_file.filename().string() + ".tmp-XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail("cannot create a temporary file: " + Errno());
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
  if (ok && ::rename(temp.c_str(), _file.c_str()) != 0) {
    ok = false;
    why = "rename failed: " + Errno();
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return fail(why);
  }
  SyncFolder(folder);
  _dirty = false;
  return {};
}

}  // namespace engine
