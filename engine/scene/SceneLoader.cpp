#include "engine/scene/SceneLoader.hpp"

#include <fstream>
#include <set>
#include <sstream>

#include "engine/loop/Paths.hpp"
#include "engine/math/Rotation.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "engine/scene/World.hpp"

namespace zl {

using nlohmann::json;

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

namespace {

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw SceneError(where + ": " + what); }

float num(const json& v, const std::string& where) {
  if (!v.is_number()) fail(where, "expected a number, got " + v.dump());
  return v.get<float>();
}

Vec3 vec3(const json& v, const std::string& where) {
  if (!v.is_array() || v.size() != 3) fail(where, "expected [x, y, z], got " + v.dump());
  return {num(v[0], where), num(v[1], where), num(v[2], where)};
}

Color color(const json& v, const std::string& where) {
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    if (s.size() == 7 || s.size() == 9) {
      if (s[0] == '#') {
        auto h = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f; };
        return {h(1), h(3), h(5), s.size() == 9 ? h(7) : 1.0f};
      }
    }
    fail(where, "expected a colour \"#RRGGBB\" or [r, g, b, a], got " + v.dump());
  }
  if (!v.is_array() || (v.size() != 3 && v.size() != 4))
    fail(where, "expected [r, g, b] or [r, g, b, a], got " + v.dump());
  return {num(v[0], where), num(v[1], where), num(v[2], where), v.size() == 4 ? num(v[3], where) : 1.0f};
}

Curve curve(const json& v, const std::string& where) {
  const json& keys = v.is_object() && v.contains("keys") ? v["keys"] : v;
  if (!keys.is_array()) fail(where, "expected a curve [[time, value, inTangent, outTangent], ...], got " + v.dump());
  std::vector<CurveKey> out;
  for (auto& k : keys) {
    if (!k.is_array() || (k.size() != 2 && k.size() != 4)) fail(where, "curve key must be [t, v] or [t, v, in, out]");
    CurveKey key{num(k[0], where), num(k[1], where), 0, 0};
    if (k.size() == 4) {
      key.inTangent = num(k[2], where);
      key.outTangent = num(k[3], where);
    }
    out.push_back(key);
  }
  return Curve(std::move(out));
}

json curveJson(const Curve& c) {
  json a = json::array();
  for (auto& k : c.keys()) a.push_back({k.time, k.value, k.inTangent, k.outTangent});
  return a;
}

}  // namespace

// ---------------------------------------------------------------- files

std::shared_ptr<const json> SceneLoader::readFile(const std::string& path) {
  auto it = cache_.find(path);
  if (it != cache_.end()) return it->second;
  std::ifstream in(path);
  if (!in) throw SceneError(path + ": cannot open file");
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    auto j = std::make_shared<const json>(json::parse(ss.str()));
    cache_[path] = j;
    return j;
  } catch (const json::parse_error& e) {
    throw SceneError(path + ": not valid JSON: " + e.what());
  }
}

std::shared_ptr<const json> SceneLoader::readScene(const std::string& name) {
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

TemplateRef SceneLoader::loadTemplate(const std::string& name) {
  for (char ch : name)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '/'))
      throw SceneError("template name '" + name + "': only letters, digits, '_', '-' and '/' are allowed");
  if (name.find("..") != std::string::npos) throw SceneError("template name '" + name + "': no '..' allowed");
  std::string path = Paths::assetsPath() + "/templates/" + name + ".json";
  auto j = readFile(path);
  if (!j->is_object() || !j->contains("object")) throw SceneError(path + ": a template file holds {\"object\": {...}}");
  return TemplateRef{name, std::make_shared<const json>((*j)["object"])};
}

TemplateRef SceneLoader::templateFromJson(const std::string& name, json object) {
  return TemplateRef{name, std::make_shared<const json>(std::move(object))};
}

// ---------------------------------------------------------------- building

void SceneLoader::build(const json& scene, const std::string& file) {
  world_.beginBatch();
  std::vector<Object*> created;
  try {
    created = buildDeferred(scene, file);
  } catch (...) {
    world_.endBatch({});
    throw;
  }
  world_.endBatch(created);
}

std::vector<Object*> SceneLoader::buildDeferred(const json& scene, const std::string& file) {
  if (!scene.is_object()) fail(file, "a scene file holds {\"objects\": [...]}");
  for (auto& [k, v] : scene.items())
    if (k != "objects" && k != "scene" && k != "comment") fail(file, "unknown key '" + k + "'");
  Scope scope;
  std::vector<Object*> created;
  try {
    if (scene.contains("objects")) {
      if (!scene["objects"].is_array()) fail(file, "'objects' must be an array");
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
    root = buildObject(*t.data, parent, scope, file, created);
    scope.roots.push_back(root);
    resolve(scope);
  } catch (...) {
    for (Object* o : created) world_.discard(o);
    world_.endBatch({});
    throw;
  }
  root->transform().setPosition(position);
  root->transform().setRotation(rotation);
  world_.endBatch(created);
  return root;
}

Object* SceneLoader::buildObject(const json& desc, Object* parent, Scope& scope, const std::string& file,
                                 std::vector<Object*>& created) {
  if (!desc.is_object()) fail(file, "an object must be a JSON object, got " + desc.dump());
  std::string name = desc.value("name", std::string(desc.contains("template") ? "" : "Object"));
  std::string where = file + ": object '" + (parent ? parent->path() + "/" : "") + name + "'";

  static const std::set<std::string> keys = {"name",  "tag",        "layer",    "active",   "position",  "euler",
                                             "scale", "components", "children", "template", "overrides", "comment"};
  for (auto& [k, v] : desc.items())
    if (!keys.count(k)) fail(where, "unknown key '" + k + "'");

  Object* o = nullptr;
  if (desc.contains("template")) {
    // A copy of a template placed in this file; its own references resolve inside the template.
    if (!desc["template"].is_string()) fail(where, "'template' must be a template name");
    TemplateRef t = loadTemplate(desc["template"].get<std::string>());
    Scope inner;
    o = buildObject(*t.data, parent, inner, "template '" + t.name + "'", created);
    inner.roots.push_back(o);
    resolve(inner);
    if (!name.empty()) o->name = name;
    where = file + ": object '" + o->path() + "'";
  } else {
    o = world_.createObject(name, parent);
    created.push_back(o);
  }

  if (desc.contains("tag")) {
    if (!desc["tag"].is_string()) fail(where + ": field 'tag'", "expected text");
    o->setTag(desc["tag"].get<std::string>());
  }
  if (desc.contains("layer")) {
    if (!desc["layer"].is_number_integer() || desc["layer"].get<int>() < 0 || desc["layer"].get<int>() > 31)
      fail(where + ": field 'layer'", "expected a whole number 0-31");
    o->layer = desc["layer"].get<int>();
  }
  if (desc.contains("position")) o->transform().setLocalPosition(vec3(desc["position"], where + ": field 'position'"));
  if (desc.contains("euler")) o->transform().setLocalEulerAngles(vec3(desc["euler"], where + ": field 'euler'"));
  if (desc.contains("scale")) o->transform().setLocalScale(vec3(desc["scale"], where + ": field 'scale'"));

  auto readComponent = [&](Component& c, const TypeInfo& info, const json& cdesc, const std::string& cwhere) {
    for (auto& [k, v] : cdesc.items()) {
      if (k == "type" || k == "comment") continue;
      if (k == "enabled") {
        if (!v.is_boolean()) fail(cwhere + ": field 'enabled'", "expected a flag");
        c.setEnabled(v.get<bool>());
        continue;
      }
      const FieldInfo* f = info.field(k);
      if (!f) fail(cwhere + ": field '" + k + "'", "unknown field of " + info.name);
      readField(c, *f, v, scope, cwhere + ": field '" + k + "'");
      if (f->kind == FieldKind::ObjectRef || f->kind == FieldKind::ComponentRef || f->kind == FieldKind::Operation ||
          f->kind == FieldKind::ObjectRefArray || f->kind == FieldKind::ComponentRefArray ||
          f->kind == FieldKind::OperationArray)
        scope.pending.push_back({&c, f, v, cwhere + ": field '" + k + "'", o});
    }
  };

  if (desc.contains("components")) {
    if (!desc["components"].is_array()) fail(where, "'components' must be an array");
    for (auto& cdesc : desc["components"]) {
      if (!cdesc.is_object() || !cdesc.contains("type") || !cdesc["type"].is_string())
        fail(where, "a component needs \"type\"");
      std::string type = cdesc["type"].get<std::string>();
      const TypeInfo* info = TypeRegistry::instance().find(type);
      if (!info) fail(where + ": component '" + type + "'", "unknown component type");
      Component* c = o->addComponent(TypeRegistry::instance().create(type));
      readComponent(*c, *info, cdesc, where + ": component '" + type + "'");
    }
  }

  if (desc.contains("children")) {
    if (!desc["children"].is_array()) fail(where, "'children' must be an array");
    for (auto& child : desc["children"]) buildObject(child, o, scope, file, created);
  }

  if (desc.contains("overrides")) {
    // {"Child/Path": {"TypeName": {"field": value}}}; "" or "." is the object itself.
    if (!desc["overrides"].is_object()) fail(where, "'overrides' must be an object");
    for (auto& [path, types] : desc["overrides"].items()) {
      Object* target = (path.empty() || path == ".") ? o : o->findChild(path);
      if (!target) fail(where + ": override '" + path + "'", "no such child");
      for (auto& [type, fields] : types.items()) {
        // The object's own transform and flag can be set too: {"euler": [...], "position": [...], "active": b}.
        std::string owhere = where + ": override '" + path + "': field '" + type + "'";
        if (type == "position") {
          target->transform().setLocalPosition(vec3(fields, owhere));
          continue;
        }
        if (type == "euler") {
          target->transform().setLocalEulerAngles(vec3(fields, owhere));
          continue;
        }
        if (type == "scale") {
          target->transform().setLocalScale(vec3(fields, owhere));
          continue;
        }
        if (type == "active") {
          if (!fields.is_boolean()) fail(owhere, "expected a flag");
          target->setActive(fields.get<bool>());
          continue;
        }
        const TypeInfo* info = TypeRegistry::instance().find(type);
        if (!info) fail(where + ": override '" + path + "': component '" + type + "'", "unknown component type");
        Component* c = nullptr;
        for (auto& comp : target->components())
          if (comp->typeName() == type) c = comp.get();
        if (!c) fail(where + ": override '" + path + "': component '" + type + "'", "not on that object");
        readComponent(*c, *info, fields, where + ": override '" + path + "': component '" + type + "'");
      }
    }
  }

  if (desc.contains("active")) {
    if (!desc["active"].is_boolean()) fail(where + ": field 'active'", "expected a flag");
    o->setActive(desc["active"].get<bool>());
  }
  return o;
}

void SceneLoader::readField(Component& c, const FieldInfo& f, const json& v, Scope&, const std::string& where) {
  void* p = f.address(c);
  auto templ = [&](const json& t) -> TemplateRef {
    if (t.is_null()) return {};
    if (!t.is_string()) fail(where, "expected a template name, got " + t.dump());
    try {
      return loadTemplate(t.get<std::string>());
    } catch (const SceneError& e) {
      fail(where, e.what());
    }
  };
  switch (f.kind) {
    case FieldKind::Float:
      *static_cast<float*>(p) = num(v, where);
      break;
    case FieldKind::Int:
      if (!v.is_number_integer()) fail(where, "expected a whole number, got " + v.dump());
      *static_cast<int*>(p) = v.get<int>();
      break;
    case FieldKind::Bool:
      if (!v.is_boolean()) fail(where, "expected true or false, got " + v.dump());
      *static_cast<bool*>(p) = v.get<bool>();
      break;
    case FieldKind::String:
      if (!v.is_string()) fail(where, "expected text, got " + v.dump());
      *static_cast<std::string*>(p) = v.get<std::string>();
      break;
    case FieldKind::Vec2:
      if (!v.is_array() || v.size() != 2) fail(where, "expected [x, y], got " + v.dump());
      *static_cast<Vec2*>(p) = {num(v[0], where), num(v[1], where)};
      break;
    case FieldKind::Vec3:
      *static_cast<Vec3*>(p) = vec3(v, where);
      break;
    case FieldKind::Color:
      *static_cast<Color*>(p) = color(v, where);
      break;
    case FieldKind::Curve:
      *static_cast<Curve*>(p) = curve(v, where);
      break;
    case FieldKind::Mask: {
      uint32_t m = 0;
      if (v.is_number_integer()) {
        m = static_cast<uint32_t>(v.get<int64_t>());
      } else if (v.is_array()) {
        for (auto& l : v) {
          if (!l.is_number_integer() || l.get<int>() < 0 || l.get<int>() > 31) fail(where, "layers are 0-31");
          m |= 1u << l.get<int>();
        }
      } else {
        fail(where, "expected a layer mask (a number or a list of layers), got " + v.dump());
      }
      static_cast<LayerMask*>(p)->value = m;
      break;
    }
    case FieldKind::Template:
      *static_cast<TemplateRef*>(p) = templ(v);
      break;
    case FieldKind::FloatArray: {
      if (!v.is_array()) fail(where, "expected an array of numbers");
      auto& out = *static_cast<std::vector<float>*>(p);
      out.clear();
      for (auto& e : v) out.push_back(num(e, where));
      break;
    }
    case FieldKind::StringArray: {
      if (!v.is_array()) fail(where, "expected an array of texts");
      auto& out = *static_cast<std::vector<std::string>*>(p);
      out.clear();
      for (auto& e : v) {
        if (!e.is_string()) fail(where, "expected text, got " + e.dump());
        out.push_back(e.get<std::string>());
      }
      break;
    }
    case FieldKind::Vec3Array: {
      if (!v.is_array()) fail(where, "expected an array of [x, y, z]");
      auto& out = *static_cast<std::vector<Vec3>*>(p);
      out.clear();
      for (auto& e : v) out.push_back(vec3(e, where));
      break;
    }
    case FieldKind::TemplateArray: {
      if (!v.is_array()) fail(where, "expected an array of template names");
      auto& out = *static_cast<std::vector<TemplateRef>*>(p);
      out.clear();
      for (auto& e : v) out.push_back(templ(e));
      break;
    }
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef:
    case FieldKind::Operation:
      if (!v.is_null() && !v.is_string() && !(f.kind == FieldKind::Operation && v.is_object()))
        fail(where, std::string("expected ") + fieldKindName(f.kind) + ", got " + v.dump());
      break;  // resolved once every object of the file exists
    case FieldKind::ObjectRefArray:
    case FieldKind::ComponentRefArray:
    case FieldKind::OperationArray:
      if (!v.is_array()) fail(where, std::string("expected ") + fieldKindName(f.kind));
      break;
  }
}

void SceneLoader::resolve(Scope& scope) {
  auto findObject = [&](const std::string& path, Object* self, const std::string& where) -> Object* {
    Object* o = nullptr;
    if (path == ".") {
      o = self;
    } else if (path.rfind("./", 0) == 0) {
      o = self->findChild(path.substr(2));
    } else if (path == "..") {
      o = self->parent();
    } else if (path.rfind("../", 0) == 0) {
      o = self->parent() ? self->parent()->findChild(path.substr(3)) : nullptr;
    } else {
      std::string first = path.substr(0, path.find('/'));
      std::string rest = path.size() > first.size() ? path.substr(first.size() + 1) : "";
      for (Object* r : scope.roots)
        if (r->name == first) {
          o = rest.empty() ? r : r->findChild(rest);
          if (o) break;
        }
    }
    if (!o) fail(where, "no object '" + path + "' in this file");
    return o;
  };
  auto findComponent = [&](const FieldInfo& f, const std::string& text, Object* self, const std::string& where) {
    // "path" takes the first component of the field's type; "path:Type" names the type.
    std::string path = text, type;
    if (auto colon = text.rfind(':'); colon != std::string::npos) {
      path = text.substr(0, colon);
      type = text.substr(colon + 1);
    }
    Object* o = findObject(path, self, where);
    Component* c = nullptr;
    if (type.empty()) {
      c = f.findOn(*o);
    } else {
      for (auto& comp : o->components())
        if (comp->typeName() == type) c = comp.get();
    }
    if (!c)
      fail(where, "object '" + path + "' has no component of the field's type" + (type.empty() ? "" : " " + type));
    return c;
  };
  auto binding = [&](const json& v, Object* self, const std::string& where) {
    // "path:Type.operation" or {"target": "path:Type.operation", "arg": value}
    OpBinding b;
    const json& t = v.is_object() ? v.value("target", json()) : v;
    if (v.is_null()) return b;
    if (!t.is_string()) fail(where, "expected \"path:Component.operation\", got " + v.dump());
    std::string text = t.get<std::string>();
    auto colon = text.rfind(':');
    auto dot = text.rfind('.');
    if (colon == std::string::npos || dot == std::string::npos || dot < colon)
      fail(where, "expected \"path:Component.operation\", got \"" + text + "\"");
    std::string path = text.substr(0, colon), type = text.substr(colon + 1, dot - colon - 1),
                opName = text.substr(dot + 1);
    Object* o = findObject(path, self, where);
    Component* c = nullptr;
    for (auto& comp : o->components())
      if (comp->typeName() == type) c = comp.get();
    if (!c) fail(where, "object '" + path + "' has no component " + type);
    const OperationInfo* op = TypeRegistry::instance().find(type)->operation(opName);
    if (!op) fail(where, type + " has no operation '" + opName + "'");
    b.target = c->ref();
    b.op = op;
    b.text = text;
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
  };

  for (auto& p : scope.pending) {
    void* field = p.field->address(*p.component);
    switch (p.field->kind) {
      case FieldKind::ObjectRef:
        *static_cast<ObjectRef*>(field) = p.value.is_null() || p.value == ""
                                              ? ObjectRef()
                                              : findObject(p.value.get<std::string>(), p.self, p.where)->ref();
        break;
      case FieldKind::ComponentRef:
        p.field->storeRef(field, p.value.is_null() || p.value == ""
                                     ? nullptr
                                     : findComponent(*p.field, p.value.get<std::string>(), p.self, p.where));
        break;
      case FieldKind::Operation:
        *static_cast<OpBinding*>(field) = binding(p.value, p.self, p.where);
        break;
      case FieldKind::ObjectRefArray: {
        auto& out = *static_cast<std::vector<ObjectRef>*>(field);
        out.clear();
        for (auto& e : p.value) {
          if (!e.is_null() && !e.is_string()) fail(p.where, "expected object paths");
          out.push_back(e.is_null() ? ObjectRef() : findObject(e.get<std::string>(), p.self, p.where)->ref());
        }
        break;
      }
      case FieldKind::ComponentRefArray: {
        size_t i = 0;
        for (auto& e : p.value) {
          if (!e.is_null() && !e.is_string()) fail(p.where, "expected object paths");
          p.field->storeRefAt(field, i++,
                              e.is_null() ? nullptr : findComponent(*p.field, e.get<std::string>(), p.self, p.where));
        }
        break;
      }
      case FieldKind::OperationArray: {
        auto& out = *static_cast<std::vector<OpBinding>*>(field);
        out.clear();
        for (auto& e : p.value) out.push_back(binding(e, p.self, p.where));
        break;
      }
      default:
        break;
    }
  }
  scope.pending.clear();
}

// ---------------------------------------------------------------- writing back

json SceneLoader::dumpComponent(const Component& cc) {
  Component& c = const_cast<Component&>(cc);
  json j;
  j["type"] = c.typeName();
  j["enabled"] = c.enabled();
  const TypeInfo* info = TypeRegistry::instance().typeOf(c);
  if (!info) return j;
  auto pathOf = [](Component* t) -> json { return t ? json(t->object().path() + ":" + t->typeName()) : json(); };
  for (auto& f : info->fields) {
    void* p = f.address(c);
    json v;
    switch (f.kind) {
      case FieldKind::Float:
        v = *static_cast<float*>(p);
        break;
      case FieldKind::Int:
        v = *static_cast<int*>(p);
        break;
      case FieldKind::Bool:
        v = *static_cast<bool*>(p);
        break;
      case FieldKind::String:
        v = *static_cast<std::string*>(p);
        break;
      case FieldKind::Vec2: {
        auto x = *static_cast<Vec2*>(p);
        v = {x.x, x.y};
        break;
      }
      case FieldKind::Vec3: {
        auto x = *static_cast<Vec3*>(p);
        v = {x.x, x.y, x.z};
        break;
      }
      case FieldKind::Color: {
        auto x = *static_cast<Color*>(p);
        v = {x.r, x.g, x.b, x.a};
        break;
      }
      case FieldKind::Curve:
        v = curveJson(*static_cast<Curve*>(p));
        break;
      case FieldKind::Mask:
        v = static_cast<LayerMask*>(p)->value;
        break;
      case FieldKind::Template: {
        auto& t = *static_cast<TemplateRef*>(p);
        v = t ? json(t.name) : json();
        break;
      }
      case FieldKind::ObjectRef: {
        Object* o = static_cast<ObjectRef*>(p)->get();
        v = o ? json(o->path()) : json();
        break;
      }
      case FieldKind::ComponentRef:
        v = pathOf(f.readRefs(p).front());
        break;
      case FieldKind::Operation:
        v = static_cast<OpBinding*>(p)->text;
        break;
      case FieldKind::FloatArray:
        v = *static_cast<std::vector<float>*>(p);
        break;
      case FieldKind::StringArray:
        v = *static_cast<std::vector<std::string>*>(p);
        break;
      case FieldKind::Vec3Array: {
        v = json::array();
        for (auto& x : *static_cast<std::vector<Vec3>*>(p)) v.push_back({x.x, x.y, x.z});
        break;
      }
      case FieldKind::ObjectRefArray: {
        v = json::array();
        for (auto& r : *static_cast<std::vector<ObjectRef>*>(p)) v.push_back(r ? json(r->path()) : json());
        break;
      }
      case FieldKind::ComponentRefArray: {
        v = json::array();
        for (Component* t : f.readRefs(p)) v.push_back(pathOf(t));
        break;
      }
      case FieldKind::TemplateArray: {
        v = json::array();
        for (auto& t : *static_cast<std::vector<TemplateRef>*>(p)) v.push_back(t ? json(t.name) : json());
        break;
      }
      case FieldKind::OperationArray: {
        v = json::array();
        for (auto& b : *static_cast<std::vector<OpBinding>*>(p)) v.push_back(b.text);
        break;
      }
    }
    j[f.name] = v;
  }
  return j;
}

json SceneLoader::dump() const {
  json out;
  out["scene"] = world_.activeSceneName();
  out["frame"] = world_.time.frameCount;
  json objs = json::array();
  for (auto& o : world_.objects()) {
    json j;
    j["path"] = o->path();
    j["tag"] = o->tag();
    j["layer"] = o->layer;
    j["active"] = o->activeSelf();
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
