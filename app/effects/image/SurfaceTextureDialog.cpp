#include "app/effects/image/SurfaceTextureDialog.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/colour/CurrentColours.h"
#include "app/document/model/Picture.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/image/StylisePasses.h"
#include "app/effects/image/SurfaceTexture.h"
#include "app/effects/image/SurfaceTextureCommand.h"
#include "app/services/CursorManager.h"
#include "app/services/EffectPreview.h"
#include "app/services/StringTables.h"
#include "app/views/DocEventContexts.h"
#include "app/wetmedia/ImpastoMap.h"
#include "foundation/VXToolbox.h"
#include "platform/display/dialog_window.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"

namespace fximage {
namespace surface_dialog_detail {

namespace bp = bw::platform;
using Kind = bp::DialogItemKind;
using bw::effectsclassic::EffectTarget;

constexpr int16_t kPreviewItem = 3;
constexpr int16_t kUsingItem = 5;
constexpr int16_t kInverseItem = 7;
constexpr int16_t kSphereItem = 12;
constexpr int16_t kLightColourItem = 17;
constexpr int16_t kShowLightsItem = 18;
constexpr int16_t kFirstPresetItem = 19;
constexpr int16_t kPresetCount = 8;
constexpr int32_t kSphereSide = 160;
constexpr bp::RegionRect kSphereBounds{16, 16, 16 + kSphereSide, 16 + kSphereSide};
constexpr int32_t kPreviewSide = 128;
constexpr bp::RegionRect kPreviewBounds{192, 16, 192 + kPreviewSide, 16 + kPreviewSide};
constexpr bp::RegionRect kLightColourBounds{192, 152, 232, 176};
constexpr int32_t kMarkerHalf = 5;  // a marker reaches centre - 5 .. centre + 6

// The sources in "using" order; the mask channels follow a separator (5).
constexpr const char* kSources[] = {"Paper Grain", "Clone Difference", "Image Luminance",
                                    "Original Luminance"};

struct DialogState {
  EffectTarget target;
  // The value fields' working copies, in the units the user reads.
  float softness = 0, amount = 0, shine = 0, picture = 0, reflection = 0;
  float brightness = 0, concentration = 0, exposure = 0, level = 0;
  int16_t selected = 0;
  int16_t preset = 7;
  bool show_lights = true;
  // The preview and what it shows; remade when a setting changes.
  EffectPreview shown;
  bool stale = true;
  int32_t pan_h = 0, pan_v = 0;
  // The current colour as last seen: a change made in a palette while the
  // dialog is up colours the selected light.
  uint32_t current = 0;
  bp::DialogCanvas sphere_canvas{}, preview_canvas{};
};

int16_t& preset_direction() {
  static int16_t preset = 7;
  return preset;
}

// The lit sphere's level (0..1): it scales the sphere's brightness only.
// Kept from one dialog to the next.
float& sphere_level() {
  static float level = 1.0f;
  return level;
}

ValueField* dialog_fields(DialogState& d) {
  static ValueField fields[9];
  fields[0] = {6, 36, 118, "Softness", 0, 50, &d.softness};
  fields[1] = {8, 38, 55, "Amount", 0, 2, &d.amount};
  fields[2] = {9, 39, 103, "Shine", 0, 1, &d.shine};
  fields[3] = {10, 40, 104, "Picture", 0, 1, &d.picture};
  fields[4] = {11, 41, 119, "Reflection", 0, 1, &d.reflection};
  fields[5] = {13, 43, 41, "Brightness", 0, 2, &d.brightness};
  fields[6] = {14, 44, 89, "Concentration", 0, 7, &d.concentration};
  fields[7] = {15, 45, 46, "Exposure", 0, 2, &d.exposure};
  fields[8] = {16, 46, 90, "Display", 0, 1, &d.level};
  return fields;
}
constexpr int kFieldCount = 9;

void fields_from_settings(DialogState& d) {
  const SurfaceTextureSettings& s = surface_texture_settings();
  const Renderer::CEmap& lights = surface_light_set();
  d.softness = float(s.softness) / 65536.0f;
  d.amount = float(s.amount) / 100.0f;
  d.shine = float(s.shine) / 4096.0f;
  d.picture = float(s.picture) / 4096.0f;
  d.reflection = float(s.reflection) / 4096.0f;
  d.exposure = lights.exposure;
  d.level = sphere_level();
  if (d.selected >= 0 && d.selected < lights.light_count) {
    d.brightness = lights.lights[d.selected].brightness;
    d.concentration = float(lights.lights[d.selected].concentration);
  }
}

void settings_from_fields(const DialogState& d) {
  SurfaceTextureSettings& s = surface_texture_settings();
  Renderer::CEmap& lights = surface_light_set();
  s.softness = int32_t(std::lround(double(d.softness) * 65536.0));
  s.amount = int16_t(std::lround(double(d.amount) * 100.0));
  s.shine = int16_t(std::lround(double(d.shine) * 4096.0));
  s.picture = int16_t(std::lround(double(d.picture) * 4096.0));
  s.reflection = int16_t(std::lround(double(d.reflection) * 4096.0));
  lights.exposure = d.exposure;
  sphere_level() = d.level;
  if (d.selected >= 0 && d.selected < lights.light_count) {
    lights.lights[d.selected].brightness = d.brightness;
    lights.lights[d.selected].concentration = int16_t(std::lround(d.concentration));
  }
  lights.compute_map();
}

// The "using" pop-up's entry of a source, and back: the separator (5) and
// the channels keep their places.
int32_t using_entry(int16_t source) {
  return source - 1;
}

void sync_items(bp::ModalDialog& dialog, DialogState& d) {
  const SurfaceTextureSettings& s = surface_texture_settings();
  fields_from_settings(d);
  show_value_fields(dialog, dialog_fields(d), kFieldCount);
  dialog.Find(kInverseItem)->checked = s.inverse != 0;
  dialog.Find(kShowLightsItem)->checked = d.show_lights;
  for (int16_t p = 0; p < kPresetCount; ++p)
    dialog.Find(int16_t(kFirstPresetItem + p))->checked = p == d.preset;
  bp::DialogChoice* c = dialog.FindChoice(kUsingItem);
  c->chosen = std::clamp<int32_t>(using_entry(s.source), 0, int32_t(c->texts.size()) - 1);
}

uint32_t light_colour_word(const Renderer::emap_light& l) {
  uint32_t colour = 0;
  for (int k = 0; k < 3; ++k)
    colour = (colour << 8) | uint32_t(std::clamp(std::lround(l.colour[k] * 255.0f), 0L, 255L));
  return colour;
}

void set_light_colour(Renderer::CEmap& lights, int16_t selected, uint32_t rgb) {
  if (selected < 0 || selected >= lights.light_count) return;
  for (int k = 0; k < 3; ++k)
    lights.lights[selected].colour[k] = float((rgb >> (16 - 8 * k)) & 0xFF) / 255.0f;
  lights.compute_map();
}

// The index of the first light whose marker holds (h, v), or -1.
int16_t marker_at(const Renderer::CEmap& lights, int32_t h, int32_t v) {
  for (int16_t i = 0; i < lights.light_count; ++i) {
    int32_t ch = 0, cv = 0;
    surface_marker_centre(lights.lights[i].direction, kSphereBounds, &ch, &cv);
    if (h >= ch - kMarkerHalf && h <= ch + kMarkerHalf + 1 && v >= cv - kMarkerHalf &&
        v <= cv + kMarkerHalf + 1)
      return i;
  }
  return -1;
}

void press_sphere(bp::ModalDialog& dialog, DialogState& d) {
  Renderer::CEmap& lights = surface_light_set();
  // The sphere takes the keyboard from the value fields, so that Delete
  // and Backspace then remove the selected light.
  dialog.focus = bp::kFocusOutsideText;
  d.preset = -1;
  const int16_t hit = d.show_lights ? marker_at(lights, dialog.click_h, dialog.click_v) : -1;
  if (hit < 0) {
    float direction[3];
    surface_sphere_direction(dialog.click_h, dialog.click_v, kSphereBounds, direction);
    // At the most lights the set can hold the click adds nothing: say so.
    if (!add_surface_light(lights, direction, &d.selected)) {
      Beep(1);
      return;
    }
    lights.compute_map();
    return;
  }
  d.selected = hit;
  const Renderer::emap_light kept = lights.lights[hit];
  const bool released = bp::track_dialog_press(dialog, [&](int32_t h, int32_t v) {
    const bp::RegionRect& s = kSphereBounds;
    h = std::clamp(h, s.left + 6, s.right - 7);
    v = std::clamp(v, s.top + 6, s.bottom - 7);
    surface_sphere_direction(h, v, s, lights.lights[hit].direction);
    lights.compute_map();
    if (d.sphere_canvas.surface != nullptr)
      bp::redraw_dialog_item(dialog, kSphereItem, d.sphere_canvas);
  });
  if (!released) {
    lights.lights[hit] = kept;
    lights.compute_map();
  }
}

// The preview of the current settings, its mean gradient kept as the slope
// normaliser for the run after OK.
void remake_preview(DialogState& d) {
  d.shown = {};
  render_surface_texture_preview(d.target, kPreviewSide, &d.pan_h, &d.pan_v, &d.shown);
  d.stale = false;
}

// A press in the preview moves the part of the target it shows; the
// relief of the new part is worked out on release. Escape puts it back.
void track_preview_pan(bp::ModalDialog& dialog, DialogState& d) {
  SetCursorById(kPreviewDragCursorId, false, nullptr);
  bp::track_dialog_pan(dialog, &d.pan_h, &d.pan_v, [&] {
    unprocessed_preview(d.target, preview_square(d.target.rect, kPreviewSide, &d.pan_h, &d.pan_v),
                        &d.shown);
    if (d.preview_canvas.surface != nullptr)
      bp::redraw_dialog_item(dialog, kPreviewItem, d.preview_canvas);
  });
  SetCursorById(kArrowCursorId, false, nullptr);
}

void pick_light_colour(DialogState& d) {
  Renderer::CEmap& lights = surface_light_set();
  if (d.selected < 0 || d.selected >= lights.light_count) return;
  uint32_t picked = 0;
  if (run_system_color_picker(light_colour_word(lights.lights[d.selected]), &picked,
                              localized_string_or(1, 384, "Choose a light color").ToStdString()))
    set_light_colour(lights, d.selected, picked);
}

// A current colour changed since it was last seen (in a palette, while the
// dialog is up) becomes the selected light's colour.
void take_current_colour(DialogState& d) {
  const uint32_t current = current_colour_slot().rgb & 0x00FFFFFFu;
  if (current == d.current) return;
  d.current = current;
  set_light_colour(surface_light_set(), d.selected, current);
}

void dialog_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* d = static_cast<DialogState*>(data);
  SurfaceTextureSettings& s = surface_texture_settings();
  if (read_value_fields(dialog, dialog_fields(*d), kFieldCount)) settings_from_fields(*d);
  if (item == kUsingItem) {
    const bp::DialogChoice* c = dialog.FindChoice(kUsingItem);
    if (c->chosen >= 0) s.source = int16_t(c->chosen + 1);
  } else if (item == kInverseItem) {
    s.inverse = dialog.Find(kInverseItem)->checked ? 1 : 0;
  } else if (item == kShowLightsItem) {
    d->show_lights = dialog.Find(kShowLightsItem)->checked;
  } else if (item == kSphereItem) {
    press_sphere(dialog, *d);
  } else if (item == kPreviewItem) {
    track_preview_pan(dialog, *d);
  } else if (item == kLightColourItem) {
    pick_light_colour(*d);
  } else if (item >= kFirstPresetItem && item < kFirstPresetItem + kPresetCount) {
    d->preset = int16_t(item - kFirstPresetItem);
    set_surface_light_preset(surface_light_set(), &d->selected, d->preset);
    surface_light_set().compute_map();
  }
  sync_items(dialog, *d);
  d->stale = true;
}

bool dialog_filter(void* data, bp::ModalDialog& dialog, const bp::EventRecord& event,
                   int16_t* item) {
  auto* d = static_cast<DialogState*>(data);
  if (RouteOtherWindowPress(event)) {
    take_current_colour(*d);
    sync_items(dialog, *d);
    d->stale = true;
    *item = 0;
    return true;
  }
  if (event.what != bp::kKeyDownEvent || dialog.focus != bp::kFocusOutsideText) return false;
  const auto key = uint8_t(event.message & 0xFF);
  if (key != 0x7F && key != 8) return false;
  Renderer::CEmap& lights = surface_light_set();
  if (delete_surface_light(lights, &d->selected)) lights.compute_map();
  sync_items(dialog, *d);
  d->stale = true;
  *item = 0;
  return true;
}

void draw_sphere(DialogState& d, bp::DialogCanvas& canvas) {
  d.sphere_canvas = canvas;
  const bp::RegionRect& r = kSphereBounds;
  // The lit sphere as the light set shades it; the preview renderer reads
  // the impasto form of a light set, so the lights are copied into one.
  ImpastoMap map;
  static_cast<Renderer::CEmap&>(map) = surface_light_set();
  map.compute_map();
  std::vector<uint32_t> pixels(size_t(kSphereSide) * size_t(kSphereSide), 0);
  const auto gain = int16_t(std::clamp(
      std::lround(double(impasto_preview_gain(map)) * double(std::clamp(d.level, 0.0f, 1.0f))), 0L,
      32767L));
  render_light_preview(map, pixels.data(), map.entries, gain, int16_t(kSphereSide),
                       int16_t(kSphereSide));
  bp::FillDialogRect(canvas, r, 0xFFFFFF);
  for (int32_t y = 0; y < kSphereSide; ++y)
    for (int32_t x = 0; x < kSphereSide; ++x) {
      const uint32_t p = pixels[size_t(y) * size_t(kSphereSide) + size_t(x)];
      if (p != 0)
        bp::FillDialogRect(canvas, {r.left + x, r.top + y, r.left + x + 1, r.top + y + 1}, p);
    }
  if (!d.show_lights) return;
  const Renderer::CEmap& lights = surface_light_set();
  for (int16_t i = 0; i < lights.light_count; ++i) {
    int32_t h = 0, v = 0;
    surface_marker_centre(lights.lights[i].direction, r, &h, &v);
    const bp::RegionRect m{h - kMarkerHalf, v - kMarkerHalf, h + kMarkerHalf + 1,
                           v + kMarkerHalf + 1};
    bp::FillDialogRect(canvas, m, light_colour_word(lights.lights[i]));
    bp::FrameDialogRect(canvas, m, 0x000000);
    if (i == d.selected)
      bp::FrameDialogRect(canvas, {m.left + 1, m.top + 1, m.right - 1, m.bottom - 1}, 0x000000);
  }
}

void draw_item(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* d = static_cast<DialogState*>(data);
  if (d == nullptr) return;
  if (item == kSphereItem) {
    draw_sphere(*d, canvas);
  } else if (item == kPreviewItem) {
    d->preview_canvas = canvas;
    if (d->stale) remake_preview(*d);
    draw_preview_pixels(canvas, kPreviewBounds, d->shown);
  } else if (item == kLightColourItem) {
    const Renderer::CEmap& lights = surface_light_set();
    bp::FrameDialogRect(canvas, kLightColourBounds, 0x000000);
    if (d->selected >= 0 && d->selected < lights.light_count) {
      const bp::RegionRect& r = kLightColourBounds;
      bp::FillDialogRect(canvas, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
                         light_colour_word(lights.lights[d->selected]));
    }
  }
}

bool run_dialog(const EffectTarget& t) {
  SurfaceTextureSettings& s = surface_texture_settings();
  Renderer::CEmap& lights = surface_light_set();
  const SurfaceTextureSettings settings_before = s;
  const Renderer::CEmap lights_before = lights;
  DialogState d;
  d.target = t;
  d.preset = preset_direction();
  d.current = current_colour_slot().rgb & 0x00FFFFFFu;
  s.source = surface_corrected_source(t.document, s.source);
  bp::ModalDialog dialog;
  dialog.resource_id = 33;
  dialog.title = "Apply Surface Texture";
  dialog.items = {{1, Kind::kButton, "OK"},
                  {2, Kind::kButton, "Cancel"},
                  {4, Kind::kStaticText, "Using:"},
                  {kInverseItem, Kind::kCheckBox, "Inverted"},
                  {kShowLightsItem, Kind::kCheckBox, "Show Light Icons"}};
  static constexpr const char* kPresetNames[kPresetCount] = {
      "Top", "Top Right", "Right", "Bottom Right", "Bottom", "Bottom Left", "Left", "Top Left"};
  for (int16_t p = 0; p < kPresetCount; ++p) {
    bp::DialogItem button =
        bp::make_dialog_item(int16_t(kFirstPresetItem + p), Kind::kButton, kPresetNames[p]);
    dialog.items.push_back(button);
  }
  add_value_fields(dialog, dialog_fields(d), kFieldCount, 16 + kSphereSide + 16);
  for (const auto& [item, bounds] :
       {std::pair{kSphereItem, kSphereBounds}, std::pair{kPreviewItem, kPreviewBounds},
        std::pair{kLightColourItem, kLightColourBounds}}) {
    bp::DialogItem user = bp::make_dialog_item(item, Kind::kUserItem);
    user.bounds = bounds;
    user.draw = &draw_item;
    dialog.items.push_back(user);
  }
  dialog.choices.push_back(surface_using_choice(kUsingItem, kSources, t.document));
  sync_items(dialog, d);
  dialog.item_hit = &dialog_hit;
  dialog.item_hit_data = &d;
  dialog.filter = &dialog_filter;
  if (bp::RunModalDialog(dialog) != bp::ModalDialogResult::kConfirmed) {
    s = settings_before;
    lights = lights_before;
    lights.compute_map();
    return false;
  }
  if (read_value_fields(dialog, dialog_fields(d), kFieldCount)) settings_from_fields(d);
  preset_direction() = d.preset;
  // The run shades as the preview showed: with the mean gradient the
  // preview of the settings as they are now measured.
  if (d.stale) remake_preview(d);
  return true;
}

}  // namespace surface_dialog_detail

void surface_marker_centre(const float direction[3], const bw::platform::RegionRect& sphere,
                           int32_t* h, int32_t* v) {
  const double x = direction[0], y = direction[1], z = direction[2];
  double a = 0, b = 0;
  if (z < 0.99999) {
    const double rho = std::sin(std::abs(std::acos(std::clamp(z, -1.0, 1.0))) / 2.0);
    const double phi = std::atan2(y, x);
    a = rho * std::sin(phi);
    b = rho * std::cos(phi);
  }
  const int32_t w = sphere.right - sphere.left, ht = sphere.bottom - sphere.top;
  *h = sphere.left + int32_t((b + 1.0) / 2.0 * double(w - 1));
  *v = sphere.top + int32_t((1.0 - a) / 2.0 * double(ht - 1));
}

void surface_sphere_direction(int32_t h, int32_t v, const bw::platform::RegionRect& sphere,
                              float direction[3]) {
  const int32_t w = sphere.right - sphere.left, ht = sphere.bottom - sphere.top;
  double px = double(h - sphere.left) * 2.0 / double(w - 1) - 1.0;
  double py = 1.0 - double(v - sphere.top) * 2.0 / double(ht - 1);
  const double r2 = px * px + py * py;
  double s = 0;
  if (r2 >= 1.0) {
    const double f = 0.99 / std::sqrt(r2);
    px *= f;
    py *= f;
    // The rim point at radius 0.99: the sphere's equal-area rule there.
    s = std::sqrt(1.0 - 0.99 * 0.99);
  } else {
    s = std::sqrt(1.0 - r2);
  }
  const double alpha = std::abs(std::acos(s));
  const double phi = std::atan2(py, px);
  direction[0] = float(std::sin(2 * alpha) * std::cos(phi));
  direction[1] = float(std::sin(2 * alpha) * std::sin(phi));
  direction[2] = float(std::cos(2 * alpha));
}

bool add_surface_light(Renderer::CEmap& lights, const float direction[3], int16_t* selected) {
  const float white[3] = {1.0f, 1.0f, 1.0f};
  if (lights.light_count >= Renderer::kMaxEmapLights) return false;
  if (!lights.add_light(1.15f, direction, white, 4)) return false;
  *selected = int16_t(lights.light_count - 1);
  return true;
}

bool delete_surface_light(Renderer::CEmap& lights, int16_t* selected) {
  if (lights.light_count <= 1 || *selected < 0 || *selected >= lights.light_count) return false;
  std::copy(lights.lights + *selected + 1, lights.lights + lights.light_count,
            lights.lights + *selected);
  --lights.light_count;
  lights.lights[lights.light_count] = Renderer::emap_light{};
  *selected = std::min<int16_t>(*selected, int16_t(lights.light_count - 1));
  return true;
}

void set_surface_light_preset(Renderer::CEmap& lights, int16_t* selected, int16_t preset) {
  static constexpr float kPresets[8][2] = {{0, 4},  {4, 4},   {4, 0},  {4, -4},
                                           {0, -4}, {-4, -4}, {-4, 0}, {-4, 4}};
  if (preset < 0 || preset >= 8 || *selected < 0 || *selected >= lights.light_count) return;
  const Renderer::emap_light moved = lights.lights[*selected];
  std::copy(lights.lights + *selected + 1, lights.lights + lights.light_count,
            lights.lights + *selected);
  --lights.light_count;
  const float direction[3] = {kPresets[preset][0], kPresets[preset][1], 4.0f};
  lights.add_light(moved.brightness, direction, moved.colour, moved.concentration);
  *selected = int16_t(lights.light_count - 1);
}

bool render_surface_texture_preview(const bw::effectsclassic::EffectTarget& t, int32_t side,
                                    int32_t* pan_h, int32_t* pan_v, EffectPreview* out) {
  SurfaceTextureSettings& s = surface_texture_settings();
  const QDRect square = preview_square(t.rect, side, pan_h, pan_v);
  SurfaceRunOptions options;
  options.blend_through_selection = !t.whole;
  options.preview = out;
  const float mean =
      s.softness > 0 ? apply_surface_texture_softened(t.target, square, s.amount, s.source, nullptr,
                                                      s.softness, s.inverse != 0, nullptr, options)
                     : apply_surface_texture_direct(t.target, square, s.amount, s.source, nullptr,
                                                    s.inverse != 0, nullptr, options);
  if (mean == 0.0f) return false;
  s.slope_normaliser = mean;
  return true;
}

Status apply_surface_texture_command(bool interactive) {
  bw::effectsclassic::EffectTarget t;
  Status status;
  if (!bw::effectsclassic::resolve_effect_target(interactive, &t, &status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  if (interactive && !surface_dialog_detail::run_dialog(t))
    return Status::from_code(kVXErrUserCancelled);
  return run_apply_surface_texture(0, nullptr);
}

}  // namespace fximage
