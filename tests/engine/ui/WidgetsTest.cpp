// Widget values set from code and scene data: slider clamping, toggle and slider change handlers,
// and bindings to missing operations failing at load.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/engine/ui/UiTestSupport.hpp"

namespace zl::test {
namespace {

using nlohmann::json;

// Keys in `extra` replace or add to the two defaults, so a test states only what it cares about.
// Each call of the handler ends up in `probe().levels`, which is how the tests count
// notifications.
json sliderScene(json extra = json::object()) {
  json slider = {{"type", "Slider"}, {"onValueChanged", "Probe:UiProbe.setLevel"}};
  slider.update(extra);
  return canvasScene(
      json::array({json{{"name", "Slider"}, {"components", json::array({rectAt(0, 0, 200, 20), slider})}}}));
}

// One row of the table: the range as the scene gives it, where `min` may exceed `max`, then the
// value passed in and the value that must be kept after clamping and, if `whole`, rounding.
struct ClampCase {
  float min, max;
  bool whole;
  float input, stored;
};

TEST(UiSlider, SetValueStoresTheNearestEndAndCallsOnlyOnChange) {
  const ClampCase cases[] = {
      {0, 1, false, -0.5f, 0},  {0, 1, false, 1.7f, 1}, {0, 1, false, 0.25f, 0.25f},
      {-2, 2, false, -9, -2},   {0, 10, true, 3.5f, 4}, {0, 10, true, 2.5f, 2},  // halves to even
      {0, 10, true, 12.4f, 10}, {5, 1, false, 0, 1},    {5, 1, false, 9, 5},     // range given backwards
  };
  for (const auto& c : cases) {
    // A fresh world for each row keeps the recorded calls of one row out of the next.
    UiWorld w;
    // The midpoint lies inside the range whichever way round it is given: 5 and 1 start at 3. It
    // also differs from every `stored` in the table, so the first `setValue` is a real change.
    w.build(sliderScene(
        {{"minValue", c.min}, {"maxValue", c.max}, {"wholeNumbers", c.whole}, {"value", (c.min + c.max) / 2}}));
    Slider* s = w.get<Slider>("Canvas/Slider");
    ASSERT_NE(s, nullptr);
    s->setValue(c.input);
    EXPECT_FLOAT_EQ(s->value(), c.stored) << c.min << ".." << c.max << " set " << c.input;
    // Counted after the first call, so only the repeat can alter it. The comparison has to use the
    // stored value, not the input: 2.5 on a whole-number slider is kept as 2, and passing 2.5
    // again must still count as unchanged.
    size_t calls = w.probe().levels.size();
    s->setValue(c.input);  // the same value again: no change, no call
    EXPECT_EQ(w.probe().levels.size(), calls);
  }
}

TEST(UiSlider, HandlerGetsTheClampedValueOnce) {
  UiWorld w;
  w.build(sliderScene());
  Slider* s = w.get<Slider>("Canvas/Slider");
  s->setValue(5);
  s->setValue(7);  // clamps to 1 again: unchanged
  // NaN is unequal to everything, itself included, so a plain "has it changed" test would let it
  // through. The slider must keep its 1 and make no call.
  s->setValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(w.probe().levels, std::vector<float>{1.0f});
  EXPECT_FLOAT_EQ(s->value(), 1);
  // This moves the value from 1 to 0.5 with no call, so the list still holds one entry.
  s->setValueWithoutNotify(0.5f);
  EXPECT_EQ(w.probe().levels.size(), 1u);
  // On the default range a normalized 0.25 is the value 0.25, and this path does notify. The exact
  // comparison holds because 0.25 has an exact binary form.
  s->setNormalizedValue(0.25f);
  EXPECT_EQ(w.probe().levels.back(), 0.25f);
}

TEST(UiSlider, SceneValueOutOfRangeIsClampedSilentlyAtLoad) {
  UiWorld w;
  // The 3 is brought down to 1 while loading, and the handler must not run for that correction.
  w.build(sliderScene({{"minValue", 0}, {"maxValue", 1}, {"value", 3}}));
  EXPECT_FLOAT_EQ(w.get<Slider>("Canvas/Slider")->value(), 1);
  EXPECT_TRUE(w.probe().levels.empty());
}

TEST(UiToggle, SettingItCallsItsHandlerOnceEvenFromCode) {
  UiWorld w;
  w.build(canvasScene(json::array(
      {json{{"name", "Flag"},
            {"components", json::array({json{{"type", "Toggle"}, {"onValueChanged", "Probe:UiProbe.setFlag"}}})}},
       json{{"name", "Plain"},
            {"components",
             json::array({json{{"type", "Toggle"}, {"isOn", true}, {"onValueChanged", "Probe:UiProbe.toggle"}}})}}})));
  Toggle* t = w.get<Toggle>("Canvas/Flag");
  // The scene leaves `isOn` out, which reads as off, so the next call is a real change.
  EXPECT_FALSE(t->isOn());
  t->setIsOn(true);
  EXPECT_EQ(w.probe().flags, std::vector<bool>{true});
  t->setIsOn(true);  // unchanged
  EXPECT_EQ(w.probe().flags.size(), 1u);
  t->setIsOn(false);
  EXPECT_EQ(w.probe().flags, (std::vector<bool>{true, false}));
  // The state changes back to on, yet the list stays at the two earlier entries.
  t->setIsOnWithoutNotify(true);
  EXPECT_EQ(w.probe().flags.size(), 2u);

  // An operation without an argument is called the same way; loading the scene called nothing.
  Toggle* plain = w.get<Toggle>("Canvas/Plain");
  EXPECT_TRUE(plain->isOn());
  EXPECT_EQ(w.probe().toggles, 0);
  plain->setIsOn(false);
  EXPECT_EQ(w.probe().toggles, 1);
}

TEST(UiButton, BindingToAMissingOperationFailsAtLoadNamingFileObjectAndField) {
  UiWorld w;
  json scene = canvasScene(json::array(
      {json{{"name", "Start"},
            {"components", json::array({json{{"type", "Button"}, {"onClick", "Probe:UiProbe.launch"}}})}}}));
  // Caught by hand because the message itself is checked: it must name the file passed to `build`,
  // the object's full path, the field and the missing operation.
  try {
    w.build(scene, "menu.json");
    FAIL() << "loading should fail";
  } catch (const SceneError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("menu.json"), std::string::npos) << m;
    EXPECT_NE(m.find("object 'Canvas/Start'"), std::string::npos) << m;
    EXPECT_NE(m.find("field 'onClick'"), std::string::npos) << m;
    EXPECT_NE(m.find("UiProbe has no operation 'launch'"), std::string::npos) << m;
  }
  // A held-button trigger with a bad entry in its list fails the same way.
  json trigger = canvasScene(json::array(
      {json{{"name", "Pedal"},
            {"components", json::array({json{{"type", "EventTrigger"},
                                             {"pointerDown", {"Probe:UiProbe.press", "Probe:UiProbe.hold"}}}})}}}));
  // The inner catch checks the message and then rethrows, since `EXPECT_THROW` passes only if the
  // exception leaves the block. The list's first entry names an existing operation, so the failure
  // comes from the second.
  EXPECT_THROW(
      {
        try {
          w.build(trigger, "flight.json");
        } catch (const SceneError& e) {
          EXPECT_NE(std::string(e.what()).find("field 'pointerDown'"), std::string::npos) << e.what();
          throw;
        }
      },
      SceneError);
}

TEST(UiButton, ClickCallsItsOperationUnlessNotInteractable) {
  UiWorld w;
  w.build(canvasScene(json::array(
      {json{{"name", "Start"},
            {"components", json::array({json{{"type", "Button"}, {"onClick", "Probe:UiProbe.press"}}})}}})));
  Button* b = w.get<Button>("Canvas/Start");
  b->click();
  EXPECT_EQ(w.probe().presses, 1);
  // The second click must leave the count at 1, and the colour has to follow the flag at once, as
  // no frame runs in between.
  b->interactable = false;
  b->click();
  EXPECT_EQ(w.probe().presses, 1);
  EXPECT_EQ(b->currentColor(), b->disabledColor);
}

}  // namespace
}  // namespace zl::test
