// Without a display the window fails with a message that points to the headless mode, and the
// runner turns that into exit code 2.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/PlatformError.hpp"
#include "engine/platform/WindowRunner.hpp"
#include "engine/scene/World.hpp"

namespace zl {
namespace {

TEST(PlatformError, NoDisplayGivesAClearErrorAndExitCode2) {
  setenv("DISPLAY", ":987654", 1);  // no such X server
  setenv("SDL_VIDEODRIVER", "x11", 1);
  unsetenv("WAYLAND_DISPLAY");
  try {
    Window w;
    FAIL() << "a window opened without a display";
  } catch (const PlatformError& e) {
    EXPECT_NE(std::string(e.what()).find("--headless"), std::string::npos) << e.what();
  }
  World world;
  testing::internal::CaptureStderr();
  int code = WindowRunner::runMain(world, RunOptions{});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 2);
  EXPECT_NE(err.find("--headless"), std::string::npos);
}

}  // namespace
}  // namespace zl
