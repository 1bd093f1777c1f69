// Laid over the scene with (1, 1 - alpha): the same as blending the quads in turn.
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
