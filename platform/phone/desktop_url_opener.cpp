#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "platform/phone/phone_services.h"

extern char** environ;

namespace platform {
namespace {

class XdgOpener final : public UrlOpener {
 public:
  engine::Status Open(std::string_view address) override {
    ReapFinished();
    if (!IsWebAddress(address)) {
      engine::Log::Warning("Refused to open a link that is not an http or https address");
      return engine::Fail("not an http or https address");
    }
    // Started directly, never through a shell: the address is one argument and nothing in
    // it is interpreted.
    std::string program = "xdg-open";
    std::string argument(address);
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
      engine::Log::Warning(std::string("Could not start xdg-open: ") + std::strerror(error));
      return engine::Fail("could not start xdg-open");
    }
    _children.push_back(pid);
    return {};
  }

 private:
  // The opener returns at once; its exit is collected on a later call so none lingers.
  void ReapFinished() {
    std::erase_if(_children, [](pid_t pid) {
      int status = 0;
      return ::waitpid(pid, &status, WNOHANG) != 0;
    });
  }

  std::vector<pid_t> _children;
};

}  // namespace

UrlOpener& DesktopUrlOpener() {
  static XdgOpener opener;
  return opener;
}

}  // namespace platform
