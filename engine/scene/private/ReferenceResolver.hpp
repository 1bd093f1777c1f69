#pragma once
// Finds the objects, components and operations that a file's reference fields name by path
// ("Hub", "./Child", "../Sibling", "Hub/Panel:Button", "Hub:MainMenuController.pause").
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class Object;
class Component;

class ReferenceResolver {
 public:
  // `roots` are the file's top-level objects; other paths are relative to the referring object.
  explicit ReferenceResolver(const std::vector<Object*>& roots) : roots_(roots) {}

  Object* object(const std::string& path, Object* self, const std::string& where) const;
  // "path" takes the first component of the field's type; "path:Type" names the type; a trailing "?"
  // ("path?", "path:Type?") gives none instead of an error when the object has no such component.
  Component* component(const FieldInfo& f, const std::string& text, Object* self, const std::string& where) const;
  // "path:Type.operation" or {"target": "path:Type.operation", "arg": value}; null gives an empty binding.
  OpBinding binding(const nlohmann::json& v, Object* self, const std::string& where) const;

 private:
  const std::vector<Object*>& roots_;
};

}  // namespace zl
