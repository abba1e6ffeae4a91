#include "engine/storage/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string Errno() {
  return std::strerror(errno);
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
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

fs::path FolderOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

}  // namespace

PendingFile::PendingFile(PendingFile&& other) noexcept
    : _target(std::move(other._target)), _temporary(std::exchange(other._temporary, {})) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    Discard();
    _target = std::move(other._target);
    _temporary = std::exchange(other._temporary, {});
  }
  return *this;
}

PendingFile::~PendingFile() {
  Discard();
}

Result<PendingFile> PendingFile::Write(const fs::path& file, std::span<const uint8_t> bytes) {
  std::string temp = (FolderOf(file) / (file.filename().string() + ".tmp-XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return Fail("cannot create a temporary beside '" + file.string() + "': " + Errno());
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  std::string why;
  if (!WriteAll(fd, bytes))
    why = "write failed: " + Errno();
  else if (::fsync(fd) != 0)
    why = "flush failed: " + Errno();
  if (::close(fd) != 0 && why.empty()) why = "close failed: " + Errno();
  if (!why.empty()) {
    ::unlink(temp.c_str());
    return Fail("'" + file.string() + "': " + why);
  }
  PendingFile pending;
  pending._target = file;
  pending._temporary = temp;
  return pending;
}

Status PendingFile::Commit() {
  if (_temporary.empty()) return Fail("nothing pending to commit");
  if (::rename(_temporary.c_str(), _target.c_str()) != 0) {
    const std::string why = Errno();
    Discard();
    return Fail("'" + _target.string() + "': rename failed: " + why);
  }
  _temporary.clear();
  // Makes the rename durable; the new file is in place either way.
  const int fd = ::open(FolderOf(_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return {};
}

void PendingFile::Discard() {
  if (_temporary.empty()) return;
  ::unlink(_temporary.c_str());
  _temporary.clear();
}

}  // namespace engine
