#include "engine/ui/UiSystem.hpp"

#include <algorithm>
#include <typeinfo>

#include "engine/input/Input.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/UiRect.hpp"
#include "engine/ui/Widget.hpp"

namespace zl {

namespace {

bool contains(const std::vector<ObjectRef>& v, const Object* o) {
  return std::any_of(v.begin(), v.end(), [o](const ObjectRef& r) { return r.get() == o; });
}

bool live(const Object* o) { return o && !o->isDestroyed(); }
bool on(const Object* o) { return live(o) && o->activeInHierarchy(); }

}  // namespace

UiSystem::UiSystem(World& world) : world_(world) {}

UiSystem::~UiSystem() {
  world_.removeSystem(this);
  if (world_.service<UiSystem>() == this) world_.setService<UiSystem>(nullptr);
}

std::unique_ptr<UiSystem> installUi(World& world) {
  auto ui = std::make_unique<UiSystem>(world);
  world.addSystem(ui.get());
  world.setService<UiSystem>(ui.get());
  // Canvases that were switched on before the system existed.
  for (auto& o : world.objects())
    if (on(o.get()))
      for (Canvas* c : o->getComponents<Canvas>())
        if (c->isActiveAndEnabled()) ui->addCanvas(c);
  return ui;
}

Vec2 UiSystem::screenSize() const {
  if (auto* in = world_.service<Input>()) return in->screenSize();
  return fallbackScreen_;
}

void UiSystem::addCanvas(Canvas* c) {
  for (auto& r : canvases_)
    if (r.get() == c) return;
  canvases_.push_back(c->ref<Canvas>());
}

void UiSystem::removeCanvas(Canvas* c) {
  canvases_.erase(
      std::remove_if(canvases_.begin(), canvases_.end(), [c](const Ref<Canvas>& r) { return !r || r.get() == c; }),
      canvases_.end());
}

void UiSystem::beginFrame(World&) {
  layoutOwed_ = true;  // dispatchPointer makes it before any widget or handler could see it
  dispatchPointer();
}

void UiSystem::sceneUnloaded(World&) {
  // A canvas on the object kept across loads stays; the old scene's canvases are gone already.
  canvases_.erase(
      std::remove_if(canvases_.begin(), canvases_.end(), [](const Ref<Canvas>& r) { return !r || r->isDestroyed(); }),
      canvases_.end());
  drawList_.clear();
  hovered_.clear();
  pendingExit_.clear();
  pendingUp_.clear();
  pressed_.reset();
  pointerOverUi_ = false;
  if (auto* in = world_.service<Input>()) in->setPointerOverUi(false);
}

// ---------------------------------------------------------------- layout

void UiSystem::layout() {
  layoutOwed_ = false;
  ++stamp_;
  drawList_.clear();
  Vec2 screen = screenSize();
  std::vector<Canvas*> roots;
  for (auto& r : canvases_) {
    Canvas* c = r.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    // A canvas inside another active canvas is drawn as part of that tree.
    bool nested = false;
    for (Object* p = c->object().parent(); p && !nested; p = p->parent())
      for (Canvas* pc : p->getComponents<Canvas>()) nested = nested || pc->isActiveAndEnabled();
    if (!nested) roots.push_back(c);
  }
  std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) {
    if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
    return a->object().id() < b->object().id();
  });
  for (Canvas* c : roots) {
    ScreenRect full{0, 0, screen.x, screen.y};
    layoutTree(c->object(), full, c->scaleFor(screen), true);
  }
}

const UiSystem::Role& UiSystem::roleOf(Component& c) {
  const std::type_info* type = &typeid(c);
  size_t i = (reinterpret_cast<uintptr_t>(type) >> 4) % kRoleSlots;
  for (size_t n = 0; n < kRoleSlots; ++n, i = (i + 1) % kRoleSlots) {
    Role& r = roles_[i];
    if (r.type == type) return r;
    if (!r.type) {
      r = {type, dynamic_cast<UiRect*>(&c) != nullptr, dynamic_cast<Widget*>(&c) != nullptr};
      return r;
    }
  }
  spareRole_ = {type, dynamic_cast<UiRect*>(&c) != nullptr, dynamic_cast<Widget*>(&c) != nullptr};
  return spareRole_;
}

void UiSystem::layoutTree(Object& o, const ScreenRect& parent, float scale, bool isRoot) {
  if (!on(&o)) return;
  // One pass over the components finds what the layout needs, each class known by its role: a
  // dynamic_cast for every component of every laid-out object, every frame, was most of its cost.
  UiRect* ur = nullptr;  // the first live one, as getComponent finds it
  size_t widgets = 0;
  for (auto& c : o.components()) {
    const Role& role = roleOf(*c);
    if (role.widget) ++widgets;
    if (!ur && role.rect && !c->isDestroyed()) ur = static_cast<UiRect*>(c.get());
  }
  ScreenRect r = parent;
  if (!isRoot && ur && ur->enabled()) r = ur->compute(parent, scale);
  if (ur) ur->rect_ = r;
  if (widgets)
    for (auto& c : o.components()) {
      const Role& role = roleOf(*c);
      if (!role.widget || c->isDestroyed()) continue;
      auto* w = static_cast<Widget*>(c.get());
      w->rect_ = r;
      w->scale_ = scale;
      w->layoutStamp_ = stamp_;
      if (w->enabled()) drawList_.push_back(w);
    }
  for (Transform* t : o.transform().children()) layoutTree(t->object(), r, scale, false);
}

Widget* UiSystem::widgetAt(Vec2 p) const {
  settle();
  for (auto it = drawList_.rbegin(); it != drawList_.rend(); ++it) {
    Widget* w = *it;
    if (w->raycastTarget && w->isActiveAndEnabled() && w->rect().contains(p)) return w;
  }
  return nullptr;
}

Object* UiSystem::hoveredObject() const { return hovered_.empty() ? nullptr : hovered_.front().get(); }

// ---------------------------------------------------------------- pointer events

void UiSystem::send(Object* o, void (PointerHandler::*fn)(const PointerEvent&), const PointerEvent& e) {
  if (!on(o)) return;
  // A snapshot: a handler may add components or switch this object off.
  std::vector<Component*> cs;
  for (auto& c : o->components()) cs.push_back(c.get());
  for (Component* c : cs) {
    if (!c->isActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<PointerHandler*>(c)) (h->*fn)(e);
  }
}

Object* UiSystem::handlerFor(Object* hit) const {
  for (Object* o = hit; o; o = o->parent()) {
    if (!on(o)) return nullptr;
    for (auto& c : o->components())
      if (c->isActiveAndEnabled() && dynamic_cast<PointerHandler*>(c.get())) return o;
  }
  return nullptr;
}

void UiSystem::dispatchPointer() {
  Input* in = world_.service<Input>();
  if (!in) {
    pointerOverUi_ = false;
    return;
  }
  Vec2 pos = in->mousePosition();
  PointerEvent ev;
  ev.position = pos;
  ev.delta = pos - lastPointer_;
  ev.pressPosition = pressPosition_;
  ev.button = 0;
  lastPointer_ = pos;

  // Until the pointer has moved or pressed it is nowhere (headless runs without a pointer would
  // otherwise hover whatever sits at the bottom-left corner). A locked pointer steers the camera.
  pointerSeen_ = pointerSeen_ || pos != Vec2(0, 0) || in->mouseDelta() != Vec2(0, 0) || in->getMouseButton(0) ||
                 in->getMouseButtonDown(0) || in->getMouseButtonUp(0);
  const bool hitTest = !in->pointerLocked() && pointerSeen_;
  // Anything a handler could be called for this frame lays out first, as at the frame's start: a handler
  // reading a rect (a slider's value under the pointer) sees the layout from before any handler ran.
  if (hitTest || !hovered_.empty() || !pendingExit_.empty() || !pendingUp_.empty() || pressed_) settle();
  Widget* w = hitTest ? widgetAt(pos) : nullptr;
  Object* hit = w ? &w->object() : nullptr;
  std::vector<Object*> chain;  // hit object first, then its ancestors
  for (Object* o = hit; o; o = o->parent()) chain.push_back(o);
  auto inChain = [&](const Object* o) { return std::find(chain.begin(), chain.end(), o) != chain.end(); };

  // Exits, deepest first. An object switched off keeps its exit until it is on again.
  for (auto& r : hovered_) {
    Object* o = r.get();
    if (!live(o) || inChain(o)) continue;
    if (o->activeInHierarchy())
      send(o, &PointerHandler::onPointerExit, ev);
    else if (!contains(pendingExit_, o))
      pendingExit_.push_back(r);
  }
  // Enters, outermost first; an object still waiting for its exit never left.
  std::vector<ObjectRef> nowHovered;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    Object* o = *it;
    auto pend =
        std::find_if(pendingExit_.begin(), pendingExit_.end(), [o](const ObjectRef& r) { return r.get() == o; });
    if (pend != pendingExit_.end())
      pendingExit_.erase(pend);
    else if (!contains(hovered_, o))
      send(o, &PointerHandler::onPointerEnter, ev);
  }
  for (Object* o : chain) nowHovered.push_back(o->ref());
  hovered_ = std::move(nowHovered);
  pendingExit_.erase(std::remove_if(pendingExit_.begin(), pendingExit_.end(),
                                    [&](const ObjectRef& r) {
                                      Object* o = r.get();
                                      if (!live(o)) return true;
                                      if (!o->activeInHierarchy()) return false;
                                      send(o, &PointerHandler::onPointerExit, ev);
                                      return true;
                                    }),
                     pendingExit_.end());
  pendingUp_.erase(std::remove_if(pendingUp_.begin(), pendingUp_.end(),
                                  [&](const ObjectRef& r) {
                                    Object* o = r.get();
                                    if (!live(o)) return true;
                                    if (!o->activeInHierarchy()) return false;
                                    send(o, &PointerHandler::onPointerUp, ev);
                                    return true;
                                  }),
                   pendingUp_.end());

  // Left button: down, drag, up and click.
  bool down = in->getMouseButtonDown(0);
  bool up = in->getMouseButtonUp(0);
  bool held = in->getMouseButton(0);
  auto release = [&](bool clickable) {
    Object* p = pressed_.get();
    pressed_.reset();
    if (!live(p)) return;
    ev.pressPosition = pressPosition_;
    if (!p->activeInHierarchy()) {
      pendingUp_.push_back(p->ref());
      return;
    }
    send(p, &PointerHandler::onPointerUp, ev);
    if (clickable && handlerFor(hit) == p) send(p, &PointerHandler::onPointerClick, ev);
  };
  if (down) {
    if (pressed_) release(false);  // a release we never saw
    pressPosition_ = pos;
    ev.pressPosition = pos;
    if (Object* target = handlerFor(hit)) {
      pressed_ = target->ref();
      send(target, &PointerHandler::onPointerDown, ev);
    }
  } else if (pressed_ && held && ev.delta != Vec2(0, 0)) {
    if (on(pressed_.get())) send(pressed_.get(), &PointerHandler::onPointerDrag, ev);
  }
  if (pressed_ && (up || !held)) release(true);

  pointerOverUi_ = hit != nullptr || on(pressed_.get());
  in->setPointerOverUi(pointerOverUi_);
}

}  // namespace zl
