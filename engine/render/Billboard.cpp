#include "engine/render/Billboard.hpp"

#include "engine/render/RenderList.hpp"

namespace zl {

void Billboard::onEnable() { RenderList<Billboard>::add(this); }
void Billboard::onDisable() { RenderList<Billboard>::remove(this); }

void Billboard::reflect(TypeBuilder<Billboard>& t) {
  t.field("size", &Billboard::size).field("color", &Billboard::color).field("softness", &Billboard::softness);
}

}  // namespace zl
