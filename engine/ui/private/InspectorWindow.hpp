#pragma once
// Draws the live inspector as an ImGui window: the object tree on the left, the selected object's
// transform, flags and registered fields on the right, editable where they are values. Called by
// ImGuiOverlay between ImGui's NewFrame and Render.
namespace zl {

class Inspector;
class World;

void drawInspectorWindow(Inspector& inspector, World& world, float fontScale);

}  // namespace zl
