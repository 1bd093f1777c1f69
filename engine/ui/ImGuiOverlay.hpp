#pragma once
// Paints the UI system's widgets over the 3D frame with Dear ImGui's draw lists and the DejaVu font
// (ImGui's built-in font when DejaVu is not installed). Only a painter: pointer handling stays in
// UiSystem, driven by the Input service, so handleEvent passes pointer events on to the window.
// F3 shows and hides the live inspector (objects and their registered fields, see Inspector); while it
// is shown, pointer and key events it takes stay with it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/platform/Overlay.hpp"
#include "engine/scene/Inspector.hpp"

struct ImFont;
struct ImGuiContext;

namespace zl {

class ImGuiOverlay : public Overlay {
 public:
  static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  explicit ImGuiOverlay(std::string fontPath = kDefaultFont);
  ~ImGuiOverlay() override;

  void init(SDL_Window* window, void* glContext) override;
  void shutdown() override;
  // Feeds ImGui; returns true for a wheel turn over a widget, for F3, and for what the shown inspector
  // takes. Other mouse moves and buttons return false: the window must hand them to the Input service,
  // which the UI hit-tests from.
  bool handleEvent(const SDL_Event& e) override;
  void draw(World& world, int widthPx, int heightPx) override;

  Inspector& inspector() { return inspector_; }
  bool usingDejaVu() const { return dejaVu_; }  // false: the font file was missing, built-in font in use
  // Solid shapes through a program without ImGui's texture read (the default); off, every shape goes
  // through ImGui's own program, which tests compare pictures against.
  void setSolidFills(bool on);
  struct SolidFills;

 private:
  std::string fontPath_;
  ImGuiContext* context_ = nullptr;
  ImFont* font_ = nullptr;
  World* lastWorld_ = nullptr;
  bool dejaVu_ = false;
  struct Texture {
    unsigned id = 0;
    uint64_t revision = 0;
    bool used = false;
  };
  std::map<const void*, Texture> pictures_;  // one GL texture per picture widget, dropped when it goes
  bool initialised_ = false;
  Inspector inspector_;
  std::unique_ptr<SolidFills> solidFills_;
};

}  // namespace zl
