#include "engine/scene/TypeRegistry.hpp"

namespace zl {

// fieldKindName is defined beside each kind's reading and writing, in private/FieldCodec.cpp.

void OpBinding::invoke(const OpArg& callerArg) const {
  Component* c = target.get();
  if (!c || !op) return;
  // A fixed argument from the scene data wins over the widget's own value.
  op->call(*c, std::holds_alternative<std::monostate>(arg) ? callerArg : arg);
}

const FieldInfo* TypeInfo::field(const std::string& n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OperationInfo* TypeInfo::operation(const std::string& n) const {
  for (auto& o : operations)
    if (o.name == n) return &o;
  return nullptr;
}

TypeRegistry& TypeRegistry::instance() {
  static TypeRegistry r;
  return r;
}

const TypeInfo* TypeRegistry::find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::type_index t) const {
  auto it = byType_.find(t);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::names() const {
  std::vector<std::string> out;
  for (auto& [n, _] : byName_) out.push_back(n);
  return out;
}

std::unique_ptr<Component> TypeRegistry::create(const std::string& name) const {
  auto* t = find(name);
  if (!t) return nullptr;
  auto c = t->create();
  c->typeName_ = t->name;
  return c;
}

}  // namespace zl
