/*
 * Holds the weather settings that the other wind components read, and keeps the menu panels in
 * step with them. onStart pushes the loaded settings into the sliders and toggles and derives
 * windSpeed; after that the menu operations change a setting and update its widget themselves.
 * onUpdate rewrites what depends on the present values: labels, compass displays, the wind area's
 * on state and the longest thermal spawn time. Changes of wind speed or direction also clear the
 * existing wind holders.
 */
#include "atmosphere/WindController.hpp"

#include <cstring>
#include <string>

#include "core/MissingReferences.hpp"
#include "core/Zephlan.hpp"
#include "engine/loop/Log.hpp"
#include "engine/math/NumberText.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"

namespace zephlan {

namespace {
// Dividing mph by this gives m/s: 10 mph is about 4.47 m/s.
constexpr float kMphPerMetrePerSecond = 2.23694f;

void setSlider(const Ref<Slider>& s, float v) {
  if (Slider* p = s.get()) p->setValue(v);
}
// The label's text for a value, written only when the label shows something else: the text is rebuilt
// only when the value's bits or the number format change, so it reads exactly what making it anew gives.
template <class Label, class V, class Make>
void setLabel(const Ref<Text>& t, Label& label, V value, Make make) {
  // Label keeps the value as four raw bytes, which suits the int and float settings used here; a
  // type of another size stops the build.
  static_assert(sizeof(V) == sizeof(label.value));
  Text* p = t.get();
  if (!p) return;
  const std::string& separator = NumberFormat::decimalSeparator();
  // `made` covers the first call, when the zeroed bytes would already equal a value of 0.
  // Comparing bits instead of using != also means a NaN counts as unchanged and is not formatted
  // again every frame.
  if (!label.made || std::memcmp(label.value, &value, sizeof value) != 0 || label.separator != separator) {
    label.text = make(value);
    std::memcpy(label.value, &value, sizeof value);
    label.separator = separator;
    label.made = true;
  }
  // Tested against the widget itself rather than the cache, so a text changed from elsewhere is
  // put back on the next call.
  if (p->text != label.text) p->text = label.text;
}
void setToggle(const Ref<Toggle>& t, bool on) {
  if (Toggle* p = t.get()) p->setIsOn(on);
}
// Sets the whole local rotation: x and y become 0 and only the turn about z remains.
void turnInDisplay(const ObjectRef& o, float degrees) {
  if (Object* p = o.get()) p->transform().setLocalEulerAngles({0, 0, degrees});
}
}  // namespace

void WindController::onStart() {
  warnMissingReferences();
  // The wind slider shows the setting as a fraction of the maximum: 15 mph out of 60 gives 0.25.
  setSlider(slider_WindValue, static_cast<float>(settings_WindSpeed_MPH) / settings_MaxWindSpeed_MPH);
  setSlider(slider_ParticleDistance, particalDistanceRender / particalDistanceRender_Max);
  // 6 is the highest activity the menu allows, so 3 puts the slider at 0.5.
  setSlider(slider_ThermalActivity, static_cast<float>(thermalActiviy) / 6.0f);
  // This slider spans minimum to maximum rather than starting from 0: with limits of 400 and 1400,
  // a distance of 800 gives 400 / 1000 = 0.4.
  setSlider(slider_ThermalSpawnDistance,
            (thermalSpawnDistance - thermalSpawnDistanceMin) / (thermalSpawnDistanceMax - thermalSpawnDistanceMin));
  // onUpdate does not derive windSpeed, so whatever changes the mph setting has to repeat this
  // conversion, as increaseWind and decreaseWind do.
  windSpeed = static_cast<float>(settings_WindSpeed_MPH) / kMphPerMetrePerSecond;
  // A toggle bound to its operation calls it back from here; sessionTime 0 keeps that a no-op.
  setToggle(toggle_RenderParticles, thermalParticlesActive);
  setToggle(toggle_ThermalVisualization, thermalsDebug);
  sessionTime = 0;
  // Has to be read before the first onUpdate, which itself switches the area off at zero wind.
  // From then on an inactive area no longer tells whether the scene wanted it off.
  if (Object* area = windArea.get(); area && !area->activeSelf()) windAreaAlwaysOff = true;
}

// The scene must give every widget and object; a missing one is skipped, so say which once.
void WindController::warnMissingReferences() const {
  // Gathers the names of all unset references first, so that one warning at the end can cover them
  // together.
  MissingReferences need;
  need(bool(windArea), "windArea");
  need(bool(slider_WindValue), "slider_WindValue");
  need(bool(text_WindValue), "text_WindValue");
  need(bool(slider_ParticleDistance), "slider_ParticleDistance");
  need(bool(text_ParticleDistance), "text_ParticleDistance");
  need(bool(compaseNeedle), "compaseNeedle");
  need(bool(slider_ThermalActivity), "slider_ThermalActivity");
  need(bool(text_ThermalActivity), "text_ThermalActivity");
  need(bool(slider_ThermalSpawnDistance), "slider_ThermalSpawnDistance");
  need(bool(text_ThermalSpawnDistance), "text_ThermalSpawnDistance");
  need(bool(toggle_RenderParticles), "toggle_RenderParticles");
  need(bool(toggle_ThermalVisualization), "toggle_ThermalVisualization");
  need(bool(compass_WindSock), "compass_WindSock");
  need.warn("WindController", *this);
}

void WindController::onUpdate() {
  // toggleThermalParticlesActive and toggleThermalVisualization compare this with their 5-second
  // guard.
  sessionTime += world().time.dt();
  setLabel(text_WindValue, windLabel_, settings_WindSpeed_MPH,
           [](int v) { return "Max Wind Speed: " + std::to_string(v) + " mph"; });
  setLabel(text_ParticleDistance, particleLabel_, particalDistanceRender,
           [](float v) { return "Particle Draw Distance: " + formatGeneral(v) + " meters"; });
  setLabel(text_ThermalActivity, activityLabel_, thermalActiviy,
           [](int v) { return "Thermal Activity: X" + std::to_string(v); });
  setLabel(text_ThermalSpawnDistance, spawnLabel_, thermalSpawnDistance,
           [](float v) { return "Thermal Spawn Distance: " + formatGeneral(v) + " meters"; });
  turnInDisplay(compaseNeedle, windDirection);
  turnInDisplay(compass_WindSock, windDirection);
  // Checked every frame, so the menu operations need only change the setting: 0 mph turns the area
  // off, and a later increase turns it on again unless the scene had it off from the start.
  if (Object* area = windArea.get()) {
    if (settings_WindSpeed_MPH == 0)
      area->setActive(false);
    else if (!windAreaAlwaysOff)
      area->setActive(true);
  }
  // Replaces any value loaded for this field. Activity 1 gives 300, 3 gives 180 and 6 gives 0, so
  // more activity means a shorter longest wait.
  thermalTimeToSpawn_Max = static_cast<float>(360 - 60 * thermalActiviy);
}

// The limit test runs before the step, so a setting below the limit may end one step above it, and
// a setting that is not a multiple of 5 may step below 0. The wind objects are cleared either way.
void WindController::increaseWind() {
  // Tested before adding: with a maximum of 60, a setting of 55 becomes 60 and 60 stays.
  if (static_cast<float>(settings_WindSpeed_MPH) < settings_MaxWindSpeed_MPH) settings_WindSpeed_MPH += 5;
  destroyWindBubbles();
  setSlider(slider_WindValue, static_cast<float>(settings_WindSpeed_MPH) / settings_MaxWindSpeed_MPH);
  windSpeed = static_cast<float>(settings_WindSpeed_MPH) / kMphPerMetrePerSecond;
}

void WindController::decreaseWind() {
  // The slider and windSpeed below are worked out from the new setting, so this step must come
  // first.
  if (settings_WindSpeed_MPH > 0) settings_WindSpeed_MPH -= 5;
  destroyWindBubbles();
  setSlider(slider_WindValue, static_cast<float>(settings_WindSpeed_MPH) / settings_MaxWindSpeed_MPH);
  windSpeed = static_cast<float>(settings_WindSpeed_MPH) / kMphPerMetrePerSecond;
}

// Wind holders take the direction once when created, so a new direction needs new holders.
void WindController::increaseDirection() {
  float d = windDirection + 45;
  // Reaching or passing 360 restarts at 0, not at the remainder: 315 + 45 becomes 0. Starting from
  // a multiple of 45, the direction stays within 0 to 315.
  windDirection = d >= 360 ? 0 : d;
  destroyWindBubbles();
}

void WindController::decreaseDirection() {
  // Lifting 0 to 360 before the subtraction makes the step below north 315 instead of -45.
  if (windDirection <= 0) windDirection = 360;
  windDirection -= 45;
  destroyWindBubbles();
}

void WindController::increaseThermalActivity() {
  // Stops at 6, which keeps the spawn time worked out in onUpdate from falling below 0.
  if (thermalActiviy <= 5) thermalActiviy += 1;
  setSlider(slider_ThermalActivity, static_cast<float>(thermalActiviy) / 6.0f);
}

void WindController::decreaseThermalActivity() {
  // Stops at 1, so through the menu the slider goes no lower than 1/6.
  if (thermalActiviy >= 2) thermalActiviy -= 1;
  setSlider(slider_ThermalActivity, static_cast<float>(thermalActiviy) / 6.0f);
}

void WindController::increaseThermalSpawnDistance() {
  // The step stays inside the limits when the distance lies a whole number of 200 m steps from
  // both of them. The distance's label follows on the next onUpdate, while the slider is set here.
  if (thermalSpawnDistance < thermalSpawnDistanceMax) thermalSpawnDistance += 200;
  setSlider(slider_ThermalSpawnDistance,
            (thermalSpawnDistance - thermalSpawnDistanceMin) / (thermalSpawnDistanceMax - thermalSpawnDistanceMin));
}

void WindController::decreaseThermalSpawnDistance() {
  // Mirrors the increase, with the minimum as the floor in place of 0.
  if (thermalSpawnDistance > thermalSpawnDistanceMin) thermalSpawnDistance -= 200;
  setSlider(slider_ThermalSpawnDistance,
            (thermalSpawnDistance - thermalSpawnDistanceMin) / (thermalSpawnDistanceMax - thermalSpawnDistanceMin));
}

void WindController::increaseParticleDistance() {
  // WindBubble reads this distance every frame, so bubbles already in the air follow the change
  // without being cleared.
  if (particalDistanceRender < particalDistanceRender_Max) particalDistanceRender += 200;
  setSlider(slider_ParticleDistance, particalDistanceRender / particalDistanceRender_Max);
}

void WindController::decreaseParticleDistance() {
  // At 0 the wind bubbles show no particles, since they test for a distance strictly below this
  // value.
  if (particalDistanceRender > 0) particalDistanceRender -= 200;
  setSlider(slider_ParticleDistance, particalDistanceRender / particalDistanceRender_Max);
}

// The 5-second guard keeps the toggles' own change calls, made while the menu is set up, from
// flipping the flags. The widget is set without calling its handler: the handler is this operation,
// and a widget left out of step by a click during the guard would otherwise call it back forever.
void WindController::toggleThermalParticlesActive() {
  // Flips only the thermal flag; the bubbles' particles depend on windParticles, which this leaves
  // alone.
  if (sessionTime > 5) {
    thermalParticlesActive = !thermalParticlesActive;
    if (Toggle* t = toggle_RenderParticles.get()) t->setIsOnWithoutNotify(thermalParticlesActive);
  }
}

void WindController::toggleThermalVisualization() {
  // Uses the same clock as the particle toggle, so both start to respond at the same moment.
  if (sessionTime > 5) {
    thermalsDebug = !thermalsDebug;
    if (Toggle* t = toggle_ThermalVisualization.get()) t->setIsOnWithoutNotify(thermalsDebug);
  }
}

// The references are gathered in full before anything is destroyed, so removal does not disturb
// the search. The list is not emptied afterwards; it keeps these entries until the next call
// clears it.
void WindController::destroyWindBubbles() {
  windHolders.clear();
  for (Object* o : world().findAllWithTag("windHolder")) windHolders.push_back(o->ref());
  for (auto& h : windHolders) world().destroy(h.get());
}

void WindController::reflect(TypeBuilder<WindController>& t) {
  using W = WindController;
  // Each string names its field for the type registry, so the odd spellings must stay matched to
  // whatever refers to them. The label caches are left out because they are rebuilt from the
  // settings.
  t.field("windDirection", &W::windDirection)
      .field("windSpeed", &W::windSpeed)
      .field("windParticles", &W::windParticles)
      .field("particalDistanceRender", &W::particalDistanceRender)
      .field("particalDistanceRender_Max", &W::particalDistanceRender_Max)
      .field("currentWindSpeed", &W::currentWindSpeed)
      .field("currentRidgeLift", &W::currentRidgeLift)
      .field("currentThermalLift", &W::currentThermalLift)
      .field("currentTotalLift", &W::currentTotalLift)
      .field("windArea", &W::windArea)
      .field("windHolders", &W::windHolders)
      .field("slider_WindValue", &W::slider_WindValue)
      .field("text_WindValue", &W::text_WindValue)
      .field("settings_WindSpeed_MPH", &W::settings_WindSpeed_MPH)
      .field("settings_MaxWindSpeed_MPH", &W::settings_MaxWindSpeed_MPH)
      .field("slider_ParticleDistance", &W::slider_ParticleDistance)
      .field("text_ParticleDistance", &W::text_ParticleDistance)
      .field("compaseNeedle", &W::compaseNeedle)
      .field("thermal_VerticalVelocityMin", &W::thermal_VerticalVelocityMin)
      .field("thermal_VerticalVelocityMax", &W::thermal_VerticalVelocityMax)
      .field("thermal_WindSpeedRatio", &W::thermal_WindSpeedRatio)
      .field("cloudBaseHight", &W::cloudBaseHight)
      .field("thermalParticlesActive", &W::thermalParticlesActive)
      .field("thermalsDebug", &W::thermalsDebug)
      .field("thermalScale_Min", &W::thermalScale_Min)
      .field("thermalScale_Max", &W::thermalScale_Max)
      .field("thermalTimeToSpawn_Min", &W::thermalTimeToSpawn_Min)
      .field("thermalTimeToSpawn_Max", &W::thermalTimeToSpawn_Max)
      .field("thermalActiviy", &W::thermalActiviy)
      .field("thermalSpawnDistance", &W::thermalSpawnDistance)
      .field("thermalSpawnDistanceMax", &W::thermalSpawnDistanceMax)
      .field("thermalSpawnDistanceMin", &W::thermalSpawnDistanceMin)
      .field("cloudTimeToSpawn_Min", &W::cloudTimeToSpawn_Min)
      .field("cloudTimeToSpawn_Max", &W::cloudTimeToSpawn_Max)
      .field("showThermalSpawners", &W::showThermalSpawners)
      .field("slider_ThermalActivity", &W::slider_ThermalActivity)
      .field("text_ThermalActivity", &W::text_ThermalActivity)
      .field("slider_ThermalSpawnDistance", &W::slider_ThermalSpawnDistance)
      .field("text_ThermalSpawnDistance", &W::text_ThermalSpawnDistance)
      .field("toggle_RenderParticles", &W::toggle_RenderParticles)
      .field("toggle_ThermalVisualization", &W::toggle_ThermalVisualization)
      .field("sessionTime", &W::sessionTime)
      .field("compass_WindSock", &W::compass_WindSock)
      .field("windAreaAlwaysOff", &W::windAreaAlwaysOff)
      .field("cloudSpawnDistance", &W::cloudSpawnDistance);
  // Operations are registered by name, apart from the fields. destroyWindBubbles is among them, so
  // it can be called on its own as well as through the wind speed and direction steps.
  t.op("increaseWind", &W::increaseWind)
      .op("decreaseWind", &W::decreaseWind)
      .op("increaseDirection", &W::increaseDirection)
      .op("decreaseDirection", &W::decreaseDirection)
      .op("increaseThermalActivity", &W::increaseThermalActivity)
      .op("decreaseThermalActivity", &W::decreaseThermalActivity)
      .op("increaseThermalSpawnDistance", &W::increaseThermalSpawnDistance)
      .op("decreaseThermalSpawnDistance", &W::decreaseThermalSpawnDistance)
      .op("increaseParticleDistance", &W::increaseParticleDistance)
      .op("decreaseParticleDistance", &W::decreaseParticleDistance)
      .op("toggleThermalParticlesActive", &W::toggleThermalParticlesActive)
      .op("toggleThermalVisualization", &W::toggleThermalVisualization)
      .op("destroyWindBubbles", &W::destroyWindBubbles);
}

}  // namespace zephlan
