#include "app/ShowAdd.hpp"

#include "core/GlobalVariables.hpp"
#include "engine/loop/Config.hpp"
#include "engine/loop/Log.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/AdService.hpp"

namespace zephlan {

ShowAdd::ShowAdd() : googlePlay_GameId("3817265") {}

void ShowAdd::onStart() {
  if (Object* gv = world().findWithTag("globalVariables")) {
    globalVariables = gv->ref();
    if (auto* s = gv->getComponent<GlobalVariables>()) {
      globalVariablesScript = s->ref<GlobalVariables>();
      store_GooglePlay = s->store_GooglePlay;
    }
  }
  if (auto* config = world().service<Config>(); config && config->has("adGameId"))
    googlePlay_GameId = config->get("adGameId");
  // Held back from the first frame, before the ad service has said anything.
  isShowing = true;
  auto* ads = world().service<AdService>();
  if (store_GooglePlay && ads) {
    ads->initialize(googlePlay_GameId, testMode);
  } else {
    // No ad service in this build (or none on this machine): no ad will ever come, so none is reported;
    // otherwise the loading screen would wait for it for ever.
    if (store_GooglePlay) Log::warning("ShowAdd: no ad service; loading goes on without an ad");
    store_GooglePlay = false;
    isShowing = false;
    hasInitialized = true;
  }
}

void ShowAdd::onUpdate() {
  if (!store_GooglePlay) return;
  auto* ads = world().service<AdService>();
  timeToShowAdd -= world().time.dt();
  if (timeToShowAdd <= 0 && !hasShown) {
    ads->show();
    hasShown = true;
  }
  isShowing = ads->isShowing();
  hasInitialized = ads->isInitialized();
}

void ShowAdd::reflect(TypeBuilder<ShowAdd>& t) {
  t.field("store_GooglePlay", &ShowAdd::store_GooglePlay)
      .field("testMode", &ShowAdd::testMode)
      .field("hasShown", &ShowAdd::hasShown)
      .field("timeToShowAdd", &ShowAdd::timeToShowAdd)
      .field("isShowing", &ShowAdd::isShowing)
      .field("hasInitialized", &ShowAdd::hasInitialized);
}

}  // namespace zephlan
