#include "app/shell/PaletteTooltips.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

#include "app/menus/CommandTable.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteObject.h"
#include "app/palettes/PaletteSections.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "app/shell/GeneralPreferences.h"
#include "app/views/ScreenGeometry.h"
#include "app/workspace/ContentsManager.h"
#include "foundation/TextEncoding.h"
#include "platform/os/clock.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window_content.h"

namespace bp = bw::platform;

namespace {

constexpr char kReturn = 13;
constexpr uint8_t kOptionsSetBit = 0x04;
constexpr uint8_t kOptionsClearedBit = 0x80;

// The lines are laid out 13 pixels apart with their baselines 11 down, so
// the glyphs are drawn at 10 pixels to stay inside their line.
constexpr int16_t kTooltipTextSize = 10;

struct HelpWindow {
  bp::WindowRef window = nullptr;
  std::unique_ptr<LegacyPort> port;
  // What the desktop shows of the window: the port's pixels with its texts
  // drawn over them (the port only records texts).
  std::unique_ptr<bp::Surface> surface;
};

struct RestTracker {
  int32_t h = -30000, v = -30000;
  uint32_t since = 0;
  bool shown = false;
};

struct TooltipState {
  bp::WindowRef tooltip = nullptr;
  RestTracker rest;
  std::vector<HelpWindow> help_windows;
};

TooltipState& tooltip_state() {
  static TooltipState s;
  return s;
}

std::vector<HelpWindow>::iterator find_help(bp::WindowRef window) {
  auto& list = tooltip_state().help_windows;
  return std::find_if(list.begin(), list.end(),
                      [window](const HelpWindow& h) { return h.window == window; });
}

// Measured in the face and size `present` draws the line in: the interface
// font's widths would leave a line cut short or a box too wide.
int32_t line_width(const std::string& line) {
  if (line.empty()) return 0;
  int32_t width = 0, height = 0;
  if (bp::GetThemeTextDimensions(SystemStringToWString(line), kTooltipTextSize, &width, &height) !=
      bp::kNoErr)
    return 0;
  return width;
}

void present(HelpWindow& help) {
  if (help.surface == nullptr || help.port == nullptr) return;
  const LegacyPort& port = *help.port;
  bp::Surface& surface = *help.surface;
  const int32_t width = std::min(port.width, surface.width());
  const int32_t height = std::min(port.height, surface.height());
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* from = port.pixels.data() + size_t(y) * size_t(port.width);
    uint32_t* to = surface.pixels() + size_t(y) * size_t(surface.width());
    for (int32_t x = 0; x < width; ++x) to[x] = 0xFF000000u | from[x];
  }
  bp::DialogCanvas canvas{&surface, bp::RegionRect{0, 0, surface.width(), surface.height()}};
  // The box has no window frame: its edge keeps it apart from a white
  // palette beneath.
  bp::FrameDialogRect(canvas, canvas.bounds, bp::kControlFrameColour);
  for (const LegacyPort::DrawnText& text : port.texts)
    bp::DrawDialogText(canvas, WStringToUTF8(SystemStringToWString(text.text)), text.x,
                       text.y - kTooltipTextSize, text.rgb, kTooltipTextSize);
}

}  // namespace

bp::WindowRef set_tooltip_window(bp::WindowRef window) {
  TooltipState& s = tooltip_state();
  if (s.tooltip != nullptr) return nullptr;
  s.tooltip = window;
  return window;
}

bp::WindowRef tooltip_window() {
  return tooltip_state().tooltip;
}

void dispose_tooltip_window() {
  TooltipState& s = tooltip_state();
  if (s.tooltip == nullptr) return;
  bp::WindowRef window = s.tooltip;
  s.tooltip = nullptr;
  if (find_help(window) != s.help_windows.end())
    dispose_help_window(window);
  else
    bp::DisposeWindow(window);
}

int32_t tooltip_line_count(const std::string& text) {
  return int32_t(std::count(text.begin(), text.end(), kReturn)) + 1;
}

std::string tooltip_line(const std::string& text, int32_t n) {
  size_t start = 0;
  for (int32_t i = 1; i < n; ++i) {
    const size_t cr = text.find(kReturn, start);
    if (cr == std::string::npos) return {};
    start = cr + 1;
  }
  const size_t end = text.find(kReturn, start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

int32_t tooltip_text_width(const std::string& text, int32_t lines) {
  int32_t widest = 0;
  for (int32_t i = 1; i <= lines; ++i) widest = std::max(widest, line_width(tooltip_line(text, i)));
  return widest;
}

bp::WindowRef new_help_window(const bp::RegionRect* bounds) {
  if (bounds == nullptr) return nullptr;
  bp::WindowRef w = bp::NewWindow(*bounds, "", false, kHelpWindowDefinition, true, false, 0);
  if (w == nullptr) return nullptr;
  bp::SetWindowClass(w, kHelpWindowClass);
  bp::ShowWindow(w);
  HelpWindow help;
  help.window = w;
  help.port =
      std::make_unique<LegacyPort>(bounds->right - bounds->left, bounds->bottom - bounds->top);
  help.port->window = w;
  help.surface = std::make_unique<bp::Surface>(help.port->width, help.port->height);
  w->surface = help.surface.get();
  tooltip_state().help_windows.push_back(std::move(help));
  return w;
}

LegacyPort* help_window_port(bp::WindowRef window) {
  auto it = find_help(window);
  return it != tooltip_state().help_windows.end() ? it->port.get() : nullptr;
}

void dispose_help_window(bp::WindowRef window) {
  auto it = find_help(window);
  if (it == tooltip_state().help_windows.end()) return;
  if (tooltip_state().tooltip == window) tooltip_state().tooltip = nullptr;
  window->surface = nullptr;
  tooltip_state().help_windows.erase(it);
  bp::DisposeWindow(window);
}

bp::WindowRef show_tooltip_text(const TVXStringUTF8& text, bp::WindowRef window, int32_t h,
                                int32_t v) {
  std::string bytes = text.ToStdString();
  if (bytes.size() > 255) bytes.resize(255);
  if (Quarn::Brushwerk::Menus::menu_flags().menus_disabled) return nullptr;
  const InterfaceFont saved = current_text_font();
  use_dialog_font();
  const int32_t lines = tooltip_line_count(bytes);
  const int32_t width = tooltip_text_width(bytes, lines);
  int32_t top = v + kTooltipOffsetDown, left = h + kTooltipOffsetRight;
  if (window != nullptr) bp::LocalToGlobal(window, &left, &top);
  QDShortRect r{int16_t(top), int16_t(left), int16_t(top + kTooltipLineHeight * lines),
                int16_t(left + width + kTooltipExtraWidth)};
  GetScreenGeometry().ConstrainRect(&r);
  const bp::RegionRect bounds{r.left, r.top, r.right, r.bottom};
  bp::WindowRef help = new_help_window(&bounds);
  if (help != nullptr) {
    LegacyPort& port = *help_window_port(help);
    port_erase_rect(port, QDRect{0, 0, int16_t(port.height), int16_t(port.width)});
    for (int32_t i = 1; i <= lines; ++i) {
      const std::string line = tooltip_line(bytes, i);
      unsigned char p[256];
      p[0] = uint8_t(line.size());
      std::copy(line.begin(), line.end(), p + 1);
      port_draw_text(port, int16_t(kTooltipTextLeft),
                     int16_t(kTooltipFirstBaseline + kTooltipLineHeight * (i - 1)), p, 0);
    }
    present(*find_help(help));
  }
  set_current_text_font(saved);
  return help;
}

namespace {

bool kind_in(int16_t kind, std::initializer_list<int16_t> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::string tooltip_under(const std::vector<std::unique_ptr<palette_obj_base>>& objects, int32_t h,
                          int32_t v, bool by_hit_test) {
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    const palette_obj_base& o = **it;
    const QDRect b = o.bounds();
    const bool under =
        by_hit_test ? o.hit_test(h, v) : h >= b.left && h < b.right && v >= b.top && v < b.bottom;
    if (!under) continue;
    std::string text = palette_object_tooltip_text(o);
    if (!text.empty()) return text;
  }
  return {};
}

}  // namespace

std::string palette_object_help_text(const palette_obj_base& o) {
  std::string text = counted_text(o.name, sizeof o.name);
  // A picture button (19) says what its command's label says, else its own
  // field; a panel host (20) has no item handler of its own here and
  // answers its field.
  if (o.kind == 19) {
    if (o.attached_command == nullptr || !take_help_text(text, o.attached_command->label))
      take_help_text(text, o.help_field());
  } else if (kind_in(o.kind, {1, 6, 7, 8, 9, 12, 17, 20, 22, 24, 27})) {
    take_help_text(text, o.help_field());
  } else if (o.kind == 23) {
    text = o.help_field();
  }
  return text;
}

std::string palette_object_tooltip_text(const palette_obj_base& o) {
  if (o.kind == 2 || o.kind == 30) return counted_text(o.name, sizeof o.name);
  if (kind_in(o.kind, {1, 6, 7, 8, 9, 12, 17, 19, 20, 22, 23, 24, 27, 29}))
    return palette_object_help_text(o);
  return {};
}

bp::WindowRef show_palette_tooltip(legacy_palette* p, int32_t h, int32_t v) {
  if (p == nullptr || p->content == nullptr) return nullptr;
  std::string text;
  if ((p->flags & kPaletteHasPanels) != 0) {
    const score_card_object* card = nullptr;
    for (const auto& o : p->content->objects) {
      card = o->kind == kScoreCardKind && o->hit_test(h, v)
                 ? dynamic_cast<const score_card_object*>(o.get())
                 : nullptr;
      if (card != nullptr) break;
    }
    if (card == nullptr || card->collapsed) return nullptr;
    text = tooltip_under(card->children, h, v, true);
  } else {
    if (p->content->current_state != nullptr)
      text = tooltip_under(p->content->current_state->objects, h, v, false);
    if (text.empty()) text = tooltip_under(p->content->objects, h, v, false);
  }
  if (text.empty()) return nullptr;
  std::string resolved = text;
  if (CStringSubstitution* substitution = GetStringSubstitution())
    if (!substitution->Resolve(text, resolved)) resolved = text;
  return show_tooltip_text(TVXStringUTF8(resolved.c_str()), p->window, h, v);
}

void feed_palette_tooltip_tracker(legacy_palette* p, int32_t h, int32_t v, bool pressed) {
  if (!tooltips_enabled()) return;
  RestTracker& rest = tooltip_state().rest;
  const bool still =
      std::abs(h - rest.h) < kTooltipRestSlack && std::abs(v - rest.v) < kTooltipRestSlack;
  if (pressed || !still) {
    if (rest.shown || pressed) dispose_tooltip_window();
    rest = RestTracker{h, v, TickCount(), false};
    return;
  }
  if (rest.shown || TickCount() - rest.since < kTooltipRestTicks) return;
  rest.shown = true;
  bp::WindowRef w = show_palette_tooltip(p, h, v);
  if (w != nullptr && set_tooltip_window(w) == nullptr) dispose_help_window(w);
}

bool take_help_text(std::string& text, const std::string& field) {
  if (field.empty()) return false;
  text = field == "(none)" ? std::string() : field;
  return true;
}

void set_tooltips_enabled_in(ResFileRefNum file, bool on) {
  GeneralPreferences& r = general_preferences();
  const uint8_t options = r.u8(gp::kOptions);
  r.set_u8(gp::kOptions, uint8_t((options & ~kOptionsClearedBit) | kOptionsSetBit));
  r.set_u8(gp::kTooltips, on ? 1 : 0);
  if (file > 0) save_general_preferences_to(file, kGeneralPreferencesType, r);
}

void set_tooltips_enabled(bool on) {
  set_tooltips_enabled_in(GetContentsManager().GetPrimaryResourceFile().GetRefNum(), on);
}

void toggle_tooltips() {
  set_tooltips_enabled(!tooltips_enabled());
}

void register_tooltip_commands() {
  namespace m = Quarn::Brushwerk::Menus;
  for (const char* key : {"MenuHelp|Show_Tooltips", "MenuHelp|Hide_Tooltips"})
    m::register_command_record({key, 0, [](const m::CommandCall&) { toggle_tooltips(); }, {}});
}

void reset_tooltips_for_tests() {
  // The windows are the window manager's, which tests reset on their own.
  tooltip_state() = TooltipState();
}
