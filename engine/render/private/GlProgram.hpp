#pragma once
// A GL shader program built from files under assets/shaders, with its uniform locations cached.
#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

#include "engine/math/MathTypes.hpp"

namespace zl {

class GlProgram {
 public:
  // Compiles `vert` and `frag` with "#version 330 core" and `defines` in front; throws std::runtime_error
  // with the driver's log when either does not compile or the two do not link.
  void build(const std::string& vert, const std::string& frag, const std::string& defines);
  void destroy();
  void use() const { glUseProgram(id_); }

  void set(const char* n, float v) { glUniform1f(loc(n), v); }
  void set(const char* n, int v) { glUniform1i(loc(n), v); }
  void set(const char* n, Vec2 v) { glUniform2f(loc(n), v.x, v.y); }
  void set(const char* n, Vec3 v) { glUniform3f(loc(n), v.x, v.y, v.z); }
  void set(const char* n, Vec4 v) { glUniform4f(loc(n), v.x, v.y, v.z, v.w); }
  void set(const char* n, const Mat4& m) { glUniformMatrix4fv(loc(n), 1, GL_FALSE, &m[0][0]); }
  void set(const char* n, const glm::mat3& m) { glUniformMatrix3fv(loc(n), 1, GL_FALSE, &m[0][0]); }

 private:
  GLint loc(const char* name);

  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> locs_;
};

}  // namespace zl
