#pragma once
// Places the valley on the Earth: local metres (x east, y up, z north) on a plane tangent to the WGS84
// ellipsoid at the origin, converted to latitude, longitude and height above the ellipsoid.
#include "core/Zephlan.hpp"

namespace zephlan {

struct GeoPoint {
  double latitude = 0;   // degrees, north positive
  double longitude = 0;  // degrees, east positive
  double height = 0;     // metres above the ellipsoid
};

class LocalTangentPlane {
 public:
  // The Wood River Valley at Sun Valley, Idaho.
  static constexpr double kSunValleyLatitude = 43.68;
  static constexpr double kSunValleyLongitude = -114.36;

  LocalTangentPlane(double originLatitude, double originLongitude, double originHeight);

  GeoPoint toGeodetic(double east, double up, double north) const;

 private:
  double ox_, oy_, oz_;  // origin, Earth-centred Earth-fixed metres
  double sinLat_, cosLat_, sinLon_, cosLon_;
};

}  // namespace zephlan
