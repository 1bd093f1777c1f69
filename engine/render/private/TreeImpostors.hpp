#pragma once
// Trees far away are drawn as impostors: two crossed quads the size of the tree mesh's bounds, textured
// with a conifer silhouette that matches ProceduralMesh::tree.
#include <epoxy/gl.h>

#include <vector>

#include "engine/math/MathTypes.hpp"
#include "engine/math/MeshData.hpp"

namespace zl {

// The crossed quads standing on the bounds' lowest point; `uvs` gets their texture coordinates.
MeshData impostorQuads(Vec3 lo, Vec3 hi, std::vector<Vec2>& uvs);
GLuint makeImpostorTexture();  // RGBA with mipmaps, bound to GL_TEXTURE_2D on return

}  // namespace zl
