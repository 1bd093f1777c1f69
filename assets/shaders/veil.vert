// The veil (see DrawList): a grid over the screen whose corners carry the blend of the near quads,
// premultiplied, at the depth of the nearest of them.
layout(location = 0) in vec2 aNdc;
layout(location = 1) in vec4 aColor;
uniform float uDepth;  // normalised device depth
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = vec4(aNdc, uDepth, 1.0);
}
