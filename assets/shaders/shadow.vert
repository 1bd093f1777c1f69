// Depth from the sun for the shadow map.
layout(location = 0) in vec3 aPos;
#ifdef INSTANCED
layout(location = 4) in vec4 iPosYaw;
layout(location = 5) in float iScale;
#endif
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() {
#ifdef INSTANCED
  float c = cos(iPosYaw.w), s = sin(iPosYaw.w);
  mat3 yaw = mat3(c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c);
  vec3 world = iPosYaw.xyz + yaw * (aPos * iScale);
#else
  vec3 world = (uModel * vec4(aPos, 1.0)).xyz;
#endif
  gl_Position = uLightViewProj * vec4(world, 1.0);
}
