/*
 * One call enters the twelve glider components in the shared type registry, each under a name
 * equal to its class name.
 */
#include "glider/GliderTypes.hpp"

#include "core/Zephlan.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "glider/AddForce.hpp"
#include "glider/AnimationController.hpp"
#include "glider/AudioController.hpp"
#include "glider/BelowGroundTest.hpp"
#include "glider/HeightAboveGround.hpp"
#include "glider/HingeBase.hpp"
#include "glider/HingeHolder_Position.hpp"
#include "glider/HingeRotator.hpp"
#include "glider/Paraglider.hpp"
#include "glider/Paraglider2.hpp"
#include "glider/ParagliderRig.hpp"
#include "glider/RayCastGround.hpp"

namespace zephlan {

void registerGliderTypes() {
  auto& r = TypeRegistry::instance();
  // Scene data refers to a component by this string, so changing one here without changing the
  // data leaves that data naming an unknown type. Paraglider2 and Paraglider are separate entries.
  r.add<Paraglider2>("Paraglider2");
  r.add<RayCastGround>("RayCastGround");
  r.add<BelowGroundTest>("BelowGroundTest");
  r.add<HeightAboveGround>("HeightAboveGround");
  r.add<AddForce>("AddForce");
  r.add<HingeBase>("HingeBase");
  r.add<HingeRotator>("HingeRotator");
  r.add<HingeHolder_Position>("HingeHolder_Position");
  r.add<AnimationController>("AnimationController");
  r.add<AudioController>("AudioController");
  r.add<Paraglider>("Paraglider");
  r.add<ParagliderRig>("ParagliderRig");
}

}  // namespace zephlan
