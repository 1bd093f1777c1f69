#pragma once
// The glider's flight model: moves the glider kinematically along its forward axis by an airspeed
// integrated from response curves, takes its attitude from the control rig held 5000 m above it, feeds
// the session hub and decides landing or crash when it touches the terrain.
#include <string>

#include "core/Zephlan.hpp"
#include "engine/math/Curve.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Rigidbody;
class Collider;
}  // namespace zl

namespace zephlan {

class MainMenuController;
class RayCastGround;

class Paraglider2 : public Component {
 public:
  Paraglider2();

  bool isPaused = false;
  bool isSlewMode = false;
  float speed = 0;         // airspeed along the forward axis, m/s
  float speed_Ground = 0;  // over the last sampling window, m/s
  float maxSpeed = 0;
  float speedRatio = 0;
  float speedRatio_Adjusted = 0;
  Curve curve_SpeedRatio;
  Curve curve_Drag;
  Curve curve_Gravity;  // built by the constructor, never evaluated
  Curve curve_Gravity1;
  float dragRatio = 0;
  float gravityRatio = 0;
  float glideRatio = 0;
  float gravity = 0;  // vertical rate at gravity ratio 1, added upward
  float gravity_Current = 0;
  float altitude = 0;
  float altitude_Last = 0;  // 0: no previous sample
  float altitude_Change = 0;
  float verticalSpeed = 0;
  // State: the glider's own vertical speed through the air over the last window (its travel along the
  // nose plus its sink, without what the rising or sinking air moved it), m/s. The airspeed gain
  // from descending follows this, so lift does not slow the wing as if it climbed by itself.
  float verticalSpeed_Air = 0;
  float verticalSpeedWorldSpace = 0;
  float verticalSpeedWorldSpaceSmooth = 0;
  float verticalSpeedWorldSpaceSmoothMultiplier = 0;
  Vec3 position_Start{0, 0, 0};
  Vec3 position{0, 0, 0};
  Vec3 position_Last{0, 0, 0};
  Vec3 positionWorld{0, 0, 0};
  Vec3 positionWorld_Last{0, 0, 0};
  float horizontal_Change = 0;
  float eulerAnglesZ = 0;
  float currentWorldBank = 0;
  float bank = 0;
  float speed_BasedOnAltChange = 0;
  float speed_BasedOnAltChange_Multiplier = 0;
  float verticalSpeed_BasedOnSpeed = 0;
  float verticalSpeed_BasedOnSpeed_Multiplier = 0;
  float drag_Max = 0;
  float drag_Current = 0;
  float speedBrake = 0;
  float speedBrake_Multiplier = 0;
  int framesToCount = 0;
  int framesToCount_Current = 0;
  float framesToCount_TimeBetween = 0;
  // Tuning: the shortest a sampling window may be, seconds. With a few frames and this floor a window
  // spans about the same time at every frame rate; 0 leaves it framesToCount frames long.
  float framesToCount_MinTime = 0;
  float rotationSpeed_X = 0;
  float rotationSpeed_Y = 0;  // turn rate, degrees per second
  float rotationSpeed_Z = 0;
  float yaw_Strength = 0;
  ObjectRef hingeHolder;
  ObjectRef hinge1_Base;
  ObjectRef hinge1;
  ObjectRef hinge1_Centerpoint;
  ObjectRef hinge2_Base;
  ObjectRef hinge2;
  ObjectRef hinge2_Centerpoint;
  ObjectRef rotation;  // heading object
  float distance_X_FromCenter = 0;
  float distance_Z_FromCenter = 0;
  ObjectRef mainMenuController;
  bool onGround = false;
  bool isCrashed = false;
  float altitudeOnCrash = 0;
  Ref<RayCastGround> rayCastGroundScript;
  float heightAboveGround = 0;
  float heightOfRayCastObject = 0;
  float hightAdjustMultiplier = 0;
  float landing_Multiplier = 0;
  float minStallSpeed = 0;
  float fullOnStallSpeed = 0;
  float stallRatio = 0;
  ObjectRef paragliderHolder;
  std::string flight_Status;
  float flight_Distance = 0;
  float flight_Time = 0;
  Vec3 current_EulerAngels{0, 0, 0};
  ObjectRef paint1, paint2, paint3, paint4, paint5, paint6;
  Vec3 crashPosition{0, 0, 0};

  // Internal state, not scene data (public for tests only).
  Ref<MainMenuController> mainMenuControllerScript;
  Ref<Rigidbody> rb;
  float pitchToAdd = 0;
  float bankRatio = 0;

  void onStart() override;
  void onUpdate() override;
  void onTriggerEnter(Collider& other) override;

  float getBank();
  void setPaint();

  // The touch-down decision on meeting an object with `tag`; public so tests can drive it directly.
  void touchDown(const std::string& tag);

  static void reflect(TypeBuilder<Paraglider2>& t);

 private:
  void writeHub();
  void flightStep(float dt);
  void sample();
  void groundStep(float dt);
  void crash();
  float belowRestHeight(float reach);
  bool underSurface(float reach);
  bool keepAboveSurface(float reach);
  float frameReach() const;
  float frameTravel_ = 0;        // distance flown in the last frame
  float airAltitudeChange_ = 0;  // own vertical travel summed over the current window
};

}  // namespace zephlan
