#include "app/document/palettes/ToolOptionPane.h"

#include "BrushEngine/host/DabTypes.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/seams/BrushSeams.h"
#include "app/services/StringTables.h"

// The switches over dab types and method categories cover their whole
// family. (Pushed: a unity build reads the next file in the same unit.)
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch-enum"

namespace {

struct PaneOfTool {
  int16_t tool;
  int16_t pane;
};

constexpr PaneOfTool kPanes[] = {
    {1, 4}, {21, 23}, {22, 24}, {26, 21}, {27, 20}, {28, 22},
};

// Control code n (1..23) creates resource kControlResources[n].
constexpr int16_t kControlResources[24] = {
    0,  79, 14,  152, 49, 49, 75, 75, 80, 47, 48, 85,
    83, 89, 344, 345, 66, 67, 68, 69, 70, 71, 72, 74,
};

constexpr int16_t kPaneGap = 6;
constexpr int16_t kLabelGap = 2;
constexpr int16_t kBrushPane = 4;
constexpr int16_t kClonerPane = 21;
constexpr int16_t kEnd = -1;

bool g_slider_flag = false;

palette_section_record* find_pane(palette_record* palette, int16_t id) {
  for (ListLinks* l = palette->sections.next; l != nullptr && l != &palette->sections;
       l = l->next) {
    palette_section_record* section = section_of(l);
    if (section->id == id) return section;
  }
  return nullptr;
}

int16_t ask(int16_t (*service)(), int16_t otherwise) {
  return service != nullptr ? service() : otherwise;
}

void set_places(std::array<int16_t, 9>& codes, size_t first, std::initializer_list<int16_t> v) {
  for (int16_t code : v) codes[first++] = code;
}

// The classic dab types before the eraser choose by the method category.
void apply_stroke_mode(std::array<int16_t, 9>& codes, int16_t method, int16_t mode) {
  switch (static_cast<MethodCategory>(mode)) {
    case MethodCategory::kSubtractive:
    case MethodCategory::kCover:
    case MethodCategory::kCoverShared:
      if (method == kDabSinglePixel) {
        codes[4] = 3;
      } else {
        set_places(codes, 4, {1, 2, 3});
      }
      break;
    case MethodCategory::kEraser:
    case MethodCategory::kClone:
    case MethodCategory::kWet:
      codes[4] = 3;
      break;
    case MethodCategory::kDrop:
      if (method >= kDabStaticBristle) codes[2] = 5;
      codes[4] = 3;
      break;
    case MethodCategory::kDigitalWet:
      set_places(codes, 4, {14, 15});
      break;
    case MethodCategory::kPlugin:
      codes[1] = 7;
      codes[4] = 3;
      break;
    case MethodCategory::kMarker:
    default:
      break;
  }
}

}  // namespace

bool& optional_controls_shown() {
  static bool shown = true;
  return shown;
}

void reset_tool_option_pane_for_tests() {
  g_slider_flag = false;
  optional_controls_shown() = true;
}

void set_variant_optional_controls_shown(bool shown) {
  optional_controls_shown() = shown;
}
bool variant_optional_controls_shown() {
  return optional_controls_shown();
}

bool tool_option_slider_flag() {
  return g_slider_flag;
}

int16_t tool_option_pane_id(int16_t tool_id) {
  for (const PaneOfTool& p : kPanes) {
    if (p.tool == tool_id) return p.pane;
  }
  return 0;
}

int16_t pane_control_resource(int16_t code) {
  if (code < 1 || code > 23) return 0;
  return kControlResources[code];
}

std::array<int16_t, 9> tool_option_codes(int16_t method, int16_t second_method, int16_t mode) {
  std::array<int16_t, 9> codes{8, 6, 4, 0, kEnd, kEnd, kEnd, kEnd, kEnd};
  switch (static_cast<DabType>(method)) {
    case kDabCircular:
    case kDabSinglePixel:
    case kDabStaticBristle:
    case kDabCaptured:
      apply_stroke_mode(codes, method, mode);
      break;
    case kDabCamelHair:
    case kDabFlat:
    case kDabPaletteKnife:
    case kDabBristleSpray:
      set_places(codes, 4, {1, 2, 9});
      break;
    case kDabAirbrush:
    case kDabWaterColorAirbrush:
      set_places(codes, 4, {11, 10, 9});
      break;
    case kDabPixelAirbrush:
    case kDabLineAirbrush:
    case kDabProjection:
      set_places(codes, 4, {1, 2});
      break;
    case kDabRendered:
      if (second_method == 0 || second_method == 5) set_places(codes, 4, {1, 2});
      break;
    case kDabLiquidInkCamelHair:
    case kDabLiquidInkFlat:
    case kDabLiquidInkPaletteKnife:
    case kDabLiquidInkBristleSpray:
    case kDabLiquidInkAirbrush:
      set_places(codes, 4, {12, 13, 9});
      break;
    case kDabWaterColorCamelHair:
    case kDabWaterColorFlat:
    case kDabWaterColorPaletteKnife:
    case kDabWaterColorBristleSpray:
      codes[4] = 9;
      break;
    case kDabBlendCamelHair:
    case kDabBlendFlat:
      set_places(codes, 4, {9, 18});
      break;
    case kDabDigitalOilTool:
      set_places(codes, 4, {23, 0, 17, 18, 22});
      break;
    case kDabEraser:
    default:  // and unknown dab types
      break;
  }
  return codes;
}

void remove_dynamic_pane_items(palette_record* palette, palette_section_record* pane) {
  QueueIterator it;
  queue_iter_init(&it, palette, pane);
  TQueue* node = nullptr;
  while (queue_iter_next(&it, &node) && node != nullptr) {
    auto* item = static_cast<palette_object*>(node);
    if ((item->flags() & kDynamicPaneItem) == 0) continue;
    queue_iter_remove(&it, item);
    --pane->object_count;
    item->dispose_controls(0);
    delete item;
  }
}

void place_pane_item(palette_object* item, palette_record* palette, palette_section_record* pane,
                     palette_object* previous, int32_t* x) {
  item->set_flags(item->flags() | kDynamicPaneItem);
  item->initialise(palette, pane);
  item->set_item_number(pane->object_count);
  ++pane->object_count;
  const QDRect r = item->bounds();
  const int32_t height = r.bottom - r.top;
  const int32_t top = (palette->height - height) / 2;
  item->offset(static_cast<int16_t>(*x - r.left), static_cast<int16_t>(top - r.top));
  *x += r.right - r.left;
  TQueue* after = previous != nullptr ? static_cast<TQueue*>(previous) : &pane->objects;
  queue_insert_after(&pane->objects, after, item);
}

palette_object* add_pane_separator(LegacyPaletteObjects& objects, palette_record* palette,
                                   palette_section_record* pane, palette_object* previous,
                                   int32_t* x) {
  palette_object* item = objects.new_separator(kPaneSeparatorHeight, 0);
  if (item == nullptr) return nullptr;
  place_pane_item(item, palette, pane, previous, x);
  return item;
}

palette_object* add_pane_label(LegacyPaletteObjects& objects, palette_record* palette,
                               palette_section_record* pane, palette_object* previous, int32_t* x,
                               const TVXStringUTF8& text) {
  palette_object* item = objects.new_static_text(text);
  if (item == nullptr) return nullptr;
  place_pane_item(item, palette, pane, previous, x);
  return item;
}

palette_object* add_pane_control(LegacyPaletteObjects& objects, palette_record* palette,
                                 palette_section_record* pane, palette_object* previous, int32_t* x,
                                 int16_t resource_id) {
  palette_object* item = objects.new_slider(resource_id);
  if (item == nullptr) item = objects.new_control(resource_id);
  if (item == nullptr) return nullptr;
  place_pane_item(item, palette, pane, previous, x);
  return item;
}

void build_tool_option_pane(palette_record* palette, LegacyPaletteObjects& objects) {
  if (palette == nullptr) return;
  const int16_t pane_id = tool_option_pane_id(get_current_tool_id());
  if (pane_id == 0) return;
  palette_section_record* pane = find_pane(palette, pane_id);
  if (pane == nullptr) return;

  remove_dynamic_pane_items(palette, pane);

  QueueIterator it;
  queue_iter_init_backward(&it, &palette->objects, &pane->objects, nullptr);
  TQueue* last_node = nullptr;
  if (!queue_iter_next(&it, &last_node) || last_node == nullptr) return;
  palette_object* previous = static_cast<palette_object*>(last_node);
  int32_t x = previous->bounds().right + kPaneGap;

  const std::array<int16_t, 9> codes =
      tool_option_codes(ask(document_brush_services().brush_method, 0),
                        ask(document_brush_services().brush_second_method, 0),
                        ask(document_brush_services().brush_mode_code, 0));
  const bool optional_controls = variant_optional_controls_shown();

  g_slider_flag = pane_id != kBrushPane && pane_id != kClonerPane;
  for (int16_t code : codes) {
    if (code == kEnd) break;
    if (!optional_controls && (code == 4 || code == 5)) continue;
    if (code == 0) {
      if (palette_object* item = add_pane_separator(objects, palette, pane, previous, &x))
        previous = item;
    } else {
      if (HasIndexedString(kPaneLabelStringTable, code)) {
        const TVXStringUTF8 label = load_indexed_string(kPaneLabelStringTable, code);
        if (palette_object* item = add_pane_label(objects, palette, pane, previous, &x, label)) {
          previous = item;
        }
        x += kLabelGap;
      }
      if (palette_object* item =
              add_pane_control(objects, palette, pane, previous, &x, pane_control_resource(code))) {
        previous = item;
      }
    }
    x += kPaneGap;
  }
  g_slider_flag = false;

  objects.invalidate_palette(palette);
}

#pragma GCC diagnostic pop
