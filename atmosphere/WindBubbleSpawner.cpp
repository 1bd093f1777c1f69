/*
 * onUpdate sets the height and counts frames, while onTriggerStay raises isColliding whenever a
 * bubble is inside the volume. When the count is reached, the flag decides whether a holder is
 * created, with the spawner's own position and rotation; then count, time and flag start afresh.
 */
#include "atmosphere/WindBubbleSpawner.hpp"

#include "atmosphere/AtmosphereChecks.hpp"
#include "core/Zephlan.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/scene/World.hpp"
#include "glider/RayCastGround.hpp"

namespace zephlan {

void WindBubbleSpawner::onUpdate() {
  if (RayCastGround* ray = rayCastGround_Script.get()) terrainHeight = ray->terrainHeight;
  // Local x and z are held at 0, so the sideways place comes from the parent alone.
  transform().setLocalPosition(Vec3(0, terrainHeight + hightOffSet, 0));
  framesToCount_TimeBetween += world().time.dt();
  framesToCount_Current += 1;
  // A count of 0 or less would never be met and the spawner would fall silent for good.
  if (framesToCount_Current >= framesAtLeastOne(framesToCount, "WindBubbleSpawner")) {
    // A blocked attempt is not retried on the next frame: with framesToCount 30, one refused at
    // frame 30 waits until frame 60.
    if (!isColliding && windHolderTemplate)
      world().instantiate(windHolderTemplate, transform().position(), transform().rotation());
    // Cleared after each attempt, or a single bubble would block the spawner for good.
    isColliding = false;
    framesToCount_Current = 0;
    framesToCount_TimeBetween = 0;
  }
}

void WindBubbleSpawner::onTriggerStay(Collider& other) {
  if (other.object().compareTag("windBubble")) isColliding = true;
}

void WindBubbleSpawner::reflect(TypeBuilder<WindBubbleSpawner>& t) {
  using S = WindBubbleSpawner;
  t.field("windHolderTemplate", &S::windHolderTemplate)
      .field("rayCastGround_Script", &S::rayCastGround_Script)
      .field("terrainHeight", &S::terrainHeight)
      .field("hightOffSet", &S::hightOffSet)
      .field("framesToCount", &S::framesToCount)
      .field("framesToCount_Current", &S::framesToCount_Current)
      .field("framesToCount_TimeBetween", &S::framesToCount_TimeBetween)
      .field("isColliding", &S::isColliding);
}

}  // namespace zephlan
