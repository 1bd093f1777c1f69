/*
 * Checks that failed reference checks are gathered into a single warning in the order they were
 * made, and that warn() stays silent when nothing is missing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MissingReferences.hpp"
#include "engine/loop/Log.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {
namespace {

TEST(MissingReferences, OneWarningNamesEveryMissingReferenceAndNoneWhenAllAreSet) {
  World world;
  auto* hub = world.createObject("Hub")->addComponent<Component>();
  std::vector<std::string> warnings;
  Log::setObserver([&](LogLevel level, const std::string& m) {
    if (level == LogLevel::Warning) warnings.push_back(m);
  });
  MissingReferences need;
  need(true, "canvas_Menu");
  need(false, "text_Speed");
  need(false, "text_Wind");
  need.warn("MainMenuController", *hub);
  MissingReferences all;
  all(true, "text_Speed");
  all.warn("MainMenuController", *hub);
  // The observer captures a local vector by reference, so it must be removed before the test
  // returns.
  Log::setObserver(nullptr);
  EXPECT_EQ(warnings, std::vector<std::string>{"MainMenuController on 'Hub' has no text_Speed, text_Wind"});
}

}  // namespace
}  // namespace zephlan
