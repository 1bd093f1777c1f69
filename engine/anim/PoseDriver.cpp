#include "engine/anim/PoseDriver.hpp"

#include <algorithm>
#include <cmath>

#include "engine/loop/Log.hpp"
#include "engine/math/Rotation.hpp"
#include "engine/scene/World.hpp"

namespace zl {

void PoseDriver::reflect(TypeBuilder<PoseDriver>& b) {
  b.field("animator", &PoseDriver::animator)
      .field("bones", &PoseDriver::bones)
      .field("parameters", &PoseDriver::parameters)
      .field("eulerOffsets", &PoseDriver::eulerOffsets)
      .field("positionOffsets", &PoseDriver::positionOffsets)
      .field("blendTime", &PoseDriver::blendTime);
}

void PoseDriver::onStart() {
  if (!animator) {
    for (Object* o = &object(); o && !animator; o = o->parent())
      if (auto* a = o->getComponent<Animator>()) animator = a->ref<Animator>();
  }
  captureRestPose();
}

void PoseDriver::captureRestPose() {
  const size_t n = bones.size();
  valid_ =
      parameters.size() == n && eulerOffsets.size() == n && (positionOffsets.empty() || positionOffsets.size() == n);
  if (!valid_) {
    // A pose half described would bend the wrong limbs; better none and a clear message.
    Log::error("PoseDriver on '" + object().path() + "': 'bones' (" + std::to_string(n) + "), 'parameters' (" +
               std::to_string(parameters.size()) + "), 'eulerOffsets' (" + std::to_string(eulerOffsets.size()) +
               ") and 'positionOffsets' (" + std::to_string(positionOffsets.size()) +
               ", or none) must have one element per entry");
    return;
  }
  rest_.clear();
  // One rest pose per distinct bone, so several entries on one bone add up instead of fighting.
  for (size_t i = 0; i < n; ++i) {
    Object* b = bones[i].get();
    if (!b || std::any_of(rest_.begin(), rest_.end(), [b](const Rest& r) { return r.bone.get() == b; })) continue;
    rest_.push_back({bones[i], b->transform().localPosition(), b->transform().localRotation()});
  }
  weights_.assign(n, 0.0f);
  for (size_t i = 0; i < n; ++i) weights_[i] = target(i);
}

float PoseDriver::target(size_t i) const {
  Animator* a = animator.get();
  if (!a) return 0;
  const std::string& p = parameters[i];
  if (p.rfind("state:", 0) == 0) return a->isInState(p.substr(6)) ? 1.0f : 0.0f;
  if (a->hasBool(p)) return a->getBool(p) ? 1.0f : 0.0f;
  float v = a->getFloat(p);
  return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

void PoseDriver::apply(float dt) {
  if (!valid_) return;
  // The same frame-rate independent smoothing as the cameras: 99% of a change within blendTime.
  float k = blendTime > 0 ? 1.0f - std::exp(-4.605171f * std::max(dt, 0.0f) / blendTime) : 1.0f;
  for (size_t i = 0; i < weights_.size(); ++i) weights_[i] += (target(i) - weights_[i]) * k;
  for (const Rest& r : rest_) {
    Object* bone = r.bone.get();
    if (!bone || bone->isDestroyed()) continue;
    Vec3 pos = r.position;
    Quat rot = r.rotation;
    for (size_t i = 0; i < bones.size(); ++i) {
      if (bones[i].get() != bone) continue;
      rot = rot * slerpQuat(identityQuat(), quatFromEuler(eulerOffsets[i]), weights_[i]);
      if (!positionOffsets.empty()) pos += positionOffsets[i] * weights_[i];
    }
    bone->transform().setLocalPosition(pos);
    bone->transform().setLocalRotation(rot);
  }
}

void PoseDriver::onLateUpdate() { apply(world().time.dt()); }

}  // namespace zl
