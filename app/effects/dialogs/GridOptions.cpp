#include "app/effects/dialogs/GridOptions.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/DialogFields.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/modal_dialog.h"

namespace bw::effectsdialogs {
namespace grid_options_detail {
namespace {

namespace bp = bw::platform;
using Kind = bp::DialogItemKind;

constexpr double kNoDocumentResolution = 72.0;
constexpr double kMaxSpacingPixels = 16382.0;
constexpr double kMaxThicknessPixels = 16382.0 / 10.0;
constexpr int16_t kUnitCount = 7;

const char* const kKindTexts[] = {"Lines", "Vertical Lines", "Horizontal Lines", "Dots"};
const char* const kUnitTexts[kUnitCount] = {"pixels", "inches",  "cm",     "points",
                                            "picas",  "columns", "percent"};

// What the live dialog keeps beside its items: the units each field is
// shown in (the pop-ups' choices are read back at the end), the colours
// the swatches show, and the resolution the units convert at.
struct DialogState {
  int16_t units[3] = {1, 1, 1};
  uint32_t line = 0;
  uint32_t background = 0;
  double resolution = kNoDocumentResolution;
  EditControlHelper arrows;
};

std::string prompt_text(int16_t index) {
  TVXStringUTF8 text;
  return localized_string(1, index, &text) ? text.UTF8String() : std::string();
}

void draw_swatch(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  const auto* s = static_cast<const DialogState*>(data);
  const uint32_t rgb = item == kGridLineColourItem ? s->line : s->background;
  bp::RegionRect inset = canvas.bounds;
  inset.left += 1;
  inset.top += 1;
  inset.right -= 1;
  inset.bottom -= 1;
  bp::FillDialogRect(canvas, inset, rgb & 0xFFFFFFu);
  bp::FrameDialogRect(canvas, canvas.bounds, 0x000000);
}

void pick_colour(uint32_t* rgb, int16_t prompt) {
  bp::RGBColor16 c{uint16_t(((*rgb >> 16) & 0xFF) * 257), uint16_t(((*rgb >> 8) & 0xFF) * 257),
                   uint16_t((*rgb & 0xFF) * 257)};
  if (bp::PickColor(prompt_text(prompt), c) == bp::PickerOutcome::kChosen)
    *rgb = bp::rgb_from_rgb16(c);
}

// A unit pop-up moved: its field's shown value goes through pixels into the
// new unit.
void change_unit(bp::ModalDialog& dialog, DialogState* s, int field) {
  const bp::DialogChoice* choice = dialog.FindChoice(int16_t(kGridFirstUnitItem + field));
  if (choice == nullptr || choice->chosen < 0 || choice->chosen >= kUnitCount) return;
  const auto unit = int16_t(choice->chosen + 1);
  if (unit == s->units[field]) return;
  bp::DialogItem* item = dialog.Find(int16_t(kGridSpacingXItem + field));
  const double pixels =
      units_to_pixels(get_dialog_item_double(item), s->units[field], s->resolution);
  s->units[field] = unit;
  set_dialog_item_unit_value(item, unit, pixels_to_units(pixels, unit, s->resolution));
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* s = static_cast<DialogState*>(data);
  if (item == kGridLineColourItem) {
    pick_colour(&s->line, kGridLinePrompt);
  } else if (item == kGridBackgroundItem) {
    pick_colour(&s->background, kGridBackgroundPrompt);
  } else if (item >= kGridFirstUnitItem && item < kGridFirstUnitItem + 3) {
    change_unit(dialog, s, item - kGridFirstUnitItem);
  } else if (item >= 12 && item <= 14) {
    // A label puts the keyboard in its field.
    dialog.focus = int16_t(kGridSpacingXItem + (item - 12));
  }
}

bool filter(void* data, bp::ModalDialog& dialog, const bp::EventRecord& event, int16_t*) {
  auto* s = static_cast<DialogState*>(data);
  return dialog.focus > 0 && s->arrows.OnArrowKey(dialog.focus, event);
}

bp::DialogChoice unit_choice(int16_t item, int16_t unit) {
  bp::DialogChoice c{item, {}, {}, unit - 1};
  c.texts.assign(std::begin(kUnitTexts), std::end(kUnitTexts));
  return c;
}

bp::ModalDialog build_dialog(const GridSettings& g, DialogState* s) {
  bp::ModalDialog d;
  d.resource_id = kGridOptionsDialog;
  d.title = "Grid Options";
  bp::DialogChoice kinds{kGridKindItem, {}, {}, std::clamp<int16_t>(g.type, 1, 4) - 1};
  kinds.texts.assign(std::begin(kKindTexts), std::end(kKindTexts));
  d.choices = {kinds};
  for (int16_t f = 0; f < 3; ++f)
    d.choices.push_back(unit_choice(int16_t(kGridFirstUnitItem + f), s->units[f]));
  // The labels are numbered before their fields, as the dialog's resource
  // lists them.
  d.items = {{1, Kind::kButton, "OK"},
             {2, Kind::kButton, "Cancel"},
             {12, Kind::kStaticText, "Horizontal Spacing:"},
             {kGridSpacingXItem, Kind::kEditText, ""},
             {13, Kind::kStaticText, "Vertical Spacing:"},
             {kGridSpacingYItem, Kind::kEditText, ""},
             {14, Kind::kStaticText, "Thickness:"},
             {kGridThicknessItem, Kind::kEditText, ""},
             {15, Kind::kStaticText, "Line Color and Background:"},
             {kGridLineColourItem, Kind::kUserItem, "Line Color"},
             {kGridBackgroundItem, Kind::kUserItem, "Background Color"}};
  const double pixels[3] = {g.spacing_h, g.spacing_v, g.thickness};
  for (int16_t f = 0; f < 3; ++f)
    set_dialog_item_unit_value(d.Find(int16_t(kGridSpacingXItem + f)), s->units[f],
                               pixels_to_units(pixels[f], s->units[f], s->resolution));
  for (int16_t swatch : {kGridLineColourItem, kGridBackgroundItem})
    d.Find(swatch)->draw = &draw_swatch;
  d.focus = kGridSpacingXItem;
  d.item_hit = &item_hit;
  d.item_hit_data = s;
  d.filter = &filter;
  return d;
}

// A field's value in pixels when it lies in its range in the field's unit
// (told with an alert otherwise).
bool read_field(const bp::ModalDialog& d, const DialogState& s, int field, double max_pixels,
                float* out) {
  const int16_t unit = s.units[field];
  const double one = pixels_to_units(1.0, unit, s.resolution);
  const double most = pixels_to_units(max_pixels, unit, s.resolution);
  double shown = 0.0;
  if (!get_dialog_item_float(d.Find(int16_t(kGridSpacingXItem + field)), &shown, 0.9 * one, most,
                             true))
    return false;
  *out = float(units_to_pixels(shown, unit, s.resolution));
  return true;
}

}  // namespace
}  // namespace grid_options_detail

bool grid_options_dialog(GridSettings& g) {
  namespace d = grid_options_detail;
  d::DialogState s;
  const canvas* document = get_current_picture();
  if (document != nullptr && document->resolution > 0.0f) s.resolution = document->resolution;
  const int16_t unit = general_unit_preference();
  std::fill(std::begin(s.units), std::end(s.units),
            unit >= 1 && unit <= d::kUnitCount ? unit : int16_t(1));
  s.line = g.colour;
  s.background = g.background;
  d::bp::ModalDialog dialog = d::build_dialog(g, &s);
  s.arrows.SetDialog(&dialog);
  s.arrows.AddFloatField(kGridSpacingXItem, 1.0, d::kMaxSpacingPixels, 1.0, &s.units[0],
                         &s.resolution);
  s.arrows.AddFloatField(kGridSpacingYItem, 1.0, d::kMaxSpacingPixels, 1.0, &s.units[1],
                         &s.resolution);
  s.arrows.AddFloatField(kGridThicknessItem, 1.0, d::kMaxThicknessPixels, 1.0, &s.units[2],
                         &s.resolution);
  for (;;) {
    if (d::bp::RunModalDialog(dialog) != d::bp::ModalDialogResult::kConfirmed) return false;
    float spacing_h = 0, spacing_v = 0, thickness = 0;
    // A value out of its range was told; the dialog shows again as it was.
    if (!d::read_field(dialog, s, 0, d::kMaxSpacingPixels, &spacing_h) ||
        !d::read_field(dialog, s, 1, d::kMaxSpacingPixels, &spacing_v) ||
        !d::read_field(dialog, s, 2, d::kMaxThicknessPixels, &thickness))
      continue;
    g.spacing_h = spacing_h;
    g.spacing_v = spacing_v;
    g.thickness = thickness;
    std::copy(std::begin(s.units), std::end(s.units), std::begin(g.units));
    if (const d::bp::DialogChoice* kind = dialog.FindChoice(kGridKindItem))
      g.type = int16_t(std::clamp<int32_t>(kind->chosen, 0, 3) + 1);
    g.colour = s.line & 0xFFFFFFu;
    g.horizontal_colour = g.colour;
    g.background = s.background & 0xFFFFFFu;
    g.transparent = 0;
    return true;
  }
}

int32_t render_grid_rect(const GridSettings& g, const QDRect& r, uint32_t* pixels) {
  const int32_t width = r.right - r.left;
  const int32_t height = r.bottom - r.top;
  // A half rounds down: 2.5 is 2 pixels wide, 2.6 is 3.
  const auto line = int32_t(std::max(1.0f, std::ceil(g.thickness - 0.5f)));
  if (pixels == nullptr || width <= 0 || height <= 0) return line;
  if (g.transparent == 0) std::fill(pixels, pixels + size_t(width) * size_t(height), g.background);
  const uint32_t ink = g.colour & 0x00FFFFFFu;
  const float half = g.thickness / 2.0f;
  auto starts = [&](float origin, float spacing, int32_t first, int32_t extent) {
    std::vector<int32_t> out;
    if (!(spacing > 0.0f) || !std::isfinite(origin)) return out;
    // Lines closer than a pixel, each at least a pixel wide, cover every
    // place: one start per place keeps the loop bounded.
    if (spacing < 1.0f) {
      for (int32_t i = 0; i < extent; ++i) out.push_back(i);
      return out;
    }
    const float start =
        origin + spacing * std::floor((float(first) - origin) / spacing) - half - float(first);
    for (float at = start; std::floor(at) < float(extent); at += spacing)
      out.push_back(int32_t(std::floor(at)));
    return out;
  };
  const bool dots = g.type == kGridDots;
  const bool vertical = dots || g.type == kGridLines || g.type == kGridVertical;
  const bool horizontal = dots || g.type == kGridLines || g.type == kGridHorizontal;
  const std::vector<int32_t> xs =
      vertical ? starts(g.origin_h, g.spacing_h, r.left, width) : std::vector<int32_t>{};
  const std::vector<int32_t> ys =
      horizontal ? starts(g.origin_v, g.spacing_v, r.top, height) : std::vector<int32_t>{};
  auto fill = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, width), y1 = std::min(y1, height);
    if (x0 >= x1) return;
    for (int32_t y = y0; y < y1; ++y)
      std::fill(pixels + size_t(y) * size_t(width) + size_t(x0),
                pixels + size_t(y) * size_t(width) + size_t(x1), ink);
  };
  if (dots) {
    for (int32_t y : ys)
      for (int32_t x : xs) fill(x, x + line, y, y + line);
    return line;
  }
  for (int32_t x : xs) fill(x, x + line, 0, height);
  for (int32_t y : ys) fill(0, width, y, y + line);
  return line;
}

void register_grid_options() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_named_entry_point("run_grid_options_dialog", [](const menus::EntryArguments&) {
    return grid_options_dialog(grid_settings()) ? int32_t(1) : int32_t(0);
  });
}

}  // namespace bw::effectsdialogs
