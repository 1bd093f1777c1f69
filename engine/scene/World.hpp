#pragma once
// The running scene: owns every object, runs the frame in its fixed order, finds objects by tag,
// creates copies of templates, destroys at the end of the frame and switches scenes.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/loop/FrameClock.hpp"
#include "engine/loop/Scheduler.hpp"
#include "engine/math/Random.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/Template.hpp"

namespace zl {

class World;
class SceneLoader;

// An engine service that takes part in the frame (input devices, physics, renderer, sound).
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  virtual void beginFrame(World&) {}                                 // step 1: events and input
  virtual void physicsStep(World&, double /*dt*/) {}                 // step 4, after the components' physics-step calls
  virtual void render(World&) {}                                     // step 8
  virtual void endFrame(World&) {}                                   // step 9, after destruction
  virtual void sceneUnloaded(World&) {}                              // the old scene is gone, the new one not yet built
  virtual void sceneLoading(World&, const std::string& /*name*/) {}  // a scene is about to be built
};

struct Time {
  double deltaTime = 0;          // the frame time; inside physics steps, the fixed step
  double unscaledDeltaTime = 0;  // the frame time before the cap
  double fixedDeltaTime = FrameClock::kFixedStep;
  double time = 0;  // seconds of frame time since the world started
  double fixedTime = 0;
  uint64_t frameCount = 0;
  bool inFixedStep = false;
  float dt() const { return static_cast<float>(deltaTime); }
};

// A background scene load; `progress` stops at 0.9 while `allowSceneActivation` is false.
struct SceneLoadOperation {
  std::string sceneName;
  float progress = 0;
  bool allowSceneActivation = true;
  bool isDone = false;
  std::string error;  // set when the scene could not be loaded
  int stage = 0;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- objects
  Object* createObject(std::string name, Object* parent = nullptr);
  void destroy(Object* o);  // it and its children, at the end of the frame
  void destroy(Component* c);
  Object* findWithTag(const std::string& tag) const;                  // first active object with the tag
  std::vector<Object*> findAllWithTag(const std::string& tag) const;  // active objects, creation order
  Object* find(const std::string& path) const;                        // "root/child" among active and inactive objects
  std::vector<Object*> rootObjects() const;
  const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }
  // How many components were added to or removed from objects on these layers (a bit per layer), and
  // how many of their objects changed tag, so far: with ObjectLayer::movesTouching, a cache of what lies
  // on a few layers (the ground under the wind parcels) can tell when to look again.
  uint64_t layerEdits(uint32_t layers) const {
    uint64_t n = 0;
    for (uint32_t m = layers; m; m &= m - 1) n += layerEdits_[__builtin_ctz(m)];
    return n;
  }
  size_t objectCount() const { return objects_.size(); }
  void keepAcrossLoads(Object* o);  // the root of `o` survives scene loads

  // ---- templates
  TemplateRef loadTemplate(const std::string& name);  // from assets/templates/<name>.json; throws on error
  Object* instantiate(const TemplateRef& t, Vec3 position, Quat rotation, Object* parent = nullptr);

  // ---- scenes
  void loadSceneNow(const std::string& name);  // replace the scene at once (start-up and tests)
  void loadScene(const std::string& name);     // replace the scene at the end of this frame
  std::shared_ptr<SceneLoadOperation> loadSceneAsync(const std::string& name);
  // Replays start a scene with the object ids a recorded run had at that point.
  uint64_t nextObjectId() const { return nextId_; }
  void setNextObjectId(uint64_t id) { nextId_ = id; }
  const std::string& activeSceneName() const { return sceneName_; }
  SceneLoader& loader() { return *loader_; }

  // ---- the frame
  void frame(double realDt);  // one whole frame in the engine's order
  // Before the world's state is read out as a whole (a dump): components that put off work whose
  // result nobody looks at while the run goes on bring it up to date (Component::onSettle).
  void settle();
  Time time;
  FrameClock clock;
  Random random;
  Scheduler scheduler;
  bool quitRequested = false;
  void quit() { quitRequested = true; }

  // ---- timers and tasks owned by a component (dropped when it is destroyed or its object switched off)
  uint64_t invokeRepeating(Component& owner, std::function<void()> fn, double delay, double period);
  void cancelInvoke(uint64_t id) { scheduler.cancelTimer(id); }
  uint64_t startTask(Component& owner, Task task);

  // ---- engine services, found by type
  void addSystem(WorldSystem* s) { systems_.push_back(s); }
  void removeSystem(WorldSystem* s);
  template <class T>
  void setService(T* s) {
    const size_t i = serviceSlot<std::remove_cv_t<T>>();
    if (services_.size() <= i) services_.resize(i + 1, nullptr);
    services_[i] = const_cast<std::remove_cv_t<T>*>(s);
  }
  // A slot per type, not a hash of its name: components ask for services every frame.
  template <class T>
  T* service() const {
    const size_t i = serviceSlot<std::remove_cv_t<T>>();
    return i < services_.size() ? static_cast<T*>(services_[i]) : nullptr;
  }
  // A system that is also the World's `T` service: added to the frame and set as the service, or taken
  // out again and unset (unless another has taken its place).
  template <class T, class S>
  void attachService(S* s) {
    addSystem(s);
    setService<T>(s);
  }
  template <class T, class S>
  void detachService(S* s) {
    removeSystem(s);
    if (service<T>() == s) setService<T>(nullptr);
  }

  // ---- used by Object, Component and the loader
  void beginBatch() { ++batch_; }  // creation inside a batch defers lifecycle calls
  void endBatch(const std::vector<Object*>& created);
  void discard(Object* o);  // removes an object that never ran a lifecycle call (a failed build)
  void componentAdded(Component& c);
  void refreshComponent(Component& c);
  void tagChanged(Object& o, const std::string& oldTag);
  void activeChanged(Object& o);

 private:
  friend class Object;  // hands its transform the stamp counter
  void runStarts();
  template <class Fn>
  void pass(int which, Fn fn);  // 0 physics-step calls, 1 frame calls, 2 after-frame calls
  void processDestroyed();
  void advanceLoads();
  void removeObject(Object* o);
  static size_t nextServiceSlot();
  template <class T>
  static size_t serviceSlot() {
    static const size_t slot = nextServiceSlot();
    return slot;
  }

  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Component*> components_;  // creation order; null where removed until compacted
  std::vector<Component*> starts_;
  std::unordered_map<std::string, std::vector<Object*>> tags_;
  std::vector<void*> services_;  // by serviceSlot
  std::vector<WorldSystem*> systems_;
  std::vector<Object*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  std::vector<std::shared_ptr<SceneLoadOperation>> loads_;
  std::unique_ptr<SceneLoader> loader_;
  std::string sceneName_;
  std::string pendingScene_;
  uint64_t nextId_ = 1;
  uint64_t transformStamps_ = 0;  // the last stamp any of its transforms took (see Transform::stamp)
  int batch_ = 0;
  bool compactComponents_ = false;
  uint64_t componentsAdded_ = 0;  // numbers components in creation order
  uint64_t layerEdits_[33] = {};  // see layerEdits; the last for layers outside 0-31
  void editedOnLayer(int layer) { ++layerEdits_[layer >= 0 && layer < 32 ? layer : 32]; }
  // Per frame pass, the started components in creation order, less those whose class is known to have no
  // such call: a component joins when it starts, and leaves when its class turns out idle in that pass or
  // when it is destroyed.
  std::vector<Component*> passLists_[3];
  void joinPasses(Component& c);
  void leavePasses(const Component* c);  // null: every destroyed one
};

}  // namespace zl
