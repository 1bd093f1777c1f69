#pragma once
// Lines drawn over the scene for debugging (physics colliders, contacts, rays). Register one as a World
// service; while `enabled`, the renderer asks each source to add its lines every frame, draws them
// depth-tested and clears the list. Physics hooks in with
//   lines.addSource([&](DebugLines& d) { physics.setDebugDraw(&d); physics.drawDebug(); });
#include <functional>
#include <vector>

#include "engine/math/MathTypes.hpp"
#include "engine/physics/PhysicsDebugDraw.hpp"

namespace zl {

class DebugLines : public PhysicsDebugDraw {
 public:
  struct Line {
    Vec3 from, to;
    Color color;
  };
  bool enabled = false;

  void drawLine(Vec3 from, Vec3 to, Color color) override { lines_.push_back({from, to, color}); }
  void addSource(std::function<void(DebugLines&)> source) { sources_.push_back(std::move(source)); }
  void collect() {  // the renderer, once a frame while enabled
    for (auto& s : sources_) s(*this);
  }
  const std::vector<Line>& lines() const { return lines_; }
  void clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  std::vector<std::function<void(DebugLines&)>> sources_;
};

}  // namespace zl
