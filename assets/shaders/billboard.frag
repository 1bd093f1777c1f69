// A soft round sprite made in the shader (no texture): opaque centre fading to the rim.
in vec2 vCorner;
in vec4 vColor;
in vec2 vSoftShade;
in vec3 vWorld;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform float uFogCurve;  // 0: linear with distance; 1: cubic, a haze clear near and thick far out
out vec4 fragColor;
void main() {
  float r = length(vCorner);
  if (r >= 1.0) discard;
  float soft = clamp(vSoftShade.x, 0.02, 1.0);
  float a = vColor.a * (1.0 - smoothstep(1.0 - soft, 1.0, r));
  vec3 c = vColor.rgb * (1.0 + vSoftShade.y * (vCorner.y * 0.12 - 0.04));
  if (uFogRange.y > uFogRange.x) {
    float f = clamp((distance(vWorld, uCameraPos) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    f = mix(f, f * f * f, uFogCurve);
    c = mix(c, uFogColor, f);
  }
  fragColor = vec4(c, a);
}
