/*
 * Each frame the bubble refreshes its distance to the glider, passes the controller's wind speed
 * to its particle system and decides whether the particles show. Once waitTime has run out, the
 * holder's pitch picks the particle colour. Last, the bubble's position goes into the velocity
 * window, whose result is kept in windVector. The hub and its controller are looked up only in
 * onStart, the glider again whenever it is missing.
 */
#include "atmosphere/WindBubble.hpp"

#include <cmath>

#include "atmosphere/AtmosphereChecks.hpp"
#include "atmosphere/WindController.hpp"
#include "core/Zephlan.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

namespace {
// Linear in all four channels: t 0 gives a, 1 gives b. t is not clamped here, so callers keep it
// within 0 to 1.
Color blend(Color a, Color b, float t) {
  return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

void WindBubble::onStart() {
  if (Object* p = particles.get())
    if (auto* sys = p->getComponent<ParticleSystem>()) ps = sys->ref<ParticleSystem>();
  if (Object* g = world().findWithTag("mainPlayer")) mainPlayer = g->ref();
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenu = hub->ref();
    if (auto* wc = hub->getComponent<WindController>()) windControllerScript = wc->ref<WindController>();
  }
  if (Object* g = mainPlayer.get()) {
    distance_FromMainPlayer = glm::length(g->transform().position() - transform().position());
    if (WindController* wc = windControllerScript.get()) windSpeed = wc->windSpeed;
  }
  // The first measurement compares with where the bubble starts, not with the template's origin,
  // so its first velocity is the real one.
  positionOld = positionNew = transform().position();
}

void WindBubble::onUpdate() {
  const float dt = world().time.dt();
  WindController* wc = windControllerScript.get();
  ParticleSystem* sys = ps.get();            // nothing below destroys it
  const Vec3 here = transform().position();  // nothing below moves the bubble
  if (Object* g = mainPlayer.get())
    distance_FromMainPlayer = glm::length(g->transform().position() - here);
  else if (Object* found = world().findWithTag("mainPlayer"))
    mainPlayer = found->ref();
  if (wc) windSpeed = wc->windSpeed;
  if (sys) sys->startSpeed = windSpeed;
  if (wc) particleDistanceRender = wc->particalDistanceRender;
  // Without a controller the particles stay hidden. The comparison is strict, so a draw distance
  // of 0 hides them at any distance.
  if (Object* p = particles.get())
    p->setActive(wc && wc->windParticles && distance_FromMainPlayer < particleDistanceRender);

  // The frame that uses up the wait still only counts down; colouring begins on the next one.
  if (waitTime > 0) {
    waitTime -= dt;
  } else {
    float x = 0;
    if (Object* h = windHolder.get()) x = h->transform().localEulerX();
    // Angles above 180 are negative turns: 350 gives 360 - 350 = 10, nose up, while 10 gives -10,
    // nose down. With no holder x stays 0 and the colour is left alone.
    float c = x > 180 ? 360.0f : 0.0f;
    rotationX = c - x;
    rotationRatio = rotationX / 90;
    waitTime = 0;
    if (rotationRatio > 0) {
      // Full green is reached at a ratio of 0.25, which is 22.5 degrees. A pitch of 9 degrees
      // gives a ratio of 0.1 and a blend of 0.4.
      lerpValueToGreen = rotationRatio < 0.25f ? 4 * rotationRatio : 1.0f;
      lerpedColorToGreen = blend(kYellow, kGreen, lerpValueToGreen);
      if (sys) sys->startColor = lerpedColorToGreen;
    }
    // A ratio of exactly 0 enters neither branch, so the particles keep their last colour.
    if (rotationRatio < 0) {
      float r = std::fabs(rotationRatio);
      lerpValueToRed = r < 0.25f ? 4 * r : 1.0f;
      lerpedColorToRed = blend(kYellow, kRed, lerpValueToRed);
      if (sys) sys->startColor = lerpedColorToRed;
    }
  }

  // Runs on every frame, also while the colour is still waiting.
  stepVelocityWindow(framesAtLeastOne(framesToCount, "WindBubble"), framesToCount_Current, framesToCount_TimeBetween,
                     here, positionNew, positionOld, windVector, dt);
}

void WindBubble::reflect(TypeBuilder<WindBubble>& t) {
  using B = WindBubble;
  t.field("windHolder", &B::windHolder)
      .field("windSpeed", &B::windSpeed)
      .field("positionNew", &B::positionNew)
      .field("positionOld", &B::positionOld)
      .field("windVector", &B::windVector)
      .field("rotationRatio", &B::rotationRatio)
      .field("rotationX", &B::rotationX)
      .field("waitTime", &B::waitTime)
      .field("lerpedColorToGreen", &B::lerpedColorToGreen)
      .field("lerpValueToGreen", &B::lerpValueToGreen)
      .field("lerpedColorToRed", &B::lerpedColorToRed)
      .field("lerpValueToRed", &B::lerpValueToRed)
      .field("particles", &B::particles)
      .field("distance_FromMainPlayer", &B::distance_FromMainPlayer)
      .field("particleDistanceRender", &B::particleDistanceRender)
      .field("framesToCount", &B::framesToCount)
      .field("framesToCount_Current", &B::framesToCount_Current)
      .field("framesToCount_TimeBetween", &B::framesToCount_TimeBetween);
}

}  // namespace zephlan
