#pragma once
// A video ad service that behaves like the phone's: it reports itself initialised a moment after it is
// asked, then shows a real full-screen interstitial (AdInterstitial) for a set time, closable after a
// skip time. With no ad ready when asked, nothing is shown.
#include <string>

#include "engine/scene/Ref.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/AdService.hpp"

namespace zl {

class AdInterstitial;

class EmulatedAdService : public AdService, public WorldSystem {
 public:
  double initSeconds = 0.5;  // frame time from initialise to initialised
  float adSeconds = 5;       // how long an ad plays
  float skipAfterSeconds = 2;

  ~EmulatedAdService() override;

  void initialize(const std::string& gameId, bool testMode) override;
  bool isInitialized() const override { return initialized_; }
  void show() override;
  bool isShowing() const override;

  const std::string& gameId() const { return gameId_; }
  bool testMode() const { return testMode_; }
  int adsShown() const { return shown_; }
  AdInterstitial* current() const;

  void beginFrame(World& world) override;
  void attach(World& world);  // service and frame system of `world` until destroyed

 private:
  World* world_ = nullptr;
  std::string gameId_;
  bool testMode_ = false, initializing_ = false, initialized_ = false;
  double wait_ = 0;
  int shown_ = 0;
  Ref<AdInterstitial> ad_;
};

}  // namespace zl
