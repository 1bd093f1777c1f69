// Meshes, terrain and instanced trees: world position, normal and colour for the lit fragment shader.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
#ifdef INSTANCED
layout(location = 4) in vec4 iPosYaw;  // world position, yaw in radians
layout(location = 5) in float iScale;
#endif

uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform mat4 uShadowMat;

out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out vec4 vShadow;

void main() {
#ifdef INSTANCED
  float c = cos(iPosYaw.w), s = sin(iPosYaw.w);
  // A positive yaw turns +z toward +x (left-handed, y up).
  mat3 yaw = mat3(c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c);
  vec3 world = iPosYaw.xyz + yaw * (aPos * iScale);
  vNormal = yaw * aNormal;
#else
  vec3 world = (uModel * vec4(aPos, 1.0)).xyz;
  vNormal = uNormalMat * aNormal;
#endif
  vWorld = world;
  vColor = aColor;
  vUv = aUv;
  vShadow = uShadowMat * vec4(world, 1.0);
  gl_Position = uViewProj * vec4(world, 1.0);
}
