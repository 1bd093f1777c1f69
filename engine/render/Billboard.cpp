/*
 * Registers a billboard's size, color and softness by name with the type builder.
 */
#include "engine/render/Billboard.hpp"

#include "engine/render/RenderList.hpp"

namespace zl {

void Billboard::reflect(TypeBuilder<Billboard>& t) {
  t.field("size", &Billboard::size).field("color", &Billboard::color).field("softness", &Billboard::softness);
}

}  // namespace zl
