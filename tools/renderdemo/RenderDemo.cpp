// Opens a window on the generated test landscape so the renderer can be tried by hand.
//   render_demo [--quality 0-4] [--mobile] [--trees N] [--frames N] [--screenshot path.png [--screenshot-frame N]]
// Keys: 0-4 set the quality level, F11 full screen, F12 screenshot, arrows/WASD look and fly, Escape quits.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/loop/Log.hpp"
#include "engine/math/Rotation.hpp"
#include "engine/platform/WindowRunner.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/render/RenderTypes.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/World.hpp"
#include "tools/renderdemo/RenderDemoScene.hpp"

namespace {

// Flies the camera from the keyboard; a component so it runs in the frame like everything else.
class DemoFlyer : public zl::Component {
 public:
  // Held state by scancode: the event listener in main writes it and onUpdate reads it, so a key
  // acts in each update from its press until its release.
  bool keys[SDL_NUM_SCANCODES] = {};
  void onUpdate() override {
    float dt = world().time.dt();
    auto& t = transform();
    zl::Vec3 e = t.eulerAngles();
    // Degrees for this frame: at 1/60 s a held arrow turns the view by about 0.67.
    float turn = 40 * dt;
    if (keys[SDL_SCANCODE_LEFT]) e.y -= turn;
    if (keys[SDL_SCANCODE_RIGHT]) e.y += turn;
    if (keys[SDL_SCANCODE_UP]) e.x -= turn;
    if (keys[SDL_SCANCODE_DOWN]) e.x += turn;
    // Roll is written as zero each time, so turning never tilts the horizon.
    t.setEulerAngles(zl::Vec3(e.x, e.y, 0));
    float speed = keys[SDL_SCANCODE_LSHIFT] ? 400.0f : 80.0f;
    zl::Vec3 move(0);
    if (keys[SDL_SCANCODE_W]) move += t.forward();
    if (keys[SDL_SCANCODE_S]) move -= t.forward();
    if (keys[SDL_SCANCODE_D]) move += t.right();
    if (keys[SDL_SCANCODE_A]) move -= t.right();
    // The direction is a plain sum: opposite keys cancel, while W with D has length 1.41 and flies
    // at about 113 units a second instead of 80.
    t.setPosition(t.position() + move * speed * dt);
  }
};

}  // namespace

int main(int argc, char** argv) {
  zl::registerRenderTypes();
  zl::RunOptions opt;
  opt.window.title = "Zephlan render demo";
  zl::RenderDemoOptions scene;
  int quality = 2;
  bool mobile = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the option's value by advancing i, so the loop doesn't read it as an option. At the
    // end of the line it gives "", which atoi turns into 0: a trailing --trees plants no forest.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--quality")
      quality = std::atoi(next());
    else if (a == "--mobile")
      mobile = true;
    else if (a == "--trees")
      scene.treeCount = std::atoi(next());
    else if (a == "--frames")
      opt.maxFrames = std::atoi(next());
    else if (a == "--screenshot")
      opt.screenshotPath = next();
    else if (a == "--screenshot-frame")
      opt.screenshotFrame = std::atoi(next());
    else if (a == "--size") {
      // Two separate arguments, width first: --size 1280 720.
      opt.window.width = std::atoi(next());
      opt.window.height = std::atoi(next());
    } else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 1;
    }
  }
  // A nonzero --frames decides the end of the run itself.
  if (!opt.screenshotPath.empty() && opt.maxFrames == 0) opt.quitAfterScreenshot = true;

  zl::World world;
  zl::QualitySettings qs;
  qs.setMobile(mobile);
  qs.setQualityLevel(quality, true);
  world.setService(&qs);
  zl::RenderDemoScene s = zl::buildRenderDemoScene(world, scene);
  // Sits on the camera's own object, so the transform it moves is the view.
  auto* flyer = s.camera->object().addComponent<DemoFlyer>();

  // The lambdas hold main's locals by reference, which works because runMain returns before those
  // go out of scope.
  return zl::WindowRunner::runMain(world, opt, [&](zl::WindowRunner& r) {
    r.window().addEventListener([&](const SDL_Event& e) {
      if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
        bool down = e.type == SDL_KEYDOWN;
        flyer->keys[e.key.keysym.scancode] = down;
        // The digit keycodes are consecutive, so the 3 key gives level 3. Unlike the flying keys,
        // these follow the keyboard layout, not the key's position.
        if (down && e.key.keysym.sym >= SDLK_0 && e.key.keysym.sym <= SDLK_4) {
          qs.setQualityLevel(e.key.keysym.sym - SDLK_0, true);
          zl::Log::info(std::string("quality: ") + zl::QualitySettings::levelName(qs.qualityLevel()));
        }
        if (down && e.key.keysym.sym == SDLK_ESCAPE) world.quit();
      }
    });
  });
}
