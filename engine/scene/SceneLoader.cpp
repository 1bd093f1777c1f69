/*
 * Turns scene and template JSON into live objects in a World, and a World's state into JSON. Files
 * are read into a cache; building then goes in two passes, buildObject making objects and
 * components and queuing references, and resolve filling those in once the objects exist. Each
 * placed template has a scope of its own, resolved before the surrounding file's. A World batch is
 * held open around the build and closed on success and failure alike; on failure the created
 * objects are discarded and the error is rethrown.
 */
#include "engine/scene/SceneLoader.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/loop/Paths.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "engine/scene/World.hpp"
#include "engine/scene/private/FieldCodec.hpp"
#include "engine/scene/private/ReferenceResolver.hpp"
#include "engine/scene/private/SceneJson.hpp"

namespace zl {

using nlohmann::json;

// A reference field whose target may not exist yet: its JSON is copied here and resolved after the
// objects are built. self is the object whose description held the value, which for an override is
// the object carrying the override, not the child it names.
struct SceneLoader::Pending {
  Component* component;
  const FieldInfo* field;
  json value;
  std::string where;
  Object* self;
};

struct SceneLoader::Scope {
  std::vector<Object*> roots;
  std::vector<Pending> pending;
};

// ---------------------------------------------------------------- files

std::shared_ptr<const json> SceneLoader::readFile(const std::string& path) {
  // An entry stays as first read, so a later edit of the file is not seen while it is there. A
  // failed open or parse throws before the entry is stored, and the next call tries afresh.
  auto it = cache_.find(path);
  if (it != cache_.end()) return it->second;
  std::ifstream in(path);
  if (!in) throw SceneError(path + ": cannot open file");
  std::stringstream ss;
  ss << in.rdbuf();
  auto j = std::make_shared<const json>(parseSceneJson(ss.str(), path));
  cache_[path] = j;
  return j;
}

std::shared_ptr<const json> SceneLoader::readScene(const std::string& name) {
  // No '/' here, unlike template names, so a scene lies directly in the scenes folder. The cast
  // matters because isalnum is undefined for negative char values.
  for (char ch : name)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-'))
      throw SceneError("scene name '" + name + "': only letters, digits, '_' and '-' are allowed");
  return readFile(scenePath(name));
}

std::string SceneLoader::scenePath(const std::string& name) {
  return Paths::assetsPath() + "/scenes/" + name + ".json";
}

void SceneLoader::prefetch(const std::string& sceneName) {
  auto scene = readScene(sceneName);
  // Templates are read when the build meets them; reading the scene is the slow part worth doing early.
  (void)scene;
}

// Takes effect for loads from now on; a TemplateRef already handed out keeps its data. Mapping a
// name to itself removes its substitute.
void SceneLoader::substituteTemplate(const std::string& name, const std::string& with) {
  if (with == name)
    substitutes_.erase(name);
  else
    substitutes_[name] = with;
}

TemplateRef SceneLoader::loadTemplate(const std::string& asked) {
  // One step only: with A mapped to B and B to C, asking for A loads B. The returned reference
  // carries the substitute's name, which is also the one the cycle check sees.
  auto sub = substitutes_.find(asked);
  const std::string& name = sub == substitutes_.end() ? asked : sub->second;
  for (char ch : name)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '/'))
      throw SceneError("template name '" + name + "': only letters, digits, '_', '-' and '/' are allowed");
  if (name.find("..") != std::string::npos) throw SceneError("template name '" + name + "': no '..' allowed");
  std::string path = Paths::assetsPath() + "/templates/" + name + ".json";
  auto j = readFile(path);
  if (!j->is_object() || !j->contains("object")) throw SceneError(path + ": a template file holds {\"object\": {...}}");
  return TemplateRef{name, std::make_shared<const json>((*j)["object"])};
}

// Takes the bare object, without the "object" wrapper of a template file. The data has not been
// through the file parse, so its nesting is checked here; the name is used as given, in messages
// and in the cycle check.
TemplateRef SceneLoader::templateFromJson(const std::string& name, json object) {
  checkSceneNesting(object, "template '" + name + "'");
  return TemplateRef{name, std::make_shared<const json>(std::move(object))};
}

// ---------------------------------------------------------------- building

// A template being built, for as long as it is: one that includes itself, directly or through
// others, would never end.
SceneLoader::TemplateUse::TemplateUse(SceneLoader& loader, const std::string& name, const std::string& where)
    : loader_(loader) {
  auto& chain = loader_.templateChain_;
  auto first = std::find_if(chain.begin(), chain.end(), [&](const auto& use) { return use.first == name; });
  if (first != chain.end()) {
    // Named where the chain began, in the file the author opened.
    std::string cycle;
    // With A placing B and B placing A, the chain holds A and B, and the message reads 'A' -> 'B'
    // -> 'A'. The throw comes before emplace_back, so the chain is left as it was.
    for (auto it = first; it != chain.end(); ++it) cycle += "'" + it->first + "' -> ";
    sceneFail(chain.front().second + ": field 'template'",
              "template '" + name + "' includes itself (" + cycle + "'" + name + "')");
  }
  chain.emplace_back(name, where);
}

// Pops the last entry, whichever it is, so uses must end in the reverse order they began, as
// locals in nested calls do.
SceneLoader::TemplateUse::~TemplateUse() { loader_.templateChain_.pop_back(); }

void SceneLoader::build(const json& scene, const std::string& file) {
  world_.beginBatch();
  std::vector<Object*> created;
  try {
    created = buildDeferred(scene, file);
  } catch (...) {
    // buildDeferred has discarded its objects by now; the batch must still be closed, with nothing
    // in it.
    world_.endBatch({});
    throw;
  }
  world_.endBatch(created);
}

// Returns the objects made, parents before their children and template contents included. It opens
// no batch itself: build wraps it in one. The keys 'scene' and 'comment' are accepted but not
// read.
std::vector<Object*> SceneLoader::buildDeferred(const json& scene, const std::string& file) {
  if (!scene.is_object()) sceneFail(file, "a scene file holds {\"objects\": [...]}");
  checkSceneNesting(scene, file);  // a value built in memory has not been through the parse's check
  for (auto& [k, v] : scene.items())
    if (k != "objects" && k != "scene" && k != "comment") sceneFail(file, "unknown key '" + k + "'");
  Scope scope;
  std::vector<Object*> created;
  try {
    if (scene.contains("objects")) {
      if (!scene["objects"].is_array()) sceneFail(file, "'objects' must be an array");
      for (auto& desc : scene["objects"]) scope.roots.push_back(buildObject(desc, nullptr, scope, file, created));
    }
    resolve(scope);
  } catch (...) {
    for (Object* o : created) world_.discard(o);
    throw;
  }
  return created;
}

void SceneLoader::buildFromJson(const json& scene, const std::string& file) { build(scene, file); }

Object* SceneLoader::instantiate(const TemplateRef& t, Vec3 position, Quat rotation, Object* parent) {
  Scope scope;
  std::vector<Object*> created;
  world_.beginBatch();
  Object* root = nullptr;
  std::string file = "template '" + t.name + "'";
  try {
    // Puts this template on the chain before its contents are built, so a template inside it that
    // places it again is caught. The use ends with the try block, before endBatch.
    TemplateUse use(*this, t.name, file);
    root = buildObject(*t.data, parent, scope, file, created);
    scope.roots.push_back(root);
    resolve(scope);
  } catch (...) {
    for (Object* o : created) world_.discard(o);
    world_.endBatch({});
    throw;
  }
  // Set after the build, so they replace the position and rotation of the template's root while
  // its scale stays, and before endBatch, so the batch closes with the object in place.
  root->transform().setPosition(position);
  root->transform().setRotation(rotation);
  world_.endBatch(created);
  return root;
}

// The order matters: the template copy or new object first, then this description's own values on
// top of it, then components and children, then overrides, whose paths may name those children,
// and active last. parent is null for a root.
Object* SceneLoader::buildObject(const json& desc, Object* parent, Scope& scope, const std::string& file,
                                 std::vector<Object*>& created) {
  if (!desc.is_object()) sceneFail(file, "an object must be a JSON object, got " + describeValue(desc));
  if (desc.contains("name") && !desc["name"].is_string())
    sceneFail(file + ": object " + (parent ? "in '" + parent->path() + "'" : "(unnamed)") + ": field 'name'",
              "expected text, got " + describeValue(desc["name"]));
  // An empty name means the copy keeps its template's name; without a template the default is
  // "Object".
  std::string name = desc.value("name", std::string(desc.contains("template") ? "" : "Object"));
  std::string where = file + ": object '" + (parent ? parent->path() + "/" : "") + name + "'";
  // Each file's nesting is bounded when it is read; templates placed in templates could still
  // chain deeper than the stack allows.
  if (depth_ >= kMaxSceneNesting)
    sceneFail(where, "objects nested deeper than " + std::to_string(kMaxSceneNesting) + " levels");
  // depth_ belongs to the loader, so levels inside a placed template add to those of the file
  // around it. The destructor gives the level back when a throw leaves the function too.
  struct Deeper {
    size_t& d;
    explicit Deeper(size_t& depth) : d(++depth) {}
    ~Deeper() { --d; }
  } deeper(depth_);

  static const std::set<std::string> keys = {"name",  "tag",        "layer",    "active",   "position",  "euler",
                                             "scale", "components", "children", "template", "overrides", "comment"};
  for (auto& [k, v] : desc.items())
    if (!keys.count(k)) sceneFail(where, "unknown key '" + k + "'");

  Object* o = nullptr;
  if (desc.contains("template")) {
    // A copy of a template placed in this file; its own references resolve inside the template.
    if (!desc["template"].is_string()) sceneFail(where, "'template' must be a template name");
    TemplateRef t = loadTemplate(desc["template"].get<std::string>());
    if (name.empty() && t.data->is_object() && t.data->contains("name") && (*t.data)["name"].is_string())
      where = file + ": object '" + (parent ? parent->path() + "/" : "") + (*t.data)["name"].get<std::string>() + "'";
    TemplateUse use(*this, t.name, where);
    // Keeps the template's references apart from the file's. They are resolved before the rename
    // below, so the root still bears its template name then, and before this placement's own
    // children and overrides are read.
    Scope inner;
    o = buildObject(*t.data, parent, inner, "template '" + t.name + "'", created);
    inner.roots.push_back(o);
    resolve(inner);
    if (!name.empty()) o->name = name;
    where = file + ": object '" + o->path() + "'";
  } else {
    o = world_.createObject(name, parent);
    // Listed at once, before anything below can fail, so the caller can discard it even though no
    // pointer is returned. A template's objects were listed by the inner call.
    created.push_back(o);
  }

  if (desc.contains("tag")) {
    if (!desc["tag"].is_string())
      sceneFail(where + ": field 'tag'", "expected text, got " + describeValue(desc["tag"]));
    o->setTag(desc["tag"].get<std::string>());
  }
  if (desc.contains("layer")) {
    const json& l = desc["layer"];
    // Checked as the JSON number it is: a cast to int first would wrap 4294967296 to 0.
    const bool ok = l.is_number_unsigned() ? l.get<uint64_t>() <= 31
                                           : l.is_number_integer() && l.get<int64_t>() >= 0 && l.get<int64_t>() <= 31;
    // -1 is held as a signed integer and fails the range; 3.0 is held as a floating number and
    // fails is_number_integer.
    if (!ok) sceneFail(where + ": field 'layer'", "expected a whole number 0-31, got " + describeValue(l));
    o->layer = static_cast<int>(l.get<int64_t>());
  }
  if (desc.contains("position"))
    o->transform().setLocalPosition(readVec3(desc["position"], where + ": field 'position'"));
  if (desc.contains("euler")) o->transform().setLocalEulerAngles(readVec3(desc["euler"], where + ": field 'euler'"));
  if (desc.contains("scale")) o->transform().setLocalScale(readVec3(desc["scale"], where + ": field 'scale'"));

  // Serves both a new component and an override of an existing one. The JSON library keeps keys
  // sorted, so fields are set in name order, not in the order written.
  auto readComponent = [&](Component& c, const TypeInfo& info, const json& cdesc, const std::string& cwhere) {
    for (auto& [k, v] : cdesc.items()) {
      if (k == "type" || k == "comment") continue;
      if (k == "enabled") {
        if (!v.is_boolean()) sceneFail(cwhere + ": field 'enabled'", "expected a flag");
        c.setEnabled(v.get<bool>());
        continue;
      }
      const FieldInfo* f = info.field(k);
      if (!f) sceneFail(cwhere + ": field '" + k + "'", "unknown field of " + info.name);
      readField(c, *f, v, scope, cwhere + ": field '" + k + "'");
      // The entry goes to the surrounding scope even when the component came from a template, so
      // an override's reference is resolved after the template's own.
      if (fieldCodec(f->kind).resolve) scope.pending.push_back({&c, f, v, cwhere + ": field '" + k + "'", o});
    }
  };

  if (desc.contains("components")) {
    if (!desc["components"].is_array()) sceneFail(where, "'components' must be an array");
    for (auto& cdesc : desc["components"]) {
      if (!cdesc.is_object() || !cdesc.contains("type") || !cdesc["type"].is_string())
        sceneFail(where, "a component needs \"type\"");
      std::string type = cdesc["type"].get<std::string>();
      const TypeInfo* info = TypeRegistry::instance().find(type);
      if (!info) sceneFail(where + ": component '" + type + "'", "unknown component type");
      Component* c = o->addComponent(TypeRegistry::instance().create(type));
      readComponent(*c, *info, cdesc, where + ": component '" + type + "'");
    }
  }

  if (desc.contains("children")) {
    if (!desc["children"].is_array()) sceneFail(where, "'children' must be an array");
    for (auto& child : desc["children"]) buildObject(child, o, scope, file, created);
  }

  if (desc.contains("overrides")) {
    // {"Child/Path": {"TypeName": {"field": value}}}; "" or "." is the object itself.
    if (!desc["overrides"].is_object()) sceneFail(where, "'overrides' must be an object");
    for (auto& [path, types] : desc["overrides"].items()) {
      Object* target = (path.empty() || path == ".") ? o : o->findChild(path);
      if (!target) sceneFail(where + ": override '" + path + "'", "no such child");
      for (auto& [type, fields] : types.items()) {
        // The object's own transform and flag can be set too: {"euler": [...], "position": [...], "active": b}.
        std::string owhere = where + ": override '" + path + "': field '" + type + "'";
        if (type == "position") {
          target->transform().setLocalPosition(readVec3(fields, owhere));
          continue;
        }
        if (type == "euler") {
          target->transform().setLocalEulerAngles(readVec3(fields, owhere));
          continue;
        }
        if (type == "scale") {
          target->transform().setLocalScale(readVec3(fields, owhere));
          continue;
        }
        if (type == "active") {
          if (!fields.is_boolean()) sceneFail(owhere, "expected a flag");
          target->setActive(fields.get<bool>());
          continue;
        }
        const TypeInfo* info = TypeRegistry::instance().find(type);
        if (!info) sceneFail(where + ": override '" + path + "': component '" + type + "'", "unknown component type");
        Component* c = nullptr;
        // No early stop: of several components with this registered name, the last attached takes
        // the override.
        for (auto& comp : target->components())
          if (comp->typeName() == type) c = comp.get();
        if (!c) sceneFail(where + ": override '" + path + "': component '" + type + "'", "not on that object");
        readComponent(*c, *info, fields, where + ": override '" + path + "': component '" + type + "'");
      }
    }
  }

  // Applied last, so it wins over an 'active' override on the object itself.
  if (desc.contains("active")) {
    if (!desc["active"].is_boolean()) sceneFail(where + ": field 'active'", "expected a flag");
    o->setActive(desc["active"].get<bool>());
  }
  return o;
}

void SceneLoader::readField(Component& c, const FieldInfo& f, const json& v, Scope&, const std::string& where) {
  fieldCodec(f.kind).read(
      f.address(c), f, v, [this](const std::string& name) { return loadTemplate(name); }, where);
}

void SceneLoader::resolve(Scope& scope) {
  // Every object of the file exists now, so paths can name objects built after the referring one.
  ReferenceResolver refs(scope.roots);
  // Runs in the order queued: if a field is given in 'components' and again in 'overrides', the
  // override's value comes last.
  for (auto& p : scope.pending)
    fieldCodec(p.field->kind).resolve(p.field->address(*p.component), *p.field, p.value, refs, p.self, p.where);
  scope.pending.clear();
}

// ---------------------------------------------------------------- writing back

json SceneLoader::dumpComponent(const Component& cc) {
  Component& c = const_cast<Component&>(cc);
  json j;
  j["type"] = c.typeName();
  j["enabled"] = c.enabled();
  const TypeInfo* info = TypeRegistry::instance().typeOf(c);
  // An unregistered type has no field list, so its entry holds just type and enabled.
  if (!info) return j;
  for (auto& f : info->fields) j[f.name] = fieldCodec(f.kind).write(f.address(c), f);
  return j;
}

// A flat listing for reading, not a scene to load: buildDeferred would refuse its 'frame' key and
// buildObject its 'path'. The hierarchy shows in the paths alone, and components marked destroyed
// are left out.
json SceneLoader::dump() const {
  world_.settle();  // what components put off is part of the state read out
  json out;
  out["scene"] = world_.activeSceneName();
  out["frame"] = world_.time.frameCount;
  json objs = json::array();
  for (auto& o : world_.objects()) {
    json j;
    j["path"] = o->path();
    j["tag"] = o->tag();
    j["layer"] = int(o->layer);
    j["active"] = o->activeSelf();
    // Position and angles come from position() and eulerAngles(), where a scene file sets the
    // local ones; scale is local in both.
    Vec3 p = o->transform().position(), e = o->transform().eulerAngles(), s = o->transform().localScale();
    j["position"] = {p.x, p.y, p.z};
    j["euler"] = {e.x, e.y, e.z};
    j["scale"] = {s.x, s.y, s.z};
    json cs = json::array();
    for (auto& c : o->components())
      if (!c->isDestroyed()) cs.push_back(dumpComponent(*c));
    j["components"] = cs;
    objs.push_back(j);
  }
  out["objects"] = objs;
  return out;
}

}  // namespace zl
