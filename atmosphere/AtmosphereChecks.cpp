/*
 * Keeps one process-wide set of keys already warned about, and uses it to report a too small frame
 * count while handing back 1 in its place.
 */
#include "atmosphere/AtmosphereChecks.hpp"

#include <set>

#include "core/Zephlan.hpp"
#include "engine/loop/Log.hpp"

namespace zephlan {

void warnBadSceneDataOnce(const std::string& key, const std::string& message) {
  static std::set<std::string> seen;  // main thread only, like every component call
  // The second member of insert's result is true just for a new key.
  if (seen.insert(key).second) Log::warning(message);
}

int framesAtLeastOneReported(int framesToCount, const char* owner) {
  if (framesToCount >= 1) return framesToCount;
  // The key holds the owner's name, so each component type gets its own single warning.
  warnBadSceneDataOnce(std::string(owner) + ".framesToCount",
                       std::string(owner) + ": framesToCount " + std::to_string(framesToCount) +
                           " in the scene data; at least 1 frame is needed between two measurements, 1 is used");
  return 1;
}

}  // namespace zephlan
