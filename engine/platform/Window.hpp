#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context (libepoxy), resizable, high-DPI aware,
// F11 toggles full screen. Vsync is off; the runner paces frames. Throws PlatformError when no
// display or no suitable OpenGL can be had.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/Image.hpp"

union SDL_Event;
struct SDL_Window;

namespace zl {

class Overlay;

struct WindowSettings {
  std::string title = "Zephlan";
  int width = 1280, height = 720;  // in screen units (the drawable may have more pixels on high-DPI screens)
  bool resizable = true;
  bool fullscreen = false;
  bool hidden = false;  // tests and benchmarks: no window on the desktop
};

class Window {
 public:
  using EventListener = std::function<void(const SDL_Event&)>;

  explicit Window(const WindowSettings& settings = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  static bool displayAvailable();  // a display can be opened (tests skip without one)

  // Handles every waiting event: the overlay sees it first; the listeners get it unless the overlay
  // took it (releases of keys and buttons always reach them, so nothing stays held). Returns false
  // once the window was asked to close.
  bool pumpEvents();
  void swap();
  // Hands the frame drawn so far to the rasteriser without waiting for it; waitDrawn then waits, at most
  // until `until`, for that work to be done (true when it is, or when nothing was flushed since the
  // last swap).
  void flush();
  bool waitDrawn(std::chrono::steady_clock::time_point until);

  // Calls init at once, shutdown when replaced or when the window closes; the overlay must outlive
  // the window or be taken off first with setOverlay(nullptr).
  void setOverlay(Overlay* overlay);
  Overlay* overlay() const { return overlay_; }
  int addEventListener(EventListener fn);  // returns an id for removeEventListener
  void removeEventListener(int id);
  void addBeforeEventsListener(std::function<void()> fn);  // runs at the start of each pumpEvents

  bool closeRequested() const { return closeRequested_; }
  void requestClose() { closeRequested_ = true; }
  void setFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  void toggleFullscreen() { setFullscreen(!fullscreen_); }
  void setSize(int width, int height);
  int drawableWidth() const;  // pixels
  int drawableHeight() const;
  bool screenshotRequested();  // F12 was pressed since the last call

  Image readPixels() const;  // the back buffer as drawn so far this frame
  SDL_Window* sdlWindow() const { return window_; }
  void* glContext() const { return context_; }

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  Overlay* overlay_ = nullptr;
  std::vector<std::pair<int, EventListener>> listeners_;
  std::vector<std::function<void()>> beforeEvents_;
  int nextListener_ = 1;
  bool closeRequested_ = false;
  bool fullscreen_ = false;
  bool screenshot_ = false;
  void* drawn_ = nullptr;  // the GL fence after the last flush
};

}  // namespace zl
