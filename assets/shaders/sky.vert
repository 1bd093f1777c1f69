// A grid over the screen at the far plane, each corner carrying its view ray: the rays at the far plane
// are linear across the screen (the projection's w is the same there), so the rasteriser interpolates
// them and the fragment shader only normalises. With FLAT (the cells high above the horizon and away
// from the sun, where the sky changes slowly) the corner works out the sky's colour itself and the
// pixels only take it. With FOG the cell is the fog colour throughout (sky.frag).
layout(location = 0) in vec2 aNdc;
uniform mat4 uInvViewProj;  // rotation-only view and projection, inverted
#ifdef FLAT
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uToSun;
uniform vec3 uSunColor;
out vec3 vColor;
#elif !defined(FOG)
out vec3 vRay;
#endif
void main() {
  vec4 far = uInvViewProj * vec4(aNdc, 1.0, 1.0);
#ifdef FLAT
  vec3 ray = normalize(far.xyz / far.w);
  vec3 c = mix(uHorizon, uTop, sqrt(max(ray.y, 0.0)));
  float s = max(dot(ray, uToSun), 0.0);
  float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s64 = s8 * s8 * s8 * s8 * s8 * s8 * s8 * s8;
  vColor = c + uSunColor * (s64 * 0.5 + s8 * 0.12);
#elif !defined(FOG)
  vRay = far.xyz / far.w;
#endif
  gl_Position = vec4(aNdc, 1.0, 1.0);  // on the far plane: drawn after the scene, only where nothing is
}
