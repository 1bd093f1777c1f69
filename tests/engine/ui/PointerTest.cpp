// Pointer events from the Input service: dragging a slider, clicking, held buttons driven by an input
// script, topmost-first hit testing, hidden canvases, and the pointer-over-UI flag for the flight.
#include <gtest/gtest.h>

#include "engine/input/InputScriptPlayer.hpp"
#include "engine/input/InputSystem.hpp"
#include "tests/engine/ui/UiTestSupport.hpp"

namespace zl::test {
namespace {

using nlohmann::json;
using Events = std::vector<std::string>;

// A slider from x 100 to 300 (y 100-120) whose changes go to the probe, with a second probe on it.
json dragScene() {
  return canvasScene(json::array({json{
      {"name", "Brake"},
      {"components",
       json::array({rectAt(100, 100, 200, 20), json{{"type", "Slider"}, {"onValueChanged", "Probe:UiProbe.setLevel"}},
                    json{{"type", "UiProbe"}}})}}}));
}

TEST(UiPointer, DownDragUpMovesASliderAndSendsItsEvents) {
  UiWorld w;
  w.build(dragScene());
  Slider* s = w.get<Slider>("Canvas/Brake");
  UiProbe* onSlider = w.get<UiProbe>("Canvas/Brake");

  w.frame({50, 110});
  EXPECT_FALSE(w.input.pointerOverUi());
  w.frame({150, 110});
  EXPECT_TRUE(w.input.pointerOverUi());
  w.frame({150, 110}, true);
  EXPECT_FLOAT_EQ(s->value(), 0.25f);
  w.frame({250, 112}, true);
  EXPECT_FLOAT_EQ(s->value(), 0.75f);
  w.frame({400, 112}, true);  // off the end: the slider stops at its top and the press still counts as UI
  EXPECT_FLOAT_EQ(s->value(), 1);
  EXPECT_TRUE(w.input.pointerOverUi());
  w.frame({400, 112}, true);  // held still: no drag
  w.frame({400, 112});
  EXPECT_FALSE(w.input.pointerOverUi());

  EXPECT_EQ(onSlider->events, (Events{"enter", "down", "drag", "exit", "drag", "up"}));  // released off it: no click
  EXPECT_EQ(w.probe().levels, (std::vector<float>{0.25f, 0.75f, 1.0f}));
  EXPECT_TRUE(w.probe().events.empty());  // the root probe is not part of the UI
}

TEST(UiPointer, AnInputScriptClicksButtonsAndHoldsThemThroughEventTriggers) {
  registerTestTypes();
  World world;
  Input input;
  world.setService<Input>(&input);
  InputScriptPlayer script(InputScript::fromJson(json::parse(R"({"events": [
      {"frame": 1, "pointer": "move", "x": 60, "y": 60},
      {"frame": 2, "pointer": "down", "x": 60, "y": 60},
      {"frame": 3, "pointer": "up", "x": 60, "y": 60},
      {"frame": 4, "pointer": "down", "x": 260, "y": 60},
      {"frame": 6, "pointer": "up", "x": 260, "y": 60}
  ]})")));
  InputSystem inputSystem(input);
  inputSystem.addSource(&script);
  world.addSystem(&inputSystem);  // before the UI, so the UI sees this frame's pointer
  auto ui = installUi(world);
  world.loader().buildFromJson(
      canvasScene(json::array(
          {json{{"name", "Restart"},
                {"components",
                 json::array({rectAt(10, 10, 100, 100), json{{"type", "Button"}, {"onClick", "Probe:UiProbe.press"}}})},
                // An icon on the button: it takes the hit, the button above it takes the press.
                {"children",
                 json::array({json{{"name", "Icon"},
                                   {"components", json::array({rectAt(40, 40, 20, 20), json{{"type", "Image"}}})}}})}},
           json{{"name", "Pedal"},
                {"components",
                 json::array({rectAt(210, 10, 100, 100), json{{"type", "Image"}},
                              json{{"type", "EventTrigger"},
                                   {"pointerDown", {json{{"target", "Probe:UiProbe.setFlag"}, {"arg", true}}}},
                                   {"pointerUp", {json{{"target", "Probe:UiProbe.setFlag"}, {"arg", false}}}}}})}}})),
      "flight.json");
  UiProbe& probe = *world.find("Probe")->getComponent<UiProbe>();
  std::vector<int> presses;
  std::vector<size_t> flagCounts;
  for (int f = 1; f <= 6; ++f) {
    world.frame(1.0 / 60);
    presses.push_back(probe.presses);
    flagCounts.push_back(probe.flags.size());
  }
  EXPECT_EQ(presses, (std::vector<int>{0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(flagCounts, (std::vector<size_t>{0, 0, 0, 1, 1, 2}));
  EXPECT_EQ(probe.flags, (std::vector<bool>{true, false}));
  ui.reset();
  world.removeSystem(&inputSystem);
  world.setService<Input>(nullptr);
}

TEST(UiPointer, HiddenCanvasesGetNoEventsAndTheTopmostWidgetTakesThePointer) {
  UiWorld w;
  json button = {{"type", "Button"}, {"onClick", "Probe:UiProbe.press"}};
  w.build(canvasScene(
      json::array({json{{"name", "Under"},
                        {"components", json::array({rectAt(0, 0, 100, 100), button, json{{"type", "UiProbe"}}})}}}),
      true, 0, "Flight"));
  w.build(canvasScene(
      json::array({json{{"name", "Over"},
                        {"components", json::array({rectAt(0, 0, 100, 100), button, json{{"type", "UiProbe"}}})}}}),
      false, 1, "Menu"));
  UiProbe& under = *w.get<UiProbe>("Flight/Under");
  UiProbe& over = *w.get<UiProbe>("Menu/Over");
  auto click = [&] {
    w.frame({50, 50});
    w.frame({50, 50}, true);
    w.frame({50, 50});
  };
  click();
  EXPECT_EQ(under.events, (Events{"enter", "down", "up", "click"}));
  EXPECT_TRUE(over.events.empty());

  under.events.clear();
  w.world.find("Menu")->setActive(true);  // the menu canvas covers the instruments
  click();
  EXPECT_EQ(over.events, (Events{"enter", "down", "up", "click"}));
  EXPECT_EQ(under.events, (Events{"exit"}));

  w.world.find("Menu")->setActive(false);
  w.world.find("Flight")->setActive(false);
  over.events.clear();
  under.events.clear();
  click();
  EXPECT_TRUE(over.events.empty());
  EXPECT_TRUE(under.events.empty());
  EXPECT_FALSE(w.input.pointerOverUi());
}

TEST(UiPointer, AnExitThatFallsDueWhileHiddenArrivesWhenShownAgain) {
  // A brake slider's "pointer is on it" must not stick when its canvas was hidden under the pointer.
  UiWorld w;
  w.build(dragScene());
  UiProbe& p = *w.get<UiProbe>("Canvas/Brake");
  Object* canvas = w.world.find("Canvas");
  w.frame({150, 110});
  canvas->setActive(false);
  w.frame({150, 110});
  w.frame({10, 10});
  EXPECT_EQ(p.events, (Events{"enter"}));
  canvas->setActive(true);
  w.frame({10, 10});
  EXPECT_EQ(p.events, (Events{"enter", "exit"}));

  // Hidden and shown again while the pointer stays on it: it never left, so nothing is sent.
  p.events.clear();
  w.frame({150, 110});
  canvas->setActive(false);
  w.frame({150, 110});
  canvas->setActive(true);
  w.frame({150, 110});
  EXPECT_EQ(p.events, (Events{"enter"}));

  // A press released while hidden ends with its up once shown.
  p.events.clear();
  w.frame({150, 110}, true);
  canvas->setActive(false);
  w.frame({150, 110});
  EXPECT_EQ(p.events, (Events{"down"}));
  canvas->setActive(true);
  w.frame({150, 110});
  EXPECT_EQ(p.events, (Events{"down", "up"}));
}

TEST(UiPointer, APointerThatNeverMovedIsOverNothing) {
  // A brake slider in the bottom-left corner of a headless run without any pointer input.
  UiWorld w;
  w.build(canvasScene(json::array({json{
      {"name", "Brake"},
      {"components", json::array({rectAt(0, 0, 60, 200), json{{"type", "Slider"}}, json{{"type", "UiProbe"}}})}}})));
  for (int i = 0; i < 3; ++i) {
    w.input.beginFrame();
    w.world.frame(1.0 / 60);
  }
  EXPECT_FALSE(w.input.pointerOverUi());
  EXPECT_TRUE(w.get<UiProbe>("Canvas/Brake")->events.empty());
  w.frame({0, 0}, true);  // a press in that corner counts
  EXPECT_EQ(w.get<UiProbe>("Canvas/Brake")->events, (Events{"enter", "down"}));
}

TEST(UiPointer, LabelsDoNotBlockThePointerButPanelsDo) {
  UiWorld w;
  w.build(canvasScene(json::array(
      {json{{"name", "Alt"},
            {"components", json::array({rectAt(0, 0, 100, 100), json{{"type", "Text"}, {"text", "Alt: 100 m"}}})}},
       json{{"name", "Back"}, {"components", json::array({rectAt(200, 0, 100, 100), json{{"type", "Panel"}}})}}})));
  w.frame({50, 50});
  EXPECT_FALSE(w.input.pointerOverUi());
  EXPECT_EQ(w.ui->hoveredObject(), nullptr);
  w.frame({250, 50});
  EXPECT_TRUE(w.input.pointerOverUi());
  EXPECT_EQ(w.ui->hoveredObject(), w.world.find("Canvas/Back"));
  w.input.setPointerLocked(true);  // free look: the pointer is over nothing
  w.frame({250, 50});
  EXPECT_FALSE(w.input.pointerOverUi());
}

}  // namespace
}  // namespace zl::test
