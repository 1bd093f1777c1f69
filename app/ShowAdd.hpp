#pragma once
// The loading screen's video ad: in a Google Play build one full-screen ad is requested a set time after
// the screen starts, and `isShowing` tells the loading screen to hold the flight back while it plays.
// A build without the ad service reports no ad.
#include <string>

#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class GlobalVariables;

class ShowAdd : public Component {
 public:
  ShowAdd();

  bool store_GooglePlay = false;
  bool testMode = false;
  bool hasShown = false;
  float timeToShowAdd = 0;
  bool isShowing = false;
  bool hasInitialized = false;
  ObjectRef globalVariables;
  Ref<GlobalVariables> globalVariablesScript;

  void onStart() override;
  void onUpdate() override;
  const std::string& gameId() const { return googlePlay_GameId; }

  static void reflect(TypeBuilder<ShowAdd>& t);

 private:
  std::string googlePlay_GameId;  // the ad service's id of this application; the "adGameId" setting wins
};

}  // namespace zephlan
