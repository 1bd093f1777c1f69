#pragma once
// The emulated ad on screen: a full-screen canvas that plays for a set time and can be closed with its
// button once the skip time has passed. Built in code by EmulatedAdService.
#include <string>

#include "engine/scene/Component.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class Text;
class UiImage;
class Button;

class AdInterstitial : public Component {
 public:
  float duration = 5;   // seconds the ad plays before it closes by itself
  float skipAfter = 2;  // seconds before the close button works
  float elapsed = 0;    // frame time shown so far
  bool closed = false;
  Ref<Text> countdownText;   // "Ad closes in 3 s" / "Close the ad or wait 3 s"
  Ref<UiImage> progressBar;  // the video's progress
  Ref<Button> closeButton;

  void onUpdate() override;
  void close();  // bound to the close button; does nothing before the skip time

  // Makes the whole ad under a new root object of `world`'s scene.
  static AdInterstitial* create(World& world, float duration, float skipAfter, bool testMode);
  static void reflect(TypeBuilder<AdInterstitial>& b);
};

void registerServiceTypes();  // the services library's components

}  // namespace zl
