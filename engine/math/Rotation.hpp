#pragma once
// Euler conventions: degrees applied about z, then x, then y (R = Ry * Rx * Rz); read-back in [0, 360).
#include "engine/math/MathTypes.hpp"

namespace zl {

Quat quatFromEuler(Vec3 degrees);          // rotation for Euler angles in degrees
Vec3 eulerFromQuat(Quat q);                // angles in [0, 360); at the poles roll reads 0, folded into yaw
float eulerXFromQuat(Quat q);              // eulerFromQuat(q).x alone, the same bits, without the other two
Quat angleAxis(float degrees, Vec3 axis);  // rotation of `degrees` about a unit axis
Quat lookRotation(Vec3 forward, Vec3 up);  // +z along forward, +y as close to up as possible
float wrapDegrees360(float degrees);       // into [0, 360)
float deltaAngle(float from, float to);    // shortest signed difference in (-180, 180]
Vec3 rotateVector(Quat q, Vec3 v);
inline Vec3 forwardOf(Quat q) { return q * Vec3(0, 0, 1); }
inline Vec3 rightOf(Quat q) { return q * Vec3(1, 0, 0); }
inline Vec3 upOf(Quat q) { return q * Vec3(0, 1, 0); }
Quat slerpQuat(Quat a, Quat b, float t);  // shortest-path spherical blend, t clamped to [0, 1]

}  // namespace zl
