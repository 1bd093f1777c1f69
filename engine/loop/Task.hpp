/*
 * Lets a coroutine tell an outside driver when to continue it: co_await on a TaskAwaiter records
 * the kind of wait in the coroutine's promise and suspends, and the driver reads that promise to
 * decide when to call resume(). A Task is the single owner of its coroutine frame, so the promise
 * can be read only while that Task lives.
 */
#pragma once
// A waiting task: a coroutine the scheduler resumes each frame, at the end of a frame, or when what it
// waits on completes. Write `co_await nextFrame();`, `co_await endOfFrame();`, `co_await until(pred);`.
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace zl {

enum class TaskWait { NextFrame, EndOfFrame, Until, Seconds };

class Task {
 public:
  struct promise_type {
    TaskWait wait = TaskWait::NextFrame;
    std::function<bool()> until;
    double seconds = 0;  // for Seconds: time left
    std::exception_ptr error;

    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    // Creating a task runs none of its body; the first resume() does.
    std::suspend_always initial_suspend() noexcept { return {}; }
    // Staying suspended at the end keeps the frame, so done() and error can still be read until
    // Task destroys it.
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    // Kept rather than rethrown: resume() returns normally, and its caller has to look at error.
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : h_(h) {}
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { destroy(); }

  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return !h_ || h_.done(); }
  promise_type& promise() const { return h_.promise(); }
  void resume() {
    if (h_ && !h_.done()) h_.resume();
  }

 private:
  void destroy() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

struct TaskAwaiter {
  TaskWait wait;
  std::function<bool()> pred;
  double seconds = 0;
  // A condition that already holds continues at once, without suspending.
  bool await_ready() const noexcept { return wait == TaskWait::Until && pred && pred(); }
  void await_suspend(Task::Handle h) {
    auto& p = h.promise();
    p.wait = wait;
    p.until = std::move(pred);
    p.seconds = seconds;
  }
  void await_resume() const noexcept {}
};

inline TaskAwaiter nextFrame() { return {TaskWait::NextFrame, {}, 0}; }
inline TaskAwaiter endOfFrame() { return {TaskWait::EndOfFrame, {}, 0}; }
inline TaskAwaiter until(std::function<bool()> pred) { return {TaskWait::Until, std::move(pred), 0}; }
inline TaskAwaiter waitSeconds(double s) { return {TaskWait::Seconds, {}, s}; }

}  // namespace zl
