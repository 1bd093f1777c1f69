// A soft round sprite made in the shader (no texture): opaque centre fading to nothing at the rim. The
// quad's corners beyond the rim come out fully transparent, which blends to no change without a discard.
in vec2 vCorner;
in vec4 vColor;
in vec2 vEdge;
out vec4 fragColor;
void main() {
  float t = clamp(length(vCorner) * vEdge.x - vEdge.y, 0.0, 1.0);
  fragColor = vec4(vColor.rgb, vColor.a * (1.0 - t * t * (3.0 - 2.0 * t)));
}
