#pragma once
// Trees far away are drawn as impostors: the conifer's two crown tiers as flat triangles in two crossed
// planes, the size of the tree mesh's bounds, shaded by vertex colour. Solid triangles in the shape of
// the silhouette, rather than textured quads cut out by an alpha test, let the depth test reject hidden
// pixels before they are shaded and leave no see-through corners to shade: the software rasteriser pays
// for every pixel of a quad.
#include "engine/math/MathTypes.hpp"
#include "engine/math/MeshData.hpp"

namespace zl {

// The crossed crown tiers standing on the bounds' lowest point, matching ProceduralMesh::tree.
MeshData impostorCrown(Vec3 lo, Vec3 hi);

}  // namespace zl
