// Simple lit material: sun (with an optional shadow map), ambient and distance fog or haze; the ground
// gets a fine shading pattern.
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in vec4 vShadow;

uniform vec4 uColor;
uniform float uUseVertexColor;
uniform vec3 uToSun;       // unit vector toward the sun
uniform vec3 uSunColor;    // colour times intensity
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;    // start, end; end <= start: no fog
uniform float uFogCurve;   // 0: linear with distance; 1: cubic, a haze clear near and thick far out
uniform float uDetail;     // strength of the ground's shading pattern; 0 for everything but terrain
uniform int uShadowOn;
uniform sampler2DShadow uShadowMap;
uniform sampler2D uTex;

out vec4 fragColor;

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

// Brightness variation of the ground: clumps of a few metres near the viewer, patches of tens of metres
// farther out, each faded before it shrinks below a pixel and only flickers.
float groundDetail(vec3 p, float dist) {
  float d = 0.0;
  // Skipped where faded out: the software rasteriser pays for every noise it shades.
  if (dist < 900.0) d += 0.7 * (valueNoise(p.xz * 0.13) - 0.5) * (1.0 - smoothstep(250.0, 900.0, dist));
  if (dist < 5000.0) d += 0.9 * (valueNoise(p.xz * 0.021 + 17.0) - 0.5) * (1.0 - smoothstep(2000.0, 5000.0, dist));
  return d;
}

float sunVisibility(vec3 n) {
  if (uShadowOn == 0) return 1.0;
  vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0015 + 0.003 * (1.0 - clamp(dot(n, uToSun), 0.0, 1.0));
  // One linear-filtered comparison blends the four nearest texels: soft enough, and cheap.
  return texture(uShadowMap, vec3(p.xy, p.z - bias));
}

void main() {
  vec4 base = uColor * mix(vec4(1.0), vColor, uUseVertexColor);
#ifdef IMPOSTOR
  vec4 t = texture(uTex, vUv);
  if (t.a < 0.5) discard;
  base *= vec4(t.rgb, 1.0);
  // Crossed quads have no useful normal: light them as a rounded crown facing up and sunward.
  vec3 n = normalize(vec3(0.0, 1.0, 0.0) + 0.6 * uToSun);
#else
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
#endif
  float diffuse = max(dot(n, uToSun), 0.0) * sunVisibility(n);
#ifdef IMPOSTOR
  diffuse *= 0.7;  // a real crown has as much shaded side as lit side
#endif
  float dist = distance(vWorld, uCameraPos);
  if (uDetail > 0.0) base.rgb *= 1.0 + uDetail * groundDetail(vWorld, dist);
  vec3 colour = base.rgb * (uAmbient + uSunColor * diffuse);
  if (uFogRange.y > uFogRange.x) {
    float f = clamp((dist - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    colour = mix(colour, uFogColor, mix(f, f * f * f, uFogCurve));
  }
  fragColor = vec4(colour, base.a);
}
