// Sky gradient from the horizon to the zenith, a darker band below the horizon, and the sun.
in vec2 vNdc;
uniform mat4 uInvViewProj;  // rotation-only view and projection, inverted
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBelow;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform float uSunCos;      // cosine of the sun disc's angular radius
uniform vec3 uFogColor;
uniform int uFogOn;
out vec4 fragColor;

void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 ray = normalize(far.xyz / far.w);
  float up = ray.y;
  // Powers by squaring: the software rasteriser shades every sky pixel, and pow() costs there.
  vec3 c = up >= 0.0 ? mix(uHorizon, uTop, sqrt(up))
                     : mix(uHorizon, uBelow, clamp(-up * 6.0, 0.0, 1.0));
  // With fog the far terrain fades into the fog colour: the sky meets it there, so the edge of the
  // drawn landscape does not show against the sky below the horizon.
  if (uFogOn != 0) c = mix(uFogColor, c, smoothstep(0.0, 0.15, up));
  float s = max(dot(ray, uToSun), 0.0);
  float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s64 = s8 * s8 * s8 * s8 * s8 * s8 * s8 * s8;
  float glow = s64 * 0.5 + s8 * 0.12;
  c += uSunColor * glow;
  float disc = smoothstep(uSunCos - 0.00015, uSunCos + 0.00015, s);
  c = mix(c, vec3(1.0, 0.98, 0.9) * max(uSunColor, vec3(1.0)), disc);
  fragColor = vec4(c, 1.0);
}
