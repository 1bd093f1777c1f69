#pragma once
// A quit button's target, for screens whose controller has no exit of its own (the sign-in screen, whose
// final messages would otherwise leave only the window's close box).
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class QuitApplication : public Component {
 public:
  void quit();
  static void reflect(TypeBuilder<QuitApplication>& t) { t.op("quit", &QuitApplication::quit); }
};

}  // namespace zephlan
