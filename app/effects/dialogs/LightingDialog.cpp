#include "app/effects/dialogs/LightingDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "app/colour/CurrentColours.h"
#include "app/document/model/Picture.h"
#include "app/effects/dialogs/LightingLibrary.h"
#include "app/effects/dialogs/SavedNameDialog.h"
#include "app/effects/dialogs/TargetCopy.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/DialogFields.h"
#include "app/services/FileDialogHelpers.h"
#include "app/services/LibraryFileChooser.h"
#include "app/services/StringTables.h"
#include "platform/display/dialog_window.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "rip/PicDB.h"

namespace bw::effectsdialogs {
namespace lighting_dialog_detail {

namespace bp = bw::platform;
namespace fx = bw::effectsclassic;
using Kind = bp::DialogItemKind;

constexpr bp::RegionRect kPreviewBounds{16, 16, 336, 272};
constexpr int32_t kPreviewBorder = 18;
constexpr bp::RegionRect kStripBounds{16, 290, 646, 378};
constexpr int32_t kFieldLeft = 352;
constexpr uint32_t kLightGrey = 0xD4D4D4;
constexpr uint32_t kLibraryMoverKind = 8;
// Entries of string table 1: the prompts and the proposed preset name.
constexpr int16_t kAmbientPromptEntry = 383;
constexpr int16_t kLightPromptEntry = 384;
constexpr int16_t kOpenLibraryPromptEntry = 315;
constexpr int16_t kUntitledEntry = 6;
// Slider labels: entries 41-46 of table 2.
constexpr int16_t kLabelTable = 2;
// The longest accepted name, in characters.
constexpr size_t kPresetNameLimit = 31;

struct Memory {
  int16_t preset_index = 0;
  std::string preset_name;
};
Memory g_memory;

FolderRef& library_folder() {
  static FolderRef folder;
  return folder;
}

struct Sliders {
  double brightness = 1.0;
  double distance = 2.0;
  double elevation = 0.5;  // radians
  double spread = std::numbers::pi / 2;
  double azimuth_x = 1.0, azimuth_y = 0.0;
  double ambient_level = 0.3;
  float ambient_colour[3] = {1, 1, 1};  // normalised
};

struct State {
  fx::EffectTarget target;
  LightingState& lights = lighting_state();
  int current = -1;  // index into lights.lights
  Sliders sliders;
  // The picture inside the preview item, in dialog coordinates.
  bp::RegionRect picture{};
  int32_t width = 0, height = 0;
  std::vector<uint32_t> source, lit;
  // How much of each preview pixel the selection lets the light change
  // (255 all, 0 none); empty when no selection limits the target.
  std::vector<uint8_t> selected;
  bool stale = true;
  bp::DialogCanvas preview_canvas{};
  std::vector<LightPresetCell> cells;
  std::vector<bp::cg::ArgbImage> thumbnails;
  int first_cell = 0;
};

// --- Drawing -------------------------------------------------------------------------

void plot(bp::DialogCanvas& c, int32_t x, int32_t y, uint32_t rgb) {
  bp::FillDialogRect(c, {x, y, x + 1, y + 1}, rgb);
}

void draw_line(bp::DialogCanvas& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t rgb,
               int32_t pen) {
  const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int32_t err = dx + dy;
  const int32_t half = pen / 2;
  for (;;) {
    bp::FillDialogRect(c, {x0 - half, y0 - half, x0 - half + pen, y0 - half + pen}, rgb);
    if (x0 == x1 && y0 == y1) break;
    const int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// An oval filling {left, top, right, bottom}, framed in black.
void draw_oval(bp::DialogCanvas& c, const bp::RegionRect& r, uint32_t fill) {
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
  auto inside = [&](int32_t x, int32_t y) {
    if (x < r.left || y < r.top || x >= r.right || y >= r.bottom) return false;
    const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
    return u * u + v * v <= 1.0;
  };
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) {
      if (!inside(x, y)) continue;
      const bool edge =
          !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      plot(c, x, y, edge ? 0x000000 : fill);
    }
}

struct Handles {
  int32_t px, py, hx, hy;
};

Handles handles_of(const State& s, const LightSource& l) {
  Handles h{};
  h.px = s.picture.left + int32_t(l.x * float(s.width) + 0.5f);
  h.py = s.picture.top + int32_t(l.y * float(s.height) + 0.5f);
  double length = std::hypot(double(l.vx), double(l.vy));
  if (!(length > 0)) length = 1;
  h.hx = h.px + int32_t(std::lround(16.0 * l.vx / length));
  h.hy = h.py + int32_t(std::lround(16.0 * l.vy / length));
  return h;
}

void render_lit(State& s) {
  s.lit = s.source;
  for (int32_t y = 0; y < s.height; ++y)
    light_pixel_row(s.lights, 0, 0, s.width, s.height, y, 0,
                    s.lit.data() + size_t(y) * size_t(s.width), s.width);
  if (s.selected.size() == s.lit.size())
    for (size_t i = 0; i < s.lit.size(); ++i) {
      const uint32_t w = s.selected[i], from = s.source[i], to = s.lit[i];
      uint32_t out = to & 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8)
        out |= ((((to >> shift) & 0xFF) * w + ((from >> shift) & 0xFF) * (255 - w) + 127) / 255)
               << shift;
      s.lit[i] = out;
    }
  s.stale = false;
}

void draw_preview(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* s = static_cast<State*>(data);
  if (s == nullptr || item != kLightPreviewItem) return;
  s->preview_canvas = canvas;
  bp::FillDialogRect(canvas, kPreviewBounds, 0xFFFFFF);
  if (s->stale) render_lit(*s);
  if (canvas.surface != nullptr) {
    bp::Surface& surface = *canvas.surface;
    for (int32_t y = 0; y < s->height; ++y) {
      const int32_t sy = s->picture.top + y;
      if (sy < canvas.bounds.top || sy >= canvas.bounds.bottom || sy < 0 || sy >= surface.height())
        continue;
      for (int32_t x = 0; x < s->width; ++x) {
        const int32_t sx = s->picture.left + x;
        if (sx < canvas.bounds.left || sx >= canvas.bounds.right || sx < 0 || sx >= surface.width())
          continue;
        surface.pixels()[size_t(sy) * size_t(surface.width()) + size_t(sx)] =
            s->lit[size_t(y) * size_t(s->width) + size_t(x)] & 0xFFFFFF;
      }
    }
  }
  for (const LightSource& l : s->lights.lights) {
    const Handles h = handles_of(*s, l);
    const uint32_t colour = l.color & 0xFFFFFF;
    draw_line(canvas, h.px, h.py, h.hx, h.hy, 0x000000, 3);
    draw_line(canvas, h.px, h.py, h.hx, h.hy, colour, 1);
    draw_oval(canvas, {h.px - 3, h.py - 3, h.px + 4, h.py + 4}, colour);
    draw_oval(canvas, {h.hx - 2, h.hy - 2, h.hx + 3, h.hy + 3}, colour);
  }
  bp::FrameDialogRect(canvas, kPreviewBounds, 0x000000);
}

uint32_t ambient_swatch_colour(const State& s) {
  uint32_t rgb = 0;
  for (int i = 0; i < 3; ++i) {
    const int32_t v =
        std::clamp(int32_t(std::lround(s.sliders.ambient_colour[i] * 255.0f)), 0, 255);
    rgb |= uint32_t(v) << (16 - 8 * i);
  }
  return rgb;
}

void draw_swatch(void* data, bp::ModalDialog& dialog, int16_t item, bp::DialogCanvas& canvas) {
  auto* s = static_cast<State*>(data);
  const bp::DialogItem* it = dialog.Find(item);
  if (s == nullptr || it == nullptr) return;
  uint32_t rgb = 0xFFFFFF;
  if (item == kLightAmbientColourItem)
    rgb = ambient_swatch_colour(*s);
  else if (s->current >= 0)
    rgb = s->lights.lights[size_t(s->current)].color & 0xFFFFFF;
  bp::FillDialogRect(canvas, it->bounds, rgb);
  bp::FrameDialogRect(canvas, it->bounds, 0x000000);
}

std::string cut_name(const std::string& name) {
  constexpr size_t kFits = 10;
  if (name.size() <= kFits) return name;
  return name.substr(0, kFits - 1) + "\u2026";
}

int visible_cells() {
  return std::max(1, int((kStripBounds.right - kStripBounds.left - 2) / kLightCellWidth));
}

void draw_strip(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* s = static_cast<State*>(data);
  if (s == nullptr || item != kLightPresetStripItem) return;
  bp::FillDialogRect(canvas, kStripBounds, 0xFFFFFF);
  const int shown = visible_cells();
  for (int i = s->first_cell; i < int(s->cells.size()) && i < s->first_cell + shown; ++i) {
    const int32_t left = kStripBounds.left + 1 + (i - s->first_cell) * kLightCellWidth;
    const int32_t top = kStripBounds.top + 1;
    const bp::RegionRect area{left + 3, top + 3, left + 3 + 65, top + 3 + 64};
    const bp::cg::ArgbImage& t = s->thumbnails[size_t(i)];
    if (t.IsEmpty()) {
      bp::FillDialogRect(canvas, area, kLightGrey);
    } else {
      // Fitted into the area, its aspect kept.
      const double scale = std::min(65.0 / t.width, 64.0 / t.height);
      const int32_t w = std::max(1, int32_t(t.width * scale)),
                    h = std::max(1, int32_t(t.height * scale));
      const int32_t ox = area.left + (65 - w) / 2, oy = area.top + (64 - h) / 2;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          plot(canvas, ox + x, oy + y,
               t.At(std::min(t.width - 1, int32_t(x / scale)),
                    std::min(t.height - 1, int32_t(y / scale))) &
                   0xFFFFFF);
    }
    bp::DrawDialogText(canvas, cut_name(s->cells[size_t(i)].shown_name), left + 4, top + 69,
                       0x000000, 10);
    if (i == g_memory.preset_index) {
      const bp::RegionRect cell{left, top, left + kLightCellWidth, top + kLightCellHeight};
      bp::FrameDialogRect(canvas, cell, 0x000000);
      bp::FrameDialogRect(canvas, {cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1},
                          0x000000);
    }
  }
  bp::FrameDialogRect(canvas, kStripBounds, 0x808080);
}

// --- Values ----------------------------------------------------------------------------

std::string fixed2(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%4.2f", v);
  const char* p = text;
  while (*p == ' ') ++p;
  return p;
}

int32_t whole_degrees(double radians) {
  return int32_t(std::lround(radians * 180.0 / std::numbers::pi));
}

void take_light_into_sliders(State& s) {
  Sliders& v = s.sliders;
  if (s.current < 0 || size_t(s.current) >= s.lights.lights.size()) {
    s.current = -1;
    v.brightness = 1.0;
    v.distance = 2.0;
    v.elevation = 0.5;
    v.spread = std::numbers::pi / 2;
    v.azimuth_x = 1.0;
    v.azimuth_y = 0.0;
    return;
  }
  const LightSource& l = s.lights.lights[size_t(s.current)];
  v.brightness = l.brightness;
  v.distance = l.dist;
  v.spread = l.spread;
  v.elevation = std::asin(std::clamp(double(l.vz), -1.0, 1.0));
  const double c = std::cos(v.elevation);
  if (l.vz == 1.0f || !(c > 0)) {
    v.azimuth_x = 1.0;
    v.azimuth_y = 0.0;
  } else {
    v.azimuth_x = l.vx / c;
    v.azimuth_y = l.vy / c;
  }
}

void take_ambient_into_sliders(State& s) {
  const float* a = s.lights.ambient;
  const float level = std::max({a[0], a[1], a[2]});
  s.sliders.ambient_level = level;
  for (int i = 0; i < 3; ++i) s.sliders.ambient_colour[i] = level > 0 ? a[i] / level : 1.0f;
}

void sync_fields(bp::ModalDialog& dialog, const State& s, int16_t except) {
  auto set = [&](int16_t item, const std::string& text) {
    if (item == except) return;
    if (bp::DialogItem* it = dialog.Find(item)) it->text = text;
  };
  const Sliders& v = s.sliders;
  set(kLightBrightnessItem, fixed2(v.brightness));
  set(kLightDistanceItem, fixed2(v.distance));
  set(kLightElevationItem, std::to_string(whole_degrees(v.elevation)));
  set(kLightSpreadItem, std::to_string(whole_degrees(v.spread)));
  set(kLightExposureItem, fixed2(s.lights.exposure));
  set(kLightAmbientItem, fixed2(v.ambient_level));
  set(kLightPresetNameItem, g_memory.preset_name);
}

LightSource* current_light(State& s) {
  if (s.current < 0 || size_t(s.current) >= s.lights.lights.size()) return nullptr;
  return &s.lights.lights[size_t(s.current)];
}

void set_direction(LightSource& l, double ax, double ay, double elevation) {
  const double c = std::cos(elevation);
  l.vx = float(ax * c);
  l.vy = float(ay * c);
  l.vz = float(std::sin(elevation));
}

// A field's value applied; false when the text is no number in range.
bool take_field(bp::ModalDialog& dialog, State& s, int16_t item) {
  const bp::DialogItem* it = dialog.Find(item);
  double v = 0;
  auto read = [&](double lo, double hi) {
    return it != nullptr && parse_number_in_range(it->text, &v, lo, hi, false);
  };
  Sliders& sl = s.sliders;
  LightSource* l = current_light(s);
  switch (item) {
    case kLightBrightnessItem:
      if (!read(0, 2)) return false;
      sl.brightness = v;
      if (l != nullptr) l->brightness = float(v);
      return true;
    case kLightDistanceItem:
      if (!read(0.1, 10)) return false;
      sl.distance = v;
      if (l != nullptr) l->dist = float(v);
      return true;
    case kLightElevationItem:
      if (!read(1, 90)) return false;
      sl.elevation = v * std::numbers::pi / 180.0;
      if (l != nullptr) set_direction(*l, sl.azimuth_x, sl.azimuth_y, sl.elevation);
      return true;
    case kLightSpreadItem:
      if (!read(1, 180)) return false;
      sl.spread = std::clamp(v * std::numbers::pi / 180.0, 0.01, std::numbers::pi);
      if (l != nullptr) l->spread = float(sl.spread);
      return true;
    case kLightExposureItem:
      if (!read(0, 2)) return false;
      s.lights.exposure = float(v);
      return true;
    case kLightAmbientItem:
      if (!read(0, 1)) return false;
      sl.ambient_level = v;
      for (int i = 0; i < 3; ++i) s.lights.ambient[i] = float(sl.ambient_colour[i] * v);
      return true;
    default:
      return false;
  }
}

// --- Presets ---------------------------------------------------------------------------

// The strip's cell `index` (clamped) becomes the selected one and is
// scrolled towards the middle of the strip.
void select_strip_cell(State& s, int index) {
  g_memory.preset_index = int16_t(std::clamp(index, 0, std::max(0, int(s.cells.size()) - 1)));
  const int shown = visible_cells();
  s.first_cell =
      std::clamp(g_memory.preset_index - shown / 2, 0, std::max(0, int(s.cells.size()) - shown));
}

// The library's presets read (and their thumbnails decoded) again, cell
// `index` selected.
void build_strip(State& s, int index) {
  s.cells = light_preset_cells();
  s.thumbnails.clear();
  for (const LightPresetCell& c : s.cells)
    s.thumbnails.push_back(bp::cg::DecodePngBytes(c.thumbnail.data(), c.thumbnail.size()));
  select_strip_cell(s, index);
}

// The selected cell's preset replaces the exposure, ambient light and
// lights; a preset without its 'LITE' changes nothing.
void load_selected(State& s) {
  if (g_memory.preset_index < 0 || size_t(g_memory.preset_index) >= s.cells.size()) return;
  const LightPresetCell& cell = s.cells[size_t(g_memory.preset_index)];
  LightingState preset;
  if (!read_light_preset(light_preset_stored_name(cell.shown_name), &preset) &&
      !read_light_preset(cell.stored_name, &preset))
    return;
  apply_light_preset(preset, &s.lights);
  g_memory.preset_name = cell.shown_name;
  s.current = s.lights.lights.empty() ? -1 : 0;
  take_light_into_sliders(s);
  take_ambient_into_sliders(s);
  s.stale = true;
}

// Dialog 88: the name, or false when cancelled.
bool ask_preset_name(std::string* name) {
  return ask_saved_name(kLightPresetNameDialog, "Save Preset", "OK", kPresetNameLimit,
                        kAlertLightPresetNameTooLong, name);
}

void save_preset(State& s) {
  std::string name = localized_string_or(1, kUntitledEntry, "Untitled").ToStdString();
  if (!ask_preset_name(&name)) return;
  const std::string stored = light_preset_stored_name(name);
  if (light_preset_exists(stored) && run_caution_alert(kAlertReplaceLightPreset) == 2) return;
  bool thumbnail = false;
  if (!store_light_preset(stored, s.lights, &thumbnail)) {
    show_keyed_message("Error Messages", "Light Preset Not Saved", name);
    return;
  }
  if (!thumbnail) show_alert(11);
  build_strip(s, 0);
  for (size_t i = 0; i < s.cells.size(); ++i)
    if (s.cells[i].stored_name == stored) select_strip_cell(s, int(i));
  g_memory.preset_name = name;
}

void open_library(State& s) {
  std::string path;
  uint32_t type = 0;
  if (!choose_or_create_library_file(
          localized_string_or(1, kOpenLibraryPromptEntry, "Open Light Library").ToStdString(),
          &path, &type, kLightLibraryType, kLightLibraryAltType, kLightLibraryCreator,
          &library_folder()))
    return;
  if (!open_light_library(path)) return;
  build_strip(s, 0);
  load_selected(s);
}

// --- The preview's presses -----------------------------------------------------------

bool inside(const bp::RegionRect& r, int32_t h, int32_t v) {
  return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

void aim_at(State& s, LightSource& l, int32_t h, int32_t v) {
  const int32_t x = std::clamp(h, s.picture.left, s.picture.right - 1);
  const int32_t y = std::clamp(v, s.picture.top, s.picture.bottom - 1);
  l.x = float(x - s.picture.left) / float(s.width);
  l.y = float(y - s.picture.top) / float(s.height);
}

void turn_towards(State& s, LightSource& l, int32_t h, int32_t v) {
  const Handles at = handles_of(s, l);
  const double dx = h - at.px, dy = v - at.py;
  const double length = std::hypot(dx, dy);
  if (!(length > 0)) return;
  s.sliders.azimuth_x = dx / length;
  s.sliders.azimuth_y = dy / length;
  set_direction(l, s.sliders.azimuth_x, s.sliders.azimuth_y, s.sliders.elevation);
}

void track_preview(bp::ModalDialog& dialog, State& s) {
  const int32_t h0 = dialog.click_h, v0 = dialog.click_v;
  dialog.focus = bp::kFocusOutsideText;
  enum class Grip { kNone, kAim, kDirection } grip = Grip::kNone;
  int touched = -1;
  for (size_t i = 0; i < s.lights.lights.size() && grip == Grip::kNone; ++i) {
    const Handles hd = handles_of(s, s.lights.lights[i]);
    if (inside({hd.px - 3, hd.py - 3, hd.px + 4, hd.py + 4}, h0, v0))
      grip = Grip::kAim;
    else if (inside({hd.hx - 2, hd.hy - 2, hd.hx + 3, hd.hy + 3}, h0, v0))
      grip = Grip::kDirection;
    if (grip != Grip::kNone) touched = int(i);
  }
  const LightingState before = s.lights;
  const Sliders sliders_before = s.sliders;
  if (grip == Grip::kNone) {
    if (!inside(s.picture, h0, v0)) return;
    LightSource l;
    if (const LightSource* c = current_light(s)) {
      l.dist = c->dist;
      l.spread = c->spread;
      l.brightness = c->brightness;
      l.color = c->color;
    } else {
      l.dist = 2.0f;
      l.spread = 1.5707964f;
      l.brightness = 1.0f;
      l.color = 0xFFFFFFFFu;
    }
    aim_at(s, l, h0, v0);
    l.vx = float(std::cos(s.sliders.elevation));
    l.vy = 0;
    l.vz = float(std::sin(s.sliders.elevation));
    s.lights.lights.insert(s.lights.lights.begin(), l);
    touched = 0;
    grip = Grip::kDirection;
    s.stale = true;
    bp::redraw_dialog_item(dialog, kLightPreviewItem, s.preview_canvas);
  }
  const bool kept = bp::track_dialog_press(dialog, [&](int32_t h, int32_t v) {
    LightSource& l = s.lights.lights[size_t(touched)];
    if (grip == Grip::kAim)
      aim_at(s, l, h, v);
    else
      turn_towards(s, l, h, v);
    s.stale = true;
    bp::redraw_dialog_item(dialog, kLightPreviewItem, s.preview_canvas);
  });
  if (!kept) {
    s.lights.lights = before.lights;
    s.sliders = sliders_before;
    s.stale = true;
    return;
  }
  s.current = touched;
  take_light_into_sliders(s);
  sync_fields(dialog, s, 0);
  s.stale = true;
}

void pick_colour(State& s, int16_t item) {
  if (item == kLightColourItem) {
    LightSource* l = current_light(s);
    if (l == nullptr) return;
    uint32_t rgb = 0;
    if (!run_system_color_picker(
            l->color & 0xFFFFFF, &rgb,
            localized_string_or(1, kLightPromptEntry, "Light Color").ToStdString()))
      return;
    l->color = rgb & 0xFFFFFF;
  } else {
    uint32_t rgb = 0;
    if (!run_system_color_picker(
            ambient_swatch_colour(s), &rgb,
            localized_string_or(1, kAmbientPromptEntry, "Ambient Light Color").ToStdString()))
      return;
    for (int i = 0; i < 3; ++i) {
      s.sliders.ambient_colour[i] = float((rgb >> (16 - 8 * i)) & 0xFF) / 255.0f;
      s.lights.ambient[i] = float(s.sliders.ambient_colour[i] * s.sliders.ambient_level);
    }
  }
  s.stale = true;
}

void select_cell_at(bp::ModalDialog& dialog, State& s, int32_t h) {
  if (s.cells.empty()) return;
  const int column = std::max(0, int((h - kStripBounds.left - 1) / kLightCellWidth));
  const int index = std::min(int(s.cells.size()) - 1, s.first_cell + column);
  if (index == g_memory.preset_index) return;
  select_strip_cell(s, index);
  load_selected(s);
  sync_fields(dialog, s, 0);
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto& s = *static_cast<State*>(data);
  switch (item) {
    case kLightPreviewItem:
      track_preview(dialog, s);
      break;
    case kLightBrightnessItem:
    case kLightDistanceItem:
    case kLightElevationItem:
    case kLightSpreadItem:
    case kLightExposureItem:
    case kLightAmbientItem:
      if (take_field(dialog, s, item)) s.stale = true;
      break;
    case kLightColourItem:
    case kLightAmbientColourItem:
      pick_colour(s, item);
      break;
    case kLightSavePresetItem:
      save_preset(s);
      sync_fields(dialog, s, 0);
      break;
    case kLightPresetStripItem:
      select_cell_at(dialog, s, dialog.click_h);
      break;
    case kLightOpenLibraryItem:
      open_library(s);
      sync_fields(dialog, s, 0);
      break;
    case kLightMoverItem:
      // The dialog goes while the mover is up and comes back after.
      dialog.end_item = kLightMoverItem;
      break;
    default:
      break;
  }
}

bool delete_current(State& s) {
  if (current_light(s) == nullptr) return false;
  s.lights.lights.erase(s.lights.lights.begin() + s.current);
  s.current = s.lights.lights.empty() ? -1 : 0;
  take_light_into_sliders(s);
  s.stale = true;
  return true;
}

bool filter(void* data, bp::ModalDialog& dialog, const bp::EventRecord& event, int16_t* item) {
  auto& s = *static_cast<State*>(data);
  if (event.what != bp::kKeyDownEvent && event.what != bp::kAutoKeyEvent) return false;
  const auto key = uint8_t(event.message & 0xFF);
  const bool backspace_free = dialog.focus == bp::kFocusOutsideText;
  if (key != 127 && !(key == 8 && backspace_free)) return false;
  if (!delete_current(s)) return false;
  sync_fields(dialog, s, 0);
  *item = 0;
  return true;
}

void place_picture(State& s) {
  const bp::RegionRect area{
      kPreviewBounds.left + kPreviewBorder, kPreviewBounds.top + kPreviewBorder,
      kPreviewBounds.right - kPreviewBorder, kPreviewBounds.bottom - kPreviewBorder};
  const int32_t aw = area.right - area.left, ah = area.bottom - area.top;
  TargetPreview preview = sample_target_preview(s.target, aw, ah);
  s.width = preview.width;
  s.height = preview.height;
  s.picture = {area.left + (aw - s.width) / 2, area.top + (ah - s.height) / 2, 0, 0};
  s.picture.right = s.picture.left + s.width;
  s.picture.bottom = s.picture.top + s.height;
  s.source = std::move(preview.pixels);
  if (!preview.sampled) return;
  // A selection limits the light: the canvas mask under each pixel (0 fully
  // selected) says how much.
  TilePicture* mask = !s.target.whole && s.target.document != nullptr
                          ? colour_plane_of(s.target.document)
                          : nullptr;
  if (mask == nullptr) return;
  s.selected.assign(s.source.size(), 0);
  const int32_t dv = s.target.canvas_rect.top - s.target.rect.top;
  const int32_t dh = s.target.canvas_rect.left - s.target.rect.left;
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x)
      s.selected[size_t(y) * size_t(s.width) + size_t(x)] =
          uint8_t(255 - (GetPicturePixel(mask, int16_t(preview.rows[size_t(y)] + dv),
                                         int16_t(preview.columns[size_t(x)] + dh)) >>
                         24));
}

void add_field(bp::ModalDialog& dialog, int16_t item, int16_t label_item, int16_t label_entry,
               const char* fallback, int32_t top) {
  bp::DialogItem label =
      bp::make_dialog_item(label_item, Kind::kStaticText,
                           localized_string_or(kLabelTable, label_entry, fallback).ToStdString());
  label.bounds = {kFieldLeft, top + 2, kFieldLeft + 106, top + 22};
  dialog.items.push_back(label);
  bp::DialogItem field = bp::make_dialog_item(item, Kind::kEditText, "");
  field.bounds = {kFieldLeft + 110, top, kFieldLeft + 180, top + 24};
  dialog.items.push_back(field);
}

void add_user_item(bp::ModalDialog& dialog, int16_t item, const bp::RegionRect& bounds,
                   bp::DialogItemDrawProc draw) {
  bp::DialogItem it = bp::make_dialog_item(item, Kind::kUserItem);
  it.bounds = bounds;
  it.draw = draw;
  dialog.items.push_back(it);
}

void add_button(bp::ModalDialog& dialog, int16_t item, const char* text,
                const bp::RegionRect& bounds) {
  bp::DialogItem b = bp::make_dialog_item(item, Kind::kButton, text);
  b.bounds = bounds;
  dialog.items.push_back(b);
}

void build_dialog(bp::ModalDialog& dialog, State& s) {
  dialog.resource_id = kLightingDialog;
  dialog.title = localized_string_or(1, 176, "Lighting").ToStdString();
  add_button(dialog, 1, "OK", {566, 420, 646, 444});
  add_button(dialog, 2, "Cancel", {476, 420, 556, 444});
  add_user_item(dialog, kLightPreviewItem, kPreviewBounds, &draw_preview);
  add_field(dialog, kLightBrightnessItem, 20, 41, "Brightness", 16);
  add_field(dialog, kLightDistanceItem, 21, 42, "Distance", 46);
  add_field(dialog, kLightElevationItem, 22, 43, "Elevation", 76);
  add_field(dialog, kLightSpreadItem, 23, 44, "Spread", 106);
  bp::DialogItem colour_label = bp::make_dialog_item(26, Kind::kStaticText, "Color");
  colour_label.bounds = {kFieldLeft, 138, kFieldLeft + 106, 158};
  dialog.items.push_back(colour_label);
  add_user_item(dialog, kLightColourItem, {kFieldLeft + 110, 136, kFieldLeft + 150, 160},
                &draw_swatch);
  add_field(dialog, kLightExposureItem, 24, 46, "Exposure", 180);
  add_field(dialog, kLightAmbientItem, 25, 45, "Ambient", 210);
  bp::DialogItem ambient_label = bp::make_dialog_item(27, Kind::kStaticText, "Ambient Color");
  ambient_label.bounds = {kFieldLeft, 242, kFieldLeft + 106, 262};
  dialog.items.push_back(ambient_label);
  add_user_item(dialog, kLightAmbientColourItem, {kFieldLeft + 110, 240, kFieldLeft + 150, 264},
                &draw_swatch);
  add_user_item(dialog, kLightPresetStripItem, kStripBounds, &draw_strip);
  bp::DialogItem name = bp::make_dialog_item(kLightPresetNameItem, Kind::kStaticText, "");
  name.bounds = {16, 386, 290, 406};
  dialog.items.push_back(name);
  add_button(dialog, kLightSavePresetItem, "Save Preset\u2026", {296, 384, 412, 408});
  add_button(dialog, kLightOpenLibraryItem, "Open Library\u2026", {418, 384, 534, 408});
  add_button(dialog, kLightMoverItem, "Mover\u2026", {540, 384, 646, 408});
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = &s;
  dialog.filter = &filter;
  sync_fields(dialog, s, 0);
}

}  // namespace lighting_dialog_detail

namespace ldd = lighting_dialog_detail;

bool run_lighting_dialog(const bw::effectsclassic::EffectTarget& target) {
  namespace menus = Quarn::Brushwerk::Menus;
  namespace bp = bw::platform;
  if (menus::menu_flags().menus_disabled) return false;
  ldd::State s;
  s.target = target;
  const float exposure = s.lights.exposure;
  float ambient[3];
  std::copy(std::begin(s.lights.ambient), std::end(s.lights.ambient), ambient);
  ldd::place_picture(s);
  ldd::build_strip(s, ldd::g_memory.preset_index);
  ldd::load_selected(s);
  ldd::take_ambient_into_sliders(s);
  if (s.current < 0) ldd::take_light_into_sliders(s);
  bp::ModalDialog dialog;
  ldd::build_dialog(dialog, s);
  set_arrow_cursor();
  menus::disable_menus(true);
  bool confirmed = false;
  for (;;) {
    dialog.end_item = 0;
    const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
    if (result == bp::ModalDialogResult::kCancelled && dialog.end_item == kLightMoverItem) {
      menus::run_named_entry_point("run_library_mover", {int32_t(ldd::kLibraryMoverKind)});
      ldd::build_strip(s, ldd::g_memory.preset_index);
      continue;
    }
    confirmed = result == bp::ModalDialogResult::kConfirmed;
    break;
  }
  menus::disable_menus(false);
  if (confirmed) {
    menus::update_menus();
  } else {
    s.lights.exposure = exposure;
    std::copy(std::begin(ambient), std::end(ambient), s.lights.ambient);
  }
  return confirmed;
}

int16_t selected_light_preset_index() {
  return ldd::g_memory.preset_index;
}

const std::string& current_light_preset_name() {
  return ldd::g_memory.preset_name;
}

void reset_lighting_dialog_for_tests() {
  ldd::g_memory = ldd::Memory{};
}

}  // namespace bw::effectsdialogs
