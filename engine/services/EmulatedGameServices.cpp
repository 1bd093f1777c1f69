/*
 * Emulates a sign-in with a delayed answer. After initialize and activate, authenticate stores the
 * callback and beginFrame calls it when the wait is over; a request error is thrown at once
 * instead.
 */
#include "engine/services/EmulatedGameServices.hpp"

#include <algorithm>
#include <stdexcept>

#include "engine/loop/FrameClock.hpp"

namespace zl {

EmulatedGameServices::Outcome EmulatedGameServices::outcomeFromText(const std::string& t) {
  if (t == "success") return Outcome::Success;
  if (t == "failure") return Outcome::Failure;
  if (t == "error") return Outcome::RequestError;
  throw std::invalid_argument("sign-in outcome is success, failure or error, not '" + t + "'");
}

EmulatedGameServices::~EmulatedGameServices() {
  if (world_) world_->detachService<GameServices>(this);
}

void EmulatedGameServices::attach(World& world) {
  world_ = &world;
  world.attachService<GameServices>(this);
}

void EmulatedGameServices::initialize(const GameServicesClientConfig&) { initialized_ = true; }

void EmulatedGameServices::activate() { active_ = true; }

void EmulatedGameServices::authenticate(std::function<void(bool)> onResult) {
  // Counted before the checks, so requests that throw are included.
  ++requests_;
  if (!initialized_ || !active_) throw std::runtime_error("the game services platform is not initialised and active");
  if (outcome == Outcome::RequestError)
    throw std::runtime_error("SIGN_IN_REQUEST_FAILED: the game services could not be reached (emulated)");
  // One request is held at a time: a new one replaces the callback and restarts the wait.
  pending_ = std::move(onResult);
  wait_ = answerDelaySeconds;
}

void EmulatedGameServices::beginFrame(World& world) {
  if (!pending_) return;
  // The frame time of the frame just finished, capped like the loop caps it.
  wait_ -= std::clamp(world.time.unscaledDeltaTime, 0.0, FrameClock::kMaxFrameTime);
  if (wait_ > 0) return;
  auto done = std::move(pending_);
  // Cleared before the call, so the callback may ask to sign in again without its new request
  // being wiped.
  pending_ = nullptr;
  // The outcome is read when the answer falls due, and stored first so the callback sees the new
  // state.
  signedIn_ = outcome == Outcome::Success;
  done(signedIn_);
}

}  // namespace zl
