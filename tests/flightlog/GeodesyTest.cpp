// The valley's place on the Earth. Expected values come from Vincenty's direct geodesic on WGS84 from
// the origin (43.68 N, 114.36 W) over 5,000 m: a method independent of the tangent plane, which over
// 5 km differs from it by millimetres.
#include <gtest/gtest.h>

#include "flightlog/Geodesy.hpp"

using namespace zephlan;

namespace {

struct Case {
  const char* name;
  double east, up, north;
  double latitude, longitude, height;
};

TEST(LocalTangentPlane, MatchesIndependentGeodesicsWithinAMetre) {
  // On the ellipsoid itself, where the geodesic runs; a plane at a height scales distances by R / (R + h).
  const LocalTangentPlane plane(43.68, -114.36, 0);
  const Case cases[] = {
      {"origin", 0, 0, 0, 43.68, -114.36, 0},
      {"5 km north", 0, 0, 5000, 43.725001894, -114.36, 1.96},
      {"5 km south", 0, 0, -5000, 43.634997750, -114.36, 1.96},
      {"5 km east", 5000, 0, 0, 43.679983182, -114.297992979, 1.96},
      {"5 km west", -5000, 0, 0, 43.679983182, -114.422007021, 1.96},
      {"1,000 m up", 0, 1000, 0, 43.68, -114.36, 1000},
  };
  const double metresPerDegreeLat = 111100, metresPerDegreeLon = 111100 * 0.7233;
  for (const Case& c : cases) {
    const GeoPoint g = plane.toGeodetic(c.east, c.up, c.north);
    EXPECT_NEAR((g.latitude - c.latitude) * metresPerDegreeLat, 0, 1.0) << c.name;
    EXPECT_NEAR((g.longitude - c.longitude) * metresPerDegreeLon, 0, 1.0) << c.name;
    // The plane rises above the curved surface away from the origin: d^2 / 2R, about 2 m at 5 km.
    EXPECT_NEAR(g.height, c.height, 0.1) << c.name;
  }
}

TEST(LocalTangentPlane, APlaneAtTheValleyFloorKeepsItsMetres) {
  // 5 km north on the valley floor, 1,750 m above the ellipsoid, is 5,000 * M / (M + 1750) on the surface
  // below (M = 6,365,905 m, the meridian's radius of curvature at 43.68 degrees): 1.37 m less.
  const LocalTangentPlane floor(43.68, -114.36, 1750), surface(43.68, -114.36, 0);
  const GeoPoint high = floor.toGeodetic(0, 0, 5000);
  const GeoPoint low = surface.toGeodetic(0, 0, 5000.0 * 6365905.0 / (6365905.0 + 1750.0));
  EXPECT_NEAR((high.latitude - low.latitude) * 111100, 0, 0.02);
}

}  // namespace
