#include "engine/render/Renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/math/ProceduralMesh.hpp"
#include "engine/render/Billboard.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/CloudPuffs.hpp"
#include "engine/render/DebugLines.hpp"
#include "engine/render/InstancedMeshRenderer.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/render/RenderList.hpp"
#include "engine/render/RenderSettings.hpp"
#include "engine/render/TerrainMesher.hpp"
#include "engine/render/TerrainRenderer.hpp"
#include "engine/scene/TerrainData.hpp"

namespace zl {

namespace {

// ---------------------------------------------------------------- shaders

std::string readShader(const std::string& name) {
  std::string path = Paths::assetsPath() + "/shaders/" + name;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("renderer: cannot read shader " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

GLuint compileShader(GLenum type, const std::string& src, const std::string& name) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[4096];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    glDeleteShader(s);
    throw std::runtime_error("renderer: shader " + name + " does not compile: " + log);
  }
  return s;
}

class Program {
 public:
  void build(const std::string& vert, const std::string& frag, const std::string& defines) {
    std::string head = "#version 330 core\n" + defines;
    GLuint v = compileShader(GL_VERTEX_SHADER, head + readShader(vert), vert);
    GLuint f = compileShader(GL_FRAGMENT_SHADER, head + readShader(frag), frag);
    id_ = glCreateProgram();
    glAttachShader(id_, v);
    glAttachShader(id_, f);
    glLinkProgram(id_);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[4096];
      glGetProgramInfoLog(id_, sizeof log, nullptr, log);
      throw std::runtime_error("renderer: shaders " + vert + " + " + frag + " do not link: " + log);
    }
  }
  void destroy() {
    if (id_) glDeleteProgram(id_);
    id_ = 0;
  }
  void use() const { glUseProgram(id_); }
  GLint loc(const char* name) {
    auto it = locs_.find(name);
    if (it != locs_.end()) return it->second;
    GLint l = glGetUniformLocation(id_, name);
    locs_.emplace(name, l);
    return l;
  }
  void set(const char* n, float v) { glUniform1f(loc(n), v); }
  void set(const char* n, int v) { glUniform1i(loc(n), v); }
  void set(const char* n, Vec2 v) { glUniform2f(loc(n), v.x, v.y); }
  void set(const char* n, Vec3 v) { glUniform3f(loc(n), v.x, v.y, v.z); }
  void set(const char* n, Vec4 v) { glUniform4f(loc(n), v.x, v.y, v.z, v.w); }
  void set(const char* n, const Mat4& m) { glUniformMatrix4fv(loc(n), 1, GL_FALSE, &m[0][0]); }
  void set(const char* n, const glm::mat3& m) { glUniformMatrix3fv(loc(n), 1, GL_FALSE, &m[0][0]); }

 private:
  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> locs_;
};

Vec3 rgb(Color c) { return {c.r, c.g, c.b}; }
Vec4 rgba(Color c) { return {c.r, c.g, c.b, c.a}; }

// ---------------------------------------------------------------- geometry

struct Vertex {
  float p[3], n[3], c[4], uv[2];
};
struct Instance {
  float x, y, z, yaw, scale;
};
struct BillboardInstance {
  float x, y, z, size, r, g, b, a, softness, shade;
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  Vec3 lo{0}, hi{0}, centre{0};
  float radius = 0;
  size_t triangles() const { return static_cast<size_t>(count) / 3; }
  void destroy() {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
    vao = vbo = ibo = 0;
    count = 0;
  }
};

GpuMesh upload(const MeshData& m, GLuint instanceBuffer, const std::vector<Vec2>* uvs = nullptr) {
  GpuMesh g;
  std::vector<Vertex> v(m.positions.size());
  for (size_t i = 0; i < v.size(); ++i) {
    Vec3 p = m.positions[i];
    Vec3 n = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
    Color c = i < m.colors.size() ? m.colors[i] : Color{1, 1, 1, 1};
    Vec2 uv = uvs && i < uvs->size() ? (*uvs)[i] : Vec2(0);
    v[i] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {c.r, c.g, c.b, c.a}, {uv.x, uv.y}};
  }
  ProceduralMesh::bounds(m, g.lo, g.hi);
  g.centre = (g.lo + g.hi) * 0.5f;
  g.radius = glm::length(g.hi - g.lo) * 0.5f;
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, p)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, n)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, c)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
  // Every mesh can be drawn instanced from the shared instance stream.
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(0));
  glVertexAttribDivisor(4, 1);
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 1, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(offsetof(Instance, scale)));
  glVertexAttribDivisor(5, 1);
  glGenBuffers(1, &g.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
               GL_STATIC_DRAW);
  g.count = static_cast<GLsizei>(m.indices.size());
  glBindVertexArray(0);
  return g;
}

// Two crossed quads the size of the mesh's bounds, standing on its lowest point.
MeshData impostorQuads(Vec3 lo, Vec3 hi, std::vector<Vec2>& uvs) {
  MeshData m;
  float w = std::max(hi.x - lo.x, hi.z - lo.z) * 0.5f;
  float cx = (lo.x + hi.x) * 0.5f, cz = (lo.z + hi.z) * 0.5f;
  for (int q = 0; q < 2; ++q) {
    uint32_t base = static_cast<uint32_t>(m.positions.size());
    Vec3 axis = q == 0 ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
    Vec3 c(cx, 0, cz);
    m.positions.push_back(c - axis * w + Vec3(0, lo.y, 0));
    m.positions.push_back(c + axis * w + Vec3(0, lo.y, 0));
    m.positions.push_back(c + axis * w + Vec3(0, hi.y, 0));
    m.positions.push_back(c - axis * w + Vec3(0, hi.y, 0));
    for (int k = 0; k < 4; ++k) m.normals.push_back(Vec3(0, 1, 0));
    uvs.insert(uvs.end(), {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return m;
}

// A conifer silhouette matching ProceduralMesh::tree: trunk, lower and upper crown.
GLuint makeImpostorTexture() {
  const int w = 64, h = 128;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float u = (x + 0.5f) / w, v = (y + 0.5f) / h, du = std::abs(u - 0.5f);
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      float lower = v >= 0.2f && v <= 0.75f ? 0.5f * (1 - (v - 0.2f) / 0.55f) : -1;
      float upper = v >= 0.55f && v <= 1.0f ? 0.35f * (1 - (v - 0.55f) / 0.45f) : -1;
      float edge = std::max(lower, upper);
      if (du < edge) {
        // Darker toward the rim and the bottom of each tier, as the mesh's shading reads.
        float t = 1 - du / std::max(edge, 1e-3f);
        float k = 0.7f + 0.3f * t;
        p[0] = static_cast<uint8_t>(0.15f * k * 255);
        p[1] = static_cast<uint8_t>(0.36f * k * 255);
        p[2] = static_cast<uint8_t>(0.16f * k * 255);
        p[3] = 255;
      } else if (du < 0.06f && v < 0.3f) {
        p[0] = 92;
        p[1] = 64;
        p[2] = 38;
        p[3] = 255;
      }
    }
  GLuint t;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

GLuint makeDepthTexture(int size) {
  GLuint t;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  return t;
}

// ---------------------------------------------------------------- culling

struct Frustum {
  Vec4 planes[6];
  static Frustum from(const Mat4& m) {
    Frustum f;
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) f.planes[i] = p[i] / glm::length(Vec3(p[i]));
    return f;
  }
  bool sphere(Vec3 c, float r) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
  }
  bool box(Vec3 lo, Vec3 hi) const {
    for (const Vec4& p : planes) {
      Vec3 v(p.x >= 0 ? hi.x : lo.x, p.y >= 0 ? hi.y : lo.y, p.z >= 0 ? hi.z : lo.z);
      if (glm::dot(Vec3(p), v) + p.w < 0) return false;
    }
    return true;
  }
};

float maxScale(const Mat4& m) {
  return std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
}

}  // namespace

// ---------------------------------------------------------------- state

struct Renderer::Impl {
  Program lit, litInstanced, impostor, sky, billboard, shadow, shadowInstanced, lines;
  GLuint linesVao = 0, linesVbo = 0;
  GLuint instanceVbo = 0, billboardVao = 0, billboardQuadVbo = 0, billboardVbo = 0, emptyVao = 0;
  GLuint impostorTex = 0, dummyShadowTex = 0;
  // The 3D scene's own framebuffer (multisampled when asked), resolved and scaled to the window.
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0, resolveFbo = 0, resolveColor = 0;
  int sceneW = 0, sceneH = 0, sceneSamples = -1;
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;
  uint64_t frame = 0;
  QualitySettings fallbackQuality;

  struct MeshEntry {
    std::weak_ptr<const MeshData> source;
    uint64_t version = 0;
    GpuMesh gpu, impostor;
    uint64_t lastUsed = 0;
  };
  std::unordered_map<const MeshData*, MeshEntry> meshes;

  struct TerrainState {
    std::shared_ptr<HeightField> field;
    uint64_t lastUsed = 0;
    uint64_t version = 0;
    int chunkCells = 0;
    TerrainStyle style;
    std::unique_ptr<TerrainMesher> mesher;
    struct Chunk {
      GpuMesh gpu;
      uint64_t lastUsed = 0;
    };
    std::unordered_map<uint64_t, Chunk> chunks;
    void clear() {
      for (auto& [k, c] : chunks) c.gpu.destroy();
      chunks.clear();
    }
  };
  std::unordered_map<const TerrainRenderer*, TerrainState> terrains;

  MeshEntry* meshFor(const std::shared_ptr<const MeshData>& m, uint64_t version) {
    if (!m) return nullptr;
    auto& e = meshes[m.get()];
    if (e.source.lock() != m || e.version != version || !e.gpu.vao) {
      e.gpu.destroy();
      e.impostor.destroy();
      e.source = m;
      e.version = version;
      e.gpu = upload(*m, instanceVbo);
    }
    e.lastUsed = frame;
    return &e;
  }
  GpuMesh& impostorFor(MeshEntry& e) {
    if (!e.impostor.vao) {
      std::vector<Vec2> uvs;
      MeshData q = impostorQuads(e.gpu.lo, e.gpu.hi, uvs);
      e.impostor = upload(q, instanceVbo, &uvs);
    }
    return e.impostor;
  }

  void ensureTargets(int w, int h, int samples) {
    if (w == sceneW && h == sceneH && samples == sceneSamples) return;
    destroyTargets();
    sceneW = w;
    sceneH = h;
    sceneSamples = samples;
    glGenFramebuffers(1, &sceneFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glGenRenderbuffers(1, &sceneColor);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
    glGenRenderbuffers(1, &sceneDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      throw std::runtime_error("renderer: the scene framebuffer is incomplete");
    if (samples > 0) {
      glGenFramebuffers(1, &resolveFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
      glGenRenderbuffers(1, &resolveColor);
      glBindRenderbuffer(GL_RENDERBUFFER, resolveColor);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
    }
  }
  void destroyTargets() {
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    if (resolveFbo) glDeleteFramebuffers(1, &resolveFbo);
    GLuint rbs[3] = {sceneColor, sceneDepth, resolveColor};
    for (GLuint r : rbs)
      if (r) glDeleteRenderbuffers(1, &r);
    sceneFbo = resolveFbo = sceneColor = sceneDepth = resolveColor = 0;
    sceneW = sceneH = 0;
    sceneSamples = -1;
  }
  void ensureShadow(int size) {
    if (shadowSize == size) return;
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
    shadowTex = makeDepthTexture(size);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    shadowSize = size;
  }
  void evictUnused() {
    // Chunks and meshes not drawn for a while give their memory back; flying on rebuilds them.
    const uint64_t keep = 600;
    for (auto& [r, t] : terrains)
      for (auto it = t.chunks.begin(); it != t.chunks.end();)
        if (frame - it->second.lastUsed > keep) {
          it->second.gpu.destroy();
          it = t.chunks.erase(it);
        } else {
          ++it;
        }
    // A renderer that has not drawn for as long (switched off or destroyed) lets go of its field too.
    for (auto it = terrains.begin(); it != terrains.end();)
      if (frame - it->second.lastUsed > keep) {
        it->second.clear();
        it = terrains.erase(it);
      } else {
        ++it;
      }
    for (auto it = meshes.begin(); it != meshes.end();)
      if (frame - it->second.lastUsed > keep || it->second.source.expired()) {
        it->second.gpu.destroy();
        it->second.impostor.destroy();
        it = meshes.erase(it);
      } else {
        ++it;
      }
  }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.lit.build("lit.vert", "lit.frag", "");
  s.litInstanced.build("lit.vert", "lit.frag", "#define INSTANCED\n");
  s.impostor.build("lit.vert", "lit.frag", "#define INSTANCED\n#define IMPOSTOR\n");
  s.sky.build("sky.vert", "sky.frag", "");
  s.billboard.build("billboard.vert", "billboard.frag", "");
  s.shadow.build("shadow.vert", "shadow.frag", "");
  s.shadowInstanced.build("shadow.vert", "shadow.frag", "#define INSTANCED\n");
  s.lines.build("lines.vert", "lines.frag", "");
  glGenVertexArrays(1, &s.linesVao);
  glBindVertexArray(s.linesVao);
  glGenBuffers(1, &s.linesVbo);
  glBindBuffer(GL_ARRAY_BUFFER, s.linesVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  glGenBuffers(1, &s.instanceVbo);
  glGenVertexArrays(1, &s.emptyVao);
  // Billboards: one static quad, per-instance centre, size, colour, softness and shading.
  glGenVertexArrays(1, &s.billboardVao);
  glBindVertexArray(s.billboardVao);
  const float quad[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
  glGenBuffers(1, &s.billboardQuadVbo);
  glBindBuffer(GL_ARRAY_BUFFER, s.billboardQuadVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &s.billboardVbo);
  glBindBuffer(GL_ARRAY_BUFFER, s.billboardVbo);
  auto inst = [](GLuint loc, int n, size_t off) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, sizeof(BillboardInstance), reinterpret_cast<void*>(off));
    glVertexAttribDivisor(loc, 1);
  };
  inst(1, 4, offsetof(BillboardInstance, x));
  inst(2, 4, offsetof(BillboardInstance, r));
  inst(3, 2, offsetof(BillboardInstance, softness));
  glBindVertexArray(0);
  s.impostorTex = makeImpostorTexture();
  s.dummyShadowTex = makeDepthTexture(1);
  if (GLenum e = glGetError(); e != GL_NO_ERROR)
    throw std::runtime_error("renderer: OpenGL error " + std::to_string(e) + " while setting up");
}

Renderer::~Renderer() {
  Impl& s = *impl_;
  for (auto& [k, e] : s.meshes) {
    e.gpu.destroy();
    e.impostor.destroy();
  }
  for (auto& [k, t] : s.terrains) t.clear();
  s.destroyTargets();
  for (Program* p :
       {&s.lit, &s.litInstanced, &s.impostor, &s.sky, &s.billboard, &s.shadow, &s.shadowInstanced, &s.lines})
    p->destroy();
  glDeleteBuffers(1, &s.linesVbo);
  glDeleteVertexArrays(1, &s.linesVao);
  GLuint bufs[3] = {s.instanceVbo, s.billboardQuadVbo, s.billboardVbo};
  glDeleteBuffers(3, bufs);
  GLuint vaos[2] = {s.billboardVao, s.emptyVao};
  glDeleteVertexArrays(2, vaos);
  GLuint texs[3] = {s.impostorTex, s.dummyShadowTex, s.shadowTex};
  for (GLuint t : texs)
    if (t) glDeleteTextures(1, &t);
  if (s.shadowFbo) glDeleteFramebuffers(1, &s.shadowFbo);
}

void Renderer::setTargetSize(int w, int h) {
  width_ = std::max(w, 1);
  height_ = std::max(h, 1);
}

void Renderer::sceneUnloaded(World&) {
  // Terrain renderers of the old scene are gone; their chunks would never be drawn again.
  for (auto& [k, t] : impl_->terrains) t.clear();
  impl_->terrains.clear();
}

void Renderer::render(World& world) {
  Impl& s = *impl_;
  ++s.frame;
  stats_ = {};
  QualitySettings* q = world.service<QualitySettings>();
  const RenderPipelineAsset& asset = (q ? q : &s.fallbackQuality)->renderPipelineAsset();

  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  int samples = std::clamp(asset.msaaSamples, 0, static_cast<int>(maxSamples));
  float scale = std::clamp(asset.resolutionScale, 0.1f, 2.0f);
  int sw = std::max(1, static_cast<int>(std::lround(width_ * scale)));
  int sh = std::max(1, static_cast<int>(std::lround(height_ * scale)));
  // At full resolution without anti-aliasing the scene goes straight to the window: the software
  // rasteriser pays for every copy.
  bool direct = sw == width_ && sh == height_ && samples == 0;
  if (direct)
    s.destroyTargets();
  else
    s.ensureTargets(sw, sh, samples);
  GLuint target = direct ? 0 : s.sceneFbo;
  stats_.sceneWidth = sw;
  stats_.sceneHeight = sh;
  stats_.msaaSamples = samples;

  Camera* cam = Camera::main(world);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, sw, sh);
  // The overlay drew with its own state last frame; start from known state.
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  auto present = [&] {
    if (!direct) {
      GLuint src = s.sceneFbo;
      if (samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.resolveFbo);
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        src = s.resolveFbo;
      }
      glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      bool same = sw == width_ && sh == height_;
      glBlitFramebuffer(0, 0, sw, sh, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    if (s.frame % 120 == 0) s.evictUnused();
  };

  if (!cam) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    present();
    return;
  }
  stats_.drewCamera = true;

  // ---- view
  float aspect = static_cast<float>(width_) / static_cast<float>(height_);
  float drawDistance = std::min(asset.drawDistance, cam->farClipPlane);
  Mat4 view = cam->viewMatrix();
  Mat4 proj = cam->projectionMatrix(aspect, drawDistance);
  Mat4 viewProj = proj * view;
  Frustum frustum = Frustum::from(viewProj);
  Vec3 camPos = cam->transform().position();
  Vec3 camFwd = cam->transform().forward();

  const RenderSettings& rs = RenderSettings::active(world);
  Light* sun = Light::sun(world);
  Vec3 toSun = sun ? -sun->direction() : glm::normalize(Vec3(0.3f, 0.8f, 0.4f));
  Vec3 sunColor = sun ? rgb(sun->color) * sun->intensity : Vec3(0.9f);
  Vec3 ambient = rgb(rs.ambientColor) * rs.ambientIntensity;
  Vec2 fog(0, 0);
  if (rs.fog) {
    float end = std::min(rs.fogEnd, drawDistance);
    fog = Vec2(std::min(rs.fogStart, end * 0.8f), end);
  }

  // ---- gather: meshes, trees, billboards
  struct MeshDraw {
    MeshRenderer* r;
    Impl::MeshEntry* e;
    Mat4 model;
    bool visible;
  };
  std::vector<MeshDraw> meshDraws;
  for (MeshRenderer* r : RenderList<MeshRenderer>::in(world)) {
    Impl::MeshEntry* e = s.meshFor(r->resolvedMesh(), r->meshVersion());
    if (!e || e->gpu.count == 0) continue;
    Mat4 model = r->transform().localToWorld();
    Vec3 c = Vec3(model * Vec4(e->gpu.centre, 1));
    float rad = e->gpu.radius * maxScale(model);
    if (glm::length(c - camPos) - rad > drawDistance) continue;
    meshDraws.push_back({r, e, model, frustum.sphere(c, rad)});
  }

  struct TreeBatch {
    InstancedMeshRenderer* r;
    Impl::MeshEntry* e;
    std::vector<Instance> near, far, casters;
  };
  std::vector<TreeBatch> trees;
  bool shadowsOn = asset.shadows && sun && sun->shadows && asset.shadowDistance > 0 && asset.shadowResolution > 0;
  float shadowRadius = asset.shadowDistance;
  Vec3 shadowCentre = camPos + camFwd * (shadowRadius * 0.4f);
  for (InstancedMeshRenderer* r : RenderList<InstancedMeshRenderer>::in(world)) {
    Impl::MeshEntry* e = s.meshFor(r->resolvedMesh(), 0);
    if (!e || e->gpu.count == 0) continue;
    TreeBatch b{r, e, {}, {}, {}};
    Mat4 model = r->transform().localToWorld();
    float objScale = maxScale(model);
    float objYaw = r->transform().eulerAngles().y * kDeg2Rad;
    float nearDist = r->lodDistance * asset.treeLodBias;
    float maxDist = std::min(r->drawDistance, drawDistance);
    for (size_t i = 0; i < r->positions.size(); ++i) {
      Vec3 p = Vec3(model * Vec4(r->positions[i], 1));
      float sc = r->instanceScale(i) * objScale;
      if (!(sc > 0)) continue;  // switched off or grown to nothing
      Instance in{p.x, p.y, p.z, objYaw + r->yawOf(i) * kDeg2Rad, sc};
      float rad = e->gpu.radius * sc;
      Vec3 c = p + Vec3(0, e->gpu.centre.y * sc, 0);
      float d = glm::length(c - camPos);
      if (shadowsOn && r->castShadows && glm::length(c - shadowCentre) < shadowRadius + rad) b.casters.push_back(in);
      if (d - rad > maxDist || !frustum.sphere(c, rad)) continue;
      if (!r->impostors || d < nearDist)
        b.near.push_back(in);
      else
        b.far.push_back(in);
    }
    trees.push_back(std::move(b));
  }

  // ---- shadow map from the sun around the camera
  Mat4 shadowMat(1);
  if (shadowsOn) {
    int size = std::clamp(asset.shadowResolution, 256, 4096);
    s.ensureShadow(size);
    Vec3 up = std::abs(toSun.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Mat4 lightView = glm::lookAtLH(shadowCentre + toSun * (shadowRadius * 3), shadowCentre, up);
    // Move the map in whole texels only, so shadow edges do not shimmer as the camera flies.
    float texel = 2 * shadowRadius / static_cast<float>(size);
    Vec4 c = lightView * Vec4(shadowCentre, 1);
    Vec2 snap = glm::floor(Vec2(c) / texel) * texel - Vec2(c);
    shadowCentre += Vec3(glm::inverse(lightView) * Vec4(snap, 0, 0));
    lightView = glm::lookAtLH(shadowCentre + toSun * (shadowRadius * 3), shadowCentre, up);
    Mat4 lightProj = glm::orthoLH_NO(-shadowRadius, shadowRadius, -shadowRadius, shadowRadius, 0.1f, shadowRadius * 6);
    shadowMat = lightProj * lightView;
    glBindFramebuffer(GL_FRAMEBUFFER, s.shadowFbo);
    glViewport(0, 0, size, size);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);  // thin casters (canopies, impostor-free trees) shadow from both sides
    s.shadow.use();
    s.shadow.set("uLightViewProj", shadowMat);
    for (const MeshDraw& m : meshDraws) {
      if (!m.r->castShadows) continue;
      Vec3 c = Vec3(m.model * Vec4(m.e->gpu.centre, 1));
      if (glm::length(c - shadowCentre) > shadowRadius + m.e->gpu.radius * maxScale(m.model)) continue;
      s.shadow.set("uModel", m.model);
      glBindVertexArray(m.e->gpu.vao);
      glDrawElements(GL_TRIANGLES, m.e->gpu.count, GL_UNSIGNED_INT, nullptr);
      ++stats_.drawCalls;
      stats_.triangles += m.e->gpu.triangles();
    }
    s.shadowInstanced.use();
    s.shadowInstanced.set("uLightViewProj", shadowMat);
    for (TreeBatch& b : trees) {
      if (b.casters.empty()) continue;
      glBindBuffer(GL_ARRAY_BUFFER, s.instanceVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.casters.size() * sizeof(Instance)), b.casters.data(),
                   GL_STREAM_DRAW);
      glBindVertexArray(b.e->gpu.vao);
      glDrawElementsInstanced(GL_TRIANGLES, b.e->gpu.count, GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(b.casters.size()));
      ++stats_.drawCalls;
      stats_.triangles += b.e->gpu.triangles() * b.casters.size();
    }
    stats_.shadows = true;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, sw, sh);
  }
  // Shadow coordinates in [0, 1] come out of the shader's own * 0.5 + 0.5.

  // ---- clear
  Color bg = cam->backgroundColor;
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // ---- opaque: terrain, meshes, trees
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  auto frameUniforms = [&](Program& p) {
    p.use();
    p.set("uViewProj", viewProj);
    p.set("uToSun", toSun);
    p.set("uSunColor", sunColor);
    p.set("uAmbient", ambient);
    p.set("uCameraPos", camPos);
    p.set("uFogColor", rgb(rs.fogColor));
    p.set("uFogRange", fog);
    p.set("uShadowOn", shadowsOn ? 1 : 0);
    p.set("uShadowMat", shadowMat);
    p.set("uShadowMap", 1);
    p.set("uTex", 0);
  };
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowsOn ? s.shadowTex : s.dummyShadowTex);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, s.impostorTex);

  frameUniforms(s.lit);
  for (TerrainRenderer* tr : RenderList<TerrainRenderer>::in(world)) {
    auto* td = tr->object().getComponent<TerrainData>();
    if (!td || !td->field || td->field->samplesX() < 2 || td->field->samplesZ() < 2) continue;
    Impl::TerrainState& t = s.terrains[tr];
    t.lastUsed = s.frame;
    TerrainStyle style = TerrainStyle::from(*tr);
    bool styleChanged = !(style == t.style);
    if (t.field != td->field || t.version != tr->version() || t.chunkCells != tr->chunkCells || styleChanged) {
      t.clear();
      t.field = td->field;
      t.version = tr->version();
      t.chunkCells = tr->chunkCells;
      t.style = style;
      t.mesher = std::make_unique<TerrainMesher>(*t.field, tr->chunkCells);
    }
    Vec3 origin = tr->transform().position();
    auto chunks = t.mesher->select(camPos - origin, drawDistance, tr->lodDistance * asset.lodBias, tr->maxLod);
    s.lit.set("uModel", glm::translate(Mat4(1), origin));
    s.lit.set("uNormalMat", glm::mat3(1));
    s.lit.set("uColor", Vec4(1));
    s.lit.set("uUseVertexColor", 1.0f);
    for (const TerrainChunk& c : chunks) {
      if (!frustum.box(c.min + origin, c.max + origin)) continue;
      uint64_t key =
          (static_cast<uint64_t>(c.cz) << 40) | (static_cast<uint64_t>(c.cx) << 8) | static_cast<uint64_t>(c.lod);
      auto& ch = t.chunks[key];
      if (!ch.gpu.vao) ch.gpu = upload(t.mesher->build(c.cx, c.cz, c.lod, style), s.instanceVbo);
      ch.lastUsed = s.frame;
      glBindVertexArray(ch.gpu.vao);
      glDrawElements(GL_TRIANGLES, ch.gpu.count, GL_UNSIGNED_INT, nullptr);
      ++stats_.drawCalls;
      ++stats_.terrainChunks;
      stats_.triangles += ch.gpu.triangles();
    }
  }

  auto drawMesh = [&](const MeshDraw& m) {
    s.lit.set("uModel", m.model);
    s.lit.set("uNormalMat", glm::transpose(glm::inverse(glm::mat3(m.model))));
    s.lit.set("uColor", rgba(m.r->color));
    auto mesh = m.e->source.lock();
    s.lit.set("uUseVertexColor", m.r->useVertexColors && mesh && !mesh->colors.empty() ? 1.0f : 0.0f);
    if (m.r->doubleSided) glDisable(GL_CULL_FACE);
    glBindVertexArray(m.e->gpu.vao);
    glDrawElements(GL_TRIANGLES, m.e->gpu.count, GL_UNSIGNED_INT, nullptr);
    if (m.r->doubleSided) glEnable(GL_CULL_FACE);
    ++stats_.drawCalls;
    ++stats_.meshes;
    stats_.triangles += m.e->gpu.triangles();
  };
  // See-through meshes (colour alpha below 1) wait for the blended pass.
  std::vector<std::pair<float, const MeshDraw*>> seeThrough;
  for (const MeshDraw& m : meshDraws) {
    if (!m.visible) continue;
    if (m.r->color.a < 1)
      seeThrough.push_back({glm::length(Vec3(m.model[3]) - camPos), &m});
    else
      drawMesh(m);
  }

  auto drawInstanced = [&](GpuMesh& g, const std::vector<Instance>& list) {
    if (list.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, s.instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(Instance)), list.data(), GL_STREAM_DRAW);
    glBindVertexArray(g.vao);
    glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(list.size()));
    ++stats_.drawCalls;
    stats_.triangles += g.triangles() * list.size();
  };
  frameUniforms(s.litInstanced);
  for (TreeBatch& b : trees) {
    auto mesh = b.e->source.lock();
    s.litInstanced.set("uColor", rgba(b.r->color));
    s.litInstanced.set("uUseVertexColor", mesh && !mesh->colors.empty() ? 1.0f : 0.0f);
    drawInstanced(b.e->gpu, b.near);
    stats_.treeMeshes += b.near.size();
  }
  frameUniforms(s.impostor);
  glDisable(GL_CULL_FACE);
  for (TreeBatch& b : trees) {
    s.impostor.set("uColor", rgba(b.r->color));
    s.impostor.set("uUseVertexColor", 0.0f);
    if (!b.far.empty()) drawInstanced(s.impostorFor(*b.e), b.far);
    stats_.treeImpostors += b.far.size();
  }

  // ---- sky, on the far plane: shaded only where the scene left the background
  if (cam->clearWithSky) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    Mat4 rotView = view;
    rotView[3] = Vec4(0, 0, 0, 1);
    s.sky.use();
    s.sky.set("uInvViewProj", glm::inverse(proj * rotView));
    s.sky.set("uTop", rgb(rs.skyColorTop));
    s.sky.set("uHorizon", rgb(rs.skyColorHorizon));
    s.sky.set("uBelow", rgb(rs.skyColorBelow));
    s.sky.set("uToSun", toSun);
    s.sky.set("uSunColor", sun ? sunColor : Vec3(0));
    s.sky.set("uSunCos", std::cos(std::max(rs.sunSize, 0.05f) * 0.5f * kDeg2Rad));
    s.sky.set("uFogColor", rgb(rs.fogColor));
    s.sky.set("uFogOn", fog.y > fog.x ? 1 : 0);
    glBindVertexArray(s.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
  }

  // ---- blended meshes, far to near, without writing depth so the ones behind still show
  if (!seeThrough.empty()) {
    std::sort(seeThrough.begin(), seeThrough.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    frameUniforms(s.lit);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    for (auto& [d, m] : seeThrough) drawMesh(*m);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // ---- blended: clouds, billboards, particles, far to near
  std::vector<std::pair<float, BillboardInstance>> quads;
  auto addQuad = [&](Vec3 p, float size, Color c, float softness, float shade) {
    float d = glm::length(p - camPos);
    if (d - size > drawDistance || !frustum.sphere(p, size * 0.71f)) return;
    quads.push_back({d, BillboardInstance{p.x, p.y, p.z, size, c.r, c.g, c.b, c.a, softness, shade}});
  };
  for (CloudPuffs* cp : RenderList<CloudPuffs>::in(world)) {
    Mat4 model = cp->transform().localToWorld();
    float sc = maxScale(model);
    if (sc <= 0) continue;
    for (const CloudPuffs::Puff& p : cp->puffs()) {
      Color c{cp->color.r + (cp->shadeColor.r - cp->color.r) * p.shade,
              cp->color.g + (cp->shadeColor.g - cp->color.g) * p.shade,
              cp->color.b + (cp->shadeColor.b - cp->color.b) * p.shade,
              cp->color.a + (cp->shadeColor.a - cp->color.a) * p.shade};
      addQuad(Vec3(model * Vec4(p.offset, 1)), p.size * sc, c, 0.9f, 1.0f);
    }
  }
  for (Billboard* b : RenderList<Billboard>::in(world)) {
    Mat4 model = b->transform().localToWorld();
    addQuad(b->transform().position(), b->size * maxScale(model), b->color, b->softness, 0);
  }
  int particleBudget = std::max(asset.particleBudget, 0);
  for (ParticleSystem* ps : RenderList<ParticleSystem>::in(world)) {
    bool local = !ps->simulationSpaceWorld;
    Mat4 model = ps->transform().localToWorld();
    for (const ParticleSystem::Particle& p : ps->particles()) {
      if (particleBudget-- <= 0) break;
      Vec3 w = local ? Vec3(model * Vec4(p.position, 1)) : p.position;
      Color c = p.color;
      // Fade in quickly, out over the last half of the life.
      float t = p.age / p.lifetime;
      c.a *= std::clamp(t * 10, 0.0f, 1.0f) * std::clamp((1 - t) * 2, 0.0f, 1.0f);
      addQuad(w, p.size, c, ps->softness, 0);
    }
  }
  if (!quads.empty()) {
    std::sort(quads.begin(), quads.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<BillboardInstance> data;
    data.reserve(quads.size());
    for (auto& q2 : quads) data.push_back(q2.second);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    s.billboard.use();
    s.billboard.set("uViewProj", viewProj);
    s.billboard.set("uCamRight", cam->transform().right());
    s.billboard.set("uCamUp", cam->transform().up());
    s.billboard.set("uCameraPos", camPos);
    s.billboard.set("uFogColor", rgb(rs.fogColor));
    s.billboard.set("uFogRange", fog);
    glBindBuffer(GL_ARRAY_BUFFER, s.billboardVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(BillboardInstance)), data.data(),
                 GL_STREAM_DRAW);
    glBindVertexArray(s.billboardVao);
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(data.size()));
    ++stats_.drawCalls;
    stats_.billboards = data.size();
    stats_.triangles += 2 * data.size();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // ---- debug lines over everything, depth-tested
  if (DebugLines* dl = world.service<DebugLines>(); dl && dl->enabled) {
    dl->collect();
    if (!dl->lines().empty()) {
      std::vector<float> v;
      v.reserve(dl->lines().size() * 14);
      for (const DebugLines::Line& l : dl->lines())
        for (Vec3 p : {l.from, l.to}) v.insert(v.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      s.lines.use();
      s.lines.set("uViewProj", viewProj);
      glBindBuffer(GL_ARRAY_BUFFER, s.linesVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
      glBindVertexArray(s.linesVao);
      glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(dl->lines().size() * 2));
      ++stats_.drawCalls;
      glDepthFunc(GL_LESS);
    }
    dl->clear();
  }

  present();
}

}  // namespace zl
