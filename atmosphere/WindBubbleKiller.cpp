/*
 * Destroys the object of an entering collider when its tag is "windHolder" and ignores all others.
 */
#include "atmosphere/WindBubbleKiller.hpp"

#include "core/Zephlan.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void WindBubbleKiller::onTriggerEnter(Collider& other) {
  if (other.object().compareTag("windHolder")) world().destroy(&other.object());
}

}  // namespace zephlan
