#pragma once
// The loading screen ("LevelLoader"): waits `waitTime` and for any ad to close, then loads the flight scene
// in the background with a progress bar and "Loading: N%", and lets it take over only while no ad shows.
#include <memory>

#include "core/Zephlan.hpp"
#include "engine/loop/Task.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Text;
class UiImage;
struct SceneLoadOperation;
}  // namespace zl

namespace zephlan {

class ShowAdd;

class LoadScene : public Component {
 public:
  static constexpr const char* kFlightScene = "Map_SunValley";

  Ref<UiImage> loadingBar;
  float waitTime = 0;  // seconds still to wait; counted down every frame
  bool hasTriggeredLoading = false;
  Ref<Text> text_LoadingPercent;
  Ref<Component> Upload_LoadingStatScript;  // the loading record's sender; it runs by itself
  Ref<ShowAdd> showAddScript;
  bool ad_IsShowing = false;
  bool ad_hasInitialized = false;
  float loadingPercent = 0;
  std::shared_ptr<SceneLoadOperation> asyncLoad;  // the background load, once started

  void onStart() override;
  void onUpdate() override;

  static void reflect(TypeBuilder<LoadScene>& t);

 private:
  Task loadLevel();
};

}  // namespace zephlan
