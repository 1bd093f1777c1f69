/*
 * Runs coroutine tasks and repeating timers in a World and records the frame numbers at which they
 * wake. Both are started on behalf of an owner component and move on only as world.frame is
 * called, so each test starts them, steps the frames by hand and compares the record with the
 * expected list.
 */
#include <gtest/gtest.h>

#include "tests/engine/scene/TestComponents.hpp"

using namespace zl;
using namespace zltest;

namespace {
struct Owner : Component {};

// The log and the world are held by reference across the waits, so both must outlive the task.
Task steps(std::vector<std::string>& log, World& w) {
  log.push_back("begin@" + std::to_string(w.time.frameCount));
  co_await nextFrame();
  log.push_back("next@" + std::to_string(w.time.frameCount));
  co_await endOfFrame();
  log.push_back("end@" + std::to_string(w.time.frameCount));
  co_await until([&w] { return w.time.frameCount >= 6; });
  log.push_back("until@" + std::to_string(w.time.frameCount));
}
}  // namespace

TEST(Tasks, ResumeAtTheFramesTheyWaitFor) {
  World world;
  auto* owner = world.createObject("o")->addComponent<Owner>();
  std::vector<std::string> log;
  world.frame(0.02);  // frame 1
  // The task runs up to its first co_await inside startTask, which is why "begin" is logged before
  // another frame.
  world.startTask(*owner, steps(log, world));
  EXPECT_EQ(log, (std::vector<std::string>{"begin@1"}));
  for (int i = 0; i < 8; ++i) world.frame(0.02);
  // The end-of-frame wait finishes within the frame that began it, so "next" and "end" share frame
  // 2.
  EXPECT_EQ(log, (std::vector<std::string>{"begin@1", "next@2", "end@2", "until@6"}));
}

TEST(Tasks, DestroyingTheOwnerStopsItsTasksAndTimers) {
  World world;
  Object* o = world.createObject("o");
  auto* owner = o->addComponent<Owner>();
  std::vector<std::string> log;
  int fired = 0;
  world.startTask(*owner, steps(log, world));
  world.invokeRepeating(
      *owner, [&] { ++fired; }, 0, 0.02);
  world.destroy(o);  // removed at the end of the next frame, which still runs its task and timer
  for (int i = 0; i < 8; ++i) world.frame(0.02);
  EXPECT_EQ(log, (std::vector<std::string>{"begin@0", "next@1", "end@1"}));
  // The period equals the frame step, so a timer that outlived its owner would have fired again in
  // the later frames.
  EXPECT_EQ(fired, 1);
}

TEST(Timers, DelayThenPeriodUntilCancelled) {
  World world;
  auto* owner = world.createObject("o")->addComponent<Owner>();
  std::vector<uint64_t> frames;
  uint64_t id = world.invokeRepeating(
      *owner, [&] { frames.push_back(world.time.frameCount); }, 0.1, 0.2);
  for (int i = 0; i < 30; ++i) {
    world.frame(0.05);  // time after frame n is 0.05 n
    // The next firing would be due at 1.1, in frame 22, so frames 22, 26 and 30 must stay out of
    // the list.
    if (world.time.frameCount == 20) world.cancelInvoke(id);
  }
  // Due at 0.1, 0.3, 0.5, 0.7, 0.9: frames 2, 6, 10, 14, 18; cancelled at frame 20.
  EXPECT_EQ(frames, (std::vector<uint64_t>{2, 6, 10, 14, 18}));
}
