/*
 * Converts in two steps: the constructor fixes the origin in Earth-centred coordinates and keeps
 * its sines and cosines, then toGeodetic() rotates a local offset into that frame and solves for
 * latitude, longitude and height.
 */
#include "flightlog/Geodesy.hpp"

#include <cmath>

namespace zephlan {

namespace {
constexpr double kA = 6378137.0;            // WGS84 semi-major axis, m
constexpr double kF = 1.0 / 298.257223563;  // flattening
constexpr double kE2 = kF * (2.0 - kF);     // first eccentricity squared
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Distance from the surface to the Earth's axis along the local vertical; it equals kA at the
// equator and grows towards the poles.
double primeVerticalRadius(double sinLat) { return kA / std::sqrt(1.0 - kE2 * sinLat * sinLat); }
}  // namespace

LocalTangentPlane::LocalTangentPlane(double originLatitude, double originLongitude, double originHeight) {
  sinLat_ = std::sin(originLatitude * kDeg);
  cosLat_ = std::cos(originLatitude * kDeg);
  sinLon_ = std::sin(originLongitude * kDeg);
  cosLon_ = std::cos(originLongitude * kDeg);
  const double n = primeVerticalRadius(sinLat_);
  ox_ = (n + originHeight) * cosLat_ * cosLon_;
  oy_ = (n + originHeight) * cosLat_ * sinLon_;
  // The factor 1 - kE2 applies to z alone, because the ellipsoid is flattened along the polar
  // axis.
  oz_ = (n * (1.0 - kE2) + originHeight) * sinLat_;
}

GeoPoint LocalTangentPlane::toGeodetic(double east, double up, double north) const {
  // Each offset is multiplied by its unit vector at the origin; east has no z part, so it is
  // absent from the third line.
  const double x = ox_ - sinLon_ * east - sinLat_ * cosLon_ * north + cosLat_ * cosLon_ * up;
  const double y = oy_ + cosLon_ * east - sinLat_ * sinLon_ * north + cosLat_ * sinLon_ * up;
  const double z = oz_ + cosLat_ * north + sinLat_ * up;

  // Fixed-point iteration on the latitude; a handful of rounds reaches well below a millimetre this
  // close to the surface.
  const double p = std::hypot(x, y);
  // This first guess is exact for height 0.
  double lat = std::atan2(z, p * (1.0 - kE2));
  double h = 0;
  for (int i = 0; i < 8; ++i) {
    const double n = primeVerticalRadius(std::sin(lat));
    // Dividing by the cosine requires a latitude away from the poles.
    h = p / std::cos(lat) - n;
    lat = std::atan2(z, p * (1.0 - kE2 * n / (n + h)));
  }
  return {lat / kDeg, std::atan2(y, x) / kDeg, h};
}

}  // namespace zephlan
