// Camera-facing quads for particles and cloud puffs, one instance each. Everything but the round edge
// is worked out here, once a corner: the vertical shading is linear across the quad, and the fog changes
// little across one puff, so a pixel pays only for its distance from the centre.
layout(location = 0) in vec2 aCorner;      // [-1, 1]^2
layout(location = 1) in vec4 iCenterSize;  // world centre, metres across
layout(location = 2) in vec4 iColor;
layout(location = 3) in vec2 iSoftShade;   // softness, vertical shading strength
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform float uFogCurve;  // 0: linear with distance; 1: cubic, a haze clear near and thick far out
out vec2 vCorner;
out vec4 vColor;
out vec2 vEdge;  // the fade to the rim as t = r * x - y: 0 inside the soft band, 1 at the rim
// Below this alpha the sprite's rim changes no pixel of an 8-bit target.
const float kInvisible = 0.5 / 255.0;
void main() {
  float soft = clamp(iSoftShade.x, 0.02, 1.0);
  // The quad shrinks to the radius where the fade leaves less than kInvisible: there 1 - smoothstep
  // is below 3 u^2 with u the rest of the band, so nothing visible is cut and no pixel is shaded for
  // nothing. Faint haze loses a wide rim.
  float u = sqrt(clamp(kInvisible / max(iColor.a, kInvisible), 0.0, 1.0) / 3.0);
  vec2 corner = aCorner * (1.0 - soft * u);
  vec3 world = iCenterSize.xyz + (uCamRight * corner.x + uCamUp * corner.y) * (0.5 * iCenterSize.w);
  vec3 c = iColor.rgb * (1.0 + iSoftShade.y * (corner.y * 0.12 - 0.04));
  if (uFogRange.y > uFogRange.x) {
    float f = clamp((distance(world, uCameraPos) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    f = mix(f, f * f * f, uFogCurve);
    c = mix(c, uFogColor, f);
  }
  vCorner = corner;
  vColor = vec4(c, iColor.a);
  vEdge = vec2(1.0 / soft, (1.0 - soft) / soft);
  gl_Position = uViewProj * vec4(world, 1.0);
}
