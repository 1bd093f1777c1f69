#pragma once
// How each kind of registered field is read from scene data, bound to other objects and written back.
// Every field kind has its one entry in FieldCodec.cpp; the loader and the dump only look the entry up.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/math/MathTypes.hpp"
#include "engine/scene/Template.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class Object;
class ReferenceResolver;

[[noreturn]] void sceneFail(const std::string& where, const std::string& what);  // throws SceneError
float readNumber(const nlohmann::json& v, const std::string& where);
Vec3 readVec3(const nlohmann::json& v, const std::string& where);

// What reading a field may need from the loader: templates named by template fields.
using TemplateSource = std::function<TemplateRef(const std::string& name)>;

struct FieldCodec {
  // Reads a value field; a reference field's data is only checked for shape here and bound by `resolve`.
  void (*read)(void* field, const FieldInfo& f, const nlohmann::json& v, const TemplateSource& templates,
               const std::string& where);
  // Binds a reference field once every object of its file exists; null for value kinds.
  void (*resolve)(void* field, const FieldInfo& f, const nlohmann::json& v, const ReferenceResolver& refs, Object* self,
                  const std::string& where);
  nlohmann::json (*write)(void* field, const FieldInfo& f);
  const char* name;  // for messages ("whole number", "object reference")
};

const FieldCodec& fieldCodec(FieldKind kind);

}  // namespace zl
