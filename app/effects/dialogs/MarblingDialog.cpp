#include "app/effects/dialogs/MarblingDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/effects/dialogs/MarblingRecipes.h"
#include "app/effects/dialogs/SavedNameDialog.h"
#include "app/effects/dialogs/TargetCopy.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/DialogFields.h"
#include "app/services/StringTables.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/clock.h"
#include "platform/os/memory.h"
#include "platform/os/trig.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"

namespace bw::effectsdialogs {
namespace marbling_dialog_detail {

namespace bp = bw::platform;
namespace fx = bw::effectsclassic;
using Kind = bp::DialogItemKind;

constexpr bp::RegionRect kPreviewBounds{16, 16, 336, 256};
constexpr int32_t kFieldLeft = 352;
constexpr uint32_t kPatternListType = 0x50415423;  // 'PAT#'
// The marching advances a frame at most every this many ticks.
constexpr uint32_t kFrameTicks = 6;
constexpr int16_t kLabelTable = 2;
constexpr int16_t kUntitledEntry = 6;
constexpr size_t kRecipeNameLimit = 31;

struct Field {
  int16_t item;
  int16_t label_entry;
  const char* fallback;
  double minimum, maximum;
};
constexpr Field kFields[7] = {
    {kMarblingSpacingItem, 48, "Spacing", 1.0 / 256, 1},
    {kMarblingOffsetItem, 49, "Offset", 0, 1},
    {kMarblingWavinessItem, 50, "Waviness", 0, 10},
    {kMarblingWavelengthItem, 51, "Wavelength", 0, 1},
    {kMarblingPhaseItem, 52, "Phase", 0, 1},
    {kMarblingPullItem, 53, "Pull", 0, 10},
    {kMarblingQualityItem, 54, "Quality", 1, 4},
};

struct State {
  fx::EffectTarget target;
  MarblingRecipe working;
  int current = 0;  // 1-based; 0 while the recipe is empty
  // The values shown: the fields in kFields order, and the direction
  // (0 horizontal positive ... 3 vertical negative).
  double values[7] = {double(0x2AAB) / 65536.0, 0, 0.5, 0.25, 0, 0.5, 1};
  int direction = 0;
  bool has_target = false;
  bp::RegionRect picture{};
  int32_t width = 0, height = 0;
  std::vector<uint32_t> source;
  int frame = 0;
  uint32_t last_tick = 0;
};

MarblingStep step_of_values(const State& s) {
  MarblingStep step;
  step.spacing = float(s.values[0]);
  step.offset = float(s.values[1]);
  step.waviness = float(s.values[2]);
  step.wavelength = float(s.values[3]);
  step.phase = float(s.values[4]);
  const bool negative = s.direction == 1 || s.direction == 3;
  step.pull = float(negative ? -s.values[5] : s.values[5]);
  step.horizontal = s.direction < 2;
  return step;
}

void values_of_step(State& s, const MarblingStep& step) {
  s.values[0] = step.spacing;
  s.values[1] = step.offset;
  s.values[2] = step.waviness;
  s.values[3] = step.wavelength;
  s.values[4] = step.phase;
  s.values[5] = std::fabs(step.pull);
  s.direction = (step.horizontal ? 0 : 2) + (step.pull < 0 ? 1 : 0);
}

std::string value_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%4.2f", v);
  const char* p = text;
  while (*p == ' ') ++p;
  return p;
}

void sync_items(bp::ModalDialog& dialog, const State& s) {
  for (int i = 0; i < 7; ++i)
    if (bp::DialogItem* it = dialog.Find(kFields[i].item))
      it->text = i == 6 ? std::to_string(int(std::lround(s.values[6]))) : value_text(s.values[i]);
  for (int k = 0; k < 4; ++k)
    if (bp::DialogItem* it = dialog.Find(int16_t(kMarblingHorizontalPositiveItem + k)))
      it->checked = s.direction == k;
  if (bp::DialogItem* it = dialog.Find(kMarblingStepNumberItem))
    it->text = std::to_string(s.current);
  if (bp::DialogItem* it = dialog.Find(kMarblingStepCountItem))
    it->text = std::to_string(s.working.steps.size());
  const bool any = !s.working.steps.empty();
  for (const int16_t item :
       {kMarblingPreviousItem, kMarblingNextItem, kMarblingStoreItem, kMarblingClearItem})
    if (bp::DialogItem* it = dialog.Find(item)) it->enabled = any;
}

void go_to_step(State& s, int index) {
  if (s.working.steps.empty()) {
    s.current = 0;
    return;
  }
  s.current = std::clamp(index, 1, int(s.working.steps.size()));
  values_of_step(s, s.working.steps[size_t(s.current - 1)]);
}

// --- The preview -----------------------------------------------------------------------

// The frame's 8 x 8 pattern of the direction's pattern list; solid when
// the list is missing.
void pattern_of(int direction, int frame, uint8_t (&out)[8]) {
  static constexpr int16_t kLists[4] = {4, 5, 2, 3};
  std::fill(std::begin(out), std::end(out), uint8_t(0xFF));
  bp::Handle h = GetResource(kPatternListType, kLists[direction & 3]);
  if (h == nullptr) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(*h);
  const size_t size = bytes != nullptr ? size_t(bp::GetHandleSize(h)) : 0;
  const size_t at = 2 + 8 * size_t(frame & 7);
  if (size >= at + 8) std::copy(bytes + at, bytes + at + 8, out);
  ReleaseResource(h);
}

void place_picture(State& s) {
  const int32_t aw = kPreviewBounds.right - kPreviewBounds.left - 2;
  const int32_t ah = kPreviewBounds.bottom - kPreviewBounds.top - 2;
  TargetPreview preview = sample_target_preview(s.target, aw, ah);
  s.width = preview.width;
  s.height = preview.height;
  s.picture.left = kPreviewBounds.left + 1 + (aw - s.width) / 2;
  s.picture.top = kPreviewBounds.top + 1 + (ah - s.height) / 2;
  s.picture.right = s.picture.left + s.width;
  s.picture.bottom = s.picture.top + s.height;
  s.source = std::move(preview.pixels);
  s.has_target = preview.sampled;
}

void draw_preview(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* s = static_cast<State*>(data);
  if (s == nullptr || item != kMarblingPreviewItem || canvas.surface == nullptr) return;
  bp::FillDialogRect(canvas, kPreviewBounds, 0xFFFFFF);
  bp::Surface& surface = *canvas.surface;
  auto put = [&](int32_t x, int32_t y, uint32_t rgb) {
    const int32_t sx = s->picture.left + x, sy = s->picture.top + y;
    if (x < 0 || y < 0 || x >= s->width || y >= s->height) return;
    if (sx < canvas.bounds.left || sy < canvas.bounds.top || sx >= canvas.bounds.right ||
        sy >= canvas.bounds.bottom || sx >= surface.width() || sy >= surface.height())
      return;
    surface.pixels()[size_t(sy) * size_t(surface.width()) + size_t(sx)] = rgb & 0xFFFFFF;
  };
  for (int32_t y = 0; y < s->height; ++y)
    for (int32_t x = 0; x < s->width; ++x)
      put(x, y, s->source[size_t(y) * size_t(s->width) + size_t(x)]);
  if (s->has_target) {
    uint8_t pattern[8];
    pattern_of(s->direction, s->frame, pattern);
    for (const std::vector<TinePoint>& line :
         marbling_tine_paths(step_of_values(*s), s->width, s->height))
      for (const TinePoint& p : line)
        if ((pattern[p.y & 7] >> (7 - (p.x & 7))) & 1) put(p.x, p.y, 0x000000);
  }
  bp::FrameDialogRect(canvas, kPreviewBounds, 0x000000);
}

// --- Hits --------------------------------------------------------------------------------

bool read_field(const bp::ModalDialog& dialog, int i, double* v) {
  const bp::DialogItem* it = dialog.Find(kFields[i].item);
  return it != nullptr &&
         parse_number_in_range(it->text, v, kFields[i].minimum, kFields[i].maximum, false);
}

void take_fields(const bp::ModalDialog& dialog, State& s) {
  for (int i = 0; i < 7; ++i) {
    double v = 0;
    if (read_field(dialog, i, &v)) s.values[i] = v;
  }
}

bool ask_recipe_name(std::string* name) {
  return ask_saved_name(kMarblingRecipeNameDialog,
                        localized_string_or(1, 175, "Marbling").ToStdString(), "Save",
                        kRecipeNameLimit, 335, name);
}

void save_recipe(State& s) {
  std::string name = localized_string_or(1, kUntitledEntry, "Untitled").ToStdString();
  if (!ask_recipe_name(&name)) return;
  const std::string stored = marbling_recipe_stored_name(name);
  if (marbling_recipe_exists(stored) && run_caution_alert(kAlertReplaceMarblingRecipe) == 2) return;
  MarblingRecipe recipe = s.working;
  if (recipe.steps.empty()) recipe.steps.push_back(step_of_values(s));
  recipe.quality = int16_t(std::clamp(std::lround(s.values[6]), 1L, 4L));
  if (!store_marbling_recipe(stored, recipe))
    show_keyed_message("Error Messages", "Marbling Recipe Not Saved", name);
}

void list_hit(void*, bp::ModalDialog& dialog, int16_t item) {
  const bp::DialogChoice* list = dialog.FindChoice(4);
  const bool chosen = list != nullptr && list->chosen >= 0;
  for (const int16_t b : {int16_t(1), int16_t(3)})
    if (bp::DialogItem* it = dialog.Find(b)) it->enabled = chosen;
  if (item == 3 && chosen) dialog.end_item = 3;
}

// Dialog 203: true with a recipe loaded into *out.
bool choose_recipe(MarblingRecipe* out) {
  for (;;) {
    const std::vector<MarblingRecipeName> names = marbling_recipe_names();
    bp::ModalDialog dialog;
    dialog.resource_id = kMarblingRecipeListDialog;
    dialog.title = localized_string_or(1, 175, "Marbling").ToStdString();
    dialog.items.push_back(bp::make_dialog_item(1, Kind::kButton, "Load"));
    dialog.items.push_back(bp::make_dialog_item(2, Kind::kButton, "Cancel"));
    dialog.items.push_back(bp::make_dialog_item(3, Kind::kButton, "Delete"));
    dialog.items.push_back(bp::make_dialog_item(4, Kind::kUserItem));
    bp::DialogChoice list;
    list.number = 4;
    for (const MarblingRecipeName& n : names) list.texts.push_back(n.shown);
    dialog.choices.push_back(list);
    dialog.item_hit = &list_hit;
    list_hit(nullptr, dialog, 0);
    const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
    const bp::DialogChoice* chosen = dialog.FindChoice(4);
    const int index = chosen != nullptr ? chosen->chosen : -1;
    if (index < 0 || size_t(index) >= names.size()) return false;
    const std::string stored = marbling_recipe_stored_name(names[size_t(index)].shown);
    if (result == bp::ModalDialogResult::kConfirmed) return read_marbling_recipe(stored, out);
    if (dialog.end_item != 3) return false;
    const std::string texts[4] = {names[size_t(index)].shown, {}, {}, {}};
    set_alert_param_texts(texts);
    if (run_caution_alert(kAlertDeleteMarblingRecipe) == 1) remove_marbling_recipe(stored);
  }
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto& s = *static_cast<State*>(data);
  take_fields(dialog, s);
  switch (item) {
    case kMarblingHorizontalPositiveItem:
    case kMarblingHorizontalNegativeItem:
    case kMarblingVerticalPositiveItem:
    case kMarblingVerticalNegativeItem:
      s.direction = item - kMarblingHorizontalPositiveItem;
      break;
    case kMarblingAddStepItem:
      s.working.steps.push_back(step_of_values(s));
      s.current = int(s.working.steps.size());
      break;
    case kMarblingClearItem:
      s.working.steps.clear();
      s.current = 0;
      break;
    case kMarblingPreviousItem:
      go_to_step(s, s.current - 1);
      break;
    case kMarblingNextItem:
      go_to_step(s, s.current + 1);
      break;
    case kMarblingStoreItem:
      if (s.current >= 1 && size_t(s.current) <= s.working.steps.size())
        s.working.steps[size_t(s.current - 1)] = step_of_values(s);
      break;
    case kMarblingRecipesItem: {
      MarblingRecipe loaded;
      if (choose_recipe(&loaded)) {
        s.working = loaded;
        s.values[6] = loaded.quality;
        go_to_step(s, 1);
      }
      break;
    }
    case kMarblingSaveRecipeItem:
      save_recipe(s);
      break;
    default:
      // A field's own edit: the text stays as typed.
      return;
  }
  sync_items(dialog, s);
}

// Idle passes march the lines.
bool filter(void* data, bp::ModalDialog&, const bp::EventRecord& event, int16_t*) {
  auto& s = *static_cast<State*>(data);
  if (event.what != bp::kNullEvent) return false;
  const uint32_t now = TickCount();
  if (now - s.last_tick < kFrameTicks) return false;
  s.last_tick = now;
  s.frame = (s.frame + 1) & 7;
  return true;
}

void build_dialog(bp::ModalDialog& dialog, State& s) {
  dialog.resource_id = kMarblingDialog;
  dialog.title = localized_string_or(1, 175, "Marbling").ToStdString();
  auto button = [&](int16_t item, const char* text, const bp::RegionRect& r) {
    bp::DialogItem b = bp::make_dialog_item(item, Kind::kButton, text);
    b.bounds = r;
    dialog.items.push_back(b);
  };
  button(1, "OK", {486, 388, 566, 412});
  button(2, "Cancel", {396, 388, 476, 412});
  const char* const directions[4] = {"Horizontal \u2192", "Horizontal \u2190", "Vertical \u2193",
                                     "Vertical \u2191"};
  for (int k = 0; k < 4; ++k) {
    bp::DialogItem radio = bp::make_dialog_item(int16_t(kMarblingHorizontalPositiveItem + k),
                                                Kind::kCheckBox, directions[k]);
    const int32_t left = 16 + (k % 2) * 160, top = 266 + (k / 2) * 24;
    radio.bounds = {left, top, left + 150, top + 20};
    dialog.items.push_back(radio);
  }
  bp::DialogItem preview = bp::make_dialog_item(kMarblingPreviewItem, Kind::kUserItem);
  preview.bounds = kPreviewBounds;
  preview.draw = &draw_preview;
  dialog.items.push_back(preview);
  for (int i = 0; i < 7; ++i) {
    const int32_t top = 16 + i * 30;
    bp::DialogItem label = bp::make_dialog_item(
        int16_t(30 + i), Kind::kStaticText,
        localized_string_or(kLabelTable, kFields[i].label_entry, kFields[i].fallback)
            .ToStdString());
    label.bounds = {kFieldLeft, top + 2, kFieldLeft + 100, top + 22};
    dialog.items.push_back(label);
    bp::DialogItem field = bp::make_dialog_item(kFields[i].item, Kind::kEditText, "");
    field.bounds = {kFieldLeft + 104, top, kFieldLeft + 174, top + 24};
    dialog.items.push_back(field);
  }
  button(kMarblingAddStepItem, "Add Step", {352, 236, 448, 260});
  button(kMarblingStoreItem, "Store", {456, 236, 566, 260});
  button(kMarblingPreviousItem, "\u25C0", {352, 270, 384, 294});
  bp::DialogItem number = bp::make_dialog_item(kMarblingStepNumberItem, Kind::kStaticText, "");
  number.bounds = {390, 272, 418, 292};
  dialog.items.push_back(number);
  bp::DialogItem of = bp::make_dialog_item(37, Kind::kStaticText, "of");
  of.bounds = {418, 272, 446, 292};
  dialog.items.push_back(of);
  bp::DialogItem count = bp::make_dialog_item(kMarblingStepCountItem, Kind::kStaticText, "");
  count.bounds = {446, 272, 476, 292};
  dialog.items.push_back(count);
  button(kMarblingNextItem, "\u25B6", {478, 270, 510, 294});
  button(kMarblingClearItem, "Clear", {516, 270, 566, 294});
  button(kMarblingRecipesItem, "Recipes\u2026", {352, 304, 456, 328});
  button(kMarblingSaveRecipeItem, "Save Recipe\u2026", {462, 304, 566, 328});
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = &s;
  dialog.filter = &filter;
  sync_items(dialog, s);
}

}  // namespace marbling_dialog_detail

namespace mdd = marbling_dialog_detail;

std::vector<std::vector<TinePoint>> marbling_tine_paths(const MarblingStep& step, int32_t width,
                                                        int32_t height) {
  std::vector<std::vector<TinePoint>> lines;
  if (width <= 0 || height <= 0) return lines;
  // Along the rake: x for a horizontal one.
  const int32_t along = step.horizontal ? width : height;
  const int32_t across = step.horizontal ? height : width;
  // A tine every pixel or two would only darken the picture.
  const double e = std::max(2.0, double(step.spacing) * across);
  const double lambda = double(step.wavelength) * along;
  const double amplitude = double(step.waviness) * e;
  const double phase_offset = double(step.phase) * lambda;
  std::vector<int32_t> wave(size_t(along), 0);
  if (lambda > 0 && amplitude != 0) {
    constexpr int64_t kTurn = 411775;  // 2 pi in 16.16
    for (int32_t i = 0; i < along; ++i) {
      const double a = (double(i) * 65536.0 + phase_offset * 65536.0) * 6.283203125 / lambda;
      const auto angle = int32_t(int64_t(std::fmod(a, double(kTurn))));
      const double s = double(FracSin(angle) >> 14) / 65536.0;
      wave[size_t(i)] = int32_t(std::lround(s * amplitude));
    }
  }
  const double reach = std::fabs(amplitude) + 1;
  double first = double(step.offset) * e;
  while (first - e > -reach) first -= e;
  for (double line = first; line < across + reach; line += e) {
    std::vector<TinePoint> points;
    int32_t last = 0;
    for (int32_t i = 0; i < along; ++i) {
      const int32_t at = int32_t(std::lround(line)) + wave[size_t(i)];
      // Steep waves stay joined: the column from the last point.
      const int32_t from = i == 0 ? at : last;
      const int32_t lo = std::min(from, at), hi = std::max(from, at);
      for (int32_t c = lo; c <= hi; ++c) {
        if (c < 0 || c >= across) continue;
        points.push_back(step.horizontal ? TinePoint{i, c} : TinePoint{c, i});
      }
      last = at;
    }
    if (!points.empty()) lines.push_back(std::move(points));
  }
  return lines;
}

bool run_marbling_dialog(const bw::effectsclassic::EffectTarget& target) {
  namespace menus = Quarn::Brushwerk::Menus;
  namespace bp = bw::platform;
  if (menus::menu_flags().menus_disabled) return false;
  mdd::State s;
  s.target = target;
  s.working = marbling_recipe();
  s.values[6] = std::clamp<int16_t>(s.working.quality, 1, 4);
  mdd::go_to_step(s, 1);
  mdd::place_picture(s);
  bp::ModalDialog dialog;
  mdd::build_dialog(dialog, s);
  set_arrow_cursor();
  menus::disable_menus(true);
  bool confirmed = false;
  while (bp::RunModalDialog(dialog) == bp::ModalDialogResult::kConfirmed) {
    // The values as typed last; one outside its range is told and the
    // dialog stays.
    bool all = true;
    for (int i = 0; i < 7 && all; ++i)
      all = get_dialog_item_float(dialog.Find(mdd::kFields[i].item), &s.values[i],
                                  mdd::kFields[i].minimum, mdd::kFields[i].maximum, true);
    if (!all) continue;
    if (s.working.steps.empty()) s.working.steps.push_back(mdd::step_of_values(s));
    s.working.quality = int16_t(std::clamp(std::lround(s.values[6]), 1L, 4L));
    marbling_recipe() = s.working;
    confirmed = true;
    break;
  }
  menus::disable_menus(false);
  if (confirmed) menus::update_menus();
  return confirmed;
}

}  // namespace bw::effectsdialogs
