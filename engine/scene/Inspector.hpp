#pragma once
// The live inspector's model: the World's objects as a tree, the one selected, and its components'
// registered fields read and written as scene data, through the same field reading the scene loader
// uses, so an edit takes the loader's checks and a rejected one leaves the field as it was. The debug
// overlay (ImGuiOverlay, toggled with F3) draws it; tests drive it headless.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scene/Ref.hpp"

namespace zl {

class World;
class Object;
class Component;
struct FieldInfo;

class Inspector {
 public:
  bool visible = false;
  std::string status;  // why the last edit was refused; empty after one that took
  void toggle() { visible = !visible; }

  struct Row {
    Object* object;
    int depth;  // 0 for a root
  };
  // Every live object, roots in creation order, each followed by its children.
  static std::vector<Row> objectTree(const World& world);

  void select(Object* o);
  Object* selected() const;  // null when nothing is selected or the selection was destroyed

  // Value fields can be edited; references to objects, components and operations are shown only.
  static bool editable(const FieldInfo& f);
  static nlohmann::json read(Component& c, const FieldInfo& f);  // as a scene file writes it
  // Sets the field from scene data; returns "" when it took, else the reason (the field keeps its value).
  static std::string write(World& world, Component& c, const FieldInfo& f, const nlohmann::json& value);

 private:
  ObjectRef selected_;
};

}  // namespace zl
