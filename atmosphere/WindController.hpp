#pragma once
// The weather of a flight on the hub object ("mainMenu"): wind setting, speed and direction, thermal
// activity and ranges, spawn and particle distances, the lift values the lift components report, and
// the wind and thermal settings panels of the in-flight menu.
#include <string>
#include <vector>

#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Text;
class Slider;
class Toggle;
}  // namespace zl

namespace zephlan {

class WindController : public Component {
 public:
  float windDirection = 0;  // degrees about the vertical axis; 0 blows toward +z, 90 toward +x
  float windSpeed = 0;      // m/s, settings_WindSpeed_MPH / 2.23694
  bool windParticles = false;
  float particalDistanceRender = 0;  // m within which particle effects show
  float particalDistanceRender_Max = 0;
  float currentWindSpeed = 0;  // m/s acting on the glider now (written by the lift components)
  float currentRidgeLift = 0;
  float currentThermalLift = 0;
  float currentTotalLift = 0;
  ObjectRef windArea;
  std::vector<ObjectRef> windHolders;  // found by the last destroyWindBubbles
  Ref<Slider> slider_WindValue;
  Ref<Text> text_WindValue;
  int settings_WindSpeed_MPH = 0;  // wind setting, whole mph, menu steps of 5
  float settings_MaxWindSpeed_MPH = 0;
  Ref<Slider> slider_ParticleDistance;
  Ref<Text> text_ParticleDistance;
  ObjectRef compaseNeedle;
  float thermal_VerticalVelocityMin = 0;
  float thermal_VerticalVelocityMax = 0;
  float thermal_WindSpeedRatio = 0;
  float cloudBaseHight = 0;
  bool thermalParticlesActive = false;
  bool thermalsDebug = false;
  float thermalScale_Min = 0;
  float thermalScale_Max = 0;
  float thermalTimeToSpawn_Min = 0;
  float thermalTimeToSpawn_Max = 0;  // each frame: 360 - 60 * thermalActiviy
  int thermalActiviy = 0;            // 1 to 6 through the menu
  float thermalSpawnDistance = 0;
  float thermalSpawnDistanceMax = 0;
  float thermalSpawnDistanceMin = 0;
  float cloudTimeToSpawn_Min = 0;
  float cloudTimeToSpawn_Max = 0;
  bool showThermalSpawners = false;
  Ref<Slider> slider_ThermalActivity;
  Ref<Text> text_ThermalActivity;
  Ref<Slider> slider_ThermalSpawnDistance;
  Ref<Text> text_ThermalSpawnDistance;
  Ref<Toggle> toggle_RenderParticles;
  Ref<Toggle> toggle_ThermalVisualization;
  float sessionTime = 0;  // seconds since start
  ObjectRef compass_WindSock;
  bool windAreaAlwaysOff = false;  // the wind area was off in the scene; never switched on
  float cloudSpawnDistance = 0;

  void onStart() override;
  void onUpdate() override;

  // Bound to the wind and thermal settings panels.
  void increaseWind();
  void decreaseWind();
  void increaseDirection();
  void decreaseDirection();
  void increaseThermalActivity();
  void decreaseThermalActivity();
  void increaseThermalSpawnDistance();
  void decreaseThermalSpawnDistance();
  void increaseParticleDistance();
  void decreaseParticleDistance();
  void toggleThermalParticlesActive();
  void toggleThermalVisualization();
  void destroyWindBubbles();

  static void reflect(TypeBuilder<WindController>& t);

 private:
  void warnMissingReferences() const;
  // The panels' labels, made anew only when the value's bits or the decimal separator change (they are
  // set every frame).
  struct Label {
    bool made = false;
    unsigned char value[4] = {};
    std::string separator;
    std::string text;
  };
  Label windLabel_, particleLabel_, activityLabel_, spawnLabel_;
};

}  // namespace zephlan
