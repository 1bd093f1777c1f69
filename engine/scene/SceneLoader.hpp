#pragma once
// Builds objects from scene and template files (JSON under assets/) and writes objects' fields back out.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/MathTypes.hpp"
#include "engine/scene/SceneError.hpp"
#include "engine/scene/Template.hpp"

namespace zl {

class World;
class Object;
class Component;
struct FieldInfo;

class SceneLoader {
 public:
  explicit SceneLoader(World& world) : world_(world) {}

  std::shared_ptr<const nlohmann::json> readScene(const std::string& name);  // assets/scenes/<name>.json
  void prefetch(const std::string& sceneName);  // read the scene and the templates it names
  void build(const nlohmann::json& scene, const std::string& file);
  // Builds inside an open World batch and returns the new objects; on error nothing is left behind.
  std::vector<Object*> buildDeferred(const nlohmann::json& scene, const std::string& file);
  static std::string scenePath(const std::string& name);
  // Builds a scene from a JSON value (tests); `file` names it in messages.
  void buildFromJson(const nlohmann::json& scene, const std::string& file = "<memory>");

  TemplateRef loadTemplate(const std::string& name);
  // From now on every use of template `name` (scenes, template fields, instantiate) reads `with`
  // instead, e.g. a run option choosing another glider; `with` equal to `name` undoes it.
  void substituteTemplate(const std::string& name, const std::string& with);
  TemplateRef templateFromJson(const std::string& name, nlohmann::json object);
  Object* instantiate(const TemplateRef& t, Vec3 position, Quat rotation, Object* parent);

  // Every object's transform and registered fields, in creation order; stable text for comparisons.
  nlohmann::json dump() const;
  static nlohmann::json dumpComponent(const Component& c);

 private:
  struct Pending;
  struct Scope;
  Object* buildObject(const nlohmann::json& desc, Object* parent, Scope& scope, const std::string& file,
                      std::vector<Object*>& created);
  void readField(Component& c, const FieldInfo& f, const nlohmann::json& v, Scope& scope, const std::string& where);
  void resolve(Scope& scope);
  std::shared_ptr<const nlohmann::json> readFile(const std::string& path);

  // Guards against templates that include themselves and against nesting the stack cannot hold.
  class TemplateUse {
   public:
    TemplateUse(SceneLoader& loader, const std::string& name, const std::string& where);
    ~TemplateUse();
    TemplateUse(const TemplateUse&) = delete;
    TemplateUse& operator=(const TemplateUse&) = delete;

   private:
    SceneLoader& loader_;
  };

  World& world_;
  std::map<std::string, std::shared_ptr<const nlohmann::json>> cache_;
  std::map<std::string, std::string> substitutes_;
  std::vector<std::pair<std::string, std::string>> templateChain_;  // templates being built and where, outermost
                                                                    // first
  size_t depth_ = 0;                                                // objects being built, one inside the next
};

}  // namespace zl
