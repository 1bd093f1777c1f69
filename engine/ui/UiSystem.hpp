#pragma once
// Lays out the active canvases and delivers pointer events, once per frame in the world's
// beginFrame (step 1), after the input devices: install it after the Input system so this frame's
// mouse position and buttons are in. When the frame's pointer events reach no widget (no pointer yet,
// or a locked one, and nothing hovered or held), the layout is owed rather than made: the first read of
// a rect, a scale, the draw list or a hit test makes it then (a headless run, where nobody reads them,
// lays nothing out; the painter lays out anew before drawing anyway). Hit testing uses the laid-out rects, topmost
// widget first, and reads only the Input service, so input scripts press widgets headless exactly as a mouse does.
// Rects are hit as laid out: an object's z rotation turns only its drawing.
// While the pointer is on a widget (or holds a press that began on one) it sets
// Input::setPointerOverUi(true) so flight controls ignore it.
//
// Events go to every PointerHandler component on the receiving object: enter and exit to each object
// from the hit widget's object up to its canvas as the pointer comes and goes; down, drag, up and
// click (left button) to the nearest object up that chain with a PointerHandler. Switched-off objects
// get no calls: an exit or up that falls due while an object is off is delivered when it is on again,
// so a hidden brake slider does not keep its "selected" state forever.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/scene/World.hpp"
#include "engine/ui/PointerHandler.hpp"
#include "engine/ui/ScreenRect.hpp"

namespace zl {

class Canvas;
class Input;
class Widget;

class UiSystem : public WorldSystem {
 public:
  explicit UiSystem(World& world);
  ~UiSystem() override;

  void beginFrame(World& world) override;  // layout, then pointer events
  void sceneUnloaded(World& world) override;

  // Screen size used when the world has no Input service (Input::screenSize() otherwise).
  void setScreenSize(Vec2 size) { fallbackScreen_ = size; }
  Vec2 screenSize() const;

  void layout();         // recomputes every rect (the painter calls it again before drawing)
  void settle() const {  // makes an owed layout: every read of the rects comes through here first
    if (layoutOwed_) const_cast<UiSystem*>(this)->layout();
  }
  void dispatchPointer();  // pointer events from the Input service's state this frame

  // Widgets of active canvases in drawing order (back to front), from the last layout; valid until
  // the end of the frame (destroyed widgets leave it at the next layout).
  const std::vector<Widget*>& drawList() const {
    settle();
    return drawList_;
  }
  Widget* widgetAt(Vec2 screenPoint) const;  // topmost raycast target under the point, or null
  Object* hoveredObject() const;             // the object of the widget under the pointer
  bool pointerOverUi() const { return pointerOverUi_; }
  uint64_t layoutStamp() const { return stamp_; }  // counts layouts made (an owed one counts once made)

  // Called by Canvas when it is switched on and off.
  void addCanvas(Canvas* c);
  void removeCanvas(Canvas* c);

 private:
  void layoutTree(Object& o, const ScreenRect& parent, float scale, bool isRoot);
  void send(Object* o, void (PointerHandler::*fn)(const PointerEvent&), const PointerEvent& e);
  Object* handlerFor(Object* hit) const;  // nearest object up from `hit` with a PointerHandler

  World& world_;
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Widget*> drawList_;
  // Per component class: whether it is a UiRect or a Widget (both derive from Component alone).
  struct Role {
    const std::type_info* type = nullptr;  // null: a free slot
    bool rect = false, widget = false;
  };
  static constexpr size_t kRoleSlots = 64;  // open addressing by the class's type_info
  std::array<Role, kRoleSlots> roles_{};
  Role spareRole_;  // for a class past the table's room
  const Role& roleOf(Component& c);
  Vec2 fallbackScreen_{1280, 720};
  uint64_t stamp_ = 0;
  bool layoutOwed_ = false;  // this frame's layout is not made yet: the first read makes it
  // Pointer state between frames.
  std::vector<ObjectRef> hovered_;      // hit object and its ancestors up to the canvas
  std::vector<ObjectRef> pendingExit_;  // left while switched off: exit when on again
  ObjectRef pressed_;                   // where the held left press began
  std::vector<ObjectRef> pendingUp_;    // released while switched off: up when on again
  Vec2 pressPosition_{0, 0};
  Vec2 lastPointer_{0, 0};
  bool pointerOverUi_ = false;
  bool pointerSeen_ = false;  // the pointer has moved or pressed since the start
};

// Creates the UI system for `world`, adds it to the frame and as the UiSystem service. Keep the
// result alive as long as the world runs; destroying it takes it out again.
[[nodiscard]] std::unique_ptr<UiSystem> installUi(World& world);

}  // namespace zl
