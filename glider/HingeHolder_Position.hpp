#pragma once
// Keeps its object 10 m above the followed object, turned to that object's heading only.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class HingeHolder_Position : public Component {
 public:
  ObjectRef paraglider;  // the object followed

  void onLateUpdate() override;

  static void reflect(TypeBuilder<HingeHolder_Position>& t);
};

}  // namespace zephlan
