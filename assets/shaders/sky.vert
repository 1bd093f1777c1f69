// A full-screen triangle at the far plane, each corner carrying its view ray: the rays at the far plane
// are linear across the screen (the projection's w is the same there), so the rasteriser interpolates
// them and the fragment shader only normalises.
uniform mat4 uInvViewProj;  // rotation-only view and projection, inverted
out vec3 vRay;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
  vRay = far.xyz / far.w;
  gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn after the scene, only where nothing is
}
