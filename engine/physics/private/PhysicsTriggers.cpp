#include "engine/physics/private/PhysicsTriggers.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/private/PhysicsOverlap.hpp"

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

void Triggers::collectLoose(btCollisionWorld& world, const std::vector<ColliderRec*>& loose, uint64_t looseChanges,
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
    targets_.push_back({r, pose, sphereRadius(*r->shape), bodyObjectOf(*r->c)});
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
  // The targets' ranks in registration order (they are found in the same order every step: a look at each).
  order_.resize(targets_.size());
  for (size_t i = 0; i < order_.size(); ++i) {
    size_t k = i;
    for (; k > 0 && targets_[size_t(order_[k - 1])].r->seq > targets_[i].r->seq; --k) order_[k] = order_[k - 1];
    order_[k] = int(i);
  }
  rank_.resize(targets_.size());
  for (size_t i = 0; i < order_.size(); ++i) rank_[size_t(order_[i])] = uint32_t(i);
  if (looseChanges != looseOrderAt_) {
    looseOrderAt_ = looseChanges;
    looseBySeq_ = loose;
    std::sort(looseBySeq_.begin(), looseBySeq_.end(), [](ColliderRec* a, ColliderRec* b) { return a->seq < b->seq; });
  }
  found_.clear();
  others_.clear();
  // Most wind parcels are far from any body: the slab sets leave out the targets a loose trigger's bounds
  // cannot meet, and those left get the bounds test and the shapes' own. With few of either, making the sets
  // costs more than it saves: each trigger tests every target of a layer it meets.
  const size_t words = (targets_.size() + 63) / 64;
  words_ = words;
  if (layerSets_.size() < 33 * words) layerSets_.resize(33 * words);
  const bool sliced = loose.size() * targets_.size() > 1024;
  if (sliced) buildSlabs();
#if defined(__SSE2__)
  if (!sliced) return collectNear(world);
#endif
  auto apart = [](const btVector3& alo, const btVector3& ahi, const btVector3& blo, const btVector3& bhi) {
    return alo.x() > bhi.x() || ahi.x() < blo.x() || alo.z() > bhi.z() || ahi.z() < blo.z() || alo.y() > bhi.y() ||
           ahi.y() < blo.y();
  };
  uint64_t made = 0;  // the layers whose sets this step has made
  const std::vector<ColliderRec*>& inOrder = looseBySeq_;
  for (size_t i = 0; i < inOrder.size(); ++i) {
    if (i + 4 < inOrder.size()) __builtin_prefetch(inOrder[i + 4]->bounds);  // the records lie all over the heap
    ColliderRec* l = inOrder[i];
    if (!l->shape) continue;
    const btVector3& lo = l->bounds[0];
    const btVector3& hi = l->bounds[1];
    const int bucket = l->layer >= 0 && l->layer < 32 ? l->layer : 32;  // any layer outside 0-31 meets every layer
    const uint64_t* near = (made >> bucket) & 1 ? &layerSets_[size_t(bucket) * words] : layerSet(l->layer, made);
    const uint64_t *from0 = nullptr, *from1 = nullptr, *from2 = nullptr;
    const uint64_t *past0 = nullptr, *past1 = nullptr, *past2 = nullptr;
    if (sliced) {
      alignas(16) int low[4], high[4];
      slabs_.of(lo, hi, low, high);
      from0 = &started_[size_t(high[0]) * words];
      from1 = &started_[size_t(kSlabs + high[1]) * words];
      from2 = &started_[size_t(2 * kSlabs + high[2]) * words];
      past0 = &endedBefore_[size_t(low[0]) * words];
      past1 = &endedBefore_[size_t(kSlabs + low[1]) * words];
      past2 = &endedBefore_[size_t(2 * kSlabs + low[2]) * words];
    }
    int alive = -1;  // looked at once a pair is found: most loose triggers meet nothing
    for (size_t w = 0; w < words && alive != 0; ++w) {
      uint64_t set = near[w];
      if (sliced) set &= from0[w] & from1[w] & from2[w] & ~(past0[w] | past1[w] | past2[w]);
      for (; set; set &= set - 1) {
        const size_t k = w * 64 + size_t(__builtin_ctzll(set));
        const TargetBox& t = targetBoxes_[k];
        if (apart(t.lo, t.hi, lo, hi)) continue;
        const Target& body = targets_[k];
        if (!shapesOverlap(*l->shape, l->own->getWorldTransform(), *body.r->shape, body.pose, world)) continue;
        if (alive < 0) alive = live(*l->c);
        if (!alive) break;
        if (l->seq < body.r->seq)
          others_.push_back({l->seq, body.r->seq, l->c, body.r->c, 0, nullptr, body.bodyObj});
        else
          found_.push_back({rank_[k], uint32_t(k), l});
      }
    }
  }
  sortFound();
}

void Triggers::sortFound() {
  // found_ by target, keeping the order within each (a count of each target's, then each in its place).
  counts_.assign(targets_.size() + 1, 0);
  for (const Found& f : found_) ++counts_[f.rank + 1];
  for (size_t t = 1; t < counts_.size(); ++t) counts_[t] += counts_[t - 1];
  loosePairs_.resize(found_.size());
  for (const Found& f : found_) {
    const Target& t = targets_[f.target];
    loosePairs_[counts_[f.rank]++] = {t.r->seq, f.loose->seq, t.r->c, f.loose->c, 0, t.bodyObj, nullptr};
  }
  mergeOthers();
}

void Triggers::mergeOthers() {
  if (others_.empty()) return;
  std::sort(others_.begin(), others_.end());  // in order for each loose trigger unless the targets are not
  merged_.resize(loosePairs_.size() + others_.size());
  std::merge(loosePairs_.begin(), loosePairs_.end(), others_.begin(), others_.end(), merged_.begin());
  loosePairs_.swap(merged_);
}

btScalar Triggers::sphereRadius(const btCollisionShape& shape) {
  return shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE ? static_cast<const btSphereShape&>(shape).getRadius()
                                                        : btScalar(-1);
}

#if defined(__SSE2__)
void Triggers::collectNear(btCollisionWorld& world) {
  // Few loose triggers or few targets: each target, in registration order, tests the bounds of four loose
  // triggers at a time, and those of a layer it meets whose bounds it touches get the shapes' own test (two
  // spheres here, as shapesOverlap sums them; anything else there). The loose triggers are taken in
  // registration order, so the pairs come out in order without a sort.
  const std::vector<ColliderRec*>& loose = looseBySeq_;
  const size_t m = loose.size(), words = (m + 63) / 64;
  looseQuads_.resize((m + 3) / 4);
  looseRadius_.resize(m);
  looseAlive_.assign(m, -1);
  loosePairs_.reserve(pairs_.size() + 8);  // about as many as the last step's
  if (looseSets_.size() < 33 * words) looseSets_.resize(33 * words);
  // The sets of loose triggers each target layer meets are kept while the loose triggers' layers (by place)
  // and the layer matrix are as they were.
  bool layersSame = looseLayer_.size() == m && std::equal(std::begin(layers_.rows), std::end(layers_.rows), setRows_);
  looseLayer_.resize(m);
  for (size_t i = 0; i < m; ++i) {
    if (i + 4 < m) __builtin_prefetch(loose[i + 4]->bounds);  // the records lie all over the heap
    const ColliderRec* l = loose[i];
    Quad& q = looseQuads_[i / 4];
    for (int a = 0; a < 3; ++a) {
      q.lo[a][i % 4] = l->bounds[0][a];
      q.hi[a][i % 4] = l->bounds[1][a];
    }
    const int layer = l->shape ? l->layer : kNoShape;
    layersSame &= looseLayer_[i] == layer;
    looseLayer_[i] = layer;
    looseRadius_[i] = l->shape ? sphereRadius(*l->shape) : btScalar(-1);
  }
  if (!layersSame) {
    looseSetsMade_ = 0;
    std::copy(std::begin(layers_.rows), std::end(layers_.rows), setRows_);
  }
  uint64_t& made = looseSetsMade_;  // the target layers whose sets of loose triggers are made
  const size_t n = targets_.size();
  for (size_t r = 0; r < n; ++r) {
    const size_t k = size_t(order_[r]);
    const Target& body = targets_[k];
    const TargetBox& box = targetBoxes_[k];
    const int bucket = box.layer >= 0 && box.layer < 32 ? box.layer : 32;  // outside 0-31 meets every layer
    uint64_t* near = &looseSets_[size_t(bucket) * words];
    if (!((made >> bucket) & 1)) {
      made |= uint64_t(1) << bucket;
      std::fill(near, near + words, 0);
      for (size_t i = 0; i < m; ++i)
        if (looseLayer_[i] != kNoShape && layers_.collide(looseLayer_[i], box.layer))
          near[i / 64] |= uint64_t(1) << (i % 64);
    }
    // Apart on an axis: the target's low bound above the trigger's high one, or its high below the low one.
    // A NaN compares false, so it never keeps a pair apart, as in the bounds test of the sliced way.
    const __m128 lox = _mm_set1_ps(box.lo.x()), loy = _mm_set1_ps(box.lo.y()), loz = _mm_set1_ps(box.lo.z());
    const __m128 hix = _mm_set1_ps(box.hi.x()), hiy = _mm_set1_ps(box.hi.y()), hiz = _mm_set1_ps(box.hi.z());
    const size_t groups = looseQuads_.size();
    for (size_t w = 0; w < words; ++w) {
      uint64_t set = near[w];
      if (!set) continue;
      uint64_t touching = 0;
      const size_t end = std::min(groups, (w + 1) * 16);
      for (size_t g = w * 16; g < end; ++g) {
        if (!((set >> ((g % 16) * 4)) & 0xF)) continue;  // none of the four on a layer it meets
        const Quad& q = looseQuads_[g];
        __m128 out = _mm_or_ps(_mm_cmplt_ps(_mm_load_ps(q.hi[0]), lox), _mm_cmpgt_ps(_mm_load_ps(q.lo[0]), hix));
        out =
            _mm_or_ps(out, _mm_or_ps(_mm_cmplt_ps(_mm_load_ps(q.hi[2]), loz), _mm_cmpgt_ps(_mm_load_ps(q.lo[2]), hiz)));
        out =
            _mm_or_ps(out, _mm_or_ps(_mm_cmplt_ps(_mm_load_ps(q.hi[1]), loy), _mm_cmpgt_ps(_mm_load_ps(q.lo[1]), hiy)));
        touching |= uint64_t(~_mm_movemask_ps(out) & 0xF) << ((g % 16) * 4);
      }
      for (set &= touching; set; set &= set - 1) {
        const size_t i = w * 64 + size_t(__builtin_ctzll(set));
        ColliderRec* l = loose[i];
        const btTransform& pose = l->own->getWorldTransform();
        const btScalar radius = looseRadius_[i];
        const bool meets = radius >= 0 && body.radius >= 0
                               ? spheresOverlap(pose.getOrigin(), radius, body.pose.getOrigin(), body.radius)
                               : shapesOverlap(*l->shape, pose, *body.r->shape, body.pose, world);
        if (!meets) continue;
        if (looseAlive_[i] < 0) looseAlive_[i] = live(*l->c);
        if (!looseAlive_[i]) continue;
        if (l->seq < body.r->seq)
          others_.push_back({l->seq, body.r->seq, l->c, body.r->c, 0, nullptr, body.bodyObj});
        else
          loosePairs_.push_back({body.r->seq, l->seq, body.r->c, l->c, 0, body.bodyObj, nullptr});
      }
    }
  }
  mergeOthers();
}
#endif

void Triggers::Slabs::of(const btVector3& lo, const btVector3& hi, int low[4], int high[4]) const {
#if defined(__SSE2__)
  const __m128 o = _mm_load_ps(origin), k = _mm_load_ps(perSlab);
  const __m128 first = _mm_setzero_ps(), last = _mm_set1_ps(float(kSlabs - 1));
  const __m128 l = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(&lo.x()), o), k);
  const __m128 h = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(&hi.x()), o), k);
  // max(a, b) and min(a, b) give b where a is NaN.
  _mm_store_si128(reinterpret_cast<__m128i*>(low), _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(l, first), last)));
  _mm_store_si128(reinterpret_cast<__m128i*>(high), _mm_cvttps_epi32(_mm_max_ps(_mm_min_ps(h, last), first)));
#else
  for (int a = 0; a < 3; ++a) {
    const float l = (lo[a] - origin[a]) * perSlab[a], h = (hi[a] - origin[a]) * perSlab[a];
    low[a] = l > 0 ? (l < kSlabs - 1 ? int(l) : kSlabs - 1) : 0;
    high[a] = h < kSlabs - 1 ? (h > 0 ? int(h) : 0) : kSlabs - 1;
  }
#endif
}

void Triggers::buildSlabs() {
  const size_t n = targetBoxes_.size(), words = words_;
  // Over the finite bounds; anything beyond falls in the first or last slab.
  btScalar lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] = std::numeric_limits<btScalar>::infinity();
    hi[a] = -lo[a];
  }
  for (const TargetBox& t : targetBoxes_)
    for (int a = 0; a < 3; ++a)
      for (btScalar v : {t.lo[a], t.hi[a]})
        if (std::isfinite(v)) lo[a] = std::min(lo[a], v), hi[a] = std::max(hi[a], v);
  for (int a = 0; a < 3; ++a) {
    const btScalar perSlab = lo[a] < hi[a] ? btScalar(kSlabs) / (hi[a] - lo[a]) : btScalar(0);
    slabs_.origin[a] = lo[a] < hi[a] ? lo[a] : btScalar(0);
    slabs_.perSlab[a] = std::isfinite(perSlab) ? perSlab : btScalar(0);
  }
  const size_t size = 3 * kSlabs * words;
  if (started_.size() != size) {
    started_.resize(size);
    endedBefore_.resize(size);
  }
  std::fill(started_.begin(), started_.end(), 0);
  std::fill(endedBefore_.begin(), endedBefore_.end(), 0);
  for (size_t k = 0; k < n; ++k) {
    const TargetBox& t = targetBoxes_[k];
    const uint64_t bit = uint64_t(1) << (k % 64);
    alignas(16) int low[4], high[4];
    slabs_.of(t.lo, t.hi, low, high);
    for (int a = 0; a < 3; ++a) {
      started_[size_t(a * kSlabs + low[a]) * words + k / 64] |= bit;
      if (high[a] + 1 < kSlabs) endedBefore_[size_t(a * kSlabs + high[a] + 1) * words + k / 64] |= bit;
    }
  }
  for (int a = 0; a < 3; ++a) {
    uint64_t* s = &started_[size_t(a * kSlabs) * words];
    uint64_t* e = &endedBefore_[size_t(a * kSlabs) * words];
    for (size_t at = words; at < kSlabs * words; ++at) {
      s[at] |= s[at - words];
      e[at] |= e[at - words];
    }
  }
}

const uint64_t* Triggers::layerSet(int layer, uint64_t& made) {
  const int bucket = layer >= 0 && layer < 32 ? layer : 32;  // any layer outside 0-31 meets every layer
  uint64_t* set = &layerSets_[size_t(bucket) * words_];
  if (!((made >> bucket) & 1)) {
    made |= uint64_t(1) << bucket;
    std::fill(set, set + words_, 0);
    for (size_t k = 0; k < targetBoxes_.size(); ++k)
      if (layers_.collide(layer, targetBoxes_[k].layer)) set[k / 64] |= uint64_t(1) << (k % 64);
  }
  return set;
}

void Triggers::collectPairs() {
  // The loose triggers' pairs (sorted), merged with those Bullet's contacts show.
  manifoldPairs_.clear();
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
        pr = {a->seq, b->seq, a->c, b->c, 0, bodyObjectOf(*a->c), bodyObjectOf(*b->c)};
      else
        pr = {b->seq, a->seq, b->c, a->c, 0, bodyObjectOf(*b->c), bodyObjectOf(*a->c)};
      manifoldPairs_.push_back(pr);
      if (!p0->isBody && !p1->isBody) break;  // one pair per manifold unless a compound is involved
    }
  }
  if (manifoldPairs_.empty()) {
    scratch_.swap(loosePairs_);
  } else {
    std::sort(manifoldPairs_.begin(), manifoldPairs_.end());
    scratch_.resize(loosePairs_.size() + manifoldPairs_.size());
    std::merge(loosePairs_.begin(), loosePairs_.end(), manifoldPairs_.begin(), manifoldPairs_.end(), scratch_.begin());
  }
  loosePairs_.clear();
  scratch_.erase(std::unique(scratch_.begin(), scratch_.end()), scratch_.end());
}

inline void Triggers::callStay(Object& o, Collider& other) {
  // Most objects of a pair have no while-in handler: the object keeps where its first one may be (the
  // components before it would not be called), so the calls start there.
  const size_t first = o.firstTriggerStay();
  const auto& list = o.components();
  if (first == list.size()) return;
  if (first + 1 == list.size()) {  // the last component alone: nothing after it for a call to move
    list[first]->onTriggerStay(other);
    return;
  }
  callComponents(o, first, TriggerCall::Stay, other);
}

[[gnu::always_inline]] inline void Triggers::stay(const Pair& pair, Object* bodyObjA, Object* bodyObjB) {
  // The pair is inside (checked by the caller), so both sides are registered and `pair` holds them.
  Collider& a = *pair.a;
  Collider& b = *pair.b;
  const uint64_t before = pairChanges_;
  if (pair.told & 1) {
    Object& o = a.object();
    if (!o.isDestroyed()) callStay(o, b);
    if (bodyObjA && bodyObjA != &o && !bodyObjA->isDestroyed()) callStay(*bodyObjA, b);
  }
  // A call may have ended the pair; then the other side hears nothing.
  if (pairChanges_ != before && !livePair(pair)) return;
  if (pair.told & 2) {
    Object& o = b.object();
    if (!o.isDestroyed()) callStay(o, a);
    if (bodyObjB && bodyObjB != &o && !bodyObjB->isDestroyed()) callStay(*bodyObjB, a);
  }
}

void Triggers::update() {
  collectPairs();
  if (steadyStep()) return;
  // The last step's buffers, taken (not shared): a call made from here may end pairs and come back in.
  std::vector<Call> calls;
  calls.swap(callsSpare_);
  calls.clear();
  std::vector<ExitSides> exits;
  exits.swap(exitsSpare_);
  exits.clear();
  size_t i = 0, k = 0;
  auto make = [&](TriggerCall call, const Pair& p) {
    uint32_t exit = 0;
    if (call == TriggerCall::Exit) {
      exit = uint32_t(exits.size());
      exits.push_back({p.a->ref<Collider>(), p.b->ref<Collider>()});
    }
    // An exit's pair is the last step's: its sides' bodies are read now, as for the other calls when found.
    if (call == TriggerCall::Exit)
      calls.push_back({call, exit, p, bodyObjectOf(*p.a), bodyObjectOf(*p.b)});
    else
      calls.push_back({call, exit, p, p.bodyA, p.bodyB});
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
  for (const Call& c : calls) {
    if (c.call == TriggerCall::Exit) {
      dispatch(c.call, c.pair, &exits[c.exit].a, &exits[c.exit].b, c.bodyObjA, c.bodyObjB);
      continue;
    }
    if (pairChanges_ != made && !std::binary_search(pairs_.begin(), pairs_.end(), c.pair)) continue;
    if (c.call == TriggerCall::Stay)
      stay(c.pair, c.bodyObjA, c.bodyObjB);
    else
      dispatch(c.call, c.pair, nullptr, nullptr, c.bodyObjA, c.bodyObjB);
  }
  calls.clear();
  exits.clear();
  if (calls.capacity() > callsSpare_.capacity()) calls.swap(callsSpare_);
  if (exits.capacity() > exitsSpare_.capacity()) exits.swap(exitsSpare_);
}

bool Triggers::steadyStep() {
  // Most steps begin and end no pair: then every call is a while-in, in the pairs' order, and they are made
  // straight from the pairs kept. A call may end pairs (never begin one): the next pair is then looked up
  // again, so a pair ended before its turn hears nothing, as on the general way.
  const size_t n = pairs_.size();
  if (scratch_.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!(scratch_[i] == pairs_[i])) return false;
  for (size_t i = 0; i < n; ++i) scratch_[i].told = pairs_[i].told;
  pairs_.swap(scratch_);
  uint64_t seen = ++pairChanges_;
  for (size_t i = 0; i < pairs_.size();) {
    const Pair p = pairs_[i];
    stay(p, p.bodyA, p.bodyB);
    if (pairChanges_ == seen) {
      ++i;
    } else {
      seen = pairChanges_;
      i = size_t(std::upper_bound(pairs_.begin(), pairs_.end(), p) - pairs_.begin());
    }
  }
  return true;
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
  for (Event& e : events) dispatch(e.call, e.pair, &e.a, &e.b, e.bodyObjA, e.bodyObjB);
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
  if (call == TriggerCall::Stay) return callStay(*o, other);
  callComponents(*o, 0, call, other);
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

bool Triggers::sides(const Pair& pair, const Ref<Collider>* exitA, const Ref<Collider>* exitB, Collider*& a,
                     Collider*& b) {
  if (exitA) {
    a = exitA->get();
    b = exitB->get();
  } else {
    a = pair.a;
    b = pair.b;
  }
  return a && b;
}

void Triggers::dispatch(TriggerCall call, const Pair& pair, const Ref<Collider>* exitA, const Ref<Collider>* exitB,
                        Object* bodyObjA, Object* bodyObjB) {
  Collider* a = nullptr;
  Collider* b = nullptr;
  // Entries and while-ins come here only while their pair is inside (checked by the caller).
  if (!sides(pair, exitA, exitB, a, b)) return;
  bool enter = call == TriggerCall::Enter;
  const uint64_t before = pairChanges_;
  if (enter || (pair.told & 1)) {
    if (enter)
      if (Pair* p = livePair(pair)) p->told |= 1;
    callObject(&a->object(), call, *b);
    if (bodyObjA && bodyObjA != &a->object()) callObject(bodyObjA, call, *b);
  }
  // A call may have ended the pair (the other collider was switched off); then its side, never told
  // of the entry, hears nothing.
  if (call != TriggerCall::Exit && pairChanges_ != before && !livePair(pair)) return;
  if (!sides(pair, exitA, exitB, a, b)) return;
  if (enter || (pair.told & 2)) {
    if (enter)
      if (Pair* p = livePair(pair)) p->told |= 2;
    callObject(&b->object(), call, *a);
    if (bodyObjB && bodyObjB != &b->object()) callObject(bodyObjB, call, *a);
  }
}

}  // namespace zl::phys
