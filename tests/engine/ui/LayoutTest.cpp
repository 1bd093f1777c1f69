// Layout by anchors relative to the window, canvas scaling and drawing order, and the geometry the
// painter reads from images and labels.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/ui/UiTestSupport.hpp"

namespace zl::test {
namespace {

using nlohmann::json;

// The size is added to the span between the anchors, so with equal anchors it is the plain size
// and with spread anchors a negative value insets the widget. The position moves the pivot away
// from its anchor point.
json uiRect(Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 pos, Vec2 size) {
  return {{"type", "UiRect"},
          {"anchorMin", {amin.x, amin.y}},
          {"anchorMax", {amax.x, amax.y}},
          {"pivot", {pivot.x, pivot.y}},
          {"position", {pos.x, pos.y}},
          {"size", {size.x, size.y}}};
}

// The tolerance of a thousandth of a pixel absorbs float rounding in the anchor arithmetic.
void expectRect(const ScreenRect& r, float x, float y, float w, float h, const char* what) {
  EXPECT_NEAR(r.x, x, 1e-3) << what;
  EXPECT_NEAR(r.y, y, 1e-3) << what;
  EXPECT_NEAR(r.width, w, 1e-3) << what;
  EXPECT_NEAR(r.height, h, 1e-3) << what;
}

TEST(UiLayout, AnchoredWidgetsFollowAWindowResize) {
  UiWorld w;
  w.build(canvasScene(json::array({
      // 10 px in from the top-right corner.
      json{
          {"name", "Fps"},
          {"components", json::array({uiRect({1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}), json{{"type", "Text"}}})}},
      // A bar across the bottom half, 10 px in from each side, with a child filling it and one centred in it.
      json{{"name", "Bar"},
           {"components",
            json::array({uiRect({0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-20, 0}), json{{"type", "Panel"}}})},
           {"children", json::array({json{{"name", "Fill"}, {"components", json::array({json{{"type", "Image"}}})}},
                                     json{{"name", "Dot"},
                                          {"components", json::array({uiRect({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                                                                             {0, 0}, {10, 10}),
                                                                      json{{"type", "Image"}}})}}})}},
  })));
  struct Size {
    float w, h;
  } sizes[] = {{1280, 720}, {800, 600}};
  // The same tree is laid out at both sizes, so only the window can change the results. At 1280
  // wide the bar spans 1280 - 20 = 1260 px, and its centred pivot splits the inset into 10 px a
  // side. At 800x600 the label's corner is at (690, 540) and the dot's at (395, 145), because the
  // bar is 300 px high and its middle lies at 150.
  for (auto s : sizes) {
    w.input.setScreenSize({s.w, s.h});
    w.frame({-1, -1});
    expectRect(w.get<Text>("Canvas/Fps")->rect(), s.w - 110, s.h - 60, 100, 50, "top-right label");
    expectRect(w.get<Panel>("Canvas/Bar")->rect(), 10, 0, s.w - 20, s.h / 2, "stretched bar");
    expectRect(w.get<UiImage>("Canvas/Bar/Fill")->rect(), 10, 0, s.w - 20, s.h / 2, "child without a UiRect");
    expectRect(w.get<UiImage>("Canvas/Bar/Dot")->rect(), s.w / 2 - 5, s.h / 4 - 5, 10, 10, "centred in the bar");
  }
}

TEST(UiLayout, CanvasScalesWithTheWindowFromItsReferenceResolution) {
  struct Case {
    Vec2 screen;
    // A match of 0 follows the width ratio alone and 1 the height ratio alone, against a 1280x720
    // reference. Between them the logarithms are blended: for 2560x360 the ratios 2 and 0.5 have
    // base-2 logs 1 and -1, whose midpoint 0 gives scale 1, where a plain average would give 1.25.
    float match, scale;
  } cases[] = {
      {{1280, 720}, 0.5f, 1}, {{2560, 1440}, 0.5f, 2}, {{640, 360}, 0, 0.5f},
      {{2560, 720}, 0, 2},    {{2560, 720}, 1, 1},     {{2560, 360}, 0.5f, 1},  // log blend of 2 and 0.5
  };
  for (auto c : cases) {
    Canvas canvas;
    canvas.matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas.scaleFor(c.screen), c.scale, 1e-4) << c.screen.x << "x" << c.screen.y << " match " << c.match;
  }
  UiWorld w;
  json scene = canvasScene(json::array({json{
      {"name", "Box"},
      {"components", json::array({uiRect({0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}), json{{"type", "Panel"}}})}}}));
  // The helper puts the probe at index 0 and the canvas at index 1, and it turns scaling off, so
  // the flag is set by hand here.
  scene["objects"][1]["components"][0]["scaleWithScreenSize"] = true;
  w.build(scene);
  // Both ratios are 2 at this size, so the expected scale does not depend on the canvas's match
  // value.
  w.input.setScreenSize({2560, 1440});
  w.frame({-1, -1});
  expectRect(w.get<Panel>("Canvas/Box")->rect(), 20, 40, 200, 100, "scaled twice");
  EXPECT_FLOAT_EQ(w.get<Panel>("Canvas/Box")->scale(), 2);
}

TEST(UiLayout, DrawListHoldsActiveCanvasesBySortOrderAndTreeOrder) {
  UiWorld w;
  // The front canvas is built before the back one, so load order alone would give the wrong
  // result.
  w.build(canvasScene(
      json::array(
          {json{{"name", "A"},
                {"components", json::array({json{{"type", "Panel"}}})},
                {"children",
                 json::array({json{{"name", "A1"}, {"components", json::array({json{{"type", "Text"}}})}}})}},
           json{{"name", "Off"}, {"active", false}, {"components", json::array({json{{"type", "Panel"}}})}},
           json{{"name", "B"},
                {"components", json::array({json{{"type", "Image"}, {"enabled", false}}, json{{"type", "Image"}}})}}}),
      true, 5, "Front"));
  w.build(canvasScene(json::array({json{{"name", "C"}, {"components", json::array({json{{"type", "Panel"}}})}}}), true,
                      0, "Back"));
  w.build(canvasScene(json::array({json{{"name", "D"}, {"components", json::array({json{{"type", "Panel"}}})}}}), false,
                      9, "Hidden"));
  w.frame({-1, -1});
  std::vector<std::string> order;
  for (Widget* wd : w.ui->drawList()) order.push_back(wd->object().path());
  // Lower sort orders come first, and a parent comes before its children. The inactive object is
  // left out, and the object with one disabled and one enabled image appears once.
  EXPECT_EQ(order, (std::vector<std::string>{"Back/C", "Front/A", "Front/A/A1", "Front/B"}));
  EXPECT_FALSE(w.get<Panel>("Hidden/D")->laidOut());
  EXPECT_TRUE(w.get<Panel>("Back/C")->laidOut());

  w.world.find("Hidden")->setActive(true);
  w.frame({-1, -1});
  // Sort order 9 puts the newly shown canvas behind no other, at the end of the list.
  EXPECT_EQ(w.ui->drawList().back()->object().path(), "Hidden/D");
}

// A frame whose pointer can reach no widget owes its layout: the first read makes it, once, and the
// draw list read then holds no widget destroyed since the last layout made. A seen pointer lays out
// every frame, before its hit test.
TEST(UiLayout, FramesTheNoPointerReachesLayOutOnlyWhenARectIsRead) {
  UiWorld w;
  w.build(canvasScene(json::array(
      {json{{"name", "Box"}, {"components", json::array({rectAt(10, 20, 100, 50), json{{"type", "Panel"}}})}},
       json{{"name", "Keep"}, {"components", json::array({json{{"type", "Image"}}})}}})));
  w.frame({0, 0});  // no pointer yet
  w.frame({0, 0});
  // Reading the stamp makes no layout itself, so it can count them.
  EXPECT_EQ(w.ui->layoutStamp(), 0u) << "nobody read a rect";
  Panel* box = w.get<Panel>("Canvas/Box");
  UiRect* place = w.get<UiRect>("Canvas/Box");
  // This first read pays the layout owed by the frames before it, and two skipped frames still
  // cost only one.
  EXPECT_EQ(place->rect(), (ScreenRect{10, 20, 100, 50}));
  EXPECT_EQ(w.ui->layoutStamp(), 1u);
  // A change after the frame's layout stays unseen until a read in a later frame.
  place->position = {30, 40};
  EXPECT_EQ(box->rect(), (ScreenRect{10, 20, 100, 50})) << "one layout a frame";
  w.frame({0, 0});
  EXPECT_EQ(box->rect(), (ScreenRect{30, 40, 100, 50}));
  EXPECT_TRUE(box->laidOut());

  w.world.destroy(w.world.find("Canvas/Box"));
  // No rect is read in these frames, so the list still owes a layout made without the destroyed
  // object when it is asked for below.
  w.frame({0, 0});
  w.frame({0, 0});
  ASSERT_EQ(w.ui->drawList().size(), 1u);
  EXPECT_EQ(w.ui->drawList()[0]->object().path(), "Canvas/Keep");

  const uint64_t before = w.ui->layoutStamp();
  // A pointer away from the origin counts as seen, so each of the two frames makes its layout with
  // no read at all.
  w.frame({5, 5});
  w.frame({5, 5});
  EXPECT_EQ(w.ui->layoutStamp(), before + 2);
}

// The world is set up by hand because the shared fixture installs the UI in its constructor,
// before any scene can be built.
TEST(UiLayout, CanvasesLoadedBeforeTheSystemIsInstalledAreFound) {
  registerTestTypes();
  World world;
  world.loader().buildFromJson(
      canvasScene(json::array({json{{"name", "Box"}, {"components", json::array({json{{"type", "Panel"}}})}}})));
  auto ui = installUi(world);
  // Laying out directly needs no world frame.
  ui->layout();
  ASSERT_EQ(ui->drawList().size(), 1u);
  EXPECT_EQ(ui->drawList()[0]->object().path(), "Canvas/Box");
  EXPECT_EQ(ui->drawList()[0]->rect(), (ScreenRect{0, 0, 1280, 720}));  // no Input service: the fallback size
}

TEST(UiImage, FillCoversTheGivenShareFromItsOrigin) {
  struct Case {
    const char* method;
    int origin;
    float amount;
    // A quarter of 200 px is 50, which starts at x 0 from origin 0 and at 200 - 50 = 150 from
    // origin 1. Vertical fills start at the bottom for origin 0. Amounts are clamped to 0..1, NaN
    // counts as 0, and the method "None" ignores the amount.
    ScreenRect expected;
  } cases[] = {
      {"None", 0, 0.3f, {0, 0, 200, 20}},         {"Horizontal", 0, 0.25f, {0, 0, 50, 20}},
      {"Horizontal", 1, 0.25f, {150, 0, 50, 20}}, {"Vertical", 0, 0.5f, {0, 0, 200, 10}},
      {"Vertical", 1, 0.5f, {0, 10, 200, 10}},    {"Horizontal", 0, 1.7f, {0, 0, 200, 20}},
      {"Horizontal", 0, -1, {0, 0, 0, 20}},       {"Horizontal", 0, NAN, {0, 0, 0, 20}},
  };
  UiWorld w;
  w.build(canvasScene(json::array(
      {json{{"name", "Bar"}, {"components", json::array({rectAt(0, 0, 200, 20), json{{"type", "Image"}}})}}})));
  w.frame({-1, -1});
  UiImage* bar = w.get<UiImage>("Canvas/Bar");
  // No frame runs between cases: the filled part is worked out from the current fields at each
  // call, on top of the rect already laid out.
  for (auto c : cases) {
    bar->fillMethod = c.method;
    bar->fillOrigin = c.origin;
    bar->fillAmount = c.amount;
    EXPECT_EQ(bar->filledRect(), c.expected) << c.method << " " << c.origin << " " << c.amount;
  }
}

TEST(UiImage, RotationIsTheObjectsLocalZAngle) {
  UiWorld w;
  w.build(
      canvasScene(json::array({json{{"name", "Needle"},
                                    {"euler", {0, 0, 30}},
                                    {"components", json::array({json{{"type", "Image"}, {"shape", "Needle"}}})}}})));
  UiImage* needle = w.get<UiImage>("Canvas/Needle");
  EXPECT_NEAR(needle->rotation(), 30, 1e-3);
  needle->transform().setLocalEulerAngles({0, 0, 275});
  // The angle comes back as 275 and not as the equivalent -85, so callers get it in the positive
  // form.
  EXPECT_NEAR(needle->rotation(), 275, 1e-3);
}

// The factors run from the upper left, so y grows downwards here, while widget rects are placed
// from the bottom left. No world is needed, as the name alone decides them.
TEST(UiText, AlignmentNamesPlaceTheBlock) {
  Text t;
  struct Case {
    const char* name;
    Vec2 f;
  } cases[] = {
      {"UpperLeft", {0, 0}},
      {"MiddleCenter", {0.5f, 0.5f}},
      {"LowerRight", {1, 1}},
      {"UpperCenter", {0.5f, 0}},
  };
  for (auto c : cases) {
    t.alignment = c.name;
    EXPECT_EQ(t.alignmentFactors(), c.f) << c.name;
  }
  EXPECT_FALSE(t.raycastTarget);  // labels never block the flight controls by default
}

}  // namespace
}  // namespace zl::test
