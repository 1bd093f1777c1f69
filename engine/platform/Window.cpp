/*
 * Opens an SDL window with an OpenGL 3.3 core context, hands its events out and presents or reads
 * back its frames. The constructor takes the video subsystem, the window and the context in that
 * order, and the destructor gives them back in reverse, after the overlay. Input goes to the
 * overlay first, then to the window's own keys, then to the listeners. flush() leaves a fence in
 * drawn_, which waitDrawn() waits on and swap() drops.
 */
#include "engine/platform/Window.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/platform/Overlay.hpp"
#include "engine/platform/PlatformError.hpp"

namespace zl {

namespace {

const char* kHint = " Run with --headless to simulate without a window.";

// Callers release what they hold before this: a constructor that throws gets no destructor call.
[[noreturn]] void fail(const std::string& what) {
  throw PlatformError("cannot open the window: " + what + "." + kHint);
}

// Events the listeners get even when the overlay took them. A key or button pressed before the
// overlay took over would otherwise seem held for ever.
bool isRelease(const SDL_Event& e) {
  return e.type == SDL_KEYUP || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_CONTROLLERBUTTONUP ||
         e.type == SDL_FINGERUP || e.type == SDL_WINDOWEVENT || e.type == SDL_QUIT;
}

// Without a display SDL falls back to its off-screen driver, which would run an invisible window;
// that counts as no display unless SDL_VIDEODRIVER asked for it by name.
bool initVideoOnce(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // A "dummy" driver passes when SDL_VIDEODRIVER is "dummy", and is refused when the variable is
  // unset or names another.
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "no X11 or Wayland display; DISPLAY is " +
            std::string(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "not set");
    return false;
  }
  return true;
}

// A display that is there can refuse a connection for a moment while it is busy (a virtual display
// serving many windows of a parallel test run at once): with a display named, try again for a little
// over a second before calling it absent. Without one, fail at once.
bool initVideo(std::string& error) {
  const bool named = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  for (int attempt = 0;; ++attempt) {
    if (initVideoOnce(error)) return true;
    // Attempts 0 to 4 are each followed by a wait; the sixth failure returns with the last error.
    if (!named || attempt >= 5) return false;
    SDL_Delay(50u << attempt);  // 50 ms doubling to 800 ms: 1.55 s in all
  }
}

}  // namespace

// SDL counts the users of a subsystem, so this check takes and returns its own share and leaves an
// open window's alone. It can block for as long as initVideo's retries last.
bool Window::displayAvailable() {
  std::string error;
  if (!initVideo(error)) return false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

Window::Window(const WindowSettings& s) {
  if (std::string error; !initVideo(error)) fail("no display (" + error + ")");
  // SDL reads these attributes when it creates the window and the context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (s.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(s.width, 1),
                             std::max(s.height, 1), flags);
  if (!window_) {
    // Copied before the clean-up, since later SDL calls can overwrite the message.
    std::string err = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    fail("no window (" + err + ")");
  }
  context_ = SDL_GL_CreateContext(window_);
  // epoxy gives the version as major * 10 + minor, so 33 is 3.3. It needs a current context, which
  // SDL_GL_CreateContext has set; without one the left side ends the test.
  if (!context_ || epoxy_gl_version() < 33) {
    std::string err = context_ ? "OpenGL " + std::to_string(epoxy_gl_version()) + " found, 3.3 core needed"
                               : std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")";
    if (context_) SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    fail(err);
  }
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_SetSwapInterval(0);  // the runner paces frames to the target frame rate
  fullscreen_ = s.fullscreen;
}

Window::~Window() {
  // The overlay goes first, while the context its GL objects live in still exists.
  if (overlay_) overlay_->shutdown();
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::setOverlay(Overlay* overlay) {
  // The old overlay is shut down before the new one starts; null just takes it off, and passing
  // the same one again restarts it.
  if (overlay_) overlay_->shutdown();
  overlay_ = overlay;
  if (overlay_) overlay_->init(window_, context_);
}

int Window::addEventListener(EventListener fn) {
  listeners_.emplace_back(nextListener_, std::move(fn));
  return nextListener_++;
}

void Window::removeEventListener(int id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](auto& l) { return l.first == id; }),
                   listeners_.end());
}

void Window::addBeforeEventsListener(std::function<void()> fn) { beforeEvents_.push_back(std::move(fn)); }

bool Window::pumpEvents() {
  for (auto& fn : beforeEvents_) fn();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    bool taken = overlay_ && overlay_->handleEvent(e);
    if (e.type == SDL_QUIT) closeRequested_ = true;
    // With other windows open, closing this one need not bring an SDL_QUIT, so its own close event
    // counts too; the id leaves out the others' events.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
        e.window.windowID == SDL_GetWindowID(window_))
      closeRequested_ = true;
    // Key repeats are skipped, or holding F11 would keep flipping the mode. These keys work even
    // when the overlay took the event.
    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
      if (e.key.keysym.scancode == SDL_SCANCODE_F11) toggleFullscreen();
      if (e.key.keysym.scancode == SDL_SCANCODE_F12) screenshot_ = true;
    }
    if (taken && !isRelease(e)) continue;
    for (auto& l : listeners_) l.second(e);
  }
  return !closeRequested_;
}

void Window::swap() {
  SDL_GL_SwapWindow(window_);
  if (drawn_) glDeleteSync(static_cast<GLsync>(drawn_));  // the swap waited for it
  drawn_ = nullptr;
}

// Marks the end of the commands issued so far, in place of any earlier mark. The glFlush matters:
// waitDrawn() does not ask for a flush itself, so an unsent fence might never signal.
void Window::flush() {
  if (drawn_) glDeleteSync(static_cast<GLsync>(drawn_));
  drawn_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
}

bool Window::waitDrawn(std::chrono::steady_clock::time_point until) {
  if (!drawn_) return true;
  auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - std::chrono::steady_clock::now());
  // A deadline already past gives a negative time, which as an unsigned number would be a huge
  // wait; held at 0, it only asks whether the fence has signalled.
  GLenum r =
      glClientWaitSync(static_cast<GLsync>(drawn_), 0, static_cast<GLuint64>(std::max<int64_t>(0, left.count())));
  // On a timeout or an error the fence is kept, so a later call can ask again.
  if (r != GL_ALREADY_SIGNALED && r != GL_CONDITION_SATISFIED) return false;
  glDeleteSync(static_cast<GLsync>(drawn_));
  drawn_ = nullptr;
  return true;
}

void Window::setFullscreen(bool on) {
  // fullscreen_ follows only a switch that SDL accepted.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

void Window::setSize(int width, int height) { SDL_SetWindowSize(window_, std::max(width, 1), std::max(height, 1)); }

// In pixels, which on a high-DPI display can be more than the window's size in screen units.
int Window::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int Window::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

// Reading clears the request, so several presses of F12 between two calls give one screenshot.
bool Window::screenshotRequested() {
  bool r = screenshot_;
  screenshot_ = false;
  return r;
}

// Reads the back buffer, so it belongs after drawing and before swap(), which leaves that buffer's
// content undefined.
Image Window::readPixels() const {
  Image img;
  img.width = drawableWidth();
  img.height = drawableHeight();
  img.rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  // No padding between rows, whatever was set before: at an alignment of 8, a row of 3 pixels
  // would take 16 bytes instead of 12.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  // OpenGL's rows run from the bottom; pictures from the top.
  size_t row = static_cast<size_t>(img.width) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from the outside in: of 5 rows, 0 and 4 then 1 and 3 change places, and row 2
  // stays.
  for (int y = 0; y < img.height / 2; ++y) {
    uint8_t* a = &img.rgba[y * row];
    uint8_t* b = &img.rgba[(img.height - 1 - y) * row];
    std::copy(a, a + row, tmp.begin());
    std::copy(b, b + row, a);
    std::copy(tmp.begin(), tmp.end(), b);
  }
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;  // the window is opaque
  return img;
}

}  // namespace zl
