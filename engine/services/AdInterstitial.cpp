/*
 * Plays a timed full-screen ad as one component on a root object, with the ad's widgets as
 * children. create builds that tree and gives the component refs to the countdown, bar and button;
 * onUpdate then adds up frame time and refreshes them from it. The ad ends when its time runs out
 * or through close, reached by the button or Escape. Either way `closed` is set and the root
 * destroyed, so the flag keeps a second ending from destroying it again.
 */
#include "engine/services/AdInterstitial.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Panel.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiImage.hpp"
#include "engine/ui/UiRect.hpp"

namespace zl {

namespace {

UiRect* place(Object* o, Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 size, Vec2 pivot) {
  auto* r = o->addComponent<UiRect>();
  r->anchorMin = anchorMin;
  r->anchorMax = anchorMax;
  r->position = position;
  r->size = size;
  r->pivot = pivot;
  return r;
}

Text* label(World& w, Object* parent, const char* name, Vec2 position, Vec2 size, float font, std::string text) {
  Object* o = w.createObject(name, parent);
  place(o, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size, {0.5f, 0.5f});
  auto* t = o->addComponent<Text>();
  t->text = std::move(text);
  t->fontSize = font;
  t->alignment = "MiddleCenter";
  return t;
}

}  // namespace

void AdInterstitial::onUpdate() {
  if (closed) return;
  elapsed += static_cast<float>(world().time.deltaTime);
  // Held at zero, because the last frame can carry elapsed past duration.
  float left = std::max(0.0f, duration - elapsed);
  // With a duration of 5, an elapsed of 2 fills 0.4 of the bar; a duration of zero shows it full
  // instead of dividing by zero.
  if (auto* bar = progressBar.get()) bar->fillAmount = duration > 0 ? std::min(1.0f, elapsed / duration) : 1;
  bool canSkip = elapsed >= skipAfter;
  if (auto* b = closeButton.get()) b->interactable = canSkip;
  if (auto* t = countdownText.get()) {
    // Rounded up, so 2.3 s left reads as 3 and 0 appears only when the time is used up.
    int secs = static_cast<int>(std::ceil(left));
    t->text =
        canSkip ? "Close the ad or wait " + std::to_string(secs) + " s" : "Ad closes in " + std::to_string(secs) + " s";
  }
  // Escape works like the phone's back button: it closes the ad once it may be skipped.
  if (auto* in = world().service<Input>(); in && in->getKeyDown(Key::Escape)) close();
  // Tested again because Escape just above may have closed the ad in this same frame.
  if (!closed && elapsed >= duration) {
    closed = true;
    world().destroy(&object());
  }
}

void AdInterstitial::close() {
  // The skip time is checked here as well as on the button, since Escape and the reflected
  // operation get here without passing the button's interactable test.
  if (closed || elapsed < skipAfter) return;
  closed = true;
  world().destroy(&object());
}

AdInterstitial* AdInterstitial::create(World& w, float duration, float skipAfter, bool testMode) {
  Object* root = w.createObject("AdInterstitial");
  auto* canvas = root->addComponent<Canvas>();
  canvas->sortOrder = 1000;  // above every scene canvas
  // An opaque backdrop that takes every pointer event, so nothing behind it can be pressed.
  Object* back = w.createObject("Backdrop", root);
  place(back, {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
  auto* bg = back->addComponent<Panel>();
  bg->color = {0.02f, 0.03f, 0.05f, 1};

  Object* screen = w.createObject("Video", root);
  place(screen, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {760, 380}, {0.5f, 0.5f});
  auto* video = screen->addComponent<Panel>();
  video->color = {0.12f, 0.32f, 0.62f, 1};
  video->cornerRadius = 10;
  video->borderColor = {1, 1, 1, 0.5f};
  video->borderWidth = 2;
  label(w, screen, "Headline", {0, 60}, {720, 70}, 46, "Fly further. Fly Zephlan.");
  label(w, screen, "Tagline", {0, -20}, {720, 60}, 24, "An advertisement would play here");
  if (testMode) label(w, screen, "TestMode", {0, -80}, {720, 40}, 20, "Test ad");

  Object* barBack = w.createObject("ProgressBack", root);
  place(barBack, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -180}, {760, 10}, {0.5f, 0.5f});
  barBack->addComponent<UiImage>()->color = {1, 1, 1, 0.2f};
  Object* barObj = w.createObject("Progress", root);
  // Same place and size as ProgressBack, so at a fill of 1 the bar covers that strip exactly.
  place(barObj, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -180}, {760, 10}, {0.5f, 0.5f});
  auto* bar = barObj->addComponent<UiImage>();
  bar->color = {1, 0.75f, 0.2f, 1};
  bar->fillMethod = "Horizontal";
  bar->fillAmount = 0;

  label(w, root, "Advertisement", {0, 300}, {600, 40}, 22, "Advertisement");
  Text* countdown = label(w, root, "Countdown", {0, -220}, {600, 40}, 22, "");

  Object* closeObj = w.createObject("Close", root);
  place(closeObj, {1, 1}, {1, 1}, {-24, -24}, {150, 46}, {1, 1});
  auto* close = closeObj->addComponent<Button>();
  close->text = "Close  X";
  close->fontSize = 22;
  // Right before the first update too: a skip time of zero gives a button that works at once.
  close->interactable = skipAfter <= 0;

  // Added once the widgets exist, so their refs can be filled in straight away; onUpdate tests
  // each ref and keeps time without a widget that is gone.
  auto* ad = root->addComponent<AdInterstitial>();
  ad->duration = duration;
  ad->skipAfter = skipAfter;
  ad->countdownText = countdown->ref<Text>();
  ad->progressBar = bar->ref<UiImage>();
  ad->closeButton = close->ref<Button>();
  // Bound in code: the ad exists apart from any scene file, registered or not.
  static const OperationInfo closeOp{"close", OperationInfo::Arg::None,
                                     [](Component& c, const OpArg&) { static_cast<AdInterstitial&>(c).close(); }};
  // closeOp casts its component to AdInterstitial unchecked, so the target has to be this ad.
  close->onClick.target = ad->ref<Component>();
  // The binding keeps only a pointer, which is why closeOp is static: it must outlive this call.
  // Ads can share it because each binding names its own target.
  close->onClick.op = &closeOp;
  close->onClick.text = "AdInterstitial.close";
  return ad;
}

void AdInterstitial::reflect(TypeBuilder<AdInterstitial>& b) {
  b.field("duration", &AdInterstitial::duration)
      .field("skipAfter", &AdInterstitial::skipAfter)
      .field("elapsed", &AdInterstitial::elapsed)
      .field("closed", &AdInterstitial::closed)
      .field("countdownText", &AdInterstitial::countdownText)
      .field("progressBar", &AdInterstitial::progressBar)
      .field("closeButton", &AdInterstitial::closeButton)
      .op("close", &AdInterstitial::close);
}

void registerServiceTypes() {
  auto& r = TypeRegistry::instance();
  // A repeated call finds the type registered and adds nothing.
  if (!r.has<AdInterstitial>()) r.add<AdInterstitial>("AdInterstitial");
}

}  // namespace zl
