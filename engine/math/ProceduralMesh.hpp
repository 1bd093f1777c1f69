#pragma once
// Meshes generated from a few size parameters, so scenes need no model files. Pure data: renderers and
// mesh colliders both use them. All meshes are centred on the local origin unless noted.
//
// Winding: seen from the side a face's normal points to, its triangles run clockwise by the right-hand
// rule, which in our left-handed space (x right, y up, z forward) is counter-clockwise on screen, the
// front face of a standard rasteriser.
#include <string>

#include "engine/math/MeshData.hpp"

namespace zl {

class ProceduralMesh {
 public:
  static MeshData box(Vec3 size);  // axis-aligned, flat normals
  static MeshData sphere(float radius, int segments = 16, int rings = 10);
  static MeshData cylinder(float radius, float height, int segments = 12);  // axis y, capped
  static MeshData cone(float radius, float height, int segments = 12);      // base at y = -height/2, tip up
  static MeshData plane(Vec2 size, int cellsX = 1, int cellsZ = 1);         // in x-z, facing +y
  // A curved strip like a paraglider wing: `cells` cells side by side along an arc of `arcDegrees`
  // in the x-y plane (bulging up), each `chord` deep along z and `thickness` thick. `span` is the
  // length of the arc.
  static MeshData canopy(float span, float chord, float arcDegrees = 120, int cells = 24, float thickness = 0.2f);
  // A low-poly conifer `height` tall standing on the origin: a trunk and two stacked cones, vertex coloured.
  static MeshData tree(float height = 10, float radius = 2.5f, int segments = 6);

  static void append(MeshData& into, const MeshData& part, Vec3 offset = Vec3(0));  // merge meshes
  static void setColor(MeshData& mesh, Color c);                                    // fill the colours
  static void bounds(const MeshData& mesh, Vec3& min, Vec3& max);                   // of the positions
};

}  // namespace zl
