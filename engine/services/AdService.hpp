#pragma once
// The phone platform's video ad service, as the system sees it. This machine has none; EmulatedAdService
// stands in for it (World service: world.service<AdService>()).
#include <string>

namespace zl {

class AdService {
 public:
  virtual ~AdService() = default;
  virtual void initialize(const std::string& gameId, bool testMode) = 0;
  virtual bool isInitialized() const = 0;
  // Shows one full-screen ad of the default placement. With no ad ready (not yet initialised, or one
  // already showing) nothing is shown and the request is not kept.
  virtual void show() = 0;
  virtual bool isShowing() const = 0;
};

}  // namespace zl
