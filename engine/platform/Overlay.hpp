#pragma once
// Something drawn over the 3D frame by the window (the UI). The window owns SDL and the GL context;
// the overlay gets them once, sees every SDL event first, and draws after the scene each frame.
union SDL_Event;
struct SDL_Window;

namespace zl {

class World;

class Overlay {
 public:
  virtual ~Overlay() = default;
  virtual void init(SDL_Window* window, void* glContext) = 0;  // once, after the GL context exists
  virtual void shutdown() = 0;                                 // before the GL context goes away
  virtual bool handleEvent(const SDL_Event& e) = 0;            // true: the overlay took it (pointer on a widget)
  virtual void draw(World& world, int widthPx, int heightPx) = 0;
};

}  // namespace zl
