/*
 * Turns the path text of reference fields into pointers to live objects, components and
 * operations. component and binding split off their suffixes and leave the path part to object,
 * which starts from the referring object or from the file's roots. Targets must therefore exist
 * and be attached to their parents before anything is resolved. A missing target throws through
 * sceneFail; only an optional component reference gives null.
 */
#include "engine/scene/private/ReferenceResolver.hpp"

#include "engine/scene/Object.hpp"
#include "engine/scene/private/FieldCodec.hpp"
#include "engine/scene/private/SceneJson.hpp"

namespace zl {

using nlohmann::json;

Object* ReferenceResolver::object(const std::string& path, Object* self, const std::string& where) const {
  Object* o = nullptr;
  if (path == ".") {
    o = self;
  } else if (path.rfind("./", 0) == 0) {
    o = self->findChild(path.substr(2));
  } else if (path == ".." || path.rfind("../", 0) == 0) {
    // Each leading "../" goes up one level: "../../Rig/Bob" is a sibling of the parent.
    std::string rest = path;
    // "../../Rig/Bob" climbs twice and leaves "Rig/Bob" for findChild. Climbing past a root makes
    // `o` null, which ends the loop and fails below.
    o = self;
    while (o && (rest == ".." || rest.rfind("../", 0) == 0)) {
      o = o->parent();
      rest = rest.size() > 3 ? rest.substr(3) : "";
    }
    if (o && !rest.empty()) o = o->findChild(rest);
  } else {
    // "Hub/Panel/Icon" splits into "Hub" and "Panel/Icon".
    std::string first = path.substr(0, path.find('/'));
    std::string rest = path.size() > first.size() ? path.substr(first.size() + 1) : "";
    for (Object* r : roots_)
      if (r->name == first) {
        o = rest.empty() ? r : r->findChild(rest);
        // Roots may share a name, so the search goes on until one of them has the rest of the
        // path.
        if (o) break;
      }
  }
  if (!o) sceneFail(where, "no object '" + path + "' in this file");
  return o;
}

Component* ReferenceResolver::component(const FieldInfo& f, const std::string& text, Object* self,
                                        const std::string& where) const {
  // A trailing '?' makes the reference optional: none when the object lacks such a component (a scene
  // that takes either of two templates refers into both).
  const bool optional = !text.empty() && text.back() == '?';
  const std::string body = optional ? text.substr(0, text.size() - 1) : text;
  std::string path = body, type;
  if (auto colon = body.rfind(':'); colon != std::string::npos) {
    path = body.substr(0, colon);
    type = body.substr(colon + 1);
  }
  // The '?' does not excuse a missing object: this call still throws.
  Object* o = object(path, self, where);
  Component* c = nullptr;
  if (type.empty()) {
    c = f.findOn(*o);
  } else {
    for (auto& comp : o->components())
      if (comp->typeName() == type) c = comp.get();
  }
  if (!c && !optional)
    sceneFail(where, "object '" + path + "' has no component of the field's type" + (type.empty() ? "" : " " + type));
  return c;
}

OpBinding ReferenceResolver::binding(const json& v, Object* self, const std::string& where) const {
  OpBinding b;
  // Binds to a temporary copy that lives until the function returns. An object without "target"
  // gives null here and fails the text check.
  const json& t = v.is_object() ? v.value("target", json()) : v;
  if (v.is_null()) return b;
  if (!t.is_string()) sceneFail(where, "expected \"path:Component.operation\", got " + describeValue(v));
  std::string text = t.get<std::string>();
  auto colon = text.rfind(':');
  auto dot = text.rfind('.');
  // Paths may contain dots, so the last one must follow the colon: "../Hub:Menu" has its dot at 1
  // and its colon at 6, and is refused.
  if (colon == std::string::npos || dot == std::string::npos || dot < colon)
    sceneFail(where, "expected \"path:Component.operation\", got " + describeValue(t));
  std::string path = text.substr(0, colon), type = text.substr(colon + 1, dot - colon - 1),
              opName = text.substr(dot + 1);
  Object* o = object(path, self, where);
  Component* c = nullptr;
  for (auto& comp : o->components())
    if (comp->typeName() == type) c = comp.get();
  if (!c) sceneFail(where, "object '" + path + "' has no component " + type);
  // Relies on the component's type being registered, as find's result is used unchecked.
  const OperationInfo* op = TypeRegistry::instance().find(type)->operation(opName);
  if (!op) sceneFail(where, type + " has no operation '" + opName + "'");
  b.target = c->ref();
  b.op = op;
  b.text = text;
  // Integers are tested before numbers in general, because is_number() accepts both. An integer
  // for an operation that does not take an Int is stored as a float.
  if (v.is_object() && v.contains("arg")) {
    const json& a = v["arg"];
    if (a.is_boolean())
      b.arg = a.get<bool>();
    else if (a.is_number_integer() && op->arg == OperationInfo::Arg::Int)
      b.arg = a.get<int>();
    else if (a.is_number())
      b.arg = a.get<float>();
    else if (a.is_string())
      b.arg = a.get<std::string>();
  }
  return b;
}

}  // namespace zl
