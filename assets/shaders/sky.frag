// Sky gradient from the horizon to the zenith, a darker band below the horizon, distant mountain ranges
// painted all round, and the sun. FLAT: the cells where the corners worked it out (sky.vert). PLAIN:
// the cells whose every ray passes above the ranges' highest crests, where they would leave the colour
// as it is: the same sky without them (the software rasteriser pays for their noise on every pixel,
// whether a branch skips it or not). FOG: the cells whose every ray meets the nearer range below its
// foot, where the sky and both ranges come out as the fog colour itself.
#if defined(FOG)
uniform vec3 uFogColor;
out vec4 fragColor;
void main() { fragColor = vec4(uFogColor, 1.0); }
#elif defined(FLAT)
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
#else
in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBelow;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform float uSunCos;      // cosine of the sun disc's angular radius
uniform vec3 uFogColor;
uniform int uFogOn;
out vec4 fragColor;
#ifndef PLAIN
uniform vec4 uHorizon2;      // distant ranges: near height, near distance, far height, far distance
uniform vec3 uHorizonColor;  // their crests' colour; their feet fade into the fog colour
uniform float uHorizonSeed;
uniform float uCameraY;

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

// A range's crest height at a bearing (unit horizontal vector): noise read around a circle, so the
// line closes on itself; folded, so its peaks are sharp and its saddles round.
float crest(vec2 bearing, float height, float seed) {
  vec2 p = bearing + seed;
  float n = 0.55 * valueNoise(p * 5.0) + 0.3 * valueNoise(p * 13.0 + 3.7) + 0.15 * valueNoise(p * 41.0 + 9.1);
  n = 1.0 - abs(2.0 * n - 1.0);
  return height * (0.35 + 0.65 * n);
}

// Mixes in a range where the ray passes below its crest; `hazeTop` is the haze already on the crest.
vec3 range(vec3 c, vec3 ray, float height, float dist, float seed, float hazeTop) {
  if (height <= 0.0) return c;
  float across = length(ray.xz);
  if (across < 1e-4) return c;
  float rise = ray.y / across * dist + uCameraY;  // where the ray meets the range's distance
  if (rise > height) return c;                     // above the highest crest: most of the sky, no noise
  float top = crest(ray.xz / across, height, seed);
  if (rise > top) return c;
  float down = clamp((top - rise) / max(top, 1.0), 0.0, 1.0);  // 0 on the crest, 1 at its foot
  // A soft edge about two pixels wide keeps the crest line from stair-stepping.
  float edge = clamp((top - rise) / (dist * 0.0015), 0.0, 1.0);
  vec3 r = mix(uHorizonColor, uFogColor, hazeTop + (1.0 - hazeTop) * sqrt(down));
  return mix(c, r, edge);
}
#endif

void main() {
  vec3 ray = normalize(vRay);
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
#ifndef PLAIN
  // The far range first (over the sun: it stands behind them), then the nearer one in front of it.
  c = range(c, ray, uHorizon2.z, uHorizon2.w, uHorizonSeed + 31.0, 0.5);
  c = range(c, ray, uHorizon2.x, uHorizon2.y, uHorizonSeed, 0.2);
#endif
  fragColor = vec4(c, 1.0);
}
#endif
