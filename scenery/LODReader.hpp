#pragma once
// Holds a reference to a level-of-detail group (any component, such as an instanced forest); does
// nothing with it.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class LODReader : public Component {
 public:
  Ref<Component> lodGroupScript;

  static void reflect(TypeBuilder<LODReader>& t) { t.field("lodGroupScript", &LODReader::lodGroupScript); }
};

}  // namespace zephlan
