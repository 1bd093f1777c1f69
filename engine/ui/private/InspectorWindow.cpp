/*
 * Draws the inspector in ImGui's immediate mode: each frame reads the values afresh, shows them in
 * controls and writes back only what a control reports as changed. The object list sets the
 * selection, drawObject shows the selected object, and drawField picks a control by the field's
 * kind. Registered fields go through Inspector::read and Inspector::write, with a failed write
 * leaving its message in the inspector's status, while the transform and the on/off flags are set
 * directly.
 */
#include "engine/ui/private/InspectorWindow.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/scene/Inspector.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "engine/scene/World.hpp"

namespace zl {

namespace {

using nlohmann::json;

// Long values (thousands of tree positions) are not worth a text field.
constexpr size_t kLongestEditableText = 240;

// An empty error means the write went through, so a good edit also clears the message left by an
// earlier bad one.
void apply(Inspector& inspector, World& world, Component& c, const FieldInfo& f, const json& v) {
  std::string error = Inspector::write(world, c, f, v);
  inspector.status = error.empty() ? "" : error;
}

// A text line holding `text`, handed back when Enter is pressed on it.
bool textLine(const char* label, const std::string& text, std::string& entered) {
  // The 16 spare bytes leave room to lengthen a text of 240. The copy stops one short of the
  // zeroed buffer, so the last byte stays the terminator.
  std::array<char, kLongestEditableText + 16> buf{};
  std::strncpy(buf.data(), text.c_str(), buf.size() - 1);
  // ImGui keeps the text being typed in its own state while the field is active, so refilling buf
  // each frame does not lose it.
  if (!ImGui::InputText(label, buf.data(), buf.size(), ImGuiInputTextFlags_EnterReturnsTrue)) return false;
  entered = buf.data();
  return true;
}

void drawField(Inspector& inspector, World& world, Component& c, const FieldInfo& f) {
  const char* name = f.name.c_str();
  json v = Inspector::read(c, f);
  if (!Inspector::editable(f)) {
    // dump would put quotes around a string, so strings are taken as they are.
    std::string text = v.is_string() ? v.get<std::string>() : v.dump();
    ImGui::TextDisabled("%s: %s", name, text.c_str());
    return;
  }
  switch (f.kind) {
    case FieldKind::Float: {
      float x = v.get<float>();
      // The drag speed is one percent of the value, so 200 moves by 2 per pixel; the floor of
      // 0.001 lets a value of 0 be dragged at all.
      if (ImGui::DragFloat(name, &x, std::max(0.001f, std::abs(x) * 0.01f))) apply(inspector, world, c, f, x);
      return;
    }
    case FieldKind::Int: {
      int x = v.get<int>();
      if (ImGui::DragInt(name, &x)) apply(inspector, world, c, f, x);
      return;
    }
    case FieldKind::Bool: {
      bool x = v.get<bool>();
      if (ImGui::Checkbox(name, &x)) apply(inspector, world, c, f, x);
      return;
    }
    case FieldKind::Vec2: {
      float x[2] = {v[0].get<float>(), v[1].get<float>()};
      if (ImGui::DragFloat2(name, x, 0.05f)) apply(inspector, world, c, f, json{x[0], x[1]});
      return;
    }
    case FieldKind::Vec3: {
      float x[3] = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
      if (ImGui::DragFloat3(name, x, 0.05f)) apply(inspector, world, c, f, json{x[0], x[1], x[2]});
      return;
    }
    case FieldKind::Color: {
      float x[4] = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
      if (ImGui::ColorEdit4(name, x)) apply(inspector, world, c, f, json{x[0], x[1], x[2], x[3]});
      return;
    }
    case FieldKind::String: {
      std::string entered;
      if (textLine(name, v.get<std::string>(), entered)) apply(inspector, world, c, f, entered);
      return;
    }
    default: {
      // Curves, masks, arrays and templates: edited as the scene file writes them.
      std::string text = v.dump();
      if (text.size() > kLongestEditableText) {
        ImGui::TextDisabled("%s: %zu entries", name, v.size());
        return;
      }
      std::string entered;
      if (!textLine(name, text, entered)) return;
      // The false turns exceptions off: bad text comes back as a discarded value, so a typing
      // mistake only sets the status and the field keeps its value.
      json parsed = json::parse(entered, nullptr, false);
      if (parsed.is_discarded())
        inspector.status = f.name + ": not valid JSON";
      else
        apply(inspector, world, c, f, parsed);
      return;
    }
  }
}

void drawObject(Inspector& inspector, World& world, Object& o) {
  ImGui::TextUnformatted(o.path().c_str());
  bool active = o.activeSelf();
  if (ImGui::Checkbox("active", &active)) o.setActive(active);
  ImGui::SameLine();
  ImGui::Text("tag \"%s\"  layer %d", o.tag().c_str(), int(o.layer));
  Transform& t = o.transform();
  Vec3 p = t.localPosition(), e = t.localEulerAngles(), s = t.localScale();
  // DragFloat3 reads and writes three floats starting at &p.x, so x, y and z must lie next to each
  // other in Vec3.
  if (ImGui::DragFloat3("position", &p.x, 0.1f)) t.setLocalPosition(p);
  if (ImGui::DragFloat3("euler", &e.x, 0.5f)) t.setLocalEulerAngles(e);
  if (ImGui::DragFloat3("scale", &s.x, 0.01f)) t.setLocalScale(s);
  for (auto& comp : o.components()) {
    Component& c = *comp;
    if (c.isDestroyed()) continue;
    const TypeInfo* info = TypeRegistry::instance().typeOf(c);
    // ImGui tells controls apart by label, and components repeat labels such as "enabled", so the
    // component's address goes into the id.
    ImGui::PushID(&c);
    std::string header = info ? info->name : std::string("(unregistered)");
    if (ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
      bool enabled = c.enabled();
      if (ImGui::Checkbox("enabled", &enabled)) c.setEnabled(enabled);
      if (info)
        for (const FieldInfo& f : info->fields) drawField(inspector, world, c, f);
    }
    ImGui::PopID();
  }
}

}  // namespace

void drawInspectorWindow(Inspector& inspector, World& world, float fontScale) {
  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // A display 600 wide opens the window 540 wide. FirstUseEver leaves a window that already has a
  // saved place or size alone.
  ImGui::SetNextWindowSize(ImVec2(std::min(720.0f, display.x * 0.9f), std::min(520.0f, display.y * 0.9f)),
                           ImGuiCond_FirstUseEver);
  bool open = true;
  if (ImGui::Begin("Inspector (F3)", &open)) {
    ImGui::SetWindowFontScale(fontScale);
    ImGui::BeginChild("objects", ImVec2(230, 0), true);
    for (const Inspector::Row& row : Inspector::objectTree(world)) {
      ImGui::PushID(row.object);
      // Two spaces per level show the nesting: depth 3 gives six.
      std::string label = std::string(static_cast<size_t>(row.depth) * 2, ' ') + row.object->name;
      if (!row.object->activeInHierarchy()) label += "  (off)";
      if (ImGui::Selectable(label.c_str(), inspector.selected() == row.object)) inspector.select(row.object);
      ImGui::PopID();
    }
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild("fields", ImVec2(0, 0), false);
    if (!inspector.status.empty()) ImGui::TextColored(ImVec4(1, 0.4f, 0.3f, 1), "%s", inspector.status.c_str());
    // The list has already run, so a row clicked this frame can show its fields at once.
    if (Object* o = inspector.selected())
      drawObject(inspector, world, *o);
    else
      ImGui::TextDisabled("Select an object on the left.");
    ImGui::EndChild();
  }
  // ImGui needs End for each Begin, even when Begin returned false for a collapsed window.
  ImGui::End();
  if (!open) inspector.visible = false;
}

}  // namespace zl
