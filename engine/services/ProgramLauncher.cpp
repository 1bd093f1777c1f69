/*
 * Starts a second copy of the running executable with the given options and does not wait for it.
 */
#include "engine/services/ProgramLauncher.hpp"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/loop/Log.hpp"

extern char** environ;

namespace zl {

bool ProcessLauncher::launch(const std::vector<std::string>& options) {
  char self[4096];
  // readlink adds no terminator, so one byte is kept back for it.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    Log::error("cannot find this program to start it again: " + std::string(std::strerror(errno)));
    return false;
  }
  self[n] = '\0';
  std::vector<std::string> args{self};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must not change from here until the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The child is left to run on its own; ignoring SIGCHLD lets the system reap it when it ends.
  ::signal(SIGCHLD, SIG_IGN);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    // posix_spawn returns its error number, so rc is reported here and not errno.
    Log::error("cannot start '" + std::string(self) + "': " + std::strerror(rc));
    return false;
  }
  Log::info("started '" + std::string(self) + "' (process " + std::to_string(pid) + ")");
  return true;
}

}  // namespace zl
