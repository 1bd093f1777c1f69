// Meshes, terrain and instanced trees, lit per vertex: the sun, the ambient light and the fog change
// slowly across a surface. The software rasteriser pays on every pixel for every instruction of the
// fragment shader and for every value handed on to it, so each variant passes on only what it needs per
// pixel: the shadow map (SHADOWS), the ground's pattern (DETAIL_FAR, DETAIL_NEAR), the lit side of a
// two-sided surface (TWO_SIDED). Without the shadow map the whole colour is worked out here, and the
// ground's pattern only scales it per pixel (the light per pixel costs the software rasteriser far more
// than the pattern). IMPOSTOR lights crossed crowns as one rounded crown.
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
uniform mat4 uShadowMat;  // orthographic: no divide
uniform vec4 uColor;
uniform float uUseVertexColor;
uniform vec3 uToSun;     // unit vector toward the sun
uniform vec3 uSunColor;  // colour times intensity
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;   // start, end; end <= start: no fog
uniform float uFogCurve;  // 0: linear with distance; 1: cubic, a haze clear near and thick far out
uniform vec4 uClip;       // a plane that cuts a draw in two (used while GL_CLIP_DISTANCE0 is on)

#ifdef SHADOWS
#define PER_PIXEL
#endif

#ifdef PER_PIXEL
out vec4 vBase;  // the surface's colour with the fog's share taken off; alpha: the fog's share (opaque)
#ifdef TWO_SIDED
out vec2 vDiffuse;  // the sun's strength on the front and on the back
#else
out float vDiffuse;
#endif
#else
out vec4 vLit;  // the finished colour and opacity
#ifdef TWO_SIDED
out vec3 vLitBack;
#endif
#endif
#ifdef SHADOWS
out vec3 vShadow;  // shadow map coordinates and the depth to compare, bias taken off
#endif
#ifdef DETAIL_FAR
out vec4 vGround;  // world x and z, the distance, and the fog's share
#endif

void main() {
#ifdef INSTANCED
  float c = cos(iPosYaw.w), s = sin(iPosYaw.w);
  // A positive yaw turns +z toward +x (left-handed, y up).
  mat3 yaw = mat3(c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c);
  vec3 world = iPosYaw.xyz + yaw * (aPos * iScale);
  vec3 n = yaw * aNormal;
#else
  vec3 world = (uModel * vec4(aPos, 1.0)).xyz;
  vec3 n = uNormalMat * aNormal;
#endif
#ifdef IMPOSTOR
  // Crossed quads have no useful normal: light them as a rounded crown facing up and sunward, with as
  // much shaded side as lit side.
  n = normalize(vec3(0.0, 1.0, 0.0) + 0.6 * uToSun);
  float k = 0.7;
#else
  n = normalize(n);
  float k = 1.0;
#endif
  vec4 base = uColor * mix(vec4(1.0), aColor, uUseVertexColor);
  float dist = distance(world, uCameraPos);
  float fog = 0.0;
  if (uFogRange.y > uFogRange.x) {
    float f = clamp((dist - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    fog = mix(f, f * f * f, uFogCurve);
  }
  float facing = dot(n, uToSun);
  float front = k * max(facing, 0.0), back = k * max(-facing, 0.0);
  vec3 clear = base.rgb * (1.0 - fog);
#ifdef PER_PIXEL
  vBase = vec4(clear, fog);
#ifdef TWO_SIDED
  vDiffuse = vec2(front, back);
#else
  vDiffuse = front;
#endif
#else
  vLit = vec4(clear * (uAmbient + uSunColor * front) + uFogColor * fog, base.a);
#ifdef TWO_SIDED
  vLitBack = clear * (uAmbient + uSunColor * back) + uFogColor * fog;
#endif
#endif
#ifdef SHADOWS
  vec3 p = (uShadowMat * vec4(world, 1.0)).xyz * 0.5 + 0.5;
  vShadow = vec3(p.xy, p.z - (0.0015 + 0.003 * (1.0 - clamp(abs(facing), 0.0, 1.0))));
#endif
#ifdef DETAIL_FAR
  vGround = vec4(world.xz, dist, fog);
#endif
  gl_ClipDistance[0] = dot(uClip.xyz, world) + uClip.w;
  gl_Position = uViewProj * vec4(world, 1.0);
}
