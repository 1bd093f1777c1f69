// Camera-facing quads for particles and cloud puffs, one instance each.
layout(location = 0) in vec2 aCorner;      // [-1, 1]^2
layout(location = 1) in vec4 iCenterSize;  // world centre, metres across
layout(location = 2) in vec4 iColor;
layout(location = 3) in vec2 iSoftShade;   // softness, vertical shading strength
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec2 vCorner;
out vec4 vColor;
out vec2 vSoftShade;
out vec3 vWorld;
void main() {
  vec3 world = iCenterSize.xyz + (uCamRight * aCorner.x + uCamUp * aCorner.y) * (0.5 * iCenterSize.w);
  vCorner = aCorner;
  vColor = iColor;
  vSoftShade = iSoftShade;
  vWorld = world;
  gl_Position = uViewProj * vec4(world, 1.0);
}
