#include "engine/scene/World.hpp"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "engine/loop/Log.hpp"
#include "engine/scene/SceneLoader.hpp"

namespace zl {

World::World() : loader_(std::make_unique<SceneLoader>(*this)) {
  scheduler.setErrorSink([](const std::string& m) { Log::error(m); });
}

World::~World() {
  // Components may reach other objects while they are torn down; give every one its last calls first.
  for (auto& o : objects_) o->destroyed_ = true;
  for (Component* c : components_)
    if (c && c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->onDisable();
    }
  for (Component* c : components_)
    if (c && c->created_) c->onDestroy();
  scheduler.clear();
  objects_.clear();
}

// ---------------------------------------------------------------- objects

Object* World::createObject(std::string name, Object* parent) {
  auto o = std::make_unique<Object>(*this, std::move(name));
  Object* raw = o.get();
  raw->id_ = nextId_++;
  objects_.push_back(std::move(o));
  if (parent) raw->transform_.setParent(&parent->transform_, false);
  return raw;
}

void World::componentAdded(Component& c) {
  components_.push_back(&c);
  c.order_ = ++componentsAdded_;
  editedOnLayer(c.object_->layer);
  if (batch_ == 0) refreshComponent(c);
}

void World::refreshComponent(Component& c) {
  if (batch_ > 0 || c.destroyed_) return;
  Object& o = *c.object_;
  bool objectActive = o.activeInHierarchy_ && !o.destroyed_;
  if (objectActive && !c.created_) {
    c.created_ = true;
    c.onCreate();
  }
  bool want = objectActive && c.enabled_ && c.created_;
  if (want && !c.enabledCalled_) {
    c.enabledCalled_ = true;
    c.onEnable();
    if (!c.started_) starts_.push_back(&c);
  } else if (!want && c.enabledCalled_) {
    c.enabledCalled_ = false;
    c.onDisable();
  }
}

void World::activeChanged(Object& o) {
  if (batch_ > 0) return;
  // Copy: a callback may add components to this object.
  std::vector<Component*> cs;
  for (auto& c : o.components_) cs.push_back(c.get());
  for (Component* c : cs) refreshComponent(*c);
}

void World::endBatch(const std::vector<Object*>& created) {
  if (--batch_ > 0) return;
  // On-creation of every new component before any on-enable, in creation order.
  for (Object* o : created)
    if (o->activeInHierarchy_)
      for (auto& c : o->components_)
        if (!c->created_ && !c->destroyed_) {
          c->created_ = true;
          c->onCreate();
        }
  for (Object* o : created)
    for (size_t i = 0; i < o->components_.size(); ++i) refreshComponent(*o->components_[i]);
}

// Untagged objects stay out of the index: they are most objects and nobody looks them up.
static bool indexed(const std::string& tag) { return tag != "Untagged"; }

void World::tagChanged(Object& o, const std::string& oldTag) {
  editedOnLayer(o.layer);
  if (indexed(oldTag)) {
    auto& v = tags_[oldTag];
    v.erase(std::remove(v.begin(), v.end(), &o), v.end());
  }
  if (!indexed(o.tag_)) return;
  // Keep creation order so finds are deterministic whatever order tags were set in.
  auto& v = tags_[o.tag_];
  v.insert(std::upper_bound(v.begin(), v.end(), &o, [](Object* a, Object* b) { return a->id() < b->id(); }), &o);
}

Object* World::findWithTag(const std::string& tag) const {
  auto it = tags_.find(tag);
  if (it == tags_.end()) return nullptr;
  for (Object* o : it->second)
    if (o->activeInHierarchy_) return o;
  return nullptr;
}

std::vector<Object*> World::findAllWithTag(const std::string& tag) const {
  std::vector<Object*> out;
  auto it = tags_.find(tag);
  if (it == tags_.end()) return out;
  for (Object* o : it->second)
    if (o->activeInHierarchy_) out.push_back(o);
  return out;
}

std::vector<Object*> World::rootObjects() const {
  std::vector<Object*> out;
  for (auto& o : objects_)
    if (!o->transform_.parent_) out.push_back(o.get());
  return out;
}

Object* World::find(const std::string& path) const {
  std::string first = path.substr(0, path.find('/'));
  std::string rest = path.size() > first.size() ? path.substr(first.size() + 1) : "";
  for (auto& o : objects_)
    if (!o->transform_.parent_ && o->name == first) {
      if (rest.empty()) return o.get();
      if (Object* c = o->findChild(rest)) return c;
    }
  return nullptr;
}

void World::keepAcrossLoads(Object* o) {
  while (o->parent()) o = o->parent();
  o->keptAcrossLoads_ = true;
}

void World::destroy(Object* o) {
  if (!o || o->destroyed_) return;
  o->destroyed_ = true;
  destroyQueue_.push_back(o);
  for (Transform* c : o->transform_.children_) destroy(&c->object());
}

void World::destroy(Component* c) {
  if (!c || c->destroyed_) return;
  // Queued once: the queue frees what it removes, so a second entry would point at freed memory.
  if (std::find(componentDestroyQueue_.begin(), componentDestroyQueue_.end(), c) != componentDestroyQueue_.end())
    return;
  componentDestroyQueue_.push_back(c);
}

void World::removeObject(Object* o) {
  if (indexed(o->tag_)) {
    auto& v = tags_[o->tag_];
    v.erase(std::remove(v.begin(), v.end(), o), v.end());
  }
  for (auto& c : o->components_) c->destroyed_ = true;
  compactComponents_ = true;
  if (o->transform_.parent_) {
    auto& sib = o->transform_.parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &o->transform_), sib.end());
    o->transform_.parent_ = nullptr;
  }
  for (Transform* c : o->transform_.children_) {
    c->parent_ = nullptr;
    c->touchRotation();
    c->reparented();
  }
  o->transform_.children_.clear();
}

void World::processDestroyed() {
  // Callbacks may destroy more; keep going until the queues are empty.
  for (int round = 0; round < 64 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++round) {
    auto comps = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (Component* c : comps) {
      if (c->destroyed_) continue;
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->onDisable();
      }
      if (c->created_) c->onDestroy();
      c->destroyed_ = true;
      editedOnLayer(c->object_->layer);
      if (c->started_) leavePasses(c);  // freed just below
      auto it = std::find(components_.begin(), components_.end(), c);
      if (it != components_.end()) *it = nullptr;
      compactComponents_ = true;
      starts_.erase(std::remove(starts_.begin(), starts_.end(), c), starts_.end());
      auto& list = c->object_->components_;
      list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }), list.end());
    }
    auto objs = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (Object* o : objs)
      for (auto& c : o->components_)
        if (c->enabledCalled_) {
          c->enabledCalled_ = false;
          c->onDisable();
        }
    for (Object* o : objs)
      for (auto& c : o->components_)
        if (!c->destroyed_) {
          c->destroyed_ = true;
          if (c->created_) c->onDestroy();
        }
    starts_.erase(std::remove_if(starts_.begin(), starts_.end(), [](Component* c) { return c->destroyed_; }),
                  starts_.end());
    for (Object* o : objs) {
      editedOnLayer(o->layer);
      removeObject(o);
    }
    // One sweep for the whole batch; the components are freed with their objects just below.
    components_.erase(
        std::remove_if(components_.begin(), components_.end(), [](Component* c) { return c && c->destroyed_; }),
        components_.end());
    if (!objs.empty()) leavePasses(nullptr);  // their components are freed with them just below
    std::vector<Object*> sorted(objs.begin(), objs.end());
    std::sort(sorted.begin(), sorted.end());
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [&](const std::unique_ptr<Object>& p) {
                                    return std::binary_search(sorted.begin(), sorted.end(), p.get());
                                  }),
                   objects_.end());
  }
  if (compactComponents_) {
    components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
    compactComponents_ = false;
  }
}

// ---------------------------------------------------------------- templates and scenes

TemplateRef World::loadTemplate(const std::string& name) { return loader_->loadTemplate(name); }

Object* World::instantiate(const TemplateRef& t, Vec3 position, Quat rotation, Object* parent) {
  if (!t) throw std::runtime_error("instantiate: no template");
  return loader_->instantiate(t, position, rotation, parent);
}

void World::loadSceneNow(const std::string& name) {
  // Build the new objects first (their lifecycle held back), so a broken scene leaves the current one in place.
  auto data = loader_->readScene(name);
  for (WorldSystem* sys : systems_) sys->sceneLoading(*this, name);
  beginBatch();
  std::vector<Object*> created;
  try {
    created = loader_->buildDeferred(*data, SceneLoader::scenePath(name));
  } catch (...) {
    endBatch({});
    throw;
  }
  std::sort(created.begin(), created.end());
  for (auto& o : objects_)
    if (!o->parent() && !o->keptAcrossLoads_ && !std::binary_search(created.begin(), created.end(), o.get()))
      destroy(o.get());
  processDestroyed();
  for (WorldSystem* s : systems_) s->sceneUnloaded(*this);
  sceneName_ = name;
  // Lifecycle calls in creation order.
  std::vector<Object*> ordered;
  for (auto& o : objects_)
    if (std::binary_search(created.begin(), created.end(), o.get())) ordered.push_back(o.get());
  endBatch(ordered);
}

void World::discard(Object* o) {
  editedOnLayer(o->layer);
  removeObject(o);
  components_.erase(
      std::remove_if(components_.begin(), components_.end(), [](Component* c) { return c && c->destroyed_; }),
      components_.end());
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [o](auto& p) { return p.get() == o; }),
                 objects_.end());
  if (compactComponents_) {
    components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
    compactComponents_ = false;
  }
}

void World::loadScene(const std::string& name) { pendingScene_ = name; }

std::shared_ptr<SceneLoadOperation> World::loadSceneAsync(const std::string& name) {
  auto op = std::make_shared<SceneLoadOperation>();
  op->sceneName = name;
  loads_.push_back(op);
  return op;
}

void World::advanceLoads() {
  // A background load advances one stage a frame, so progress is seen and runs stay deterministic.
  for (auto it = loads_.begin(); it != loads_.end();) {
    auto op = *it;
    if (op->stage == 0) {
      try {
        loader_->prefetch(op->sceneName);
        op->progress = 0.45f;
        op->stage = 1;
      } catch (const std::exception& e) {
        op->error = e.what();
        op->isDone = true;
        Log::error(e.what());
        it = loads_.erase(it);
        continue;
      }
    } else if (op->stage == 1) {
      op->progress = 0.9f;
      op->stage = 2;
    } else if (op->stage == 2 && op->allowSceneActivation) {
      it = loads_.erase(it);
      try {
        loadSceneNow(op->sceneName);
        op->progress = 1.0f;
      } catch (const std::exception& e) {
        op->error = e.what();
        Log::error(e.what());
      }
      op->isDone = true;
      return;  // the scene changed; other loads were tied to the old scene's callers
    }
    ++it;
  }
}

// ---------------------------------------------------------------- the frame

uint64_t World::invokeRepeating(Component& owner, std::function<void()> fn, double delay, double period) {
  Ref<Component> r = owner.ref();
  return scheduler.addTimer([r] { return r && r->isActiveAndEnabled(); }, std::move(fn), delay, period);
}

uint64_t World::startTask(Component& owner, Task task) {
  Ref<Component> r = owner.ref();
  return scheduler.startTask([r] { return r && r->object().activeInHierarchy(); }, std::move(task));
}

size_t World::nextServiceSlot() {
  static std::atomic<size_t> next{0};  // shared by every World; a type keeps its slot
  return next.fetch_add(1, std::memory_order_relaxed);
}

void World::removeSystem(WorldSystem* s) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end());
}

void World::runStarts() {
  while (!starts_.empty()) {
    auto list = std::move(starts_);
    starts_.clear();
    for (Component* c : list) {
      if (c->started_ || c->destroyed_ || !c->isActiveAndEnabled()) continue;
      c->started_ = true;
      joinPasses(*c);
      c->onStart();
    }
  }
}

void World::joinPasses(Component& c) {
  for (int p = 0; p < 3; ++p) {
    if (c.idle_ & (1u << p)) continue;
    std::vector<Component*>& v = passLists_[p];
    // Components mostly start in the order they were made: the end, without a search.
    if (v.empty() || v.back()->order_ < c.order_)
      v.push_back(&c);
    else
      v.insert(std::upper_bound(v.begin(), v.end(), &c,
                                [](const Component* a, const Component* b) { return a->order_ < b->order_; }),
               &c);
  }
}

void World::leavePasses(const Component* c) {
  for (std::vector<Component*>& v : passLists_)
    v.erase(std::remove_if(v.begin(), v.end(), [c](Component* x) { return c ? x == c : x->destroyed_; }), v.end());
}

template <class Fn>
void World::pass(int which, Fn fn) {
  // No component starts or goes during a pass, so the list holds still while it is walked; one switched
  // on during the pass has started before, is in the list and is still called in this pass. A component
  // whose class proves to have no such call leaves the list as it is passed.
  const unsigned char idleBit = static_cast<unsigned char>(1u << which);
  std::vector<Component*>& v = passLists_[which];
  size_t kept = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    Component* c = v[i];
    if (c->enabledCalled_ && !c->destroyed_ && !(c->idle_ & idleBit)) fn(c);
    if (!(c->idle_ & idleBit)) v[kept++] = c;
  }
  v.resize(kept);
}

void World::settle() {
  for (size_t i = 0; i < components_.size(); ++i)  // by index: a component may add others
    if (Component* c = components_[i]; c && c->created_ && !c->destroyed_) c->onSettle();
}

void World::frame(double realDt) {
  // (1) events and input; the input systems ramp key axes by this frame's time, so they see it already
  time.unscaledDeltaTime = realDt;
  scheduler.beginFrame();
  for (WorldSystem* s : systems_) s->beginFrame(*this);
  // (2) frame time
  int steps = 0;
  double dt = clock.beginFrame(realDt, steps);
  time.fixedDeltaTime = clock.fixedStep;
  ++time.frameCount;
  // (3) pending at-starts
  runStarts();
  // (4) physics steps
  for (int i = 0; i < steps; ++i) {
    time.inFixedStep = true;
    time.deltaTime = clock.fixedStep;
    time.fixedTime += clock.fixedStep;
    runStarts();
    pass(0, [](Component* c) { c->onFixedUpdate(); });
    for (WorldSystem* s : systems_) s->physicsStep(*this, clock.fixedStep);
    time.inFixedStep = false;
  }
  time.deltaTime = dt;
  time.time += dt;
  // (5) frame calls
  runStarts();
  pass(1, [](Component* c) { c->onUpdate(); });
  // (6) waiting tasks and timers
  scheduler.runFrameTasks(time.time, dt);
  scheduler.runTimers(time.time);
  // (7) after-frame calls
  pass(2, [](Component* c) { c->onLateUpdate(); });
  // (8) rendering
  for (WorldSystem* s : systems_) s->render(*this);
  // (9) end of frame
  scheduler.runEndOfFrameTasks();
  processDestroyed();
  advanceLoads();
  if (!pendingScene_.empty()) {
    std::string next = std::move(pendingScene_);
    pendingScene_.clear();
    try {
      loadSceneNow(next);
    } catch (const std::exception& e) {
      Log::error(e.what());
    }
  }
  for (WorldSystem* s : systems_) s->endFrame(*this);
}

}  // namespace zl
