// The main of every test program: runs the tests with a temporary folder of this process's own, so
// whatever a test writes there (input scripts, data folders, the settings files beside them) is
// removed when the program ends, and a run of the suite leaves the system's temporary folder as it
// found it. ::testing::TempDir() and std::filesystem::temp_directory_path() both name the folder. Web
// requests stay on loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string& folder() {
  static std::string f;
  return f;
}
pid_t owner = 0;

void removeFolder() {
  // A forked child (a death test) must not take the folder from under its parent.
  if (folder().empty() || ::getpid() != owner) return;
  std::error_code ec;
  std::filesystem::remove_all(folder(), ec);
  folder().clear();
}

void makeFolder() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "zephlan-tests-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("zephlan tests: cannot create a temporary folder");
    return;
  }
  folder() = pattern;
  owner = ::getpid();
  ::setenv("TEST_TMPDIR", pattern.c_str(), 1);  // ::testing::TempDir()
  ::setenv("TMPDIR", pattern.c_str(), 1);       // std::filesystem::temp_directory_path(), child processes
  std::atexit(removeFolder);                    // also when a test calls exit()
}

// No test reaches past this machine, even one that runs a scene or the simulator with the build's own
// server setting (a public name): every web request to a host that is not a loopback one goes to a proxy
// address on loopback where nothing listens, and fails at once as a network error, with no name looked up.
// The HTTP client sends loopback addresses straight, so the tests' own servers are reached as before.
void keepTheWebOnThisMachine() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    ::setenv(name, "http://127.0.0.1:9", 1);
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
}

}  // namespace

int main(int argc, char** argv) {
  makeFolder();
  keepTheWebOnThisMachine();
  ::testing::InitGoogleMock(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  removeFolder();
  return rc;
}
