/*
 * Each frame takes the pause and slew flags from the hub, feeds its instruments, then runs one of
 * two steps: flight until a contact with terrain sets onGround, and the ground step from then on,
 * as nothing here clears that flag. The flight step turns the rig's hinge offsets into turn, pitch
 * and brake, settles the airspeed, and only then moves and turns the object. Both steps share the
 * airspeed: the contact reads it to choose between landing and crash, and the ground step runs it
 * down.
 */
#include "glider/Paraglider.hpp"

#include <cmath>

#include "core/Zephlan.hpp"
#include "engine/loop/Log.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/HingeJoint.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/World.hpp"
#include "glider/RayCastGround.hpp"
#include "session/MainMenuController.hpp"

namespace zephlan {

namespace {
// Each value is its own bit in warned_, so a further kind needs the next power of two, 16.
enum Warning : unsigned { kMaxSpeed = 1, kGlideSlope = 2, kWindow = 4, kSpeed = 8 };
// NaN fails here too, since comparing it with 0 is false.
bool usableDivisor(float v) { return v > 0 && std::isfinite(v); }
}  // namespace

// The bit stands for the kind, not the text: once either of the two kWindow messages has been
// logged, the other stays silent.
void Paraglider::warnOnce(int which, const std::string& what) {
  if (warned_ & unsigned(which)) return;
  warned_ |= unsigned(which);
  Log::warning("Paraglider on '" + object().path() + "': " + what);
}

void Paraglider::onCreate() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenuController = hub->ref();
    if (auto* m = hub->getComponent<MainMenuController>()) mainMenuControllerScript = m->ref<MainMenuController>();
  }
  // Captured before any step moves the glider; startingLocation is the point the flight distance
  // is measured from.
  startingLocation = transform().position();
  startingRotation = transform().eulerAngles();
  startingSpeed = speed;
  if (Object* t = text_Crashed.get()) t->setActive(false);
  if (Object* t = text_landed.get()) t->setActive(false);
  // Scene data the model would divide by: said once, here, and the term left out while it lasts.
  if (!usableDivisor(maxSpeed))
    warnOnce(kMaxSpeed, "maxSpeed must be above 0; the descent gain and drag leave out the speed ratio");
  if (!usableDivisor(speed_GlideSlope))
    warnOnce(kGlideSlope, "speed_GlideSlope must be above 0; there is no slow-flight sink");
  if (framesToCount == 0)
    warnOnce(kWindow, "framesToCount 0 gives sampling windows of no time; the vertical speed stays at its last value");
}

void Paraglider::onUpdate() {
  const float dt = world().time.dt();
  if (!mainMenuControllerScript) {
    // Created before the hub (a template placed in code): look again rather than fly without it.
    if (Object* hub = world().findWithTag("mainMenu"))
      if (auto* m = hub->getComponent<MainMenuController>()) {
        mainMenuController = hub->ref();
        mainMenuControllerScript = m->ref<MainMenuController>();
      }
  }
  // Without a hub the flags keep their current values and the glider still flies.
  if (MainMenuController* hub = mainMenuControllerScript.get()) {
    isPaused = hub->isPaused;
    isSlewMode = hub->isSlewMode;
    // The instruments read more than the airspeed: without the height the hub's refresh would add the
    // terrain altitude to a stale value window after window. So the glider's height, heading, time,
    // distance and ground flag are fed every frame, as the other flight model does.
    if (!isPaused && !isSlewMode) flightTime_ += dt;
    hub->altitudeMSL = transform().position().y;
    hub->flight_Time = flightTime_;
    // A straight line from the start, height included, not the path flown: circling back brings it
    // down again.
    hub->flight_Distance = glm::length(transform().position() - startingLocation);
    hub->mainPlayer_Direction = transform().eulerAngles().y;
    hub->mainPlayer_IsOnGround = onGround;
  }
  if (isPaused || isSlewMode) return;  // everything stands still, on the ground too
  if (RayCastGround* ray = rayCastGroundScript.get()) heightAboveGround = ray->heightAboveGround;
  if (onGround) {
    groundStep(dt);
    return;
  }
  flightStep(dt);
}

void Paraglider::flightStep(float dt) {
  Transform& tr = transform();
  bank = getBank();

  // Sampling: compare, then count; the sample frame adds neither a count nor its time.
  if (framesToCount_Current == framesToCount) {
    // With framesToCount at 3, three frames add their time and the fourth samples. If they summed
    // to 0.05 s and the hinge rose 0.1 m, the vertical speed reads 2 m/s.
    if (Object* h = Hinge1_Position.get()) altitude = h->transform().position().y;
    // Makes the first sample read no change; otherwise a start at 500 m would count as a 500 m
    // climb within one window.
    if (altitude_Old == 0) altitude_Old = altitude;
    altitude_Change = altitude - altitude_Old;
    altitude_Old = altitude;
    framesToCount_Current = 0;
    if (framesToCount_TimeBetween > 0) {
      verticalSpeed = altitude_Change / framesToCount_TimeBetween;
      if (MainMenuController* hub = mainMenuControllerScript.get()) hub->liftOnGlider = verticalSpeed;
    } else
      warnOnce(kWindow, "a sampling window of no time (framesToCount " + std::to_string(framesToCount) +
                            "); the vertical speed stays at its last value");
    framesToCount_TimeBetween = 0;
  } else {
    framesToCount_Current += 1;
    framesToCount_TimeBetween += dt;
  }

  // Metres per second to miles per hour, taken before this frame's changes to the airspeed: 10
  // gives about 22.4.
  speedMPH = speed * 2.23694f;

  // Offsets of the rig from its centre: sideways turns, fore-and-aft pitches and brakes.
  Object* centre = centerPoint.get();
  // These are local positions, so the offsets mean something only if the centre and both hinges
  // share a parent frame. A missing centre counts as that frame's origin.
  const Vec3 c = centre ? centre->transform().localPosition() : Vec3(0);
  centerPoint_PositionX = c.x;
  if (Object* h = Hinge1_Position.get()) hinge1_Position_PositionX = h->transform().localPosition().x;
  distance_X_FromCenter = centerPoint_PositionX - hinge1_Position_PositionX;
  if (Object* h = Hinge2_Position.get()) hinge2_Position_PositionZ = h->transform().localPosition().z;
  distance_Z_FromCenter = c.z - hinge2_Position_PositionZ;

  // The turn keeps the sign of the sideways offset, while pitch and sink use its size, so left and
  // right turns pitch and sink alike. An offset of -0.5 with yaw_Strength 20 gives a turn rate of
  // -10; a sink multiplier of 0.1 makes that -1 m/s.
  rotationSpeed_Y = distance_X_FromCenter * yaw_Strength;
  pitch_BasedOnBank = std::fabs(distance_X_FromCenter) * pitch_BasedOnBank_Multiplier;
  rotationSpeed_X = pitch_BasedOnBank + distance_Z_FromCenter * pitch_Strength;
  verticalSpeed_BasedOnBank = -(std::fabs(rotationSpeed_Y) * verticalSpeed_BasedOnBank_Multiplier);

  const bool ratioUsable = usableDivisor(maxSpeed);
  if (!ratioUsable)
    warnOnce(kMaxSpeed, "maxSpeed must be above 0; the descent gain and drag leave out the speed ratio");
  const float ratio = ratioUsable ? speed / maxSpeed : 0.0f;
  if (speed > 0) {
    // Sinking makes verticalSpeed negative, so the multiplier must be negative for a descent to
    // add airspeed. At -2 m/s, a multiplier of -0.5 and a ratio of 0.25, the gain is 0.75 m/s per
    // second. It fades to nothing as the airspeed nears maxSpeed.
    const float gain = verticalSpeed * speed_BasedOnAltChange_Multiplier * std::min(1 - ratio, 1.0f);
    speed_BasedOnAltChange = gain;
    if (gain > 0) speed += gain * dt;
  }
  if (speed <= 0) speed = 0.1f;  // a stopped glider restarts

  // Divides afresh because the gain above may have changed the airspeed. The result is added, so
  // slowing needs negative tuning: a base of -0.1 and a multiplier of -2 give -1.1 at half of
  // maxSpeed.
  drag = drag_Base + drag_Multiplier * (ratioUsable ? speed / maxSpeed : 0.0f);
  // With a positive multiplier, only a hinge whose z lies beyond the centre's brakes; an offset
  // the other way is cut to 0.
  speedBrake = std::min(distance_Z_FromCenter * speedBrake_Multiplier, 0.0f);
  speed += drag * dt;
  speed += speedBrake * dt;

  // Braking wears the thrust down while the next line builds it up, so it falls only when the wear
  // is greater: a brake of -2 with a decrease of 0.5 and an increase of 0.2 nets -0.8 per second.
  // Both limits are tested before the change, so the thrust can pass either by one frame's step.
  if (speedBrake < 0 && speed_Constant_Current > 0)
    speed_Constant_Current += speedBrake * speed_Constant_MultiplierDecrease * dt;
  if (speed_Constant_Current < speed_Constant) speed_Constant_Current += speed_Constant_MultiplierIncrease * dt;
  speed += speed_Constant_Current * dt;
  // Must come before the hub and the position take the airspeed. The restart test above would not
  // catch a NaN, as every ordered comparison with it is false.
  if (!std::isfinite(speed)) {
    warnOnce(kSpeed, "the airspeed left the finite range (check the tuning); restarting at 0.1 m/s");
    speed = 0.1f;
  }

  if (MainMenuController* hub = mainMenuControllerScript.get()) hub->mainPlayer_Speed = speed;

  if (usableDivisor(speed_GlideSlope)) {
    // The sink fades linearly with airspeed: with speed_GlideSlope 12 and gravity_Slow -2, 6 m/s
    // gives -1 and anything from 12 up gives 0.
    const float d = 1 - speed / speed_GlideSlope;
    gravity_SlowCurrent = d < 0 ? 0 : d * gravity_Slow;
  } else {
    warnOnce(kGlideSlope, "speed_GlideSlope must be above 0; there is no slow-flight sink");
    gravity_SlowCurrent = 0;
  }

  // Travel uses the attitude from before this frame's turn. Forward includes the pitch, so a
  // nose-down glider loses height here as well as through the vertical rates added next.
  tr.setPosition(tr.position() + tr.forward() * speed * dt);
  tr.setPosition(tr.position() + Vec3(0, 1, 0) * (gravity + verticalSpeed_BasedOnBank + gravity_SlowCurrent) * dt);
  tr.rotate(Vec3(rotationSpeed_X, rotationSpeed_Y, rotationSpeed_Z) * dt, Space::Self);
  // Turning about its own axes while pitched brings in roll, and rotationSpeed_Z can add more;
  // dropping it every frame keeps it from building up.
  const Vec3 e = tr.eulerAngles();
  tr.setEulerAngles(Vec3(e.x, e.y, 0));  // the wings stay level; the rig shows the bank
}

// Folds the hinge's local roll into -90 to 90, so that a rig past the vertical reads as its tilt
// from level: 330 gives -30, 120 gives 60, and 200 becomes -160 and then -20. Without the hinge
// the bank is 0.
float Paraglider::getBank() {
  Object* h = hinge1_b.get();
  float z = h ? h->transform().localEulerAngles().z : 0.0f;
  eulerAnglesZ = z;
  float b = z > 180 ? z - 360 : z;
  if (b > 90 && b <= 180) b = 180 - b;
  if (b >= -180 && b < -90) b = -180 - b;
  currentWorldBank = b;
  return b;
}

void Paraglider::groundStep(float dt) {
  MainMenuController* hub = mainMenuControllerScript.get();
  // Stands before the crash return so that the timer also runs after a crash, which sets the
  // airspeed to 0.
  if (speed <= 0 && hub) hub->timeToActivateMenu_Current += dt;  // the menu timer runs once stopped
  if (isCrashed) {
    if (Object* t = text_Crashed.get()) t->setActive(true);
    return;
  }
  // The slide slows at a steady rate: from 12 m/s a landing_Multiplier of 3 takes about 4 s. The
  // landed text waits for the first frame that begins with no airspeed left.
  if (speed > 0)
    speed -= dt * landing_Multiplier;
  else if (Object* t = text_landed.get())
    t->setActive(true);
  Transform& tr = transform();
  tr.setPosition(tr.position() + tr.forward() * dt * speed);
  // Hover about a ray height of 0.15 m, rising and sinking at the same rate.
  const float r = rayCastGroundScript ? rayCastGroundScript->heightAboveGround : heightAboveGround;
  // There is no rest band, so the glider moves every frame: with hightAdjustMultiplier 0.3 at 60
  // frames per second, by 5 mm up or down.
  const float dir = r > 0.15f ? -1.0f : 1.0f;
  tr.setPosition(tr.position() + Vec3(0, 1, 0) * dir * hightAdjustMultiplier * dt);
}

void Paraglider::onTriggerEnter(Collider& other) { touchDown(other.object().tag()); }

// Exactly 15 m/s still lands. The recorded altitude is the last sample's, so it can be a window
// old. A later terrain contact decides again, but after a crash the airspeed is 0 and isCrashed
// stays set.
void Paraglider::touchDown(const std::string& tag) {
  if (tag != "Terrain") return;
  altitudeOnCrash = altitude;
  if (speed > 15)
    crash();
  else
    onGround = true;
}

void Paraglider::crash() {
  // The rig body is handed to the physics engine with the glider's velocity; the glider stays put.
  if (Object* h = hing1.get()) {
    if (auto* joint = h->getComponent<HingeJoint>()) joint->setAxis(Vec3(1, 0, 0));
    if (auto* body = h->getComponent<Rigidbody>()) {
      body->setVelocity(transform().forward() * speed);
      body->setKinematic(false);
    }
  }
  // Cleared only after the body has taken its velocity from it. The flags are set even without a
  // rig body, so the crash still ends the flight.
  speed = 0;
  onGround = true;
  isCrashed = true;
}

void Paraglider::reflect(TypeBuilder<Paraglider>& t) {
  using P = Paraglider;
  // The hub script reference, warned_ and flightTime_ are left out on purpose: they are running
  // state, filled in by the methods above.
  t.field("isPaused", &P::isPaused)
      .field("isSlewMode", &P::isSlewMode)
      .field("speed", &P::speed)
      .field("speed_Constant", &P::speed_Constant)
      .field("speed_Constant_Current", &P::speed_Constant_Current)
      .field("speed_Constant_MultiplierIncrease", &P::speed_Constant_MultiplierIncrease)
      .field("speed_Constant_MultiplierDecrease", &P::speed_Constant_MultiplierDecrease)
      .field("speed_GlideSlope", &P::speed_GlideSlope)
      .field("maxSpeed", &P::maxSpeed)
      .field("drag", &P::drag)
      .field("drag_Base", &P::drag_Base)
      .field("drag_Multiplier", &P::drag_Multiplier)
      .field("speedBrake", &P::speedBrake)
      .field("speedBrake_Multiplier", &P::speedBrake_Multiplier)
      .field("speedMPH", &P::speedMPH)
      .field("gravity", &P::gravity)
      .field("gravity_Slow", &P::gravity_Slow)
      .field("gravity_SlowCurrent", &P::gravity_SlowCurrent)
      .field("altitude", &P::altitude)
      .field("altitude_Old", &P::altitude_Old)
      .field("altitude_Change", &P::altitude_Change)
      .field("verticalSpeed", &P::verticalSpeed)
      .field("bank", &P::bank)
      .field("timeCheck", &P::timeCheck)
      .field("timeCheck_Current", &P::timeCheck_Current)
      .field("timeCheck_Frames", &P::timeCheck_Frames)
      .field("eulerAnglesX", &P::eulerAnglesX)
      .field("eulerAnglesY", &P::eulerAnglesY)
      .field("eulerAnglesZ", &P::eulerAnglesZ)
      .field("rotationSpeed_Z", &P::rotationSpeed_Z)
      .field("rotationSpeed_Y", &P::rotationSpeed_Y)
      .field("rotationSpeed_X", &P::rotationSpeed_X)
      .field("currentWorldBank", &P::currentWorldBank)
      .field("hing1", &P::hing1)
      .field("Hinge1_Position", &P::Hinge1_Position)
      .field("hinge1_b", &P::hinge1_b)
      .field("Hinge2_Position", &P::Hinge2_Position)
      .field("centerPoint", &P::centerPoint)
      .field("centerPoint_PositionX", &P::centerPoint_PositionX)
      .field("hinge1_Position_PositionX", &P::hinge1_Position_PositionX)
      .field("hinge2_Position_PositionZ", &P::hinge2_Position_PositionZ)
      .field("distance_X_FromCenter", &P::distance_X_FromCenter)
      .field("distance_Z_FromCenter", &P::distance_Z_FromCenter)
      .field("yaw_Strength", &P::yaw_Strength)
      .field("pitch_Strength", &P::pitch_Strength)
      .field("verticalSpeed_BasedOnBank", &P::verticalSpeed_BasedOnBank)
      .field("verticalSpeed_BasedOnBank_Multiplier", &P::verticalSpeed_BasedOnBank_Multiplier)
      .field("speed_BasedOnAltChange", &P::speed_BasedOnAltChange)
      .field("speed_BasedOnAltChange_Multiplier", &P::speed_BasedOnAltChange_Multiplier)
      .field("pitch_BasedOnBank", &P::pitch_BasedOnBank)
      .field("pitch_BasedOnBank_Multiplier", &P::pitch_BasedOnBank_Multiplier)
      .field("onGround", &P::onGround)
      .field("isCrashed", &P::isCrashed)
      .field("landing_Multiplier", &P::landing_Multiplier)
      .field("altitudeOnCrash", &P::altitudeOnCrash)
      .field("rayCastGroundScript", &P::rayCastGroundScript)
      .field("heightAboveGround", &P::heightAboveGround)
      .field("heightOfRayCastObject", &P::heightOfRayCastObject)
      .field("hightAdjustMultiplier", &P::hightAdjustMultiplier)
      .field("mainMenuController", &P::mainMenuController)
      .field("startingLocation", &P::startingLocation)
      .field("startingRotation", &P::startingRotation)
      .field("startingSpeed", &P::startingSpeed)
      .field("text_Crashed", &P::text_Crashed)
      .field("text_landed", &P::text_landed)
      .field("framesToCount", &P::framesToCount)
      .field("framesToCount_Current", &P::framesToCount_Current)
      .field("framesToCount_TimeBetween", &P::framesToCount_TimeBetween);
}

}  // namespace zephlan
