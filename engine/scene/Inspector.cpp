/*
 * Backs a debug view of a live World: flattens its objects into indented rows, remembers one
 * selected object weakly, and reads or writes component fields through the codecs of
 * FieldCodec.hpp. An edit uses the World's scene loader for templates, and a refused value comes
 * back as text, not as an exception.
 */
#include "engine/scene/Inspector.hpp"

#include "engine/scene/Object.hpp"
#include "engine/scene/SceneError.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "engine/scene/World.hpp"
#include "engine/scene/private/FieldCodec.hpp"

namespace zl {

namespace {

void addSubtree(Object& o, int depth, std::vector<Inspector::Row>& out) {
  // A destroyed object takes its whole subtree out of the list, as its children are not visited.
  if (o.isDestroyed()) return;
  out.push_back({&o, depth});
  for (Transform* t : o.transform().children()) addSubtree(t->object(), depth + 1, out);
}

}  // namespace

std::vector<Inspector::Row> Inspector::objectTree(const World& world) {
  std::vector<Row> out;
  for (auto& o : world.objects())
    if (!o->parent()) addSubtree(*o, 0, out);
  return out;
}

void Inspector::select(Object* o) { selected_ = o ? o->ref() : ObjectRef(); }

Object* Inspector::selected() const {
  // The weak reference covers objects already freed; the flag covers those only marked, which stay
  // until the frame ends.
  Object* o = selected_.get();
  return o && !o->isDestroyed() ? o : nullptr;
}

// A codec with a resolve step looks its target up among a scene's objects, which write does not
// do.
bool Inspector::editable(const FieldInfo& f) { return fieldCodec(f.kind).resolve == nullptr; }

nlohmann::json Inspector::read(Component& c, const FieldInfo& f) { return fieldCodec(f.kind).write(f.address(c), f); }

std::string Inspector::write(World& world, Component& c, const FieldInfo& f, const nlohmann::json& value) {
  if (!editable(f)) return std::string("a ") + fieldKindName(f.kind) + " is set in the scene file, not here";
  const TypeInfo* info = TypeRegistry::instance().typeOf(c);
  if (!info) return "the component's type is not registered";
  const FieldCodec& codec = fieldCodec(f.kind);
  TemplateSource templates = [&world](const std::string& name) { return world.loader().loadTemplate(name); };
  try {
    // Read into a scratch component first: a value that fails half-way (an array) leaves nothing behind.
    std::unique_ptr<Component> scratch = info->create();
    codec.read(f.address(*scratch), f, value, templates, f.name);
    codec.read(f.address(c), f, value, templates, f.name);
  } catch (const SceneError& e) {
    return e.what();
  } catch (const std::exception& e) {
    return f.name + ": " + e.what();
  }
  return "";
}

}  // namespace zl
