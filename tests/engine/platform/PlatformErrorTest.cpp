// Without a display the window fails with a message that points to the headless mode, and the
// runner turns that into exit code 2. SDL's invisible off-screen fallback does not count as a display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/PlatformError.hpp"
#include "engine/platform/WindowRunner.hpp"
#include "engine/scene/World.hpp"

namespace zl {
namespace {

TEST(PlatformError, NoDisplayGivesAClearErrorAndExitCode2) {
  struct Env {
    const char* display;
    const char* driver;
  };
  const Env cases[] = {{":987654", "x11"},   // an X server that is not there
                       {nullptr, nullptr}};  // nothing at all: SDL would fall back to off-screen
  unsetenv("WAYLAND_DISPLAY");
  for (const Env& env : cases) {
    SCOPED_TRACE(env.display ? env.display : "no DISPLAY");
    env.display ? setenv("DISPLAY", env.display, 1) : unsetenv("DISPLAY");
    env.driver ? setenv("SDL_VIDEODRIVER", env.driver, 1) : unsetenv("SDL_VIDEODRIVER");
    EXPECT_FALSE(Window::displayAvailable());
    try {
      Window w;
      ADD_FAILURE() << "a window opened without a display";
    } catch (const PlatformError& e) {
      EXPECT_NE(std::string(e.what()).find("--headless"), std::string::npos) << e.what();
    }
    World world;
    testing::internal::CaptureStderr();
    int code = WindowRunner::runMain(world, RunOptions{});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 2);
    EXPECT_NE(err.find("--headless"), std::string::npos);
    EXPECT_EQ(world.time.frameCount, 0u);
  }
}

}  // namespace
}  // namespace zl
