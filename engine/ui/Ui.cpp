/*
 * Registers the UI component types under the names scene data uses for them.
 */
#include "engine/ui/Ui.hpp"

namespace zl {

void registerUiTypes() {
  auto& r = TypeRegistry::instance();
  // UiRect is added first and stands for the whole set.
  if (r.has<UiRect>()) return;
  r.add<UiRect>("UiRect");
  r.add<Canvas>("Canvas");
  r.add<Panel>("Panel");
  r.add<Text>("Text");
  r.add<UiImage>("Image");
  r.add<UiPicture>("Picture");
  r.add<Slider>("Slider");
  r.add<Toggle>("Toggle");
  r.add<Button>("Button");
  r.add<EventTrigger>("EventTrigger");
}

}  // namespace zl
