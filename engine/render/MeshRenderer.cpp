/*
 * Turns a shape name and its sizes into mesh data, through two caches. resolvedMesh() remembers
 * the last key and result of one component, and on a change asks generatedMesh(), whose static map
 * is shared by all callers and keeps what it built until the program ends.
 */
#include "engine/render/MeshRenderer.hpp"

#include <map>
#include <sstream>

#include "engine/loop/Log.hpp"
#include "engine/math/ProceduralMesh.hpp"
#include "engine/render/RenderList.hpp"

namespace zl {

std::shared_ptr<const MeshData> generatedMesh(const std::string& kind, Vec3 s, int segments, float arcDegrees) {
  static std::map<std::string, std::shared_ptr<const MeshData>> cache;
  std::ostringstream key;
  // Floats print with six significant digits here, so widths 1 and 1.0000001 share one mesh.
  key << kind << ':' << s.x << ',' << s.y << ',' << s.z << ':' << segments << ':' << arcDegrees;
  auto it = cache.find(key.str());
  if (it != cache.end()) return it->second;
  MeshData m;
  // Round shapes get at least 3 segments. A sphere's last argument follows from them: 16 gives 9,
  // while 3 gives 2, raised to 3. The canopy takes the unraised count, at least 1.
  int seg = std::max(segments, 3);
  if (kind == "box")
    m = ProceduralMesh::box(s);
  else if (kind == "sphere")
    m = ProceduralMesh::sphere(s.x / 2, seg, std::max(seg / 2 + 1, 3));
  else if (kind == "cylinder")
    m = ProceduralMesh::cylinder(s.x / 2, s.y, seg);
  else if (kind == "cone")
    m = ProceduralMesh::cone(s.x / 2, s.y, seg);
  else if (kind == "plane")
    m = ProceduralMesh::plane(Vec2(s.x, s.z));
  else if (kind == "canopy")
    m = ProceduralMesh::canopy(s.x, s.z, arcDegrees, std::max(segments, 1), s.y);
  else if (kind == "tree")
    m = ProceduralMesh::tree(s.y, s.x / 2, seg);
  else
    return nullptr;
  auto p = std::make_shared<const MeshData>(std::move(m));
  cache[key.str()] = p;
  return p;
}

std::shared_ptr<const MeshData> MeshRenderer::resolvedMesh() {
  if (meshData) return meshData;
  std::ostringstream key;
  key << mesh << ':' << size.x << ',' << size.y << ',' << size.z << ':' << segments << ':' << arcDegrees;
  // A built key always holds colons, so the empty initial key never matches and the first call
  // resolves. A null result is kept with its key too, which stops an unknown name being looked up
  // and logged on every call.
  if (key.str() != cachedKey_) {
    cachedKey_ = key.str();
    cached_ = generatedMesh(mesh, size, segments, arcDegrees);
    if (!cached_) Log::error(object().path() + ": MeshRenderer: unknown mesh \"" + mesh + "\"");
  }
  return cached_;
}

void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
  t.field("mesh", &MeshRenderer::mesh)
      .field("size", &MeshRenderer::size)
      .field("segments", &MeshRenderer::segments)
      .field("arcDegrees", &MeshRenderer::arcDegrees)
      .field("color", &MeshRenderer::color)
      .field("useVertexColors", &MeshRenderer::useVertexColors)
      .field("castShadows", &MeshRenderer::castShadows)
      .field("doubleSided", &MeshRenderer::doubleSided)
      .field("depthOffset", &MeshRenderer::depthOffset);
}

}  // namespace zl
