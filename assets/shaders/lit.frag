// Simple lit material: sun (with an optional shadow map), ambient and linear distance fog.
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
uniform int uShadowOn;
uniform sampler2DShadow uShadowMap;
uniform sampler2D uTex;

out vec4 fragColor;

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
  vec3 colour = base.rgb * (uAmbient + uSunColor * diffuse);
  if (uFogRange.y > uFogRange.x) {
    float f = clamp((distance(vWorld, uCameraPos) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    colour = mix(colour, uFogColor, f);
  }
  fragColor = vec4(colour, base.a);
}
