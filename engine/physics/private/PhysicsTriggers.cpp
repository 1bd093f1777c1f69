#include "engine/physics/private/PhysicsTriggers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace zl::phys {

namespace {

// Contact points Bullet keeps a little beyond touching; a trigger counts only real overlap.
constexpr float kTouch = 0.0f;

bool live(const Collider& c) { return !c.isDestroyed() && !c.object().isDestroyed(); }

}  // namespace

ColliderRec* Triggers::rec(const Collider& c) { return static_cast<ColliderRec*>(c.proxy_); }

Object* Triggers::bodyObjectOf(const Collider& c) {
  ColliderRec* r = rec(c);
  return r && r->body ? &r->body->rb->object() : nullptr;
}

void Triggers::collectLoose(btCollisionWorld& world, const std::vector<ColliderRec*>& loose,
                            const std::vector<std::unique_ptr<BodyRec>>& bodies) {
  loosePairs_.clear();
  if (loose.empty()) return;
  targets_.clear();
  targetBoxes_.clear();
  auto target = [&](ColliderRec* r, const btTransform& pose) {
    if (!r->shape || !live(*r->c)) return;
    TargetBox box;
    r->shape->getAabb(pose, box.lo, box.hi);
    box.layer = r->layer;
    targets_.push_back({r, pose});
    targetBoxes_.push_back(box);
  };
  for (const auto& bp : bodies) {
    const BodyRec& b = *bp;
    const btTransform& bodyPose = b.rigid->getWorldTransform();
    for (ColliderRec* r : b.solids)
      if (r->childIndex >= 0) target(r, bodyPose * b.compound->getChildTransform(r->childIndex));
    for (ColliderRec* r : b.triggers)
      if (r->own) target(r, r->own->getWorldTransform());
  }
  if (targets_.empty()) return;
  // The targets by layer, and by the low x of their bounds within a layer, each layer with its joint
  // bounds: a loose trigger tests only the layers its own meets, none of a layer it is beside, and within
  // one stops at the first target that starts beyond it. Most wind parcels are far from any body. (The
  // order of the finds does not matter: the pairs are sorted before they are used.)
  order_.resize(targets_.size());
  for (size_t k = 0; k < order_.size(); ++k) order_[k] = int(k);
  // Bounds gone to NaN (a body thrown away) sort first and are tested as before.
  auto lowX = [&](int k) {
    const btScalar x = targetBoxes_[size_t(k)].lo.x();
    return std::isnan(x) ? -std::numeric_limits<btScalar>::infinity() : x;
  };
  std::sort(order_.begin(), order_.end(), [&](int a, int b) {
    const int la = targetBoxes_[size_t(a)].layer, lb = targetBoxes_[size_t(b)].layer;
    return la != lb ? la < lb : lowX(a) < lowX(b);
  });
  sortedBoxes_.clear();
  groups_.clear();
  for (int k : order_) {
    const TargetBox& t = targetBoxes_[size_t(k)];
    if (groups_.empty() || groups_.back().layer != t.layer)
      groups_.push_back({t.layer, sortedBoxes_.size(), sortedBoxes_.size(), t.lo, t.hi});
    LayerGroup& g = groups_.back();
    g.lo.setMin(t.lo);
    g.hi.setMax(t.hi);
    ++g.end;
    sortedBoxes_.push_back({t.lo, t.hi, k});
  }
  auto apart = [](const btVector3& alo, const btVector3& ahi, const btVector3& blo, const btVector3& bhi) {
    return alo.x() > bhi.x() || ahi.x() < blo.x() || alo.z() > bhi.z() || ahi.z() < blo.z() || alo.y() > bhi.y() ||
           ahi.y() < blo.y();
  };
  for (size_t i = 0; i < loose.size(); ++i) {
    if (i + 4 < loose.size()) __builtin_prefetch(loose[i + 4]->bounds);  // the records lie all over the heap
    ColliderRec* l = loose[i];
    if (!l->shape) continue;
    const btVector3& lo = l->bounds[0];
    const btVector3& hi = l->bounds[1];
    int alive = -1;  // looked at once a pair is found: most loose triggers meet nothing
    for (const LayerGroup& g : groups_) {
      if (!layers_.collide(l->layer, g.layer) || apart(g.lo, g.hi, lo, hi)) continue;
      for (size_t k = g.begin; k < g.end; ++k) {
        const SortedBox& t = sortedBoxes_[k];
        if (t.lo.x() > hi.x()) break;  // so do all after it
        if (apart(t.lo, t.hi, lo, hi)) continue;
        const Target& body = targets_[size_t(t.target)];
        if (!shapesOverlap(*l->shape, l->own->getWorldTransform(), *body.r->shape, body.pose, world)) continue;
        if (alive < 0) alive = live(*l->c);
        if (!alive) break;
        if (l->seq < body.r->seq)
          loosePairs_.push_back({l->seq, body.r->seq, l->c, body.r->c});
        else
          loosePairs_.push_back({body.r->seq, l->seq, body.r->c, l->c});
      }
      if (alive == 0) break;
    }
  }
}

void Triggers::collectPairs() {
  // The loose triggers' pairs, then those Bullet's contacts show.
  scratch_.swap(loosePairs_);
  loosePairs_.clear();
  int n = dispatcher_.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
    int contacts = m->getNumContacts();
    if (!contacts) continue;
    Proxy* p0 = proxyOf(m->getBody0());
    Proxy* p1 = proxyOf(m->getBody1());
    if (!p0 || !p1) continue;
    bool t0 = !p0->isBody && p0->trigger, t1 = !p1->isBody && p1->trigger;
    if (!t0 && !t1) continue;
    for (int k = 0; k < contacts; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      if (pt.getDistance() > kTouch) continue;
      ColliderRec* a = colliderOf(p0, pt.m_index0);
      ColliderRec* b = colliderOf(p1, pt.m_index1);
      if (!a || !b || a == b || (!a->trigger && !b->trigger) || (!a->body && !b->body)) continue;
      if (!layers_.collide(a->layer, b->layer) || !live(*a->c) || !live(*b->c)) continue;
      Pair pr;
      if (a->seq < b->seq)
        pr = {a->seq, b->seq, a->c, b->c};
      else
        pr = {b->seq, a->seq, b->c, a->c};
      scratch_.push_back(pr);
      if (!p0->isBody && !p1->isBody) break;  // one pair per manifold unless a compound is involved
    }
  }
  std::sort(scratch_.begin(), scratch_.end());
  scratch_.erase(std::unique(scratch_.begin(), scratch_.end()), scratch_.end());
}

void Triggers::update() {
  collectPairs();
  // The last step's buffer, taken (not shared): a call made from here may end pairs and come back in.
  std::vector<Event> events;
  events.swap(eventsSpare_);
  events.clear();
  size_t i = 0, k = 0;
  auto make = [&](TriggerCall call, const Pair& p) {
    if (call == TriggerCall::Exit)
      events.push_back({call, p, p.a->ref<Collider>(), p.b->ref<Collider>(), bodyObjectOf(*p.a), bodyObjectOf(*p.b)});
    else
      events.push_back({call, p, {}, {}, bodyObjectOf(*p.a), bodyObjectOf(*p.b)});
  };
  while (i < pairs_.size() || k < scratch_.size()) {
    if (k == scratch_.size() || (i < pairs_.size() && pairs_[i] < scratch_[k]))
      make(TriggerCall::Exit, pairs_[i++]);
    else if (i == pairs_.size() || scratch_[k] < pairs_[i])
      make(TriggerCall::Enter, scratch_[k++]);
    else {
      scratch_[k].told = pairs_[i].told;
      make(TriggerCall::Stay, scratch_[k]);
      ++i, ++k;
    }
  }
  pairs_.swap(scratch_);
  ++pairChanges_;
  // An entry or while-in is told only while its pair is inside: all are, until a call ends a pair.
  const uint64_t made = pairChanges_;
  for (Event& e : events) {
    if (e.call != TriggerCall::Exit && pairChanges_ != made &&
        !std::binary_search(pairs_.begin(), pairs_.end(), e.pair))
      continue;
    dispatch(e);
  }
  events.clear();
  if (events.capacity() > eventsSpare_.capacity()) events.swap(eventsSpare_);
}

std::vector<Triggers::Event> Triggers::endPairsOf(const Collider& c, Object* bodyObj) {
  std::vector<Event> exits;
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    if (it->a == &c || it->b == &c) {
      Event e{TriggerCall::Exit, *it, it->a->ref<Collider>(), it->b->ref<Collider>(), nullptr, nullptr};
      Collider* other = it->a == &c ? it->b : it->a;
      Object* otherBody = rec(*other) && rec(*other)->body ? &rec(*other)->body->rb->object() : nullptr;
      e.bodyObjA = it->a == &c ? bodyObj : otherBody;
      e.bodyObjB = it->b == &c ? bodyObj : otherBody;
      exits.push_back(std::move(e));
      it = pairs_.erase(it);
      ++pairChanges_;
    } else {
      ++it;
    }
  }
  return exits;
}

void Triggers::tell(std::vector<Event>& events) {
  for (Event& e : events) dispatch(e);
}

void Triggers::dropUnregistered() {
  ++pairChanges_;
  pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), [](const Pair& p) { return !rec(*p.a) || !rec(*p.b); }),
               pairs_.end());
}

// The calls go to every component of the collider's object and of its body's object; destroyed
// objects are left out.
void Triggers::callObject(Object* o, TriggerCall call, Collider& other) {
  if (!o || o->isDestroyed()) return;
  size_t first = 0;
  if (call == TriggerCall::Stay) {
    // Most objects of a pair have no while-in handler: the components before the first that has one would
    // not be called (and a component that skips it, or is destroyed, stays so), so the calls start there.
    const auto& list = o->components();
    while (first < list.size() && (list[first]->isDestroyed() || list[first]->skipsTriggerStay())) ++first;
    if (first == list.size()) return;
  }
  callComponents(*o, first, call, other);
}

void Triggers::callComponents(Object& o, size_t first, TriggerCall call, Collider& other) {
  // A copy, as the calls may add or remove components; on the stack for the usual few.
  constexpr size_t kFew = 16;
  Component* few[kFew];
  std::vector<Component*> many;
  const auto& list = o.components();
  const size_t n = list.size() - first;
  Component** comps = few;
  if (n > kFew) {
    many.resize(n);
    comps = many.data();
  }
  for (size_t i = 0; i < n; ++i) comps[i] = list[first + i].get();
  for (size_t i = 0; i < n; ++i) {
    Component* c = comps[i];
    if (c->isDestroyed()) continue;
    switch (call) {
      case TriggerCall::Enter:
        c->onTriggerEnter(other);
        break;
      case TriggerCall::Stay:
        if (!c->skipsTriggerStay()) c->onTriggerStay(other);
        break;
      case TriggerCall::Exit:
        c->onTriggerExit(other);
        break;
    }
  }
}

Triggers::Pair* Triggers::livePair(const Pair& p) {
  auto it = std::lower_bound(pairs_.begin(), pairs_.end(), p);
  return it != pairs_.end() && *it == p ? &*it : nullptr;
}

bool Triggers::sides(const Event& e, Collider*& a, Collider*& b) {
  if (e.call == TriggerCall::Exit) {
    a = e.a.get();
    b = e.b.get();
  } else {
    a = e.pair.a;
    b = e.pair.b;
  }
  return a && b;
}

void Triggers::dispatch(Event& e) {
  Collider* a = nullptr;
  Collider* b = nullptr;
  // Entries and while-ins come here only while their pair is inside (checked by the caller).
  if (!sides(e, a, b)) return;
  bool enter = e.call == TriggerCall::Enter;
  const uint64_t before = pairChanges_;
  if (enter || (e.pair.told & 1)) {
    if (enter)
      if (Pair* p = livePair(e.pair)) p->told |= 1;
    callObject(&a->object(), e.call, *b);
    if (e.bodyObjA && e.bodyObjA != &a->object()) callObject(e.bodyObjA, e.call, *b);
  }
  // A call may have ended the pair (the other collider was switched off); then its side, never told
  // of the entry, hears nothing.
  if (e.call != TriggerCall::Exit && pairChanges_ != before && !livePair(e.pair)) return;
  if (!sides(e, a, b)) return;
  if (enter || (e.pair.told & 2)) {
    if (enter)
      if (Pair* p = livePair(e.pair)) p->told |= 2;
    callObject(&b->object(), e.call, *a);
    if (e.bodyObjB && e.bodyObjB != &b->object()) callObject(e.bodyObjB, e.call, *a);
  }
}

}  // namespace zl::phys
