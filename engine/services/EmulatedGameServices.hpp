#pragma once
// Game-services sign-in that behaves like the phone's: the answer comes a moment later, and whether it
// succeeds, fails or the request errors is chosen by a setting, so every path of a sign-in runs here.
#include <functional>
#include <string>

#include "engine/scene/World.hpp"
#include "engine/services/GameServices.hpp"

namespace zl {

class EmulatedGameServices : public GameServices, public WorldSystem {
 public:
  enum class Outcome { Success, Failure, RequestError };
  // "success", "failure" or "error"; anything else is std::invalid_argument.
  static Outcome outcomeFromText(const std::string& text);

  Outcome outcome = Outcome::Success;
  double answerDelaySeconds = 1.0;  // frame time from the request to the answer
  std::string playerName = "Emulated Pilot";
  std::string playerId = "g04217351";

  ~EmulatedGameServices() override;

  void initialize(const GameServicesClientConfig& config) override;
  void activate() override;
  void authenticate(std::function<void(bool)> onResult) override;
  bool isAuthenticated() const override { return signedIn_; }
  std::string localUserName() const override { return signedIn_ ? playerName : std::string(); }
  std::string localUserId() const override { return signedIn_ ? playerId : std::string(); }

  bool initialized() const { return initialized_; }
  bool active() const { return active_; }
  int requests() const { return requests_; }

  void beginFrame(World& world) override;  // delivers a due answer
  void attach(World& world);               // service and frame system of `world` until destroyed

 private:
  World* world_ = nullptr;
  bool initialized_ = false, active_ = false, signedIn_ = false;
  int requests_ = 0;
  std::function<void(bool)> pending_;
  double wait_ = 0;
};

}  // namespace zl
