/*
 * Loads a file into a string through a POSIX descriptor. It opens first and then checks type and
 * size on the open descriptor, so the checks concern the same file that is read even if the path
 * is replaced meanwhile. The reported size is only a first guess for the buffer; the read loop
 * finds the real end.
 */
#include "engine/core/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

Result<std::string> ReadInputFile(const std::filesystem::path& file, size_t maxBytes) {
  const std::string name = file.string();
  // Non-blocking, so that opening a FIFO nobody writes to returns at once.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return Fail(name + ": the file does not exist");
    return Fail(name + ": cannot be read: " + std::strerror(errno));
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Fail(name + ": cannot be read: " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return Fail(name + ": not a regular file");
  if (static_cast<unsigned long long>(info.st_size) > maxBytes)
    return Fail(name + ": larger than the " + std::to_string(maxBytes) + " bytes allowed");
  std::string text(static_cast<size_t>(info.st_size), '\0');
  size_t got = 0;
  // The file may change while being read: never read past the limit.
  while (true) {
    // A full buffer must grow before the next read, since a read of zero bytes would look like the
    // end. The added 4096 lets even an empty buffer grow.
    if (got == text.size()) {
      // One byte beyond the limit is enough to prove the file too large. With a limit of 100 and a
      // reported size of 40, the buffer grows from 40 to 101 and no further.
      if (text.size() >= maxBytes + 1) break;
      text.resize(std::min(maxBytes + 1, text.size() * 2 + 4096));
    }
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(name + ": cannot be read: " + std::strerror(errno));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > maxBytes)
    return Fail(name + ": larger than the " + std::to_string(maxBytes) + " bytes allowed");
  text.resize(got);
  return text;
}

}  // namespace engine
