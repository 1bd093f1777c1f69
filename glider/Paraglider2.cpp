#include "glider/Paraglider2.hpp"

#include <cmath>

#include "core/Zephlan.hpp"
#include "engine/math/Rotation.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/World.hpp"
#include "glider/RayCastGround.hpp"
#include "session/MainMenuController.hpp"

namespace zephlan {

namespace {
Curve twoKeys(float v0, float v1) { return Curve({{0, v0, 0, 0}, {1, v1, 0, 0}}); }
}  // namespace

Paraglider2::Paraglider2()
    : curve_SpeedRatio(twoKeys(1, 0)),
      curve_Drag(twoKeys(0, 1)),
      curve_Gravity(twoKeys(1, 0)),
      curve_Gravity1(twoKeys(1, 0)) {}

void Paraglider2::onStart() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenuController = hub->ref();
    if (auto* m = hub->getComponent<MainMenuController>()) mainMenuControllerScript = m->ref<MainMenuController>();
  }
  position_Start = transform().position();
  if (auto* body = object().getComponent<Rigidbody>()) rb = body->ref<Rigidbody>();
}

void Paraglider2::writeHub() {
  MainMenuController* hub = mainMenuControllerScript.get();
  if (!hub) return;
  hub->mainPlayer_Speed = speed_Ground;
  hub->altitudeMSL = transform().position().y;
  hub->flight_Time = flight_Time;
  hub->flight_Distance = flight_Distance;
  hub->flight_Status = flight_Status;
  hub->mainPlayer_Direction = transform().eulerAngles().y;
  hub->mainPlayer_IsOnGround = onGround;
}

void Paraglider2::onUpdate() {
  const float dt = world().time.dt();
  MainMenuController* hub = mainMenuControllerScript.get();

  setPaint();
  if (Object* holder = hingeHolder.get()) holder->transform().setPosition(transform().position() + Vec3(0, 5000, 0));
  altitude = transform().localPosition().y;
  writeHub();  // carries the previous step's values
  if (Rigidbody* body = rb.get(); body && !body->isKinematic) isCrashed = true;
  if (hub) {
    isPaused = hub->isPaused;
    isSlewMode = hub->isSlewMode;
  }

  if (isPaused || isSlewMode) {
    // The first sample after resuming must not see the paused stretch as a climb or a dive.
    altitude_Last = 0;
    airAltitudeChange_ = 0;
  } else {
    flight_Time += dt;
    flight_Distance = glm::length(transform().position() - position_Start);
    if (RayCastGround* ray = rayCastGroundScript.get())
      heightAboveGround = ray->heightAboveGround - heightOfRayCastObject;
    if (!onGround && !isCrashed) {
      const Vec3 before = transform().position();
      flightStep(dt);
      frameTravel_ = glm::length(transform().position() - before);
      // A long frame can carry the glider through the ground between two physics steps, so its
      // volume never meets it: that is a touch-down too, made on the surface.
      if (underSurface(frameReach())) touchDown("Terrain");
    }
  }
  if (onGround) groundStep(dt);

  // Climb-rate smoothing: a rise that would pass the target is taken back within the same frame.
  const float d = verticalSpeedWorldSpaceSmoothMultiplier * dt;
  if (verticalSpeedWorldSpaceSmooth < verticalSpeedWorldSpace) verticalSpeedWorldSpaceSmooth += d;
  if (verticalSpeedWorldSpaceSmooth > verticalSpeedWorldSpace) verticalSpeedWorldSpaceSmooth -= d;

  // Stall ratio: only recomputed below the stall speed; above it the last value is kept.
  if (speed < minStallSpeed) stallRatio = (speed - minStallSpeed) / (fullOnStallSpeed - minStallSpeed);
  if (stallRatio < 0) stallRatio = 0;
}

void Paraglider2::sample() {
  const float T = framesToCount_TimeBetween;
  Transform& tr = transform();
  position = tr.localPosition();
  positionWorld = tr.position();
  if (altitude_Last == 0) {
    position_Last = position;
    positionWorld_Last = positionWorld;
    altitude_Last = altitude;
    airAltitudeChange_ = 0;  // like the first altitude change, the first window reads 0
  }
  altitude_Change = altitude - altitude_Last;
  verticalSpeed = altitude_Change / T;
  verticalSpeed_Air = airAltitudeChange_ / T;
  airAltitudeChange_ = 0;
  altitude_Last = altitude;
  speed_Ground = glm::length(positionWorld - positionWorld_Last) / T;
  verticalSpeedWorldSpace = (positionWorld.y - positionWorld_Last.y) / T;
  if (MainMenuController* hub = mainMenuControllerScript.get()) hub->liftOnGlider = verticalSpeedWorldSpace;
  horizontal_Change = glm::length(Vec3(position.x, 0, position.z) - Vec3(position_Last.x, 0, position_Last.z));
  glideRatio = std::fabs(horizontal_Change / altitude_Change);
  position_Last = position;
  positionWorld_Last = positionWorld;
  framesToCount_Current = 0;
  framesToCount_TimeBetween = 0;
}

void Paraglider2::flightStep(float dt) {
  Transform& tr = transform();
  flight_Status = "Flying";

  framesToCount_TimeBetween += dt;
  framesToCount_Current += 1;
  // A window counted in frames alone lasts ten times longer at 15 frames per second than at 150, and the
  // rates it measures (the climb that feeds the airspeed, the ground speed the touch-down decision
  // uses) lag by as much: so it also runs until framesToCount_MinTime has passed. The slack absorbs the
  // rounding of summed frame times.
  constexpr float kSlack = 1e-4f;
  if (framesToCount > 0 && framesToCount_Current >= framesToCount &&
      framesToCount_TimeBetween + kSlack >= framesToCount_MinTime)
    sample();

  Object* base = hinge1_Base.get();
  const Vec3 basePos = base ? base->transform().localPosition() : Vec3(0);
  if (Object* h1 = hinge1.get()) distance_Z_FromCenter = h1->transform().localPosition().z - basePos.z;
  if (Object* h2 = hinge2.get()) distance_X_FromCenter = h2->transform().localPosition().x - basePos.x;

  // Turn. The world up vector used as Euler angles is odd, but only this frame's direction of travel
  // sees it: the attitude below is set outright.
  rotationSpeed_Y = distance_X_FromCenter * yaw_Strength;
  tr.rotate(tr.up() * rotationSpeed_Y * dt, Space::Self);

  speedRatio = speed / maxSpeed;
  speedRatio_Adjusted = curve_SpeedRatio.evaluate(speedRatio);
  dragRatio = curve_Drag.evaluate(speedRatio);
  gravityRatio = curve_Gravity1.evaluate(speedRatio);

  const float k = 1 - speedRatio_Adjusted;
  gravity_Current = gravityRatio * gravity;
  drag_Current = drag_Max * dragRatio;
  const float p = distance_Z_FromCenter * speedBrake_Multiplier * k;
  speedBrake = p < 0 ? 0 : -p;  // the brake only ever slows
  // The gain follows the descent through the air, not over the ground: in a thermal the ground climb
  // would cancel it and the wing would slow toward the stall as if it were climbing by itself.
  const float q = verticalSpeed_Air * speed_BasedOnAltChange_Multiplier * k;
  speed_BasedOnAltChange = q > 0 ? 0 : -q;  // descending trades height for speed; climbing adds nothing

  speed += speed_BasedOnAltChange * dt;
  speed += drag_Current * dt;
  speed += speedBrake * dt;
  verticalSpeed_BasedOnSpeed = speed * verticalSpeed_BasedOnSpeed_Multiplier;

  const float ownFrom = tr.localPosition().y;
  tr.setLocalPosition(tr.localPosition() + tr.forward() * speed * dt);
  tr.setLocalPosition(tr.localPosition() + Vec3(0, 1, 0) * (gravity_Current + verticalSpeed_BasedOnSpeed) * dt);
  airAltitudeChange_ += tr.localPosition().y - ownFrom;

  Vec3 attitude = base ? base->transform().localEulerAngles() : Vec3(0);
  Object* heading = rotation.get();
  if (heading) attitude += heading->transform().localEulerAngles();
  tr.setLocalEulerAngles(attitude);
  if (heading) heading->transform().rotate(Vec3(0, 1, 0), -rotationSpeed_Y * dt, Space::Self);

  current_EulerAngels = tr.eulerAngles();
  bank = getBank();
  bankRatio = std::min(std::fabs(bank) / 45.0f, 1.0f);
  pitchToAdd = std::fabs(bank) * bankRatio;
  Vec3 e = tr.localEulerAngles();
  tr.setLocalEulerAngles(Vec3(e.x + pitchToAdd, e.y, e.z));
}

float Paraglider2::getBank() {
  float z = transform().localEulerAngles().z;
  eulerAnglesZ = z;
  float b = z > 180 ? z - 360 : z;
  if (b > 90 && b <= 180) b = 180 - b;
  if (b >= -180 && b < -90) b = -180 - b;
  currentWorldBank = b;
  return b;
}

void Paraglider2::groundStep(float dt) {
  MainMenuController* hub = mainMenuControllerScript.get();
  if (hub && !hub->isPaused) hub->timeToActivateMenu_Current += dt;
  if (isCrashed) {
    // The physics moves a crashed glider; should it ever end up under the ground, it is put back
    // on it rather than left to fall through the world.
    Rigidbody* body = rb.get();
    const float fall = body ? glm::length(body->velocity()) * (1.0f / 3) : 0.0f;
    if (keepAboveSurface(2 + fall) && body) {
      Vec3 v = body->velocity();
      if (v.y < 0) body->setVelocity(Vec3(v.x, 0, v.z));
    }
    return;
  }
  if (speed > 0)
    speed -= landing_Multiplier * dt;
  else
    speed = 0;
  Transform& tr = transform();
  tr.setPosition(tr.position() + tr.forward() * dt * speed);
  if (RayCastGround* ray = rayCastGroundScript.get()) {
    const float r = ray->heightAboveGround;
    if (std::fabs(r) > 0.2f && r > heightOfRayCastObject)
      tr.setPosition(tr.position() - Vec3(0, 1, 0) * hightAdjustMultiplier * dt);
  }
  // The step above only ever lowers the glider: sliding uphill it would run into the rising ground.
  // Six times the slide of the frame covers faces up to 80 degrees.
  keepAboveSurface(2 + 6 * std::fabs(speed) * dt);
}

// How far the ray's rest height (heightOfRayCastObject over the ground under the glider) stands above
// the ray's origin; the surface is looked for from `reach` above that height. NaN without terrain.
float Paraglider2::belowRestHeight(float reach) {
  RayCastGround* ray = rayCastGroundScript.get();
  if (!ray) return NAN;
  const Vec3 origin = ray->transform().position();
  float surface = 0;
  if (!ray->surfaceUnder(origin, heightOfRayCastObject + reach, surface)) return NAN;
  return surface + heightOfRayCastObject - origin.y;
}

bool Paraglider2::underSurface(float reach) { return belowRestHeight(reach) > heightOfRayCastObject; }

// Raises the glider onto the ground where the ground stands above the ray's rest height. True if it
// was raised.
bool Paraglider2::keepAboveSurface(float reach) {
  const float lift = belowRestHeight(reach);
  if (!(lift > 0)) return false;
  transform().setPosition(transform().position() + Vec3(0, lift, 0));
  return true;
}

// How far above the glider the ground may stand after the last frame's flight: six times the
// distance flown covers faces up to 80 degrees.
float Paraglider2::frameReach() const { return 2 + 6 * frameTravel_; }

void Paraglider2::setPaint() {
  MainMenuController* hub = mainMenuControllerScript.get();
  if (!hub) return;
  const int n = hub->paintSelected;
  if (n < 1 || n > 6) return;
  ObjectRef* paints[6] = {&paint1, &paint2, &paint3, &paint4, &paint5, &paint6};
  for (int i = 0; i < 6; ++i)
    if (Object* o = paints[i]->get()) o->setActive(i + 1 == n);
}

void Paraglider2::onTriggerEnter(Collider& other) { touchDown(other.object().tag()); }

void Paraglider2::touchDown(const std::string& tag) {
  if (tag != "Terrain" || onGround) return;
  // A long frame may have carried the glider into the slope before the contact was seen: the
  // landing or crash starts on the surface.
  keepAboveSurface(frameReach());
  altitudeOnCrash = altitude;
  if (heightAboveGround > 2) {
    flight_Status = "Crashed! Hit a tree!";
    crash();
  } else if (speed_Ground >= 15) {
    flight_Status = "Crashed! Too hard a landing!";
    crash();
  } else {
    onGround = true;
    flight_Status = "Landed!";
  }
}

void Paraglider2::crash() {
  // Released under the ground, the body would fall through it (touchDown has put it back on top).
  if (Rigidbody* body = rb.get()) {
    body->setVelocity(transform().forward() * speed);
    body->setKinematic(false);
  }
  speed = 0;
  onGround = true;
  isCrashed = true;
}

void Paraglider2::reflect(TypeBuilder<Paraglider2>& t) {
  using P = Paraglider2;
  t.field("isPaused", &P::isPaused)
      .field("isSlewMode", &P::isSlewMode)
      .field("speed", &P::speed)
      .field("speed_Ground", &P::speed_Ground)
      .field("maxSpeed", &P::maxSpeed)
      .field("speedRatio", &P::speedRatio)
      .field("speedRatio_Adjusted", &P::speedRatio_Adjusted)
      .field("curve_SpeedRatio", &P::curve_SpeedRatio)
      .field("curve_Drag", &P::curve_Drag)
      .field("curve_Gravity", &P::curve_Gravity)
      .field("curve_Gravity1", &P::curve_Gravity1)
      .field("dragRatio", &P::dragRatio)
      .field("gravityRatio", &P::gravityRatio)
      .field("glideRatio", &P::glideRatio)
      .field("gravity", &P::gravity)
      .field("gravity_Current", &P::gravity_Current)
      .field("altitude", &P::altitude)
      .field("altitude_Last", &P::altitude_Last)
      .field("altitude_Change", &P::altitude_Change)
      .field("verticalSpeed", &P::verticalSpeed)
      .field("verticalSpeed_Air", &P::verticalSpeed_Air)
      .field("verticalSpeedWorldSpace", &P::verticalSpeedWorldSpace)
      .field("verticalSpeedWorldSpaceSmooth", &P::verticalSpeedWorldSpaceSmooth)
      .field("verticalSpeedWorldSpaceSmoothMultiplier", &P::verticalSpeedWorldSpaceSmoothMultiplier)
      .field("position_Start", &P::position_Start)
      .field("position", &P::position)
      .field("position_Last", &P::position_Last)
      .field("positionWorld", &P::positionWorld)
      .field("positionWorld_Last", &P::positionWorld_Last)
      .field("horizontal_Change", &P::horizontal_Change)
      .field("eulerAnglesZ", &P::eulerAnglesZ)
      .field("currentWorldBank", &P::currentWorldBank)
      .field("bank", &P::bank)
      .field("speed_BasedOnAltChange", &P::speed_BasedOnAltChange)
      .field("speed_BasedOnAltChange_Multiplier", &P::speed_BasedOnAltChange_Multiplier)
      .field("verticalSpeed_BasedOnSpeed", &P::verticalSpeed_BasedOnSpeed)
      .field("verticalSpeed_BasedOnSpeed_Multiplier", &P::verticalSpeed_BasedOnSpeed_Multiplier)
      .field("drag_Max", &P::drag_Max)
      .field("drag_Current", &P::drag_Current)
      .field("speedBrake", &P::speedBrake)
      .field("speedBrake_Multiplier", &P::speedBrake_Multiplier)
      .field("framesToCount", &P::framesToCount)
      .field("framesToCount_Current", &P::framesToCount_Current)
      .field("framesToCount_TimeBetween", &P::framesToCount_TimeBetween)
      .field("framesToCount_MinTime", &P::framesToCount_MinTime)
      .field("rotationSpeed_X", &P::rotationSpeed_X)
      .field("rotationSpeed_Y", &P::rotationSpeed_Y)
      .field("rotationSpeed_Z", &P::rotationSpeed_Z)
      .field("yaw_Strength", &P::yaw_Strength)
      .field("hingeHolder", &P::hingeHolder)
      .field("hinge1_Base", &P::hinge1_Base)
      .field("hinge1", &P::hinge1)
      .field("hinge1_Centerpoint", &P::hinge1_Centerpoint)
      .field("hinge2_Base", &P::hinge2_Base)
      .field("hinge2", &P::hinge2)
      .field("hinge2_Centerpoint", &P::hinge2_Centerpoint)
      .field("rotation", &P::rotation)
      .field("distance_X_FromCenter", &P::distance_X_FromCenter)
      .field("distance_Z_FromCenter", &P::distance_Z_FromCenter)
      .field("mainMenuController", &P::mainMenuController)
      .field("onGround", &P::onGround)
      .field("isCrashed", &P::isCrashed)
      .field("altitudeOnCrash", &P::altitudeOnCrash)
      .field("rayCastGroundScript", &P::rayCastGroundScript)
      .field("heightAboveGround", &P::heightAboveGround)
      .field("heightOfRayCastObject", &P::heightOfRayCastObject)
      .field("hightAdjustMultiplier", &P::hightAdjustMultiplier)
      .field("landing_Multiplier", &P::landing_Multiplier)
      .field("minStallSpeed", &P::minStallSpeed)
      .field("fullOnStallSpeed", &P::fullOnStallSpeed)
      .field("stallRatio", &P::stallRatio)
      .field("paragliderHolder", &P::paragliderHolder)
      .field("flight_Status", &P::flight_Status)
      .field("flight_Distance", &P::flight_Distance)
      .field("flight_Time", &P::flight_Time)
      .field("current_EulerAngels", &P::current_EulerAngels)
      .field("paint1", &P::paint1)
      .field("paint2", &P::paint2)
      .field("paint3", &P::paint3)
      .field("paint4", &P::paint4)
      .field("paint5", &P::paint5)
      .field("paint6", &P::paint6)
      .field("crashPosition", &P::crashPosition);
  t.op("setPaint", &P::setPaint);
}

}  // namespace zephlan
