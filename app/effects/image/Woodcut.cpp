#include "app/effects/image/Woodcut.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/colour/ColorSet.h"
#include "app/colour/CurrentColours.h"
#include "app/document/compositing/SelectionRows.h"
#include "app/document/model/Picture.h"
#include "app/effects/image/FloatFilters.h"
#include "app/effects/image/PictureRects.h"
#include "app/effects/image/PixelFilters.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/CursorManager.h"
#include "app/services/EffectPreview.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "app/tools/GridPresets.h"
#include "app/views/DocEventContexts.h"
#include "platform/display/dialog_window.h"
#include "platform/os/endian.h"
#include "platform/toolbox/tablet.h"
#include "rip/PicDB.h"

namespace fximage {
namespace woodcut_detail {

using bw::effectsclassic::EffectTarget;
namespace presets = Quarn::Brushwerk::Tools;

constexpr int16_t kUndoWoodcut = 303;
constexpr uint32_t kPresetType = 0x57435053;  // 'WCPS'
constexpr int16_t kMaxColours = 256;

WoodcutSettings& settings() {
  static WoodcutSettings s;
  return s;
}
WoodcutTables& tables() {
  static WoodcutTables t;
  return t;
}

int32_t squared_distance(uint32_t a, uint32_t b) {
  int32_t sum = 0;
  for (int k = 0; k < 3; ++k) {
    const int32_t d = int32_t((a >> (8 * k)) & 0xFF) - int32_t((b >> (8 * k)) & 0xFF);
    sum += d * d;
  }
  return sum;
}

// The first of the nearest colours.
int32_t nearest(uint32_t colour, const uint32_t* table, int32_t count) {
  int32_t best = 0, best_distance = INT32_MAX;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t d = squared_distance(colour, table[i]);
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

// --- The script command ------------------------------------------------------------

bool fail_with_parse_error(bw::scriptcore::ScriptLineContext* line,
                           bw::scriptcore::ScriptTextError fallback) {
  const int16_t code = bw::scriptcore::script_parse_state().error;
  line->error = code != 0 ? code : int16_t(fallback);
  return false;
}

// One "match_color" or "fill_color" line: the keyword, red, green, blue.
bool read_colour_line(bw::scriptcore::ScriptLineContext* line, const char* keyword,
                      uint32_t* colour) {
  namespace sc = bw::scriptcore;
  std::string next;
  if (!line->next_line || !line->next_line(&next)) {
    line->detail = keyword;
    return fail_script_line(line, sc::ScriptTextError::kScriptEnded);
  }
  const std::string text = next + '\r';
  const char* c = text.c_str();
  while (*c == ' ' || *c == '\t') ++c;
  const size_t n = std::strlen(keyword);
  if (std::strncmp(c, keyword, n) != 0 || (c[n] != ' ' && c[n] != '\t')) {
    line->detail = keyword;
    return fail_script_line(line, sc::ScriptTextError::kWrongKeyword);
  }
  c += n;
  uint32_t packed = 0;
  for (const char* part : {"red", "green", "blue"}) {
    int16_t v = 0;
    if (!sc::read_short_arg(&c, part, &v, 0, 255)) {
      line->detail = part;
      return fail_with_parse_error(line, sc::ScriptTextError::kTextLeft);
    }
    packed = (packed << 8) | uint32_t(v);
  }
  if (!sc::expect_end_of_line(&c))
    return fail_with_parse_error(line, sc::ScriptTextError::kTextLeft);
  *colour = packed;
  return true;
}

bool parse_woodcut(bw::scriptcore::ScriptLineContext* line, int16_t,
                   std::vector<uint8_t>* records) {
  namespace sc = bw::scriptcore;
  const std::string text = line->line + '\r';
  const char* c = text.c_str() + line->cursor;
  sc::script_parse_state().error = 0;
  double black_edge = 0, erosion_edge = 0, heaviness = 0, color_edge = 0;
  int16_t erosion_time = 0, source = 0, n = 0, black = 0, colour = 0;
  if (!sc::read_double_arg(&c, "black_edge", &black_edge, 0, 100) ||
      !sc::read_short_arg(&c, "erosion_time", &erosion_time, 0, 20) ||
      !sc::read_double_arg(&c, "erosion_edge", &erosion_edge, 0, 100) ||
      !sc::read_double_arg(&c, "heaviness", &heaviness, 0, 1) ||
      !sc::read_short_arg(&c, "color_source", &source, 0, 2) ||
      !sc::read_short_arg(&c, "n_colors", &n, 1, kMaxColours) ||
      !sc::read_double_arg(&c, "color_edge", &color_edge, 0, 100) ||
      !sc::read_short_arg(&c, "output_black", &black, 0, 1) ||
      !sc::read_short_arg(&c, "output_color", &colour, 0, 1) || !sc::expect_end_of_line(&c))
    return fail_with_parse_error(line, sc::ScriptTextError::kTextLeft);
  line->cursor = line->line.size();
  std::vector<uint8_t> r(size_t(kWoodcutRecordFixedBytes + 8 * n), 0);
  bw::platform::StoreBE16(r.data(), uint16_t(sc::kRecordWoodcut));
  bw::platform::StoreBE32(r.data() + 4, uint32_t(r.size()));
  const float reals[] = {float(black_edge), float(erosion_edge), float(heaviness),
                         float(color_edge)};
  for (size_t i = 0; i < 4; ++i)
    bw::platform::StoreBE32(r.data() + 8 + 4 * i, std::bit_cast<uint32_t>(reals[i]));
  const int16_t words[] = {erosion_time, n, source, black, colour};
  for (size_t i = 0; i < 5; ++i) bw::platform::StoreBE16(r.data() + 24 + 2 * i, uint16_t(words[i]));
  for (const auto& [keyword, at] :
       {std::pair{"match_color", size_t(kWoodcutRecordFixedBytes)},
        std::pair{"fill_color", size_t(kWoodcutRecordFixedBytes + 4 * n)}})
    for (int16_t i = 0; i < n; ++i) {
      uint32_t packed = 0;
      if (!read_colour_line(line, keyword, &packed)) return false;
      bw::platform::StoreBE32(r.data() + at + 4 * size_t(i), packed);
    }
  std::string end;
  if (!line->next_line || !line->next_line(&end)) {
    line->detail = "end_woodcut";
    return fail_script_line(line, sc::ScriptTextError::kScriptEnded);
  }
  const size_t first = end.find_first_not_of(" \t");
  const size_t last = end.find_last_not_of(" \t\r\n");
  if (first == std::string::npos || end.substr(first, last - first + 1) != "end_woodcut") {
    line->detail = "end_woodcut";
    return fail_script_line(line, sc::ScriptTextError::kWrongKeyword);
  }
  if (records != nullptr) records->insert(records->end(), r.begin(), r.end());
  return true;
}

// The record into settings and tables; false for a record that is not
// one, or whose colour count lies outside 1..256 (the tables hold 256).
bool read_record(const uint8_t* bytes, size_t size, WoodcutSettings* s, WoodcutTables* t) {
  if (bytes == nullptr || size < size_t(kWoodcutRecordFixedBytes)) return false;
  const auto word = [bytes](size_t at) { return int16_t(bw::platform::LoadBE16(bytes + at)); };
  const auto real = [bytes](size_t at) {
    return std::bit_cast<float>(bw::platform::LoadBE32(bytes + at));
  };
  const int16_t n = word(26);
  if (n < 1 || n > kMaxColours || size != size_t(kWoodcutRecordFixedBytes) + 8 * size_t(n))
    return false;
  s->black_edge = real(8);
  s->erosion_edge = real(12);
  s->heaviness = real(16);
  s->color_edge = real(20);
  s->erosion_time = std::clamp<int16_t>(word(24), 0, 20);
  s->color_count = n;
  s->color_source = std::clamp<int16_t>(word(28), 0, 2);
  s->output_black = word(30) != 0;
  s->output_color = word(32) != 0;
  for (int16_t i = 0; i < n; ++i) {
    t->match[size_t(i)] =
        bw::platform::LoadBE32(bytes + kWoodcutRecordFixedBytes + 4 * size_t(i)) & 0x00FFFFFFu;
    t->fill[size_t(i)] =
        bw::platform::LoadBE32(bytes + kWoodcutRecordFixedBytes + 4 * size_t(n + i)) & 0x00FFFFFFu;
  }
  return true;
}

std::string colour_line(const char* keyword, uint32_t c) {
  char text[80];
  std::snprintf(text, sizeof text, "  %s red %d green %d blue %d", keyword, int((c >> 16) & 0xFF),
                int((c >> 8) & 0xFF), int(c & 0xFF));
  return text;
}

bool print_woodcut(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  WoodcutSettings s;
  WoodcutTables t;
  if (!read_record(bytes, size, &s, &t)) return false;
  char text[400];
  std::snprintf(text, sizeof text,
                "woodcut black_edge %8.5f erosion_time %d erosion_edge %8.5f heaviness %8.5f "
                "color_source %d n_colors %d color_edge %8.5f output_black %d output_color %d",
                double(s.black_edge), int(s.erosion_time), double(s.erosion_edge),
                double(s.heaviness), int(s.color_source), int(s.color_count), double(s.color_edge),
                s.output_black ? 1 : 0, s.output_color ? 1 : 0);
  lines->push_back(text);
  for (int16_t i = 0; i < s.color_count; ++i)
    lines->push_back(colour_line("match_color", t.match[size_t(i)]));
  for (int16_t i = 0; i < s.color_count; ++i)
    lines->push_back(colour_line("fill_color", t.fill[size_t(i)]));
  lines->push_back("end_woodcut");
  return true;
}

bool play_woodcut(const uint8_t* bytes, size_t size, const bw::scriptcore::ScriptPlayback&) {
  if (!read_record(bytes, size, &settings(), &tables())) return false;
  return played_ok(run_woodcut(false));
}

// The script editor's view of the fixed fields.
using bw::scriptcore::ScriptFieldType;
constexpr bw::scriptcore::ScriptField kFields[] = {
    {.name = "black_edge",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 100,
     .label = 450},
    {.name = "erosion_edge",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 100,
     .label = 451},
    {.name = "heaviness",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 1,
     .label = 452},
    {.name = "color_edge",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 100,
     .label = 454},
    {.name = "erosion_time",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 20,
     .label = 455},
    {.name = "n_colors",
     .type = ScriptFieldType::kInt16,
     .minimum = 1,
     .maximum = 256,
     .label = 456},
    {.name = "color_source",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 2,
     .label = 478,
     .shown = bw::scriptcore::ScriptFieldShown::kChoices,
     .choices = 3},
    {.name = "output_black", .type = ScriptFieldType::kCheck, .label = 464},
    {.name = "output_color", .type = ScriptFieldType::kCheck, .label = 465},
};

constexpr bw::scriptcore::ScriptCommandDecl kWoodcutDecl = bw::scriptcore::script_command(
    bw::scriptcore::kRecordWoodcut, kFields,
    {.parse = &parse_woodcut, .print = &print_woodcut, .play = &play_woodcut});

void record_woodcut() {
  const WoodcutSettings& s = settings();
  const WoodcutTables& t = tables();
  const int16_t n = std::clamp<int16_t>(s.color_count, 1, kMaxColours);
  std::vector<uint8_t> r(size_t(kWoodcutRecordFixedBytes + 8 * n), 0);
  bw::platform::StoreBE16(r.data(), uint16_t(bw::scriptcore::kRecordWoodcut));
  bw::platform::StoreBE32(r.data() + 4, uint32_t(r.size()));
  const float reals[] = {s.black_edge, s.erosion_edge, s.heaviness, s.color_edge};
  for (size_t i = 0; i < 4; ++i)
    bw::platform::StoreBE32(r.data() + 8 + 4 * i, std::bit_cast<uint32_t>(reals[i]));
  const int16_t words[] = {s.erosion_time, n, s.color_source, int16_t(s.output_black ? 1 : 0),
                           int16_t(s.output_color ? 1 : 0)};
  for (size_t i = 0; i < 5; ++i) bw::platform::StoreBE16(r.data() + 24 + 2 * i, uint16_t(words[i]));
  for (int16_t i = 0; i < n; ++i) {
    bw::platform::StoreBE32(r.data() + kWoodcutRecordFixedBytes + 4 * size_t(i),
                            t.match[size_t(i)] & 0x00FFFFFFu);
    bw::platform::StoreBE32(r.data() + kWoodcutRecordFixedBytes + 4 * size_t(n + i),
                            t.fill[size_t(i)] & 0x00FFFFFFu);
  }
  WriteScriptField(r.data(), int32_t(r.size()), bw::scriptcore::kSwapRaw);
}

// --- Presets: the settings block as the 24 bytes the flipper knows --------------

void fill_preset(void* block, size_t size) {
  if (size != kWoodcutPresetBytes) return;
  const WoodcutSettings& s = settings();
  auto* b = static_cast<uint8_t*>(block);
  b[0] = s.output_black ? 1 : 0;
  b[1] = s.output_color ? 1 : 0;
  const int16_t words[] = {s.color_source, s.color_count, s.erosion_time};
  std::memcpy(b + 2, words, 6);
  const float reals[] = {s.black_edge, s.erosion_edge, s.heaviness, s.color_edge};
  std::memcpy(b + 8, reals, 16);
}

void apply_preset(const void* data, size_t size) {
  if (size != kWoodcutPresetBytes) return;
  WoodcutSettings& s = settings();
  const auto* b = static_cast<const uint8_t*>(data);
  s.output_black = b[0] != 0;
  s.output_color = b[1] != 0;
  int16_t words[3];
  std::memcpy(words, b + 2, 6);
  s.color_source = std::clamp<int16_t>(words[0], 0, 2);
  s.color_count = std::clamp<int16_t>(words[1], 1, kMaxColours);
  s.erosion_time = std::clamp<int16_t>(words[2], 0, 20);
  float reals[4];
  std::memcpy(reals, b + 8, 16);
  s.black_edge = reals[0];
  s.erosion_edge = reals[1];
  s.heaviness = reals[2];
  s.color_edge = reals[3];
}

// --- The dialog --------------------------------------------------------------------

constexpr int16_t kPreviewItem = 3;
constexpr int16_t kPresetTitleItem = 4;
constexpr int16_t kPresetItem = 5;
constexpr int16_t kSaveItem = 6;
constexpr int16_t kBlackItem = 7;
constexpr int16_t kColourItem = 8;
constexpr int16_t kMedianItem = 13;
constexpr int16_t kColourSetItem = 14;
constexpr int16_t kGridItem = 17;
constexpr int32_t kPreviewSide = 128;
constexpr bw::platform::RegionRect kPreviewBounds{16, 16, 16 + kPreviewSide, 16 + kPreviewSide};
constexpr bw::platform::RegionRect kGridBounds{160, 16, 160 + kPreviewSide, 16 + kPreviewSide};

struct DialogState {
  EffectTarget target;
  EffectPreview shown;
  bool stale = true;
  int16_t cell = -1;     // the selected fill colour
  uint32_t current = 0;  // the current colour as last seen
  // The sliders' working copies of the two whole settings.
  float erosion_time = 0, color_count = 0;
  // How far the preview's square is moved from the target's middle.
  int32_t pan_h = 0, pan_v = 0;
  // Where the preview and the grid were last drawn, to show them again
  // during a drag.
  bw::platform::DialogCanvas preview_canvas{}, grid_canvas{};
};

ValueField* dialog_fields(DialogState& state) {
  WoodcutSettings& s = settings();
  static ValueField fields[6];
  fields[0] = {9, 19, 152, "Black Edge", 1, 100, &s.black_edge};
  fields[1] = {10, 20, 153, "Erosion Time", 0, 20, &state.erosion_time};
  fields[2] = {11, 21, 154, "Erosion Edge", 1, 100, &s.erosion_edge};
  fields[3] = {12, 22, 155, "Heaviness", 0, 1, &s.heaviness};
  fields[4] = {15, 25, 157, "Number of Colors", 1, 256, &state.color_count};
  fields[5] = {16, 26, 158, "Color Edge", 0, 100, &s.color_edge};
  return fields;
}

// The whole settings from their fields' reals, rounded.
void take_whole_values(DialogState& state) {
  WoodcutSettings& s = settings();
  s.erosion_time = int16_t(std::clamp(std::lround(state.erosion_time), 0L, 20L));
  s.color_count = int16_t(std::clamp(std::lround(state.color_count), 1L, long(kMaxColours)));
}

void sync_items(bw::platform::ModalDialog& dialog, DialogState& state) {
  const WoodcutSettings& s = settings();
  state.erosion_time = float(s.erosion_time);
  state.color_count = float(s.color_count);
  show_value_fields(dialog, dialog_fields(state), 6);
  dialog.Find(kBlackItem)->checked = s.output_black;
  dialog.Find(kColourItem)->checked = s.output_color;
  dialog.Find(kMedianItem)->checked = s.color_source == 1;
  dialog.Find(kColourSetItem)->checked = s.color_source == 0;
  for (int16_t item : {9, 10, 11, 12}) dialog.Find(item)->enabled = s.output_black;
  for (int16_t item : {kMedianItem, kColourSetItem, int16_t(16)})
    dialog.Find(item)->enabled = s.output_color;
  dialog.Find(15)->enabled = s.output_color && s.color_source == 1;
  bw::platform::DialogChoice* c = dialog.FindChoice(kPresetItem);
  const presets::PresetMenu& menu = presets::preset_menu(kWoodcutPresetPopup);
  c->texts = menu.items;
  c->enabled.assign(menu.items.size(), true);
  c->chosen = menu.selection;
}

// The grid's pitch: the largest from 3 up at which every colour has a cell
// (2 when 3 does not fit).
int32_t grid_pitch(int32_t width, int32_t height, int32_t colours) {
  int32_t pitch = 2;
  for (int32_t p = 3; p <= std::max(width, height); ++p)
    if ((width / p) * (height / p) >= colours) pitch = p;
  return pitch;
}

int16_t cell_at(int32_t h, int32_t v) {
  const bw::platform::RegionRect& r = kGridBounds;
  const int32_t w = r.right - r.left, ht = r.bottom - r.top;
  const int32_t p = grid_pitch(w, ht, settings().color_count);
  const int32_t columns = std::max(w / p, 1);
  const int32_t x = (h - r.left - 1) / p, y = (v - r.top - 1) / p;
  if (h < r.left || v < r.top || x >= columns) return -1;
  const int32_t i = y * columns + x;
  return i >= 0 && i < settings().color_count ? int16_t(i) : int16_t(-1);
}

void select_cell(DialogState& state, int16_t cell) {
  state.cell = cell;
  if (cell < 0) return;
  set_current_color(tables().fill[size_t(cell)], false);
  state.current = current_colour_slot().rgb & 0x00FFFFFFu;
}

// The colour picker edits the selected cell's fill colour: a current colour
// changed since it was last seen becomes that fill colour.
bool take_current_colour(DialogState& state) {
  const uint32_t current = current_colour_slot().rgb & 0x00FFFFFFu;
  if (current == state.current) return false;
  state.current = current;
  if (state.cell < 0) return false;
  tables().fill[size_t(state.cell)] = current;
  return true;
}

// A press on another window (a colour palette) goes to it while the dialog
// is up; the colour it changes there edits the selected cell.
bool dialog_filter(void* data, bw::platform::ModalDialog&, const bw::platform::EventRecord& event,
                   int16_t* item) {
  auto* state = static_cast<DialogState*>(data);
  if (!RouteOtherWindowPress(event)) return false;
  if (take_current_colour(*state)) state->stale = true;
  *item = 0;
  return true;
}

// The eyedropper, a Command-press in the preview: until the release the
// cell of the fill colour nearest the preview pixel under the pointer is
// selected and its colour made current. Escape during the drag gives back
// the cell and the colour of before the press.
void track_eyedropper(bw::platform::ModalDialog& dialog, DialogState& state) {
  const int16_t cell = state.cell;
  const uint32_t colour = current_colour_slot().rgb & 0x00FFFFFFu;
  SetCursorById(kPreviewPickCursorId, false, nullptr);
  const bool kept = bw::platform::track_dialog_press(dialog, [&](int32_t h, int32_t v) {
    const EffectPreview& p = state.shown;
    const int32_t x = h - kPreviewBounds.left, y = v - kPreviewBounds.top;
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    const auto picked = int16_t(nearest(p.pixels[size_t(y) * size_t(p.width) + size_t(x)],
                                        tables().fill.data(), settings().color_count));
    if (picked == state.cell) return;
    select_cell(state, picked);
    bw::platform::redraw_dialog_item(dialog, kGridItem, state.grid_canvas);
  });
  if (!kept) {
    state.cell = cell;
    set_current_color(colour, false);
    state.current = colour;
  }
  SetCursorById(kArrowCursorId, false, nullptr);
}

// A plain press in the preview moves the part of the target it shows: the
// target's own pixels follow the pointer, and the woodcut of the new part
// is worked out on release. Escape puts the square back.
void track_preview_pan(bw::platform::ModalDialog& dialog, DialogState& state) {
  SetCursorById(kPreviewDragCursorId, false, nullptr);
  bw::platform::track_dialog_pan(dialog, &state.pan_h, &state.pan_v, [&] {
    unprocessed_preview(state.target,
                        preview_square(state.target.rect, kPreviewSide, &state.pan_h, &state.pan_v),
                        &state.shown);
    state.stale = false;
    bw::platform::redraw_dialog_item(dialog, kPreviewItem, state.preview_canvas);
  });
  SetCursorById(kArrowCursorId, false, nullptr);
}

void track_preview_press(bw::platform::ModalDialog& dialog, DialogState& state) {
  const bool command = (dialog.click_modifiers & bw::platform::kModifierCommand) != 0;
  if (command && settings().output_color)
    track_eyedropper(dialog, state);
  else if (!command)
    track_preview_pan(dialog, state);
}

void dialog_hit(void* data, bw::platform::ModalDialog& dialog, int16_t item) {
  auto* state = static_cast<DialogState*>(data);
  WoodcutSettings& s = settings();
  const WoodcutSettings before = s;
  read_value_fields(dialog, dialog_fields(*state), 6);
  take_whole_values(*state);
  bool recompute = s.color_count != before.color_count && s.output_color;
  switch (item) {
    case kBlackItem:
      s.output_black = !s.output_black;
      break;
    case kColourItem:
      s.output_color = !s.output_color;
      recompute = s.output_color;
      break;
    case kMedianItem:
    case kColourSetItem:
      if (s.output_color) {
        s.color_source = item == kMedianItem ? 1 : 0;
        recompute = true;
      }
      break;
    case kPresetItem: {
      const bw::platform::DialogChoice* c = dialog.FindChoice(kPresetItem);
      if (c != nullptr && c->chosen >= 0 && size_t(c->chosen) < c->texts.size()) {
        presets::choose_preset_item(kWoodcutPresetPopup, int16_t(c->chosen));
        presets::load_named_preset(kPresetType, c->texts[size_t(c->chosen)], kWoodcutPresetBytes,
                                   &apply_preset);
      }
      break;
    }
    case kSaveItem: {
      std::string name;
      if (presets::save_named_preset(kWoodcutPresetPopup, kPresetType, kWoodcutPresetBytes,
                                     &fill_preset, &name))
        presets::rebuild_preset_menu(kWoodcutPresetPopup, kPresetType, &name);
      break;
    }
    case kGridItem:
      if (s.output_color) select_cell(*state, cell_at(dialog.click_h, dialog.click_v));
      break;
    case kPreviewItem:
      track_preview_press(dialog, *state);
      break;
    default:
      break;
  }
  take_current_colour(*state);
  if (recompute) compute_woodcut_palette(state->target, state->target.rect, false);
  sync_items(dialog, *state);
  state->stale = true;
}

void draw_item(void* data, bw::platform::ModalDialog&, int16_t item,
               bw::platform::DialogCanvas& canvas) {
  auto* state = static_cast<DialogState*>(data);
  if (state == nullptr) return;
  const WoodcutSettings& s = settings();
  if (item == kGridItem) {
    state->grid_canvas = canvas;
    const bw::platform::RegionRect& r = kGridBounds;
    bw::platform::FillDialogRect(canvas, r, 0xFFFFFF);
    if (!s.output_color) return;
    const int32_t p = grid_pitch(r.right - r.left, r.bottom - r.top, s.color_count);
    const int32_t columns = std::max((r.right - r.left) / p, 1);
    for (int32_t i = 0; i < s.color_count; ++i) {
      const int32_t left = r.left + 1 + (i % columns) * p, top = r.top + 1 + (i / columns) * p;
      if (i == state->cell)
        bw::platform::FillDialogRect(canvas, {left - 1, top - 1, left + p - 1, top + p - 1},
                                     0xFF0000);
      bw::platform::FillDialogRect(canvas, {left, top, left + p - 2, top + p - 2},
                                   tables().fill[size_t(i)]);
    }
    return;
  }
  if (item != kPreviewItem) return;
  state->preview_canvas = canvas;
  if (state->stale) {
    state->shown = {};
    woodcut_apply(state->target,
                  preview_square(state->target.rect, kPreviewSide, &state->pan_h, &state->pan_v),
                  &state->shown);
    state->stale = false;
  }
  draw_preview_pixels(canvas, kPreviewBounds, state->shown);
}

bool run_dialog(const EffectTarget& t) {
  namespace bp = bw::platform;
  using Kind = bp::DialogItemKind;
  WoodcutSettings& s = settings();
  const WoodcutSettings before = s;
  presets::rebuild_preset_menu(kWoodcutPresetPopup, kPresetType, nullptr);
  DialogState state;
  state.target = t;
  state.current = current_colour_slot().rgb & 0x00FFFFFFu;
  const uint32_t colour = state.current;
  bp::ModalDialog dialog;
  dialog.resource_id = 530;
  dialog.title = "Woodcut";
  dialog.items = {{1, Kind::kButton, "OK"},
                  {2, Kind::kButton, "Cancel"},
                  {kPresetTitleItem, Kind::kStaticText, "Preset:"},
                  {kSaveItem, Kind::kButton, "Save..."},
                  {kBlackItem, Kind::kCheckBox, "Output Black"},
                  {kColourItem, Kind::kCheckBox, "Output Color"},
                  {kMedianItem, Kind::kCheckBox, "Auto Color"},
                  {kColourSetItem, Kind::kCheckBox, "Use Color Set"}};
  add_value_fields(dialog, dialog_fields(state), 6);
  for (const auto& [item, bounds] :
       {std::pair{kPreviewItem, kPreviewBounds}, std::pair{kGridItem, kGridBounds}}) {
    bp::DialogItem user = bp::make_dialog_item(item, Kind::kUserItem);
    user.bounds = bounds;
    user.draw = &draw_item;
    dialog.items.push_back(user);
  }
  dialog.choices.push_back(bp::DialogChoice{kPresetItem, {}, {}, -1});
  sync_items(dialog, state);
  dialog.item_hit = &dialog_hit;
  dialog.item_hit_data = &state;
  dialog.filter = &dialog_filter;
  if (bp::RunModalDialog(dialog) != bp::ModalDialogResult::kConfirmed) {
    // The colour tables stay as edited: only the settings go back, and
    // the current colour that the cells' picks made.
    s = before;
    set_current_color(colour, false);
    return false;
  }
  read_value_fields(dialog, dialog_fields(state), 6);
  take_whole_values(state);
  return true;
}

}  // namespace woodcut_detail

WoodcutSettings& woodcut_settings() {
  return woodcut_detail::settings();
}

WoodcutTables& woodcut_tables() {
  return woodcut_detail::tables();
}

void woodcut_stretch_bounds(float heaviness, float* lo, float* hi) {
  *lo = float(double(heaviness) * 0.2 + 0.275);
  *hi = *lo + 0.25f;
}

namespace woodcut_detail {

// Small palettes are measured whole.
constexpr int32_t kIndexedFrom = 16;
constexpr int kCellShift = 4;  // 16 levels a channel

// The match colours that can be the nearest to some colour of the cell:
// those whose least distance to the cell's box is at most the smallest of
// the colours' greatest distances to it.
std::vector<uint16_t> cell_candidates(uint32_t cell, const uint32_t* match, int32_t count) {
  int32_t lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    lo[k] = int32_t((cell >> (kCellShift * k)) & 0xF) << kCellShift;
    hi[k] = lo[k] + (1 << kCellShift) - 1;
  }
  std::vector<int32_t> least(size_t(count), 0);
  int32_t bound = INT32_MAX;
  for (int32_t i = 0; i < count; ++i) {
    int32_t near = 0, far = 0;
    for (int k = 0; k < 3; ++k) {
      const auto m = int32_t((match[i] >> (8 * k)) & 0xFF);
      const int32_t d = m < lo[k] ? lo[k] - m : (m > hi[k] ? m - hi[k] : 0);
      const int32_t f = std::max(m - lo[k], hi[k] - m);
      near += d * d;
      far += f * f;
    }
    least[size_t(i)] = near;
    bound = std::min(bound, far);
  }
  std::vector<uint16_t> out;
  for (int32_t i = 0; i < count; ++i)
    if (least[size_t(i)] <= bound) out.push_back(uint16_t(i));
  return out;
}

int32_t nearest_indexed(uint32_t colour, const uint32_t* match, int32_t count,
                        PaletteCache* cache) {
  if (count < kIndexedFrom) return nearest(colour, match, count);
  if (cache->indexed != match || cache->indexed_count != count) {
    cache->cells.assign(size_t(1) << (3 * kCellShift), {});
    cache->indexed = match;
    cache->indexed_count = count;
  }
  uint32_t cell = 0;
  for (int k = 0; k < 3; ++k)
    cell |= (((colour >> (8 * k)) & 0xFF) >> kCellShift) << (kCellShift * k);
  std::vector<uint16_t>& candidates = cache->cells[cell];
  if (candidates.empty()) candidates = cell_candidates(cell, match, count);
  int32_t best = 0, best_distance = INT32_MAX;
  for (uint16_t i : candidates) {
    const int32_t d = squared_distance(colour, match[i]);
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

}  // namespace woodcut_detail

void map_row_to_palette(uint32_t* pixels, int32_t count, const uint32_t* match,
                        const uint32_t* fill, int32_t colours, PaletteCache* cache) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t c = pixels[i] & 0x00FFFFFFu;
    uint32_t result = 0;
    bool hit = false;
    for (int e = 0; e < cache->count; ++e) {
      PaletteCache::Entry& entry = cache->entries[size_t(e)];
      if (entry.colour == c) {
        result = entry.result;
        ++entry.uses;
        hit = true;
        break;
      }
    }
    if (!hit) {
      result = fill[woodcut_detail::nearest_indexed(c, match, colours, cache)];
      if (cache->count < 4) {
        cache->entries[size_t(cache->count++)] = {c, result, 1};
      } else {
        size_t least = 0;
        for (size_t e = 1; e < 4; ++e)
          if (cache->entries[e].uses < cache->entries[least].uses) least = e;
        cache->entries[least] = {c, result, 1};
      }
    }
    pixels[i] = (pixels[i] & 0xFF000000u) | (result & 0x00FFFFFFu);
  }
}

bool compute_woodcut_palette(const bw::effectsclassic::EffectTarget& t, const QDRect& r,
                             bool show_progress) {
  WoodcutSettings& s = woodcut_detail::settings();
  WoodcutTables& tables = woodcut_detail::tables();
  if (s.color_source == 1) {
    if (show_progress) {
      begin_progress(localized_string_or(1, 610, "Finding the colors").UTF8CString());
      progress_stage() = {};
    }
    MedianCutPaletteFromRect(t.target->colour_plane, r, s.color_count, tables.match.data(),
                             show_progress ? &StageProgressProc : nullptr);
    if (show_progress) end_progress();
    tables.fill = tables.match;
    return true;
  }
  if (s.color_source == 0) {
    const int16_t entries = color_set_count();
    if (!color_set_exists() || entries < 1) return false;
    s.color_count = std::min<int16_t>(entries, woodcut_detail::kMaxColours);
    for (int16_t i = 0; i < s.color_count; ++i) {
      const auto entry = color_set_entry(i);
      tables.match[size_t(i)] = entry ? entry->colour & 0x00FFFFFFu : 0u;
    }
    tables.fill = tables.match;
    return true;
  }
  return true;
}

bool woodcut_apply(const bw::effectsclassic::EffectTarget& t, const QDRect& r,
                   EffectPreview* preview) {
  using namespace woodcut_detail;
  const WoodcutSettings& s = settings();
  const WoodcutTables& tb = tables();
  if (r.bottom <= r.top || r.right <= r.left) return true;
  const bool ob = s.output_black, oc = s.output_color;
  if (!ob && !oc) return true;
  // `own` stands in for the target's pixels, which the steps work on in
  // place: a copy over the rectangle and as far around it as the colour
  // soften reads, so the target itself is written only by the write-back.
  TilePictureRef own, work1, work2, work3;
  TilePictureRef* const pictures[] = {&own, &work1, &work2, &work3};
  if (!make_work_pictures(t.target, pictures, 4)) return false;
  const auto reach = int32_t(2.0f * std::max(s.color_edge, 0.0f)) + 2;
  const QDRect around{int16_t(std::max(0, r.top - reach)), int16_t(std::max(0, r.left - reach)),
                      int16_t(std::min<int32_t>(t.target->height, r.bottom + reach)),
                      int16_t(std::min<int32_t>(t.target->width, r.right + reach))};
  const int32_t n = r.right - r.left;
  std::vector<uint32_t> row, grey, backup;
  try {
    row.resize(size_t(n));
    grey.resize(size_t(n));
    backup.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    return false;
  }
  float lo = 0, hi = 0;
  woodcut_stretch_bounds(s.heaviness, &lo, &hi);
  FloatFilterState floats;
  PixelFilterState pixels;
  StagedBar bar;
  if (preview == nullptr)
    bar.begin(1, 607, "Cutting the woodcut", (ob ? 2 * s.erosion_time + 3 : 0) + (oc ? 3 : 0) + 2);
  const auto finish = [&](bool ok) {
    bar.end();
    return ok;
  };
  CopyPictureRect(t.target->colour_plane, own, around, nullptr, false);
  bar.next_stage();
  if (oc) {
    CopyPictureRect(own, work1, r, bar.rect_progress(), false);
    bar.next_stage();
    if (!soften_color_pixels(&pixels, filter_bounds_of(t.target), own.GetPicture(),
                             work2.GetPicture(), r, s.color_edge, bar.filter_progress(), true))
      return finish(false);
    bar.next_stage();
    SwapPictureRect(own, work1, r, bar.rect_progress());
    bar.next_stage();
  }
  if (ob) {
    PictureRectToLuminance(own, r, bar.rect_progress());
    bar.next_stage();
    if (!float_highpass_blend(&floats, own.GetPicture(), work2.GetPicture(), work3.GetPicture(), r,
                              s.black_edge, 1.0f, bar.filter_progress()))
      return finish(false);
    bar.next_stage();
    for (int16_t i = 0; i < s.erosion_time; ++i) {
      if (!float_pyramid_blur(&floats, own.GetPicture(), work2.GetPicture(), r, s.erosion_edge,
                              bar.filter_progress()))
        return finish(false);
      bar.next_stage();
      StretchFloatRect(own, r, lo, hi, bar.rect_progress());
      bar.next_stage();
    }
    ThresholdFloatRectToGrey(own, r, 0.5f, bar.rect_progress());
    bar.next_stage();
  }
  if (preview != nullptr) {
    preview->width = n;
    preview->height = r.bottom - r.top;
    preview->pixels.assign(size_t(n) * size_t(preview->height), 0);
  }
  TilePicture* target = colour_plane_of(t.target);
  const bool canvas = t.as_layer == nullptr;
  PaletteCache cache;
  const int32_t colours = std::clamp<int32_t>(s.color_count, 1, kMaxColours);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    if (!ReadPictureRow(target, y, r.left, n, backup.data())) return finish(false);
    if (!ReadPictureRow(own.GetPicture(), y, r.left, n, grey.data())) return finish(false);
    if (oc) {
      if (!ReadPictureRow(work1.GetPicture(), y, r.left, n, row.data())) return finish(false);
      map_row_to_palette(row.data(), n, tb.match.data(), tb.fill.data(), colours, &cache);
      if (ob) {
        for (int32_t i = 0; i < n; ++i) {
          uint32_t out = 0;
          for (int k = 0; k < 3; ++k) {
            const uint32_t g = (grey[size_t(i)] >> (8 * k)) & 0xFF;
            const uint32_t c = (row[size_t(i)] >> (8 * k)) & 0xFF;
            out |= ((g * c) >> 8) << (8 * k);
          }
          row[size_t(i)] = out;
        }
      }
    } else {
      row = grey;
    }
    if (!t.whole && !blend_row_in_selection(t.target, int16_t(y), r.left, int16_t(n), row.data(),
                                            backup.data(), false))
      return finish(false);
    // The canvas keeps its selection-mask byte.
    if (canvas)
      for (int32_t i = 0; i < n; ++i)
        row[size_t(i)] = (row[size_t(i)] & 0x00FFFFFFu) | (backup[size_t(i)] & 0xFF000000u);
    if (preview != nullptr) {
      uint32_t* line = preview->pixels.data() + size_t(y - r.top) * size_t(n);
      for (int32_t i = 0; i < n; ++i) line[i] = row[size_t(i)] & 0x00FFFFFFu;
      continue;
    }
    if (!WritePictureRow(target, y, r.left, n, row.data())) return finish(false);
    bar.row_done(y, r);
  }
  return finish(true);
}

Status run_woodcut(bool interactive) {
  using namespace woodcut_detail;
  EffectTarget t;
  Status status;
  if (!bw::effectsclassic::resolve_effect_target(interactive, &t, &status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  // The palette comes first, also in a replay: sources 0 and 1 are found
  // again from the set or the target; only source 2 replays its tables.
  compute_woodcut_palette(t, t.rect, true);
  if (interactive && !run_dialog(t)) return Status::from_code(kVXErrUserCancelled);
  return run_recorded_pass(
      t, kUndoWoodcut, [&] { return woodcut_apply(t, t.rect, nullptr); }, record_woodcut);
}

void register_woodcut() {
  using namespace woodcut_detail;
  bw::scriptcore::register_script_command_decl(kWoodcutDecl);
  register_stylise_entry_point("woodcut_command", run_woodcut);
}

void reset_woodcut_for_tests() {
  woodcut_detail::settings() = {};
  woodcut_detail::tables() = {};
}

}  // namespace fximage
