/*
 * Copies only the position in the late update; rotation is untouched, and without a source the
 * object stays put.
 */
#include "cameras/CopyPosition.hpp"

#include "core/Zephlan.hpp"

namespace zephlan {

void CopyPosition::onLateUpdate() {
  if (Object* source = positionToCopy.get()) transform().setPosition(source->transform().position());
}

void CopyPosition::reflect(TypeBuilder<CopyPosition>& t) { t.field("positionToCopy", &CopyPosition::positionToCopy); }

}  // namespace zephlan
