/*
 * Bends bones away from a captured rest pose, by weights that follow an Animator's parameters or
 * states. The start step finds the Animator, checks that the parallel arrays match, groups the
 * entries by bone and sets the first weights; apply then smooths the weights each late update and
 * poses the bones. Poses are built from the rest pose, not from the bone's last one, so offsets do
 * not pile up over frames. Unchanged results are reused per entry, per bone and for the whole
 * pass.
 */
#include "engine/anim/PoseDriver.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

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
    // The walk starts at this object and goes up through its parents, so the nearest Animator
    // wins.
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
    // An unset bone moves nothing, but its index stays in use so the parallel arrays still line
    // up.
    if (!b) continue;
    auto it = std::find_if(rest_.begin(), rest_.end(), [b](const Rest& r) { return r.bone.get() == b; });
    if (it == rest_.end()) {
      rest_.push_back({bones[i], b->transform().localPosition(), b->transform().localRotation(), {}});
      it = rest_.end() - 1;
    }
    it->entries.push_back(i);
  }
  entries_.assign(n, Entry{});
  passed_ = false;
  resolvedFor_ = nullptr;
  weights_.assign(n, 0.0f);
  Animator* a = animator.get();
  // Weights start at their targets, so the first frame shows the full pose instead of blending in
  // from rest.
  for (size_t i = 0; i < n; ++i) weights_[i] = target(a, i);
}

void PoseDriver::resolve(Animator* a) {
  resolvedFor_ = a;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    // The cached answer must go when the Animator changes, since another one's stateChanges count
    // could happen to match the stored number.
    e.haveInState = false;
    const std::string& p = parameters[i];
    // "state:Landed" becomes a test for the state "Landed"; other text is looked up as a parameter
    // name.
    e.isState = p.rfind("state:", 0) == 0;
    e.state = e.isState ? p.substr(6) : std::string();
    e.param = a && !e.isState ? a->findParam(p) : nullptr;
  }
}

float PoseDriver::target(Animator* a, size_t i) {
  if (!a) return 0;
  if (a != resolvedFor_) resolve(a);
  Entry& e = entries_[i];
  if (e.isState) {
    if (!e.haveInState || e.stateChanges != a->stateChanges()) {
      e.inState = a->isInState(e.state);
      e.stateChanges = a->stateChanges();
      e.haveInState = true;
    }
    return e.inState ? 1.0f : 0.0f;
  }
  if (!e.param) e.param = a->findParam(parameters[i]);  // set by game code later than start
  if (!e.param) return 0.0f;
  if (e.param->isBool) return e.param->b ? 1.0f : 0.0f;
  float v = e.param->f;
  // clamp lets NaN through, and the smoothing in apply could never bring a weight back from it.
  // Otherwise 1.7 gives 1 and -0.3 gives 0.
  return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

namespace {
// Comparing bits makes a NaN equal to itself, so it does not force a rebuild every frame as ==
// would.
bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool sameBits(Vec3 a, Vec3 b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z); }
bool sameBits(Quat a, Quat b) { return sameBits(a.w, b.w) && sameBits(Vec3(a.x, a.y, a.z), Vec3(b.x, b.y, b.z)); }
bool sameBits(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0);
}
}  // namespace

void PoseDriver::apply(float dt) {
  if (!valid_) return;
  // The same frame-rate independent smoothing as the cameras: 99% of a change within blendTime.
  float k = blendTime > 0 ? 1.0f - std::exp(-4.605171f * std::max(dt, 0.0f) / blendTime) : 1.0f;
  Animator* a = animator.get();
  bool weightsMoved = false;
  for (size_t i = 0; i < weights_.size(); ++i) {
    // With blendTime 0.2 and dt 0.1, k is 0.9, so a weight going from 0 to 1 reads 0.9 and then
    // 0.99.
    const float w = weights_[i] + (target(a, i) - weights_[i]) * k;
    weightsMoved = weightsMoved || !sameBits(w, weights_[i]);
    weights_[i] = w;
  }
  const bool asPassed =
      passed_ && !weightsMoved && sameBits(eulerOffsets, passedEuler_) && sameBits(positionOffsets, passedOffsets_);
  for (Rest& r : rest_) {
    Object* bone = r.bone.get();
    if (!bone || bone->isDestroyed()) continue;
    if (asPassed) {
      // Even an unchanged pose is placed again, so a bone that something else moved since returns
      // to it.
      place(bone->transform(), r);
      continue;
    }
    // The second test notices positionOffsets being filled or emptied, which the per-entry
    // comparison below misses when the list is empty.
    bool changed = !r.posed || r.posedWithOffsets != !positionOffsets.empty();
    for (size_t i : r.entries) {
      Entry& e = entries_[i];
      if (!e.haveFull || !sameBits(e.euler, eulerOffsets[i])) {
        e.euler = eulerOffsets[i];
        e.full = quatFromEuler(e.euler);
        e.haveFull = true;
        e.haveBlended = false;
      }
      if (!e.haveBlended || !sameBits(e.blendedAt, weights_[i])) {
        e.blendedAt = weights_[i];
        // Weight 0 gives no turn and 0.5 gives half the angle of the full offset.
        e.blended = slerpQuat(identityQuat(), e.full, e.blendedAt);
        e.haveBlended = true;
        changed = true;
      }
      if (!positionOffsets.empty() && !sameBits(e.positionOffset, positionOffsets[i])) {
        e.positionOffset = positionOffsets[i];
        changed = true;
      }
    }
    if (changed) {
      // Every entry's weight and offsets as last time give the same pose: most frames of a flight.
      Vec3 pos = r.position;
      Quat rot = r.rotation;
      for (size_t i : r.entries) {
        // Multiplying on the right applies each turn in the frame left by the one before, so the
        // order of entries on a bone matters.
        rot = rot * entries_[i].blended;
        if (!positionOffsets.empty()) pos += positionOffsets[i] * weights_[i];
      }
      r.posedPosition = pos;
      r.posedRotation = rot;
      r.posedNormalized = glm::normalize(rot);
      r.posed = true;
      r.posedWithOffsets = !positionOffsets.empty();
    }
    place(bone->transform(), r);
  }
  // These copies are what the next pass compares with, and they are already equal when the pass
  // was skipped.
  if (!asPassed) {
    passed_ = true;
    passedEuler_ = eulerOffsets;
    passedOffsets_ = positionOffsets;
  }
}

void PoseDriver::place(Transform& t, const Rest& r) {
  t.setLocalPosition(r.posedPosition);
  // What setLocalRotation would keep is there already unless someone else turned the bone.
  if (!sameBits(t.localRotation(), r.posedNormalized)) t.setLocalRotation(r.posedRotation);
}

void PoseDriver::onLateUpdate() { apply(world().time.dt()); }

}  // namespace zl
