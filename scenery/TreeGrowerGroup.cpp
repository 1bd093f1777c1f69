#include "scenery/TreeGrowerGroup.hpp"

#include <algorithm>

#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

namespace {
struct Later {  // for a heap with the earliest reading on top
  template <class E>
  bool operator()(const E& a, const E& b) const {
    return a.at > b.at;
  }
};
}  // namespace

TreeGrowerGroup* TreeGrowerGroup::on(Object& o) {
  for (const auto& c : o.components())
    if (auto* g = dynamic_cast<TreeGrowerGroup*>(c.get()); g && g->onEnableRan() && !g->isDestroyed()) return g;
  return nullptr;
}

void TreeGrowerGroup::add(TreeGrower& g) {
  g.group_ = this;
  Object* player = player_.get();
  Object* held = g.mainPlayer.get();
  if (held && !player) {
    player_ = held->ref();
    player = held;
  }
  if (!held || held != player) {
    fresh_.push_back(&g);
    return;
  }
  enter(g);
}

void TreeGrowerGroup::enter(TreeGrower& g) {
  if (&g.object() == &object()) {
    own_.push_back(&g);
    return;
  }
  g.slot_ = static_cast<uint32_t>(below_.size());
  below_.push_back(&g);
  watched_.emplace_back();
  stamps_.push_back(0);
  watch(g.slot_);
  gen_.push_back(0);
  seen_.push_back(0);
  key_.push_back(-1);
  // Looked at in the group's next frame: what changed while it was not a member (its chain, the glider
  // record) is then seen, and a member with nothing to do goes back to sleep at once.
  push(g.slot_, -1);
}

void TreeGrowerGroup::remove(TreeGrower& g) {
  g.group_ = nullptr;
  if (auto it = std::find(fresh_.begin(), fresh_.end(), &g); it != fresh_.end()) {
    fresh_.erase(it);
    return;
  }
  if (auto it = std::find(own_.begin(), own_.end(), &g); it != own_.end()) {
    own_.erase(it);
    return;
  }
  // The last member takes the slot; both slots' queue entries go stale, and the moved one queues again.
  const uint32_t slot = g.slot_, last = static_cast<uint32_t>(below_.size() - 1);
  if (slot >= below_.size() || below_[slot] != &g) return;
  below_[slot] = below_[last];
  watched_[slot] = watched_[last];
  stamps_[slot] = stamps_[last];
  seen_[slot] = seen_[last];
  below_[slot]->slot_ = slot;
  below_.pop_back();
  watched_.pop_back();
  stamps_.pop_back();
  gen_.pop_back();
  seen_.pop_back();
  key_[slot] = key_[last];
  key_.pop_back();
  if (slot != last) push(slot, key_[slot]);
}

// What tells of a change to a member's transform chain: its tree's visual when that is the object just
// below it, whose chain stamp covers the member's own (and the visual's object lines are the ones the
// forest's drawing reads next); else the member's own object.
void TreeGrowerGroup::watch(uint32_t slot) {
  TreeGrower& g = *below_[slot];
  Object* w = g.tree.get();
  if (!w || w->transform().parent() != &g.transform()) w = &g.object();
  watched_[slot] = w->ref();
  stamps_[slot] = w->transform().chainStamp();
}

// The reading a member wakes at, or at once while it has none in this glider record (it was never looked
// at, or only before the record began).
double TreeGrowerGroup::queued(uint32_t slot) const {
  const TreeGrower& g = *below_[slot];
  return g.lookedIn(epoch_) ? g.wakeAt() : -1.0;
}

void TreeGrowerGroup::push(uint32_t slot, double at) {
  key_[slot] = at;
  gen_[slot] = ++gens_;
  queue_.push_back({at, slot, gens_});
  std::push_heap(queue_.begin(), queue_.end(), Later());
}

void TreeGrowerGroup::rebuildQueue() {
  queue_.clear();
  for (uint32_t i = 0; i < below_.size(); ++i) {
    gen_[i] = ++gens_;
    queue_.push_back({key_[i], i, gens_});
  }
  std::make_heap(queue_.begin(), queue_.end(), Later());
}

void TreeGrowerGroup::look(uint32_t slot, Object& player, const TreeGrower::Glider& at) {
  TreeGrower& g = *below_[slot];
  seen_[slot] = visit_;
  g.look(player, at);
  watch(slot);
  if (g.transform().parent() != &transform()) {  // moved away from the group: the group above it now takes it
    remove(g);
    g.join();
    return;
  }
  push(slot, queued(slot));
}

// Forgets the members held with the glider (own and below), with their slots and queue.
void TreeGrowerGroup::dropMembers() {
  own_.clear();
  below_.clear();
  watched_.clear();
  stamps_.clear();
  gen_.clear();
  seen_.clear();
  key_.clear();
  queue_.clear();
}

void TreeGrowerGroup::onUpdate() {
  if (members() == 0) return;
  Object* player = player_.get();
  if (!player) {
    // The glider went (or was never there): every member looks it up again, as its own call would.
    for (TreeGrower* g : own_) fresh_.push_back(g);
    for (TreeGrower* g : below_) fresh_.push_back(g);
    dropMembers();
    Object* found = world().findWithTag("mainPlayer");
    if (!found) return;
    player_ = found->ref();
    player = found;
  }
  if (!own_.empty() || !below_.empty()) {
    // Only members that held the glider as the frame began measure to it (and so move its odometer on).
    const TreeGrower::Glider& at = TreeGrower::gliderAt(world(), *player);
    const bool newRecord = at.epoch != epoch_;
    epoch_ = at.epoch;
    // Members on the own object first: their scale is part of the chain of the others.
    for (TreeGrower* g : own_) g->look(*player, at);
    ++visit_;
    if (newRecord) {
      for (uint32_t i = 0; i < below_.size(); ++i) {
        below_[i]->look(*player, at);
        watch(i);
        key_[i] = queued(i);
      }
      for (uint32_t i = static_cast<uint32_t>(below_.size()); i-- > 0;)
        if (below_[i]->transform().parent() != &transform()) {
          TreeGrower& g = *below_[i];
          remove(g);
          g.join();
        }
      rebuildQueue();
    } else {
      due_.clear();
      const size_t n = below_.size();
      for (size_t i = 0; i < n; ++i)
        if (const Object* w = watched_[i].get(); !w || w->transform().chainStamp() != stamps_[i])
          due_.push_back(static_cast<uint32_t>(i));
      while (!queue_.empty() && queue_.front().at <= at.odometer) {
        const Entry e = queue_.front();
        std::pop_heap(queue_.begin(), queue_.end(), Later());
        queue_.pop_back();
        if (e.slot < gen_.size() && gen_[e.slot] == e.gen) due_.push_back(e.slot);
      }
      // Looking may move a member to another group; the slots taken last are looked at first, so a
      // member moved into an emptied slot is still found.
      std::sort(due_.begin(), due_.end(), std::greater<>());
      for (uint32_t slot : due_)
        if (slot < below_.size() && seen_[slot] != visit_) look(slot, *player, at);
      if (queue_.size() > 2 * below_.size() + 64) rebuildQueue();
    }
  }
  // New members store the glider and stop for this frame, as their own first call would.
  if (!fresh_.empty()) {
    std::vector<TreeGrower*> fresh = std::move(fresh_);
    fresh_.clear();
    for (TreeGrower* g : fresh) {
      g->mainPlayer = player_;
      enter(*g);
    }
  }
}

void TreeGrowerGroup::onDisable() {
  std::vector<TreeGrower*> all = fresh_;
  all.insert(all.end(), own_.begin(), own_.end());
  all.insert(all.end(), below_.begin(), below_.end());
  fresh_.clear();
  dropMembers();
  for (TreeGrower* g : all) g->group_ = nullptr;
  // Switched off or destroyed with its object: the members below go with it, and join again when they
  // come back. Only this group going, the members find another.
  if (!object().activeInHierarchy() || object().isDestroyed()) return;
  for (TreeGrower* g : all)
    if (g->onEnableRan() && !g->isDestroyed()) g->join();
}

}  // namespace zephlan
