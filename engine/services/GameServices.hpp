#pragma once
// The phone platform's game-services sign-in, as the system sees it. This machine has no such service;
// EmulatedGameServices stands in for it (World service: world.service<GameServices>()).
#include <functional>
#include <string>

namespace zl {

// The client configuration a sign-in is initialised with; the defaults ask for the player's profile only.
struct GameServicesClientConfig {
  bool requestEmail = false;
  bool requestServerAuthCode = false;
};

class GameServices {
 public:
  virtual ~GameServices() = default;
  virtual void initialize(const GameServicesClientConfig& config) = 0;
  virtual void activate() = 0;  // make it the active social platform
  // Asks the local player to sign in. Returns at once; `onResult(success)` is called on the main thread
  // in a later frame. Throws std::runtime_error when the request itself cannot be made.
  virtual void authenticate(std::function<void(bool)> onResult) = 0;
  virtual bool isAuthenticated() const = 0;
  virtual std::string localUserName() const = 0;  // empty until signed in
  virtual std::string localUserId() const = 0;
};

}  // namespace zl
