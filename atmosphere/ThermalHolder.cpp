/*
 * Runs one thermal from its random draw to its removal. onStart copies limits from the
 * WindController, draws climb speed and size, and activates the first bubble; onUpdate refreshes
 * the wind values and passes activation down the chain of bubbles by height. The isThermalActive
 * flag tells ThermalSpawner when the last bubble has been released, and the holder destroys itself
 * when no bubble is left.
 */
#include "atmosphere/ThermalHolder.hpp"

#include <cmath>

#include "atmosphere/AtmosphereChecks.hpp"
#include "atmosphere/WindController.hpp"
#include "atmosphere/thermalBubble.hpp"
#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"
#include "glider/RayCastGround.hpp"

namespace zephlan {

void ThermalHolder::onStart() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenu = hub->ref();
    if (auto* wc = hub->getComponent<WindController>()) windControllerScript = wc->ref<WindController>();
  }
  // Without a controller the limits from the scene data stay in force for the draw below.
  WindController* wc = windControllerScript.get();
  if (wc) {
    thermal_VerticalVelocityMax = wc->thermal_VerticalVelocityMax;
    thermal_VerticalVelocityMin = wc->thermal_VerticalVelocityMin;
  }
  // Drawn once, so the whole column shares one climb speed. The check that follows is written as a
  // negated comparison because NaN fails every comparison and is caught that way too.
  thermal_VerticalVelocity = world().random.range(thermal_VerticalVelocityMin, thermal_VerticalVelocityMax);
  // The climb speed divides a bubble's size; a scene without a positive one gets thermals that
  // never rise (and give no lift) rather than sizes of infinity.
  if (!(thermal_VerticalVelocity > 0) || !std::isfinite(thermal_VerticalVelocity))
    warnBadSceneDataOnce("thermal_VerticalVelocity",
                         "ThermalHolder: the thermal climb speeds (WindController thermal_VerticalVelocityMin " +
                             std::to_string(thermal_VerticalVelocityMin) + ", thermal_VerticalVelocityMax " +
                             std::to_string(thermal_VerticalVelocityMax) +
                             ") must be above 0; such thermals give no lift");
  if (wc) cloudBaseHeight = wc->cloudBaseHight;
  // A local position, so the cloud base is measured from the holder and not from the terrain.
  if (Object* base = cloudBaseObject.get()) base->transform().setLocalPosition(Vec3(0, cloudBaseHeight, 0));
  if (thermalBubble* b = thermalBubble1.get()) b->active = true;
  // From here until the fifth bubble is released, ThermalSpawner holds back its wait for the next
  // thermal.
  isThermalActive = true;
  if (wc) scaleSize = world().random.range(wc->thermalScale_Min, wc->thermalScale_Max);
}

void ThermalHolder::onUpdate() {
  WindController* wc = windControllerScript.get();
  if (wc) {
    particalDistanceRender = wc->particalDistanceRender;
    windDirection = wc->windDirection;
  }
  // The bubbles are children, so a new wind direction swings the whole column about the holder.
  transform().setEulerAngles(Vec3(0, windDirection, 0));
  if (wc) {
    thermalsDebug = wc->thermalsDebug;
    // With a controller wind of 10 and a ratio of 0.5, windSpeed becomes 5 and the drift 2.5.
    windSpeed = wc->windSpeed * 0.5f;
    thermalWindSpeed = windSpeed * wc->thermal_WindSpeedRatio;
    thermalParticlesActive = wc->thermalParticlesActive;
  }
  if (RayCastGround* ray = rayCastGround_Script.get()) terrainHeight = ray->terrainHeight;

  // Each bubble leaves once the one before it is more than one scaled radius above the terrain.
  const float gap = radiusOfThermal * scaleSize;
  // With radius 50, size factor 1.5 and terrain at 200, the gap is 75 and a bubble counts as risen
  // above 275. A bubble that is gone counts as not risen.
  auto risen = [&](const Ref<thermalBubble>& b) {
    thermalBubble* p = b.get();
    return p && p->currentHeight - terrainHeight > gap;
  };
  auto release = [](const Ref<thermalBubble>& b) {
    if (thermalBubble* p = b.get()) p->active = true;
  };
  // These tests repeat every frame; releasing a bubble again merely sets its flag to true once
  // more.
  if (risen(thermalBubble1)) release(thermalBubble2);
  if (risen(thermalBubble2)) release(thermalBubble3);
  if (risen(thermalBubble3)) release(thermalBubble4);
  if (risen(thermalBubble4)) {
    release(thermalBubble5);
    // The fifth bubble has no successor, so its release ends the active phase although bubbles may
    // still be climbing.
    isThermalActive = false;
  }
  if (!thermalBubble1 && !thermalBubble2 && !thermalBubble3 && !thermalBubble4 && !thermalBubble5)
    world().destroy(&object());
}

// The hub and controller references are left out because onStart looks them up.
void ThermalHolder::reflect(TypeBuilder<ThermalHolder>& t) {
  using H = ThermalHolder;
  t.field("windDirection", &H::windDirection)
      .field("windSpeed", &H::windSpeed)
      .field("terrainHeight", &H::terrainHeight)
      .field("rayCastGround_Script", &H::rayCastGround_Script)
      .field("thermal_VerticalVelocityMin", &H::thermal_VerticalVelocityMin)
      .field("thermal_VerticalVelocityMax", &H::thermal_VerticalVelocityMax)
      .field("thermal_VerticalVelocity", &H::thermal_VerticalVelocity)
      .field("thermalWindSpeed", &H::thermalWindSpeed)
      .field("cloudBaseObject", &H::cloudBaseObject)
      .field("cloudBaseHeight", &H::cloudBaseHeight)
      .field("thermalParticlesActive", &H::thermalParticlesActive)
      .field("thermalBubble1", &H::thermalBubble1)
      .field("thermalBubble2", &H::thermalBubble2)
      .field("thermalBubble3", &H::thermalBubble3)
      .field("thermalBubble4", &H::thermalBubble4)
      .field("thermalBubble5", &H::thermalBubble5)
      .field("thermalsDebug", &H::thermalsDebug)
      .field("radiusOfThermal", &H::radiusOfThermal)
      .field("scaleSize", &H::scaleSize)
      .field("isThermalActive", &H::isThermalActive)
      .field("particalDistanceRender", &H::particalDistanceRender);
}

}  // namespace zephlan
