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

}  // namespace zl
