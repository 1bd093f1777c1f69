#pragma once
// The live (active and enabled) components of one render type, so the renderer and lookups such as the
// main camera need not walk every object. Components add themselves on enable and leave on disable.
#include <algorithm>
#include <vector>

#include "engine/scene/Component.hpp"

namespace zl {

class World;

template <class T>
class RenderList {
 public:
  static void add(T* c) {
    auto& v = list();
    if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
  }
  static void remove(T* c) {
    auto& v = list();
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
  }
  // Live components of `world`, in the order they were switched on.
  static std::vector<T*> in(const World& world) {
    std::vector<T*> out;
    for (T* c : list())
      if (&c->world() == &world && c->isActiveAndEnabled()) out.push_back(c);
    return out;
  }

 private:
  static std::vector<T*>& list() {
    static std::vector<T*> v;
    return v;
  }
};

// A render component that is on RenderList<T> while it is live: derive from RenderListed<T> rather than
// from Component. A component that overrides onEnable or onDisable calls these too.
template <class T>
class RenderListed : public Component {
 public:
  void onEnable() override { RenderList<T>::add(static_cast<T*>(this)); }
  void onDisable() override { RenderList<T>::remove(static_cast<T*>(this)); }
};

}  // namespace zl
