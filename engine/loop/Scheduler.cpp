/*
 * Runs timers and coroutine tasks from the frame loop. Timers and tasks draw ids from one counter,
 * and stopping either just marks it; the run passes remove marked entries at their end, so
 * callbacks may cancel or add entries while a pass walks the list by index. An owner that reports
 * itself dead ends its timer or task before the next call.
 */
#include "engine/loop/Scheduler.hpp"

#include <algorithm>

namespace zl {

uint64_t Scheduler::addTimer(Alive owner, std::function<void()> fn, double delay, double period) {
  uint64_t id = nextId_++;
  // Counted from the time of the latest run pass. A negative delay counts as 0, and a period of 0
  // or less means the timer fires once.
  timers_.push_back({id, std::move(owner), std::move(fn), now_ + std::max(0.0, delay), period});
  return id;
}

void Scheduler::cancelTimer(uint64_t id) {
  for (auto& t : timers_)
    if (t.id == id) t.cancelled = true;
}

bool Scheduler::timerActive(uint64_t id) const {
  for (auto& t : timers_)
    if (t.id == id) return !t.cancelled;
  return false;
}

uint64_t Scheduler::startTask(Alive owner, Task task) {
  uint64_t id = nextId_++;
  tasks_.push_back(std::make_unique<Running>(Running{id, std::move(owner), std::move(task)}));
  // Keep a raw pointer: running the task may start other tasks and grow the list.
  Running* r = tasks_.back().get();
  // Runs the task at once up to its first wait, so it may already be done when the id is returned.
  step(*r);
  return id;
}

void Scheduler::stopTask(uint64_t id) {
  for (auto& t : tasks_)
    if (t->id == id) t->stopped = true;
}

bool Scheduler::taskRunning(uint64_t id) const {
  for (auto& t : tasks_)
    if (t->id == id) return !t->stopped && !t->task.done();
  return false;
}

void Scheduler::step(Running& r) {
  if (r.stopped || r.task.done()) return;
  // Marks the task as run in this frame, so runFrameTasks doesn't resume it again before the next
  // one.
  r.lastFrame = frame_;
  r.task.resume();
  if (r.task.done()) {
    if (auto err = r.task.promise().error) {
      // The error is taken out of the promise and handed to errors_ as text; it ends this task but
      // not the pass.
      r.task.promise().error = nullptr;
      try {
        std::rethrow_exception(err);
      } catch (const std::exception& e) {
        if (errors_) errors_(std::string("task failed: ") + e.what());
      } catch (...) {
        if (errors_) errors_("task failed");
      }
    }
    r.stopped = true;
  }
}

void Scheduler::runFrameTasks(double now, double dt) {
  now_ = now;
  size_t n = tasks_.size();  // tasks started during this pass wait for the next frame
  for (size_t i = 0; i < n; ++i) {
    Running* r = tasks_[i].get();
    if (r->stopped || r->lastFrame >= frame_) continue;
    if (r->owner && !r->owner()) {
      r->stopped = true;
      continue;
    }
    auto& p = r->task.promise();
    bool due = false;
    switch (p.wait) {
      case TaskWait::NextFrame:
        due = true;
        break;
      case TaskWait::EndOfFrame:
        // Left for runEndOfFrameTasks.
        due = false;
        break;
      case TaskWait::Until:
        // A wait without a condition counts as met.
        due = !p.until || p.until();
        break;
      case TaskWait::Seconds:
        // Counts down by frame time: a wait of 0.05 with frames of 0.02 leaves 0.03, 0.01, then
        // -0.01, and resumes on the third pass.
        p.seconds -= dt;
        due = p.seconds <= 0;
        break;
    }
    if (due) step(*r);
  }
  sweep();
}

void Scheduler::runTimers(double now) {
  now_ = now;
  size_t n = timers_.size();
  for (size_t i = 0; i < n; ++i) {
    if (timers_[i].cancelled) continue;
    if (timers_[i].owner && !timers_[i].owner()) {
      timers_[i].cancelled = true;
      continue;
    }
    // The tolerance keeps rounding in the summed times from delaying a timer by a frame.
    if (now + 1e-9 < timers_[i].next) continue;
    // Fire at most once a frame; a long frame catches up over the following frames.
    auto fn = timers_[i].fn;  // the call may add timers and move the vector
    // The timer is moved on or cancelled before the call, so a cancel made inside the callback
    // sticks. Adding the period to the due time, not to now, avoids drift: due at 1.0 with period
    // 0.1 and run at 1.35, it is next due at 1.1.
    double period = timers_[i].period;
    if (period > 0)
      timers_[i].next += period;
    else
      timers_[i].cancelled = true;
    fn();
  }
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.cancelled; }),
                timers_.end());
}

void Scheduler::runEndOfFrameTasks() {
  size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    Running* r = tasks_[i].get();
    // lastFrame isn't checked here, so a task resumed earlier in the frame can still finish its
    // end-of-frame wait in the same frame.
    if (r->stopped || r->task.promise().wait != TaskWait::EndOfFrame) continue;
    if (r->owner && !r->owner()) {
      r->stopped = true;
      continue;
    }
    step(*r);
  }
  sweep();
}

void Scheduler::sweep() {
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const auto& r) { return r->stopped; }), tasks_.end());
}

void Scheduler::clear() {
  timers_.clear();
  tasks_.clear();
}

}  // namespace zl
