#pragma once
// The trigger part of the physics world: which collider pairs are inside each other after a step, and
// the entry, while-in and exit calls that follow from the change (see PhysicsWorld.hpp for the rules).
// It reads the collider records and the layer matrix; nothing here changes a body or a collider.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/physics/private/PhysicsInternal.hpp"
#include "engine/scene/Ref.hpp"

namespace zl {

class Collider;
class Object;

namespace phys {

enum class TriggerCall { Enter, Stay, Exit };

class Triggers {
 public:
  struct Pair {
    uint64_t sa = 0, sb = 0;  // sa < sb
    Collider* a = nullptr;
    Collider* b = nullptr;
    uint8_t told = 0;  // sides that heard the entry (1: a's, 2: b's); only they hear while-in and exit
    // The objects of the sides' bodies (or null) when the pair was found, before the step: the calls go to
    // them too. Nothing between that and the calls moves a collider to another body.
    Object* bodyA = nullptr;
    Object* bodyB = nullptr;
    bool operator<(const Pair& o) const { return sa != o.sa ? sa < o.sa : sb < o.sb; }
    bool operator==(const Pair& o) const { return sa == o.sa && sb == o.sb; }
  };
  struct Event {
    TriggerCall call;
    Pair pair;
    // Exits only: an exit may be told after a call took a side away. An entry or while-in is told only
    // while its pair is inside, so both sides are still registered and `pair` holds them.
    Ref<Collider> a, b;
    Object* bodyObjA = nullptr;
    Object* bodyObjB = nullptr;
  };

  Triggers(btCollisionDispatcher& dispatcher, const LayerMatrix& layers) : dispatcher_(dispatcher), layers_(layers) {}

  // Before a step, on the poses Bullet's narrow phase is about to see: the pairs of the loose triggers
  // (which only ever pair with colliders on a body) with every collider on a body, for the next update.
  // `looseChanges` counts changes to the list of loose triggers (so their order by registration is kept
  // until it moves). The pairs come out sorted.
  void collectLoose(btCollisionWorld& world, const std::vector<ColliderRec*>& loose, uint64_t looseChanges,
                    const std::vector<std::unique_ptr<BodyRec>>& bodies);
  // After a step: compares the pairs inside each other now with the last step's and makes the calls.
  void update();
  // A collider leaving the world: its pairs end now. The exits are returned, to be told once the collider
  // is gone (`bodyObj` is its body's object, read before the collider was taken off).
  std::vector<Event> endPairsOf(const Collider& c, Object* bodyObj);
  void tell(std::vector<Event>& events);
  // Drops the pairs whose side is no longer registered (after a scene unload).
  void dropUnregistered();
  size_t pairCount() const { return pairs_.size(); }

 private:
  void collectPairs();
  bool steadyStep();  // a step that begins and ends no pair: its while-in calls, or false
  // Tells one entry, while-in or exit; an exit's sides are read through their refs (exitA, exitB), as a call
  // may have taken one away since it was made.
  void dispatch(TriggerCall call, const Pair& pair, const Ref<Collider>* exitA, const Ref<Collider>* exitB,
                Object* bodyObjA, Object* bodyObjB);
  // The sides still there to be called, or false.
  static bool sides(const Pair& pair, const Ref<Collider>* exitA, const Ref<Collider>* exitB, Collider*& a,
                    Collider*& b);
  Pair* livePair(const Pair& p);
  // A while-in call of a pair inside, to the sides that heard its entry.
  void stay(const Pair& pair, Object* bodyObjA, Object* bodyObjB);
  static void callObject(Object* o, TriggerCall call, Collider& other);
  static void callStay(Object& o, Collider& other);
  [[gnu::noinline]] static void callComponents(Object& o, size_t first, TriggerCall call, Collider& other);
  static ColliderRec* rec(const Collider& c);
  static Object* bodyObjectOf(const Collider& c);

  btCollisionDispatcher& dispatcher_;
  const LayerMatrix& layers_;
  std::vector<Pair> pairs_;   // inside each other after the last step, sorted
  uint64_t pairChanges_ = 0;  // counts changes to pairs_ other than a side's `told` (a pair ended, a step)
  std::vector<Pair> scratch_;
  std::vector<Pair> loosePairs_;  // found by collectLoose for the coming update, sorted
  std::vector<Pair> manifoldPairs_;
  // The sorted pairs are made without a sort of them all. The loose triggers are taken in registration order,
  // so the pairs whose first side is the target come out in order for each target (found_), and are put in
  // order by a count of each target's; those whose first side is the loose trigger (others_, few) are sorted
  // and merged with them.
  std::vector<ColliderRec*> looseBySeq_;
  uint64_t looseOrderAt_ = ~uint64_t(0);  // looseChanges when looseBySeq_ was made
  struct Found {
    uint32_t rank;    // the target's place in registration order
    uint32_t target;  // in targets_
    const ColliderRec* loose;
  };
  std::vector<Found> found_;
  std::vector<Pair> others_, merged_;
  std::vector<int> order_;      // targets by registration order
  std::vector<uint32_t> rank_;  // per target: its place in order_
  std::vector<uint32_t> counts_;
  struct Target {  // a collider on a body, where the step's narrow phase sees it
    ColliderRec* r;
    btTransform pose;
    btScalar radius;  // a sphere's, or -1
    Object* bodyObj;  // its body's object
  };
  static btScalar sphereRadius(const btCollisionShape& shape);  // a sphere's radius, or -1
  // The found pairs (found_ and others_) into loosePairs_, in order.
  void sortFound();
  void mergeOthers();  // others_ (sorted here) merged into loosePairs_
#if defined(__SSE2__)
  // The pairs of the loose triggers without the slab sets: the targets in turn, each against four loose
  // triggers' bounds at a time.
  void collectNear(btCollisionWorld& world);
  struct Quad {  // four loose triggers' bounds, by axis
    alignas(16) float lo[3][4];
    alignas(16) float hi[3][4];
  };
  static constexpr int kNoShape = std::numeric_limits<int>::min();  // a loose trigger's layer: it meets nothing
  std::vector<Quad> looseQuads_;                                    // by looseBySeq_
  std::vector<btScalar> looseRadius_;                               // a sphere's radius, or -1
  std::vector<int> looseLayer_;                                     // or kNoShape
  std::vector<signed char> looseAlive_;                             // -1 until looked at
  std::vector<uint64_t> looseSets_;  // [target layer 0-31, or 32 for any other][word]: loose triggers it meets
  uint64_t looseSetsMade_ = 0;       // the target layers whose sets are made
  uint32_t setRows_[32] = {};        // the layer matrix they were made with
#endif
  struct TargetBox {  // its bounds and layer, apart: what the test of every loose trigger reads
    btVector3 lo, hi;
    int layer = 0;
  };
  std::vector<Target> targets_;
  std::vector<TargetBox> targetBoxes_;
  // The targets' bounds cut into kSlabs slabs along each axis (over the targets' joint bounds), kept as sets
  // of targets, one bit each: started_ holds those whose low slab is at or before a slab, endedBefore_ those
  // whose high slab is before it. The targets a loose trigger can meet on an axis are then those started by
  // its own high slab and not ended before its low slab: a few words instead of a test of every target.
  static constexpr int kSlabs = 64;
  struct Slabs {
    // Per axis (x, y, z, unused): slab = (bound - origin) * perSlab, within the first and the last.
    alignas(16) float origin[4] = {0, 0, 0, 0};
    alignas(16) float perSlab[4] = {0, 0, 0, 0};  // 0: one slab for all
    // The slabs of a low and a high bound per axis. The same number gives the same slab either way; NaN gives
    // the first as a low slab and the last as a high one, so a set never leaves out what the bounds test keeps.
    void of(const btVector3& lo, const btVector3& hi, int low[4], int high[4]) const;
  };
  void buildSlabs();                                    // for targets_, in words_ words a set
  const uint64_t* layerSet(int layer, uint64_t& made);  // the targets on layers `layer` meets
  Slabs slabs_;
  size_t words_ = 0;                   // per set
  std::vector<uint64_t> started_;      // [axis][slab][word]
  std::vector<uint64_t> endedBefore_;  // [axis][slab][word]
  std::vector<uint64_t> layerSets_;    // [layer 0-31, or 32 for any other][word]
  // update()'s list of calls, copied as plain values; the exits' sides apart, kept for the next step.
  struct Call {
    TriggerCall call;
    uint32_t exit;  // an exit's sides in the step's exits
    Pair pair;
    Object* bodyObjA;
    Object* bodyObjB;
  };
  struct ExitSides {
    Ref<Collider> a, b;
  };
  std::vector<Call> callsSpare_;
  std::vector<ExitSides> exitsSpare_;
};

}  // namespace phys
}  // namespace zl
