#pragma once
// Repeating timers and waiting tasks, each tied to an owner that stops them when it goes away.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/Task.hpp"

namespace zl {

class Scheduler {
 public:
  using Alive = std::function<bool()>;  // false once the owner is gone; its timers and tasks are dropped
  using ErrorSink = std::function<void(const std::string&)>;

  // Calls fn after `delay` seconds, then every `period` seconds (period <= 0: once) until cancelled.
  uint64_t addTimer(Alive owner, std::function<void()> fn, double delay, double period);
  void cancelTimer(uint64_t id);
  bool timerActive(uint64_t id) const;

  // Runs the task up to its first wait at once, then resumes it as it asks.
  uint64_t startTask(Alive owner, Task task);
  void stopTask(uint64_t id);
  bool taskRunning(uint64_t id) const;
  size_t taskCount() const { return tasks_.size(); }

  void beginFrame() { ++frame_; }             // step 1: a task suspended this frame resumes from the next
  void runFrameTasks(double now, double dt);  // step 6: tasks waiting a frame, a time or a condition
  void runTimers(double now);                 // step 6: repeating timers that are due
  void runEndOfFrameTasks();                  // step 9
  void clear();

  void setErrorSink(ErrorSink sink) { errors_ = std::move(sink); }

 private:
  struct Timer {
    uint64_t id;
    Alive owner;
    std::function<void()> fn;
    double next, period;
    bool cancelled = false;
    double startedAt = -1;
  };
  struct Running {
    uint64_t id;
    Alive owner;
    Task task;
    bool stopped = false;
    uint64_t lastFrame = 0;
  };
  void step(Running& r);
  void sweep();

  std::vector<Timer> timers_;
  std::vector<std::unique_ptr<Running>> tasks_;
  uint64_t nextId_ = 1;
  double now_ = 0;
  uint64_t frame_ = 0;
  ErrorSink errors_;
};

}  // namespace zl
