#pragma once
// Guards shared by the wind and thermal components: a warning logged once per kind of bad scene data,
// and the velocity window every bubble keeps.
#include <string>

#include "core/Zephlan.hpp"
#include "engine/math/MathTypes.hpp"

namespace zephlan {

// Logs `message` the first time `key` is seen in this process; later calls are silent, so one bad
// value in a template spawned a thousand times is reported once.
void warnBadSceneDataOnce(const std::string& key, const std::string& message);

// At least 1 frame between two measurements; a smaller value from the scene is taken as 1 and
// reported once under `owner`'s name. Inline: every bubble asks every frame.
int framesAtLeastOneReported(int framesToCount, const char* owner);
inline int framesAtLeastOne(int framesToCount, const char* owner) {
  return framesToCount >= 1 ? framesToCount : framesAtLeastOneReported(framesToCount, owner);
}

// A vector with every component finite, else zero.
inline Vec3 finiteOrZero(Vec3 v) {
  auto ok = [](float f) { return f - f == 0.0f; };
  return ok(v.x) && ok(v.y) && ok(v.z) ? v : Vec3(0);
}

// One frame of a bubble's velocity measurement: every framesToCount + 1 frames the velocity is the
// move since the last measurement over the frame times summed in between. A window with no time in it
// (frames of zero length) keeps the last velocity instead of dividing by zero.
inline void stepVelocityWindow(int framesToCount, int& framesToCount_Current, float& framesToCount_TimeBetween,
                               Vec3 worldPosition, Vec3& positionNew, Vec3& positionOld, Vec3& windVector, float dt) {
  if (framesToCount_Current == framesToCount) {
    positionNew = worldPosition;
    if (framesToCount_TimeBetween > 0)
      windVector = finiteOrZero((positionNew - positionOld) / framesToCount_TimeBetween);
    positionOld = positionNew;
    framesToCount_Current = 0;
    framesToCount_TimeBetween = 0;
  } else {
    framesToCount_Current += 1;
    framesToCount_TimeBetween += dt;
  }
}

}  // namespace zephlan
