// Under a display (xvfb-run -a): the ImGui painter draws panels, coloured labels and sliders at the
// rects the UI system laid out, over whatever the scene drew. Skipped without a display.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/Window.hpp"
#include "engine/ui/ImGuiOverlay.hpp"
#include "tests/engine/ui/UiTestSupport.hpp"

namespace zl::test {
namespace {

using nlohmann::json;

bool near(const Color& a, const Color& b, float tol = 0.06f) {
  return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
}

std::string str(const Color& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Pixels of `img` inside a layout rect (y up) whose colour is near `c`.
int countNear(const Image& img, ScreenRect r, Color c) {
  int n = 0;
  for (int y = int(r.y); y < int(r.yMax()); ++y)
    for (int x = int(r.x); x < int(r.xMax()); ++x)
      if (near(img.pixel(x, img.height - 1 - y), c, 0.12f)) ++n;
  return n;
}

// A small hidden window for both painting tests.
WindowSettings testWindowSettings() {
  WindowSettings ws;
  ws.title = "ui test";
  ws.width = 640;
  ws.height = 360;
  ws.hidden = true;
  return ws;
}

TEST(UiWindow, PaintsPanelsColouredLabelsAndSlidersWhereTheyAreLaidOut) {
  if (!Window::displayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run -a)";
  Window window(testWindowSettings());
  ImGuiOverlay overlay;
  window.setOverlay(&overlay);
  if (std::filesystem::exists(ImGuiOverlay::kDefaultFont)) {
    EXPECT_TRUE(overlay.usingDejaVu());
  }

  UiWorld w;
  const Color blue{0, 0, 1, 1}, red{1, 0, 0, 1}, green{0, 1, 0, 1}, white{1, 1, 1, 1}, sky{0.5f, 0.7f, 1, 1};
  const Color yellow{1, 235 / 255.0f, 4 / 255.0f, 1};
  json panel = {{"type", "Panel"}, {"color", {0, 0, 1, 1}}};
  json label = {{"type", "Text"}, {"text", "Alt: 1750 m"}, {"fontSize", 32}, {"color", {1, 1, 1, 1}}};
  json slider = {{"type", "Slider"},
                 {"value", 0.5},
                 {"fillColor", {1, 0, 0, 1}},
                 {"backgroundColor", {0, 1, 0, 1}},
                 {"handleColor", {1, 1, 1, 1}}};
  w.build(canvasScene(json::array({
      json{{"name", "Back"}, {"components", json::array({rectAt(20, 20, 300, 150), panel})}},
      json{{"name", "Label"}, {"components", json::array({rectAt(30, 120, 280, 40), label})}},
      json{{"name", "Brake"}, {"components", json::array({rectAt(340, 40, 260, 30), slider})}},
  })));

  auto render = [&] {
    window.pumpEvents();
    w.world.frame(1.0 / 60);
    glViewport(0, 0, window.drawableWidth(), window.drawableHeight());
    glClearColor(sky.r, sky.g, sky.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    overlay.draw(w.world, window.drawableWidth(), window.drawableHeight());
    Image img = window.readPixels();
    window.swap();
    return img;
  };
  Image img = render();
  ASSERT_EQ(img.width, 640);
  img.savePng(ZL_UI_SHOT_DIR "/ui_window.png");
  auto at = [&](int x, int y) { return img.pixel(x, img.height - 1 - y); };  // layout coordinates, y up

  EXPECT_TRUE(near(at(630, 350), sky)) << str(at(630, 350));
  EXPECT_TRUE(near(at(40, 40), blue)) << str(at(40, 40));     // panel, below the label
  EXPECT_TRUE(near(at(360, 55), red)) << str(at(360, 55));    // slider fill, left of the handle at 0.5
  EXPECT_TRUE(near(at(580, 55), green)) << str(at(580, 55));  // track beyond it
  EXPECT_TRUE(near(at(470, 55), white)) << str(at(470, 55));  // handle
  int textPixels = countNear(img, {30, 120, 280, 40}, white);
  EXPECT_GT(textPixels, 200) << "the label's glyphs";
  EXPECT_EQ(countNear(img, {30, 25, 280, 80}, white), 0) << "nothing white below the label";

  // Colours written from code show in the next frame; a hidden canvas is not drawn.
  w.get<Text>("Canvas/Label")->color = yellow;
  w.get<Slider>("Canvas/Brake")->setValue(1);
  img = render();
  EXPECT_GT(countNear(img, {30, 120, 280, 40}, yellow), textPixels / 2);
  EXPECT_TRUE(near(at(580, 55), red)) << str(at(580, 55));
  w.world.find("Canvas")->setActive(false);
  img = render();
  EXPECT_TRUE(near(at(40, 40), sky)) << str(at(40, 40));
  EXPECT_EQ(countNear(img, {30, 120, 280, 40}, yellow), 0);
  window.setOverlay(nullptr);
}

TEST(UiWindow, PaintsFilledBarsTurnedNeedlesTogglesAndButtons) {
  if (!Window::displayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run -a)";
  Window window(testWindowSettings());
  ImGuiOverlay overlay;
  window.setOverlay(&overlay);
  UiWorld w;
  const Color black{0, 0, 0, 1}, red{1, 0, 0, 1}, green{0, 1, 0, 1};
  w.build(canvasScene(json::array({
      json{{"name", "Loading"},
           {"components", json::array({rectAt(20, 20, 400, 30), json{{"type", "Image"},
                                                                     {"color", {1, 0, 0, 1}},
                                                                     {"fillMethod", "Horizontal"},
                                                                     {"fillAmount", 0.4}}})}},
      // A needle pointing up, turned a quarter to the left about its pivot (the rect's centre).
      json{{"name", "Needle"},
           {"euler", {0, 0, 90}},
           {"components", json::array({json{{"type", "UiRect"},
                                            {"anchorMin", {0, 0}},
                                            {"anchorMax", {0, 0}},
                                            {"position", {490, 260}},
                                            {"size", {20, 120}}},
                                       json{{"type", "Image"}, {"shape", "Needle"}, {"color", {0, 1, 0, 1}}}})}},
      json{{"name", "Thermals"},
           {"components", json::array({rectAt(20, 100, 300, 40), json{{"type", "Toggle"},
                                                                      {"isOn", true},
                                                                      {"text", "Thermal particles"},
                                                                      {"checkColor", {0, 1, 0, 1}}}})}},
      json{{"name", "Restart"},
           {"components", json::array({rectAt(20, 160, 200, 60),
                                       json{{"type", "Button"}, {"text", "Restart"}, {"normalColor", {1, 0, 0, 1}}}})}},
      json{{"name", "Status"},
           {"components", json::array({rectAt(240, 160, 200, 100),
                                       json{{"type", "Text"},
                                            {"alignment", "MiddleCenter"},
                                            {"fontSize", 20},
                                            {"text", "Zephlan requires an internet conection to run."}}})}},
  })));
  window.pumpEvents();
  w.world.frame(1.0 / 60);
  glViewport(0, 0, window.drawableWidth(), window.drawableHeight());
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  overlay.draw(w.world, window.drawableWidth(), window.drawableHeight());
  Image img = window.readPixels();
  window.swap();
  img.savePng(ZL_UI_SHOT_DIR "/ui_window_widgets.png");
  auto at = [&](int x, int y) { return img.pixel(x, img.height - 1 - y); };

  EXPECT_TRUE(near(at(30, 35), red)) << str(at(30, 35));
  EXPECT_TRUE(near(at(170, 35), red)) << str(at(170, 35));    // just inside 40 %
  EXPECT_TRUE(near(at(190, 35), black)) << str(at(190, 35));  // just beyond it
  // The needle's centre is (490, 260); turned left, its tip lies at (430, 260).
  EXPECT_TRUE(near(at(440, 260), green)) << str(at(440, 260));
  EXPECT_TRUE(near(at(560, 260), black)) << str(at(560, 260));      // beyond its base at 550
  EXPECT_TRUE(near(at(490, 310), black)) << str(at(490, 310));      // where the untouched tip would be
  EXPECT_TRUE(near(at(40, 120), green)) << str(at(40, 120));        // the check of the toggle that is on
  EXPECT_TRUE(near(at(30, 170), red)) << str(at(30, 170));          // button face
  EXPECT_GT(countNear(img, {60, 160, 120, 60}, {1, 1, 1, 1}), 50);  // its label
  // The long status wraps into several lines, centred in its rect.
  int rowsWithText = 0;
  for (int y = 160; y < 260; ++y) rowsWithText += countNear(img, {240, float(y), 200, 1}, {1, 1, 1, 1}) > 0;
  EXPECT_GT(rowsWithText, 30);  // three lines of glyphs, not one
  EXPECT_EQ(countNear(img, {240, 160, 200, 10}, {1, 1, 1, 1}), 0) << "centred: margin below";
  EXPECT_EQ(countNear(img, {240, 250, 200, 10}, {1, 1, 1, 1}), 0) << "centred: margin above";
  window.setOverlay(nullptr);
}

// Solid shapes skip ImGui's texture read: the picture must be the one ImGui's own program gives, with
// text, outlines and the inspector drawn after them still textured.
TEST(UiWindow, SolidShapesLookAsThroughImGuisOwnProgram) {
  if (!Window::displayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run -a)";
  Window window(testWindowSettings());
  ImGuiOverlay overlay;
  window.setOverlay(&overlay);
  UiWorld w;
  w.build(canvasScene(json::array({
      json{{"name", "Back"},
           {"components", json::array({rectAt(20, 20, 420, 200), json{{"type", "Panel"},
                                                                      {"color", {0.1, 0.1, 0.1, 0.7}},
                                                                      {"cornerRadius", 12},
                                                                      {"borderColor", {1, 1, 0, 1}},
                                                                      {"borderWidth", 2}}})}},
      json{{"name", "Label"},
           {"components",
            json::array(
                {rectAt(30, 150, 400, 40),
                 json{{"type", "Text"}, {"text", "Welcome to the valley."}, {"fontSize", 24}, {"shadow", true}}})}},
      json{{"name", "Brake"},
           {"components", json::array({rectAt(40, 100, 260, 30), json{{"type", "Slider"}, {"value", 0.3}}})}},
      json{{"name", "Dot"},
           {"components", json::array({rectAt(330, 40, 60, 40),
                                       json{{"type", "Image"}, {"shape", "Ellipse"}, {"color", {1, 0, 0, 0.8}}}})}},
      json{{"name", "Needle"},
           {"euler", {0, 0, 30}},
           {"components", json::array({rectAt(480, 60, 20, 120),
                                       json{{"type", "Image"}, {"shape", "Needle"}, {"color", {0, 1, 0, 1}}}})}},
      json{{"name", "Go"},
           {"components", json::array({rectAt(40, 40, 200, 50), json{{"type", "Button"}, {"text", "Go"}}})}},
      json{{"name", "Tip"},
           {"components", json::array({rectAt(450, 250, 180, 40), json{{"type", "Text"}, {"text", "last"}}})}},
  })));
  auto render = [&] {
    window.pumpEvents();
    w.world.frame(1.0 / 60);
    glViewport(0, 0, window.drawableWidth(), window.drawableHeight());
    glClearColor(0.5f, 0.7f, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    overlay.draw(w.world, window.drawableWidth(), window.drawableHeight());
    Image img = window.readPixels();
    window.swap();
    return img;
  };
  for (bool inspector : {false, true}) {
    SCOPED_TRACE(inspector ? "with the inspector over it" : "the widgets alone");
    if (inspector) {
      overlay.inspector().toggle();
      overlay.inspector().select(w.world.find("Canvas/Back"));
    }
    overlay.setSolidFills(true);
    render();  // the inspector's window lays itself out in its first frame
    Image solid = render();
    overlay.setSolidFills(false);
    render();
    Image imgui = render();
    ASSERT_EQ(solid.rgba.size(), imgui.rgba.size());
    int differ = 0, maxDiff = 0;
    for (size_t i = 0; i < solid.rgba.size(); ++i) {
      int d = std::abs(int(solid.rgba[i]) - int(imgui.rgba[i]));
      differ += d > 1;
      maxDiff = std::max(maxDiff, d);
    }
    EXPECT_EQ(differ, 0) << "largest difference " << maxDiff;
    // Not an empty picture twice: the panel darkens the sky, the label is light on it.
    auto at = [&](int x, int y) { return solid.pixel(x, solid.height - 1 - y); };
    if (inspector) {
      EXPECT_FALSE(near(at(200, 200), {0.5f, 0.7f, 1, 1})) << "the inspector's window";
    } else {
      EXPECT_TRUE(near(at(420, 140), {0.22f, 0.28f, 0.37f, 1}, 0.05f)) << str(at(420, 140));
      EXPECT_GT(countNear(solid, {30, 150, 400, 40}, {1, 1, 1, 1}), 150);
      EXPECT_GT(countNear(solid, {450, 250, 180, 40}, {1, 1, 1, 1}), 30) << "text after the shapes";
      solid.savePng(ZL_UI_SHOT_DIR "/ui_solid_fills.png");
    }
  }
  window.setOverlay(nullptr);
}

// F3 shows the live inspector over the scene and takes the keys it is given; F3 again hides it.
TEST(UiWindow, F3ShowsTheInspectorWithTheSelectedObjectsFields) {
  if (!Window::displayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run -a)";
  Window window(testWindowSettings());
  ImGuiOverlay overlay;
  window.setOverlay(&overlay);
  UiWorld w;
  w.build(canvasScene(json::array({json{{"name", "Back"}, {"components", json::array({rectAt(20, 20, 300, 150)})}}})));
  const Color sky{0.5f, 0.7f, 1, 1};
  auto render = [&] {
    window.pumpEvents();
    w.world.frame(1.0 / 60);
    glViewport(0, 0, window.drawableWidth(), window.drawableHeight());
    glClearColor(sky.r, sky.g, sky.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    overlay.draw(w.world, window.drawableWidth(), window.drawableHeight());
    Image img = window.readPixels();
    window.swap();
    return img;
  };
  auto pressF3 = [] {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.keysym.scancode = SDL_SCANCODE_F3;
      SDL_PushEvent(&e);
    }
  };
  // A point inside the inspector's window (layout coordinates, y up), clear of the widgets.
  auto inside = [](const Image& img) { return img.pixel(200, img.height - 1 - 200); };

  EXPECT_FALSE(overlay.inspector().visible);
  EXPECT_TRUE(near(inside(render()), sky));
  pressF3();
  render();
  ASSERT_TRUE(overlay.inspector().visible);
  overlay.inspector().select(w.world.find("Canvas/Back"));
  render();  // the first frame lays the window out
  Image shown = render();
  shown.savePng(ZL_UI_SHOT_DIR "/ui_inspector.png");
  EXPECT_FALSE(near(inside(shown), sky)) << str(inside(shown));  // the window's own background
  pressF3();
  EXPECT_TRUE(near(inside(render()), sky));
  EXPECT_FALSE(overlay.inspector().visible);
  window.setOverlay(nullptr);
}

}  // namespace
}  // namespace zl::test
