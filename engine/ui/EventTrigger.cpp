#include "engine/ui/EventTrigger.hpp"

namespace zl {

void EventTrigger::fire(const std::vector<OpBinding>& ops) {
  // A copy: an operation may rewrite this trigger's bindings or destroy it.
  std::vector<OpBinding> copy = ops;
  for (auto& b : copy)
    if (b) b.invoke();
}

void EventTrigger::reflect(TypeBuilder<EventTrigger>& b) {
  b.field("pointerEnter", &EventTrigger::pointerEnter)
      .field("pointerExit", &EventTrigger::pointerExit)
      .field("pointerDown", &EventTrigger::pointerDown)
      .field("pointerUp", &EventTrigger::pointerUp)
      .field("drag", &EventTrigger::drag)
      .field("click", &EventTrigger::click);
}

}  // namespace zl
