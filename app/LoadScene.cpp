/*
 * Holds the player on a progress display until the flight scene may take over. onUpdate refreshes
 * the ad flags each frame and, once the wait is over, starts loadLevel a single time. That task
 * then runs alongside onUpdate and reads the ad flag it keeps current.
 */
#include "app/LoadScene.hpp"

#include "app/ShowAdd.hpp"
#include "engine/math/NumberText.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiImage.hpp"

namespace zephlan {

void LoadScene::onStart() {
  if (UiImage* bar = loadingBar.get()) bar->fillAmount = 0;
  if (Text* t = text_LoadingPercent.get()) t->text = "Loading...";
}

void LoadScene::onUpdate() {
  ShowAdd* ad = showAddScript.get();
  ad_IsShowing = ad && ad->isShowing;
  ad_hasInitialized = ad && ad->hasInitialized;
  // The test includes zero, so even a waitTime of 0 costs one frame: with a 0.02 s frame it drops
  // to -0.02, and the next frame starts the load if no ad is showing.
  if (waitTime >= 0 || ad_IsShowing) {
    waitTime -= world().time.dt();
    return;
  }
  if (!hasTriggeredLoading) {
    hasTriggeredLoading = true;
    world().startTask(*this, loadLevel());
  }
}

Task LoadScene::loadLevel() {
  asyncLoad = world().loadSceneAsync(kFlightScene);
  asyncLoad->allowSceneActivation = false;
  while (true) {
    float progress = asyncLoad->progress;
    // Tested before isDone, so a load that reached 1 ends quietly and isDone below that means
    // failure.
    if (progress >= 1) co_return;
    if (asyncLoad->isDone) {
      // The flight scene could not be built (the log has why): say so rather than show a stalled bar.
      if (Text* t = text_LoadingPercent.get()) t->text = "Loading failed: " + asyncLoad->error;
      co_return;
    }
    // Halves round to the even number: a progress of 0.125 is 12.5 and shows as "12%".
    if (Text* t = text_LoadingPercent.get())
      t->text = "Loading: " + std::to_string(static_cast<long long>(roundHalfEven(progress * 100.0))) + "%";
    if (UiImage* bar = loadingBar.get()) bar->fillAmount = progress;
    loadingPercent = progress * 100;
    if (progress >= 0.9f && !ad_IsShowing) asyncLoad->allowSceneActivation = true;
    co_await endOfFrame();
  }
}

void LoadScene::reflect(TypeBuilder<LoadScene>& t) {
  t.field("loadingBar", &LoadScene::loadingBar)
      .field("waitTime", &LoadScene::waitTime)
      .field("hasTriggeredLoading", &LoadScene::hasTriggeredLoading)
      .field("text_LoadingPercent", &LoadScene::text_LoadingPercent)
      .field("Upload_LoadingStatScript", &LoadScene::Upload_LoadingStatScript)
      .field("showAddScript", &LoadScene::showAddScript)
      .field("ad_IsShowing", &LoadScene::ad_IsShowing)
      .field("ad_hasInitialized", &LoadScene::ad_hasInitialized)
      .field("loadingPercent", &LoadScene::loadingPercent);
}

}  // namespace zephlan
