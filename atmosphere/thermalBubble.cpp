/*
 * Carries one thermal bubble from waiting on the terrain to its removal above the cloud base. It
 * copies the thermal's height, speeds and sizes from its holder, then stays put until active is
 * set. From then on the vertical speed, raised or lowered according to height, sets both climb and
 * scale, while the wind speed moves the bubble along its forward axis. Each update ends by passing
 * the resulting position to the measurement behind windVector.
 */
#include "atmosphere/thermalBubble.hpp"

#include "atmosphere/AtmosphereChecks.hpp"
#include "atmosphere/ThermalHolder.hpp"
#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void thermalBubble::onStart() {
  scaleOfBubble = 0;
  if (Object* s = sphereVisual.get()) s->setActive(false);
  restartMeasurement();
}

// The measurement compares with where the bubble really is: at start, and again each time it is put
// on the terrain under its holder, so no jump from the template's origin reads as a velocity.
void thermalBubble::restartMeasurement() {
  // Equal old and new positions start the next window without displacement; windVector keeps its
  // last value.
  positionOld = positionNew = transform().position();
  framesToCount_Current = 0;
  framesToCount_TimeBetween = 0;
}

void thermalBubble::onUpdate() {
  const float dt = world().time.dt();
  ThermalHolder* holder = thermalHolderScript.get();
  // The copy repeats until the holder reports a height other than 0. After that, later changes to
  // these holder values no longer reach the bubble.
  if (terrainHeight == 0 && holder) {
    terrainHeight = holder->terrainHeight;
    transform().setLocalPosition(Vec3(0, terrainHeight, 0));
    verticalVelocityToReach = holder->thermal_VerticalVelocity;
    thermalWindSpeed = holder->thermalWindSpeed;
    cloudBaseHeight = holder->cloudBaseHeight;
    scaleOfBubbleMax = holder->scaleSize;
    radiusOfBubble = holder->radiusOfThermal;
    restartMeasurement();
  }
  currentHeight = transform().localPosition().y;

  if (!active) {
    if (Object* p = particles.get()) p->setActive(false);
  } else {
    thermalParticlesActive = holder && holder->thermalParticlesActive;
    if (thermalParticlesActive) {
      // The distance is refreshed only while particles are switched on. The frame that finds the
      // player just stores the reference, and measuring begins on the next one.
      if (Object* g = mainPlayer.get())
        distance_FromMainPlayer = glm::length(g->transform().position() - transform().position());
      else if (Object* found = world().findWithTag("mainPlayer"))
        mainPlayer = found->ref();
      if (holder) particleDistanceRender = holder->particalDistanceRender;
      if (Object* p = particles.get()) p->setActive(distance_FromMainPlayer < particleDistanceRender);
    } else if (Object* p = particles.get()) {
      p->setActive(false);
    }
    if (Object* s = sphereVisual.get()) s->setActive(holder && holder->thermalsDebug);

    if (currentHeight < cloudBaseHeight) {
      // The last step may overshoot the target; it is not clamped.
      if (verticalVeloctiy < verticalVelocityToReach) verticalVeloctiy += dt * verticalVelocityMultiplier_Increase;
    } else if (verticalVeloctiy > 0) {
      // Braking from 2 m/s at a decrease of 0.5 takes about 4 s and carries the bubble about 4 m
      // higher before it is removed.
      verticalVeloctiy -= dt * verticalVelocityMultiplier_Decrease;
    } else {
      world().destroy(&object());  // removed at the end of the frame; the rest of this frame still runs
    }
    // A thermal without a positive climb speed has no size (see ThermalHolder's warning).
    scaleOfBubble = verticalVelocityToReach > 0 ? verticalVeloctiy / verticalVelocityToReach * scaleOfBubbleMax : 0.0f;
    // The climb changes the local position, in which currentHeight is compared with the cloud
    // base; the drift changes the world position.
    transform().setLocalPosition(transform().localPosition() + transform().up() * verticalVeloctiy * dt);
    transform().setPosition(transform().position() + transform().forward() * thermalWindSpeed * dt);
    // The size follows the speed both ways: at 1 m/s of a target of 4, with a maximum of 200, the
    // scale is 50, and braking shrinks it again.
    transform().setLocalScale(Vec3(scaleOfBubble));
    currentHeight = transform().localPosition().y;
  }

  // Runs for waiting bubbles too, and after the moves, so the position passed in includes this
  // frame's climb and drift.
  stepVelocityWindow(framesAtLeastOne(framesToCount, "thermalBubble"), framesToCount_Current, framesToCount_TimeBetween,
                     transform().position(), positionNew, positionOld, windVector, dt);
}

void thermalBubble::reflect(TypeBuilder<thermalBubble>& t) {
  using B = thermalBubble;
  t.field("thermalHolderScript", &B::thermalHolderScript)
      .field("currentHeight", &B::currentHeight)
      .field("verticalVeloctiy", &B::verticalVeloctiy)
      .field("verticalVelocityToReach", &B::verticalVelocityToReach)
      .field("verticalVelocityMultiplier_Increase", &B::verticalVelocityMultiplier_Increase)
      .field("verticalVelocityMultiplier_Decrease", &B::verticalVelocityMultiplier_Decrease)
      .field("terrainHeight", &B::terrainHeight)
      .field("cloudBaseHeight", &B::cloudBaseHeight)
      .field("thermalWindSpeed", &B::thermalWindSpeed)
      .field("scaleOfBubble", &B::scaleOfBubble)
      .field("scaleOfBubbleMax", &B::scaleOfBubbleMax)
      .field("active", &B::active)
      .field("particles", &B::particles)
      .field("thermalParticlesActive", &B::thermalParticlesActive)
      .field("sphereVisual", &B::sphereVisual)
      .field("windVector", &B::windVector)
      .field("framesToCount", &B::framesToCount)
      .field("framesToCount_Current", &B::framesToCount_Current)
      .field("framesToCount_TimeBetween", &B::framesToCount_TimeBetween)
      .field("positionNew", &B::positionNew)
      .field("positionOld", &B::positionOld)
      .field("radiusOfBubble", &B::radiusOfBubble)
      .field("distance_FromMainPlayer", &B::distance_FromMainPlayer)
      .field("particleDistanceRender", &B::particleDistanceRender);
}

}  // namespace zephlan
