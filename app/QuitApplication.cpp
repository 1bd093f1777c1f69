/*
 * Lets a scene event end the application through the world.
 */
#include "app/QuitApplication.hpp"

#include "engine/scene/World.hpp"

namespace zephlan {

void QuitApplication::quit() { world().quit(); }

}  // namespace zephlan
