#pragma once
// The UI widgets in one include, and their registration for scene data.
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventTrigger.hpp"
#include "engine/ui/Panel.hpp"
#include "engine/ui/PointerHandler.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"
#include "engine/ui/UiImage.hpp"
#include "engine/ui/UiPicture.hpp"
#include "engine/ui/UiRect.hpp"
#include "engine/ui/UiSystem.hpp"

namespace zl {

// Registers UiRect, Canvas, Panel, Text, Image, Slider, Toggle, Button and EventTrigger (idempotent).
void registerUiTypes();

}  // namespace zl
