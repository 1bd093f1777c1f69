#include "engine/ui/ImGuiOverlay.hpp"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <functional>

#include "engine/input/Input.hpp"
#include "engine/loop/Log.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Ui.hpp"
#include "engine/ui/private/InspectorWindow.hpp"

namespace zl {

namespace {

// The font is rasterised once at this size and scaled when drawn; large enough that big labels
// stay sharp, and the atlas stays small.
constexpr float kAtlasFontSize = 32;

ImU32 col(const Color& c) {
  auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

GLuint compile(GLenum kind, const char* source) {
  GLuint id = glCreateShader(kind);
  glShaderSource(id, 1, &source, nullptr);
  glCompileShader(id);
  return id;
}

}  // namespace

// Solid shapes (panels, bars, needles, handles) are most of the overlay's pixels: the welcome panel
// alone covers a fifth of the window. ImGui's program reads the font atlas's white texel for each of
// their pixels, a filtered read that a software rasteriser pays in full, so they are drawn with a
// program of ours that takes the vertex colour alone. The picture is the same: that texel is exactly 1.
struct ImGuiOverlay::SolidFills {
  bool enabled = true;
  GLuint program = 0;
  GLint proj = -1;
  GLint builtFor = 0;  // ImGui's program the attribute places were taken from
  bool failed = false;

  // Our program with the vertex attributes where ImGui's program has them.
  bool ready(GLint imgui) {
    if (program && builtFor == imgui) return true;
    if (failed && builtFor == imgui) return false;
    destroy();
    builtFor = imgui;
    GLint pos = glGetAttribLocation(imgui, "Position"), colour = glGetAttribLocation(imgui, "Color");
    if (pos < 0 || colour < 0) return !(failed = true);
    GLuint vs = compile(GL_VERTEX_SHADER,
                        "#version 330 core\n"
                        "uniform mat4 ProjMtx;\n"
                        "in vec2 Position;\n"
                        "in vec4 Color;\n"
                        "out vec4 vColor;\n"
                        "void main() { vColor = Color; gl_Position = ProjMtx * vec4(Position, 0.0, 1.0); }\n");
    GLuint fs = compile(GL_FRAGMENT_SHADER,
                        "#version 330 core\n"
                        "in vec4 vColor;\n"
                        "out vec4 fragColor;\n"
                        "void main() { fragColor = vColor; }\n");
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, static_cast<GLuint>(pos), "Position");
    glBindAttribLocation(program, static_cast<GLuint>(colour), "Color");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    proj = glGetUniformLocation(program, "ProjMtx");
    if (!linked || proj < 0) {
      Log::warning("UI: the solid-fill program did not link; ImGui's own draws them");
      destroy();
      return !(failed = true);
    }
    return true;
  }
  void destroy() {
    if (program) glDeleteProgram(program);
    program = 0;
  }

  // ImGui calls this from its draw between commands; the projection is the one it just set.
  static void use(const ImDrawList*, const ImDrawCmd* cmd) {
    auto& s = *static_cast<SolidFills*>(cmd->UserCallbackData);
    GLint imgui = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &imgui);
    if (!imgui || !s.ready(imgui)) return;  // left on ImGui's program: the same picture, dearer
    float m[16];
    glGetUniformfv(imgui, glGetUniformLocation(imgui, "ProjMtx"), m);
    glUseProgram(s.program);
    glUniformMatrix4fv(s.proj, 1, GL_FALSE, m);
  }
};

namespace {

// Maps the UI's layout space (pixels, y up, as the Input service) onto ImGui's display (points, y down).
struct Painter {
  ImDrawList* dl;
  ImFont* font;
  Vec2 layoutScreen;
  ImVec2 display;
  float sx = 1, sy = 1;
  ImGuiOverlay::SolidFills* fills = nullptr;  // null: every shape through ImGui's program
  bool* solidNow = nullptr;                   // what the draw list's commands use at its end

  // Switches the draw list's program only where a shape of the other kind follows.
  void solid() const {
    if (!fills || *solidNow) return;
    dl->AddCallback(&ImGuiOverlay::SolidFills::use, fills);
    *solidNow = true;
  }
  void textured() const {
    if (!fills || !*solidNow) return;
    dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    *solidNow = false;
  }

  ImVec2 at(Vec2 p) const { return ImVec2(p.x * sx, display.y - p.y * sy); }
  ImVec2 topLeft(const ScreenRect& r) const { return at({r.x, r.yMax()}); }
  ImVec2 bottomRight(const ScreenRect& r) const { return at({r.xMax(), r.y}); }

  // Points in layout space turned by `deg` counter-clockwise about `pivot`.
  static Vec2 turn(Vec2 p, Vec2 pivot, float deg) {
    if (deg == 0) return p;
    float a = deg * kDeg2Rad, c = std::cos(a), s = std::sin(a);
    Vec2 d = p - pivot;
    return pivot + Vec2(d.x * c - d.y * s, d.x * s + d.y * c);
  }

  void rect(const ScreenRect& r, const Color& c, float rounding, float deg, Vec2 pivot) const {
    if (r.width <= 0 || r.height <= 0 || c.a <= 0) return;
    solid();
    if (deg == 0) {
      dl->AddRectFilled(topLeft(r), bottomRight(r), col(c), rounding);
      return;
    }
    // Clockwise on screen for ImGui's anti-aliasing: top-left, top-right, bottom-right, bottom-left.
    Vec2 corners[4] = {{r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}, {r.x, r.y}};
    ImVec2 q[4];
    for (int i = 0; i < 4; ++i) q[i] = at(turn(corners[i], pivot, deg));
    dl->AddQuadFilled(q[0], q[1], q[2], q[3], col(c));
  }

  void ellipse(const ScreenRect& r, const Color& c, float deg, Vec2 pivot) const {
    if (r.width <= 0 || r.height <= 0 || c.a <= 0) return;
    solid();
    constexpr int n = 40;
    ImVec2 pts[n];
    Vec2 ctr = r.center();
    for (int i = 0; i < n; ++i) {
      float a = -2 * kPi * i / n;  // clockwise on screen
      Vec2 p = ctr + Vec2(std::cos(a) * r.width * 0.5f, -std::sin(a) * r.height * 0.5f);
      pts[i] = at(turn(p, pivot, deg));
    }
    dl->AddConvexPolyFilled(pts, n, col(c));
  }

  void needle(const ScreenRect& r, const Color& c, float deg, Vec2 pivot) const {
    if (r.width <= 0 || r.height <= 0 || c.a <= 0) return;
    solid();
    ImVec2 tip = at(turn({r.center().x, r.yMax()}, pivot, deg));
    ImVec2 right = at(turn({r.xMax(), r.y}, pivot, deg));
    ImVec2 left = at(turn({r.x, r.y}, pivot, deg));
    dl->AddTriangleFilled(tip, right, left, col(c));
  }

  // Text placed in `r` by alignment factors (x 0 left .. 1 right, y 0 top .. 1 bottom).
  void text(const std::string& s, const ScreenRect& r, float sizeUnits, float scale, Vec2 align, bool wrap,
            const Color& c, bool shadow) const {
    if (s.empty() || c.a <= 0 || sizeUnits <= 0) return;
    textured();
    float size = sizeUnits * scale * sy;
    float wrapWidth = wrap ? r.width * sx : 0;
    float fontScale = size / font->FontSize;
    struct Line {
      const char* b;
      const char* e;
      float w;
    };
    std::vector<Line> lines;
    const char* p = s.data();
    const char* end = s.data() + s.size();
    while (p <= end) {
      const char* nl = std::find(p, end, '\n');
      const char* lb = p;
      do {
        const char* le = nl;
        if (wrapWidth > 0 && lb < nl) {
          le = font->CalcWordWrapPositionA(fontScale, lb, nl, wrapWidth);
          if (le == lb) le = std::min(nl, lb + 1);  // a word wider than the rect: break inside it
        }
        const char* te = le;
        while (te > lb && te[-1] == ' ') --te;
        lines.push_back({lb, te, font->CalcTextSizeA(size, FLT_MAX, 0, lb, te).x});
        lb = le;
        while (lb < nl && *lb == ' ') ++lb;
      } while (lb < nl);
      p = nl + 1;
    }
    float lineH = size;
    float blockH = lineH * lines.size();
    ImVec2 tl = topLeft(r);
    float top = tl.y + (r.height * sy - blockH) * align.y;
    float off = std::max(1.0f, scale * sy);
    for (size_t i = 0; i < lines.size(); ++i) {
      const Line& l = lines[i];
      ImVec2 pos(tl.x + (r.width * sx - l.w) * align.x, top + lineH * i);
      if (shadow) dl->AddText(font, size, ImVec2(pos.x + off, pos.y + off), col({0, 0, 0, c.a * 0.8f}), l.b, l.e);
      dl->AddText(font, size, pos, col(c), l.b, l.e);
    }
  }
};

Vec2 pivotOf(const Widget& w) {
  const ScreenRect& r = w.rect();
  Vec2 pv{0.5f, 0.5f};
  if (auto* ur = w.object().getComponent<UiRect>()) pv = ur->pivot;
  return r.min() + r.size() * pv;
}

// A picture widget's texture, uploaded again when its pixels change.
using PictureTexture = std::function<ImTextureID(const UiPicture&)>;

void paint(const Painter& p, Widget& w, const PictureTexture& texture) {
  const ScreenRect& r = w.rect();
  float s = w.scale();
  if (auto* panel = dynamic_cast<Panel*>(&w)) {
    p.rect(r, panel->color, panel->cornerRadius * s * p.sy, w.rotation(), pivotOf(w));
    if (panel->borderColor.a > 0 && w.rotation() == 0) {
      p.textured();  // ImGui draws thin outlines from textured line strips in its atlas
      p.dl->AddRect(p.topLeft(r), p.bottomRight(r), col(panel->borderColor), panel->cornerRadius * s * p.sy, 0,
                    std::max(1.0f, panel->borderWidth * s * p.sy));
    }
  } else if (auto* img = dynamic_cast<UiImage*>(&w)) {
    ScreenRect fr = img->filledRect();
    if (img->shape == "Ellipse")
      p.ellipse(fr, img->color, w.rotation(), pivotOf(w));
    else if (img->shape == "Needle")
      p.needle(fr, img->color, w.rotation(), pivotOf(w));
    else
      p.rect(fr, img->color, 0, w.rotation(), pivotOf(w));
  } else if (auto* pic = dynamic_cast<UiPicture*>(&w)) {
    if (ImTextureID id = texture(*pic)) {
      p.textured();
      p.dl->AddImage(id, p.topLeft(r), p.bottomRight(r), ImVec2(0, 0), ImVec2(1, 1), col(pic->color));
    }
  } else if (auto* txt = dynamic_cast<Text*>(&w)) {
    p.text(txt->text, r, txt->fontSize, s, txt->alignmentFactors(), txt->wrap, txt->color, txt->shadow);
  } else if (auto* sl = dynamic_cast<Slider*>(&w)) {
    bool vert = sl->vertical();
    float cross = vert ? r.width : r.height;
    float thick = cross * 0.4f;
    ScreenRect track = vert ? ScreenRect{r.center().x - thick / 2, r.y, thick, r.height}
                            : ScreenRect{r.x, r.center().y - thick / 2, r.width, thick};
    float t = sl->normalizedValue();
    float along = sl->reversed() ? 1 - t : t;
    ScreenRect fill = track;
    if (vert) {
      fill.height = track.height * t;
      if (sl->reversed()) fill.y = track.yMax() - fill.height;
    } else {
      fill.width = track.width * t;
      if (sl->reversed()) fill.x = track.xMax() - fill.width;
    }
    float round = thick * 0.5f * p.sy;
    p.rect(track, sl->backgroundColor, round, 0, {});
    p.rect(fill, sl->interactable ? sl->fillColor : Color{0.5f, 0.5f, 0.5f, sl->fillColor.a}, round, 0, {});
    Vec2 h = vert ? Vec2(r.center().x, r.y + r.height * along) : Vec2(r.x + r.width * along, r.center().y);
    p.solid();
    p.dl->AddCircleFilled(p.at(h), cross * 0.5f * p.sy, col(sl->handleColor));
  } else if (auto* tg = dynamic_cast<Toggle*>(&w)) {
    float side = std::min(r.width, r.height);
    ScreenRect box{r.x, r.center().y - side / 2, side, side};
    p.rect(box, tg->boxColor, side * 0.15f * p.sy, 0, {});
    if (tg->isOn()) {
      float in = side * 0.22f;
      p.rect({box.x + in, box.y + in, side - 2 * in, side - 2 * in}, tg->checkColor, side * 0.08f * p.sy, 0, {});
    }
    ScreenRect label{r.x + side * 1.3f, r.y, std::max(0.0f, r.width - side * 1.3f), r.height};
    p.text(tg->text, label, tg->fontSize, s, {0, 0.5f}, false, tg->textColor, false);
  } else if (auto* bt = dynamic_cast<Button*>(&w)) {
    p.rect(r, bt->currentColor(), bt->cornerRadius * s * p.sy, 0, {});
    p.text(bt->text, r, bt->fontSize, s, {0.5f, 0.5f}, true, bt->textColor, false);
  }
}

}  // namespace

ImGuiOverlay::ImGuiOverlay(std::string fontPath)
    : fontPath_(std::move(fontPath)), solidFills_(std::make_unique<SolidFills>()) {}

void ImGuiOverlay::setSolidFills(bool on) { solidFills_->enabled = on; }

ImGuiOverlay::~ImGuiOverlay() { shutdown(); }

void ImGuiOverlay::init(SDL_Window* window, void* glContext) {
  if (initialised_) return;
  IMGUI_CHECKVERSION();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of ours lives in imgui.ini
  io.LogFilename = nullptr;
  std::error_code ec;
  font_ = nullptr;
  if (!fontPath_.empty() && std::filesystem::is_regular_file(fontPath_, ec))
    font_ = io.Fonts->AddFontFromFileTTF(fontPath_.c_str(), kAtlasFontSize);
  dejaVu_ = font_ != nullptr;
  if (!font_) {
    Log::warning("UI font '" + fontPath_ + "' not found (package fonts-dejavu-core); using ImGui's built-in font");
    ImFontConfig cfg;
    cfg.SizePixels = 13;
    font_ = io.Fonts->AddFontDefault(&cfg);
  }
  ImGui_ImplSDL2_InitForOpenGL(window, glContext);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  initialised_ = true;
}

void ImGuiOverlay::shutdown() {
  if (!initialised_) return;
  for (auto& [key, t] : pictures_) glDeleteTextures(1, &t.id);
  pictures_.clear();
  solidFills_->destroy();
  solidFills_->builtFor = 0;
  solidFills_->failed = false;
  ImGui::SetCurrentContext(context_);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(context_);
  context_ = nullptr;
  font_ = nullptr;
  initialised_ = false;
}

bool ImGuiOverlay::handleEvent(const SDL_Event& e) {
  if (!initialised_) return false;
  ImGui::SetCurrentContext(context_);
  if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F3) {
    if (!e.key.repeat) inspector_.toggle();
    return true;
  }
  ImGui_ImplSDL2_ProcessEvent(&e);
  if (inspector_.visible) {
    const ImGuiIO& io = ImGui::GetIO();
    bool pointer = e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
                   e.type == SDL_MOUSEWHEEL;
    bool keys = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT;
    // A button let go is passed on too, so nothing stays held down in the game.
    if (pointer && io.WantCaptureMouse && e.type != SDL_MOUSEBUTTONUP) return true;
    if (keys && io.WantCaptureKeyboard && e.type != SDL_KEYUP) return true;
  }
  if (e.type == SDL_MOUSEWHEEL && lastWorld_)
    if (auto* ui = lastWorld_->service<UiSystem>(); ui && ui->pointerOverUi()) return true;
  return false;
}

void ImGuiOverlay::draw(World& world, int widthPx, int heightPx) {
  if (!initialised_) return;
  lastWorld_ = &world;
  ImGui::SetCurrentContext(context_);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  if (auto* ui = world.service<UiSystem>()) {
    // Lay out in the drawable's pixels, the space the SDL backend reports the pointer in; the Input
    // service learns the size only from window events, so it may not have it yet.
    if (widthPx > 0 && heightPx > 0) {
      Vec2 px{static_cast<float>(widthPx), static_cast<float>(heightPx)};
      if (auto* in = world.service<Input>()) {
        if (in->screenSize() != px) in->setScreenSize(px);
      } else {
        ui->setScreenSize(px);
      }
    }
    ui->layout();  // this frame's components may have switched canvases or moved widgets
    bool solidNow = false;
    Painter p{ImGui::GetBackgroundDrawList(), font_, ui->screenSize(), io.DisplaySize};
    if (solidFills_->enabled) {
      p.fills = solidFills_.get();
      p.solidNow = &solidNow;
    }
    if (p.layoutScreen.x > 0 && p.layoutScreen.y > 0) {
      p.sx = io.DisplaySize.x / p.layoutScreen.x;
      p.sy = io.DisplaySize.y / p.layoutScreen.y;
    }
    for (auto& [key, t] : pictures_) t.used = false;
    PictureTexture texture = [this](const UiPicture& pic) -> ImTextureID {
      if (pic.pixelWidth() <= 0) return nullptr;
      Texture& t = pictures_[&pic];
      t.used = true;
      if (!t.id || t.revision != pic.revision()) {
        GLuint id = t.id;
        if (!id) glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pic.pixelWidth(), pic.pixelHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pic.pixels().data());
        t.id = id;
        t.revision = pic.revision();
      }
      return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t.id));
    };
    for (Widget* w : ui->drawList()) paint(p, *w, texture);
    p.textured();  // ImGui's later lists (the inspector) start from its own program
    // Pictures no longer drawn (gone with their scene) give their textures back.
    for (auto it = pictures_.begin(); it != pictures_.end();) {
      if (it->second.used) {
        ++it;
        continue;
      }
      glDeleteTextures(1, &it->second.id);
      it = pictures_.erase(it);
    }
  }
  // F3 from the window is taken in handleEvent; an input script's F3 arrives through the Input service.
  if (auto* in = world.service<Input>(); in && in->getKeyDown(Key::F3)) inspector_.toggle();
  if (inspector_.visible) drawInspectorWindow(inspector_, world, 16.0f / font_->FontSize);
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace zl
