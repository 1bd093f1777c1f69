#include "engine/math/Rotation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zl {

Quat angleAxis(float degrees, Vec3 axis) { return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis)); }

Quat quatFromEuler(Vec3 d) {
  // Components turn by the same few angles every frame (a fixed rate times a fixed step, a heading), so
  // the last results are kept, keyed on the angles' bits: a hit returns exactly what the maths gives.
  struct Entry {
    uint32_t key[3];
    bool valid;
    Quat q;
  };
  static thread_local Entry cache[64];
  uint32_t k[3];
  std::memcpy(k, &d, sizeof k);
  const uint32_t h = (k[0] * 0x9E3779B1u) ^ (k[1] * 0x85EBCA77u) ^ (k[2] * 0xC2B2AE3Du);
  Entry& e = cache[h >> 26];
  if (e.valid && e.key[0] == k[0] && e.key[1] == k[1] && e.key[2] == k[2]) return e.q;
  // Standard rotation matrices already give the left-handed meaning: +y turns +z toward +x,
  // +x tilts +z downward, +z turns +x toward +y.
  const Quat q = angleAxis(d.y, {0, 1, 0}) * angleAxis(d.x, {1, 0, 0}) * angleAxis(d.z, {0, 0, 1});
  e = {{k[0], k[1], k[2]}, true, q};
  return q;
}

float wrapDegrees360(float a) {
  // Within a turn either way fmod gives its input back exactly (sign of a zero included): most angles
  // read back (asin and atan2 in degrees) are, and fmod is the dearest step of reading them.
  float r = (a > -360.0f && a < 360.0f) ? a : std::fmod(a, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

float deltaAngle(float from, float to) {
  float d = wrapDegrees360(to - from);
  return d > 180.0f ? d - 360.0f : d;
}

namespace {
float cleanDegrees(float deg) {
  float w = wrapDegrees360(deg);
  // Snap float noise so 359.99998 reads as 0 and exact values read exactly.
  float r = std::round(w * 1e4f) / 1e4f;
  if (std::abs(r - w) < 2e-4f) w = r;
  return w >= 360.0f ? w - 360.0f : w;
}
}  // namespace

Vec3 eulerFromQuat(Quat q) {
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // For R = Ry Rx Rz: m[2][1] (column 2, row 1) = -sin x.
  float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.999999f) {
    y = std::atan2(m[2][0], m[2][2]);  // cos x sin y, cos x cos y
    z = std::atan2(m[0][1], m[1][1]);  // cos x sin z, cos x cos z
  } else {
    // Gimbal lock: only yaw +/- roll is defined; read roll as 0.
    z = 0;
    y = std::atan2(-m[0][2], m[0][0]);
  }
  return {cleanDegrees(x * kRad2Deg), cleanDegrees(y * kRad2Deg), cleanDegrees(z * kRad2Deg)};
}

float eulerXFromQuat(Quat q) {
  // The same steps as eulerFromQuat's x; the two atan2 it skips are most of the cost.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  return cleanDegrees(std::asin(std::clamp(-m[2][1], -1.0f, 1.0f)) * kRad2Deg);
}

Quat lookRotation(Vec3 forward, Vec3 up) {
  if (glm::length(forward) < 1e-9f) return identityQuat();
  Vec3 f = glm::normalize(forward);
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Up parallel to forward: pick any perpendicular right axis.
    r = glm::cross(std::abs(f.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), f);
  }
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns are the rotated x, y, z axes
  return glm::normalize(glm::quat_cast(m));
}

Vec3 rotateVector(Quat q, Vec3 v) { return q * v; }

Quat slerpQuat(Quat a, Quat b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  if (glm::dot(a, b) < 0) b = -b;
  return glm::normalize(glm::slerp(a, b, t));
}

}  // namespace zl
