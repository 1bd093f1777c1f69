/*
 * Builds GL programs from shader files and looks up their uniforms. build reads and compiles both
 * stages, links them and throws on the first failure, so build must succeed before use or set has
 * any program to work on.
 */
#include "engine/render/private/GlProgram.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/loop/Paths.hpp"

namespace zl {

namespace {

std::string readShader(const std::string& name) {
  std::string path = Paths::assetsPath() + "/shaders/" + name;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("renderer: cannot read shader " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Throws with the driver's log when a shader did not compile or a program did not link.
void checkStatus(GLuint id, bool program, const std::string& what) {
  GLint ok = 0;
  program ? glGetProgramiv(id, GL_LINK_STATUS, &ok) : glGetShaderiv(id, GL_COMPILE_STATUS, &ok);
  if (ok) return;
  char log[4096] = {};
  program ? glGetProgramInfoLog(id, sizeof log, nullptr, log) : glGetShaderInfoLog(id, sizeof log, nullptr, log);
  // The exception keeps the caller from receiving the shader's id, so it is deleted here.
  if (!program) glDeleteShader(id);
  throw std::runtime_error("renderer: " + what + ": " + log);
}

GLuint compileShader(GLenum type, const std::string& src, const std::string& name) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  checkStatus(s, false, "shader " + name + " does not compile");
  return s;
}

}  // namespace

void GlProgram::build(const std::string& vert, const std::string& frag, const std::string& defines) {
  // GLSL wants #version ahead of everything else, so the defines follow it and the shader files
  // must not carry a version line of their own.
  std::string head = "#version 330 core\n" + defines;
  GLuint v = compileShader(GL_VERTEX_SHADER, head + readShader(vert), vert);
  GLuint f = compileShader(GL_FRAGMENT_SHADER, head + readShader(frag), frag);
  id_ = glCreateProgram();
  glAttachShader(id_, v);
  glAttachShader(id_, f);
  glLinkProgram(id_);
  // Still attached, the shaders are merely marked for deletion and go away with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  checkStatus(id_, true, "shaders " + vert + " + " + frag + " do not link");
}

void GlProgram::destroy() {
  if (id_) glDeleteProgram(id_);
  id_ = 0;
}

GLint GlProgram::loc(const char* name) {
  auto it = locs_.find(name);
  if (it != locs_.end()) return it->second;
  GLint l = glGetUniformLocation(id_, name);
  // A name the program lacks is cached as -1 too, which the glUniform calls silently ignore.
  locs_.emplace(name, l);
  return l;
}

}  // namespace zl
