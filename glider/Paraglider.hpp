#pragma once
// The earlier flight model, kept beside Paraglider2 for a second glider: it integrates the glider's
// orientation from turn and pitch rates read off its hinge rig, keeps a constant-thrust speed term, adds
// sink from slow flight and from turning, feeds the hub its airspeed (and, for the instruments, height,
// heading, time, distance, climb and ground flag), decides a crash by airspeed alone and shows landing and crash by
// switching two text objects on. Its divisions by scene data (maxSpeed, speed_GlideSlope, an empty sampling window) are
// guarded: such data is reported once and the term it feeds is left out, so no NaN or infinity reaches the glider.
#include <string>

#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Collider;
}  // namespace zl

namespace zephlan {

class MainMenuController;
class RayCastGround;

class Paraglider : public Component {
 public:
  bool isPaused = false;
  bool isSlewMode = false;
  float speed = 0;  // airspeed, m/s
  float speed_Constant = 0;
  float speed_Constant_Current = 0;
  float speed_Constant_MultiplierIncrease = 0;
  float speed_Constant_MultiplierDecrease = 0;
  float speed_GlideSlope = 0;
  float maxSpeed = 0;
  float drag = 0;
  float drag_Base = 0;
  float drag_Multiplier = 0;
  float speedBrake = 0;  // never positive
  float speedBrake_Multiplier = 0;
  float speedMPH = 0;
  float gravity = 0;  // constant vertical rate, added upward
  float gravity_Slow = 0;
  float gravity_SlowCurrent = 0;
  float altitude = 0;
  float altitude_Old = 0;  // 0: no previous sample
  float altitude_Change = 0;
  float verticalSpeed = 0;
  float bank = 0;
  float timeCheck = 0;
  float timeCheck_Current = 0;
  int timeCheck_Frames = 0;
  float eulerAnglesX = 0;
  float eulerAnglesY = 0;
  float eulerAnglesZ = 0;
  float rotationSpeed_Z = 0;
  float rotationSpeed_Y = 0;
  float rotationSpeed_X = 0;
  float currentWorldBank = 0;
  ObjectRef hing1;
  ObjectRef Hinge1_Position;
  ObjectRef hinge1_b;
  ObjectRef Hinge2_Position;
  ObjectRef centerPoint;
  float centerPoint_PositionX = 0;
  float hinge1_Position_PositionX = 0;
  float hinge2_Position_PositionZ = 0;
  float distance_X_FromCenter = 0;
  float distance_Z_FromCenter = 0;
  float yaw_Strength = 0;
  float pitch_Strength = 0;
  float verticalSpeed_BasedOnBank = 0;
  float verticalSpeed_BasedOnBank_Multiplier = 0;
  float speed_BasedOnAltChange = 0;
  float speed_BasedOnAltChange_Multiplier = 0;
  float pitch_BasedOnBank = 0;
  float pitch_BasedOnBank_Multiplier = 0;
  bool onGround = false;
  bool isCrashed = false;
  float landing_Multiplier = 0;
  float altitudeOnCrash = 0;
  Ref<RayCastGround> rayCastGroundScript;
  float heightAboveGround = 0;
  float heightOfRayCastObject = 0;
  float hightAdjustMultiplier = 0;
  ObjectRef mainMenuController;
  Vec3 startingLocation{0, 0, 0};
  Vec3 startingRotation{0, 0, 0};
  float startingSpeed = 0;
  ObjectRef text_Crashed;
  ObjectRef text_landed;
  int framesToCount = 0;
  int framesToCount_Current = 0;
  float framesToCount_TimeBetween = 0;

  // Internal state, not scene data (public for tests and the inspector only).
  Ref<MainMenuController> mainMenuControllerScript;

  void onCreate() override;
  void onUpdate() override;
  void onTriggerEnter(Collider& other) override;

  float getBank();
  // The contact decision on meeting an object with `tag`; public so tests can drive it directly.
  void touchDown(const std::string& tag);

  static void reflect(TypeBuilder<Paraglider>& t);

 private:
  void flightStep(float dt);
  void groundStep(float dt);
  void crash();
  void warnOnce(int which, const std::string& what);
  unsigned warned_ = 0;   // one bit per kind of bad scene data already reported
  float flightTime_ = 0;  // for the hub's instruments: frames neither paused nor in slew mode
};

}  // namespace zephlan
