/*
 * Each frame the layer takes its x and z from the parent object and its y from the glider, then
 * the last known height above the ground decides through switchAbove which groups of spawners run.
 * onStart looks the glider up by tag, and onUpdate repeats the search while that reference is
 * empty, doing nothing else until it succeeds.
 */
#include "atmosphere/WindAloft.hpp"

#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"
#include "glider/Paraglider2.hpp"

namespace zephlan {

namespace {
// On above `at` + `band`, off below `at` - `band`, as it was in between: a glider hovering at the
// switching height does not flip the layer every frame.
void switchAbove(Object* o, float height, float at, float band, bool onAbove) {
  if (!o) return;
  bool on = o->activeSelf();
  if (height > at + band) on = onAbove;
  // With `at` 300 and `band` 20, 321 switches to onAbove, 279 to its opposite, and 300 keeps the
  // present state.
  if (height < at - band) on = !onAbove;
  if (on != o->activeSelf()) o->setActive(on);
}
}  // namespace

void WindAloft::findGlider() {
  if (Object* g = world().findWithTag("mainPlayer")) {
    mainPlayer = g->ref();
    if (auto* p = g->getComponent<Paraglider2>()) paragliderScript = p->ref<Paraglider2>();
  }
}

void WindAloft::onStart() { findGlider(); }

void WindAloft::onUpdate() {
  Object* g = mainPlayer.get();
  if (!g) {
    findGlider();
    g = mainPlayer.get();
    if (!g) return;
  }
  // Without a flight model the last height read stays in force.
  if (Paraglider2* p = paragliderScript.get()) heightAboveGround = p->heightAboveGround;
  const Vec3 area = object().parent() ? object().parent()->transform().position() : transform().position();
  transform().setPosition(Vec3(area.x, g->transform().position().y + heightOffset, area.z));
  switchAbove(lanes.get(), heightAboveGround, minHeightAboveGround, hysteresis, true);
  // At 0 or less the ground spawners are not touched at all, so they keep whatever state they
  // have.
  if (maxHeightAboveGround_Ground > 0)
    switchAbove(groundLanes.get(), heightAboveGround, maxHeightAboveGround_Ground, hysteresis, false);
}

void WindAloft::reflect(TypeBuilder<WindAloft>& t) {
  using W = WindAloft;
  t.field("mainPlayer", &W::mainPlayer)
      .field("paragliderScript", &W::paragliderScript)
      .field("lanes", &W::lanes)
      .field("groundLanes", &W::groundLanes)
      .field("heightOffset", &W::heightOffset)
      .field("minHeightAboveGround", &W::minHeightAboveGround)
      .field("maxHeightAboveGround_Ground", &W::maxHeightAboveGround_Ground)
      .field("hysteresis", &W::hysteresis)
      .field("heightAboveGround", &W::heightAboveGround);
}

}  // namespace zephlan
