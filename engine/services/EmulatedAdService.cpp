/*
 * Emulates an ad service driven by frames: initialize starts a wait, beginFrame counts it down,
 * and from then on show can create an ad in the attached world. The ref to that ad tells whether
 * another may start.
 */
#include "engine/services/EmulatedAdService.hpp"

#include <algorithm>

#include "engine/loop/FrameClock.hpp"
#include "engine/loop/Log.hpp"
#include "engine/services/AdInterstitial.hpp"

namespace zl {

EmulatedAdService::~EmulatedAdService() {
  // Once attached, the world has to outlive this service, as it is still called here.
  if (world_) world_->detachService<AdService>(this);
}

void EmulatedAdService::attach(World& world) {
  world_ = &world;
  world.attachService<AdService>(this);
}

void EmulatedAdService::initialize(const std::string& gameId, bool testMode) {
  bool sevenDigits =
      gameId.size() == 7 && std::all_of(gameId.begin(), gameId.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!sevenDigits) Log::warning("ad service: game id '" + gameId + "' is not seven digits");
  gameId_ = gameId;
  testMode_ = testMode;
  // A repeated call updates the id and test mode but does not restart the wait.
  if (initialized_ || initializing_) return;
  initializing_ = true;
  wait_ = initSeconds;
}

void EmulatedAdService::beginFrame(World& world) {
  if (!initializing_) return;
  wait_ -= std::clamp(world.time.unscaledDeltaTime, 0.0, FrameClock::kMaxFrameTime);
  if (wait_ > 0) return;
  initializing_ = false;
  initialized_ = true;
}

void EmulatedAdService::show() {
  if (!world_ || !initialized_ || isShowing()) {
    Log::info("ad service: no ad ready to show");
    return;
  }
  ad_ = AdInterstitial::create(*world_, adSeconds, skipAfterSeconds, testMode_)->ref<AdInterstitial>();
  ++shown_;
}

AdInterstitial* EmulatedAdService::current() const { return ad_.get(); }

bool EmulatedAdService::isShowing() const {
  auto* ad = ad_.get();
  // A closed ad no longer counts, even while its ref still resolves.
  return ad && !ad->closed;
}

}  // namespace zl
