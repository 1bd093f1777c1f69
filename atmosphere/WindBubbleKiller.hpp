#pragma once
// A trigger volume at the downwind edge of the wind area that removes every wind holder entering it,
// with its bubbles.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class WindBubbleKiller : public Component {
 public:
  void onTriggerEnter(Collider& other) override;

  static void reflect(TypeBuilder<WindBubbleKiller>&) {}
};

}  // namespace zephlan
