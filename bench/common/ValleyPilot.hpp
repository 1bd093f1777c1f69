#pragma once
// The pilot the headless flight benchmarks fly with, so that a glider stays airborne over the whole valley
// for as long as a run lasts and never jumps sideways (the wind area must sweep over what it leaves): long
// legs with a gentle turn between them, back toward the middle of the valley near its edge, and lifted
// straight up whenever it gets low. The height check is a ray of its own, once a second.
#include <cmath>

#include "engine/input/Input.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/World.hpp"

namespace bench {

class ValleyPilot {
 public:
  ValleyPilot(zl::World& world, zl::Object* glider, zl::Object* heading)
      : world_(world), glider_(glider), heading_(heading) {}

  // Sets the brakes for the frame after `frames` frames, `time` seconds into the flight.
  void steer(zl::Input& in, long long frames, double time) {
    if (frames % 60 == 0) {
      const zl::Vec3 p = glider_->transform().position();
      const float ground = groundBelow(p);
      if (p.y - ground < 200) glider_->transform().setPosition(zl::Vec3(p.x, ground + 700, p.z));
      homing_ = std::fabs(p.x) > 3500 || std::fabs(p.z) > 3500 || (homing_ && std::hypot(p.x, p.z) > 1500);
      if (homing_) {
        const float wanted = std::atan2(-p.x, -p.z) * 57.29578f;  // heading toward the middle
        turn_ = std::remainder(wanted - heading_->transform().eulerAngles().y, 360.0f);
      }
    }
    const double leg = std::fmod(time, 300.0);
    float left = 0, right = 0;
    if (homing_) {
      if (std::fabs(turn_) > 15) (turn_ < 0 ? left : right) = 0.4f;
    } else if (leg > 240 && leg < 252) {
      left = 0.5f;
    }
    in.overrideAxis("Left_Brake", left);
    in.overrideAxis("Right_Brake", right);
  }

  // The terrain's height under a point (layer 8), or 0 off the terrain.
  float groundBelow(zl::Vec3 p) const {
    zl::RaycastHit h;
    zl::PhysicsWorld::of(world_)->raycast(zl::Vec3(p.x, 5000, p.z), zl::Vec3(0, -1, 0), 6000, h,
                                          zl::LayerMask{1u << 8});
    return h.hit ? h.point.y : 0;
  }

 private:
  zl::World& world_;
  zl::Object* glider_;
  zl::Object* heading_;
  bool homing_ = false;  // flying back toward the middle of the valley
  float turn_ = 0;       // degrees still to turn toward it
};

}  // namespace bench
