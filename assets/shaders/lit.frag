// The lit material's per-pixel part; lit.vert lights and fogs per vertex and says which variant needs
// what here.
#ifdef SHADOWS
#define PER_PIXEL
#endif

#ifdef PER_PIXEL
in vec4 vBase;
#ifdef TWO_SIDED
in vec2 vDiffuse;
#else
in float vDiffuse;
#endif
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
#else
in vec4 vLit;
#ifdef TWO_SIDED
in vec3 vLitBack;
#endif
#endif
#ifdef SHADOWS
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
#endif
#ifdef DETAIL_FAR
in vec4 vGround;  // world x and z, the distance, the fog's share
uniform float uDetail;  // strength of the ground's shading pattern
#ifndef PER_PIXEL
uniform vec3 uFogColor;
#endif
#endif

out vec4 fragColor;

#ifdef DETAIL_FAR
// A hash without sines (cheap on the software rasteriser) and value noise from it.
float hash12(vec2 p) {
  vec3 p3 = fract(vec3(p.xyx) * 0.1031);
  p3 += dot(p3, p3.yzx + 33.33);
  return fract((p3.x + p3.y) * p3.z);
}
float valueNoise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash12(i), hash12(i + vec2(1.0, 0.0)), u.x),
             mix(hash12(i + vec2(0.0, 1.0)), hash12(i + vec2(1.0, 1.0)), u.x), u.y);
}

// Brightness variation of the ground: patches of tens of metres, and clumps of a few metres near the
// viewer (DETAIL_NEAR); each layer fades before it shrinks below a pixel and only flickers.
float groundDetail() {
  float dist = vGround.z;
  float d = 0.9 * (valueNoise(vGround.xy * 0.021 + 17.0) - 0.5) * (1.0 - smoothstep(2000.0, 5000.0, dist));
#ifdef DETAIL_NEAR
  d += 0.7 * (valueNoise(vGround.xy * 0.13) - 0.5) * (1.0 - smoothstep(250.0, 900.0, dist));
#endif
  return d;
}
#endif

void main() {
#ifdef PER_PIXEL
#ifdef TWO_SIDED
  float diffuse = gl_FrontFacing ? vDiffuse.x : vDiffuse.y;
#else
  float diffuse = vDiffuse;
#endif
#ifdef SHADOWS
  // One linear-filtered comparison blends the four nearest texels: soft enough, and cheap. Outside the
  // map it reads the border, which lets the sun through.
  diffuse *= texture(uShadowMap, vShadow);
#endif
  vec3 c = vBase.rgb * (uAmbient + uSunColor * diffuse);
#ifdef DETAIL_FAR
  c *= 1.0 + uDetail * groundDetail();
#endif
  // Variants lit per pixel draw opaque surfaces only: alpha carries the fog.
  fragColor = vec4(c + uFogColor * vBase.a, 1.0);
#else
#ifdef TWO_SIDED
  fragColor = gl_FrontFacing ? vLit : vec4(vLitBack, vLit.a);
#elif defined(DETAIL_FAR)
  // The pattern scales the lit colour without the fog's part: the same as scaling the light before
  // the fog is laid on.
  fragColor = vec4(vLit.rgb + (vLit.rgb - uFogColor * vGround.w) * (uDetail * groundDetail()), vLit.a);
#else
  fragColor = vLit;
#endif
#endif
}
