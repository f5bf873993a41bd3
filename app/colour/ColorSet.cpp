#include "app/colour/ColorSet.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <tuple>
#include <utility>

#include "BrushEngine/EngineHost.h"
#include "app/brushes/BrushControlMembers.h"
#include "app/brushes/BrushControls.h"
#include "app/colour/ColorSetCommands.h"
#include "app/colour/ColorSetFile.h"
#include "app/colour/ColorSetPalette.h"
#include "app/colour/CurrentColours.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/Status.h"
#include "foundation/VXToolbox.h"
#include "rip/PackedColour.h"

namespace color_set_detail {

constexpr int32_t kSourceList = 112;
constexpr int32_t kSourceColumns = 115;
constexpr int32_t kSourceGrid = 116;
constexpr int32_t kSourceNames = 117;
constexpr int32_t kSourceLock = 118;
constexpr int32_t kSourceRows = 120;
constexpr int32_t kSourceSortType = 121;
constexpr int32_t kSourceSquareHeight = 122;
constexpr int32_t kSourceSquareWidth = 123;

struct ColorSetState {
  bool exists = false;
  std::vector<uint8_t> block;
  // What the engine's handle points at: the block's first byte.
  uint8_t* block_address = nullptr;
  int16_t count = 0;
  ColorSetLayout layout;
  bool modified = true;
  bool locked = false;
  bool show_grid = true;
  bool show_names = false;
  int16_t saved_spacing = 1;
  int16_t saved_text_height = 14;
  int16_t sort_type = 1;
  int16_t first_visible_row = 0;
  int32_t selected = -1;
};

ColorSetState& state() {
  static ColorSetState s;
  return s;
}

// The engine reads the block through its handle and the count from its
// own variable; both follow every change of the set.
void share_with_engine() {
  ColorSetState& s = state();
  s.block_address = s.exists && !s.block.empty() ? s.block.data() : nullptr;
  engine_host_variables& host = engine_host_store();
  host.colour_set = s.exists ? &s.block_address : nullptr;
  host.colour_set_index = s.exists ? s.count : int16_t(0);
}

void store32(uint8_t* at, uint32_t value) {
  std::memcpy(at, &value, sizeof value);
}
uint32_t load32(const uint8_t* at) {
  uint32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void write_entry(uint8_t* at, const ColorSetEntry& e) {
  store32(at, uint32_t(e.saved_index));
  store32(at + 4, e.colour);
  store32(at + 8, e.alternate);
  store32(at + 12, uint32_t(e.name_offset));
  store32(at + 16, uint32_t(e.hue_variability));
  store32(at + 20, uint32_t(e.saturation_variability));
  store32(at + 24, uint32_t(e.value_variability));
}

ColorSetEntry read_entry(const uint8_t* at) {
  ColorSetEntry e;
  e.saved_index = int32_t(load32(at));
  e.colour = load32(at + 4);
  e.alternate = load32(at + 8);
  e.name_offset = int32_t(load32(at + 12));
  e.hue_variability = int32_t(load32(at + 16));
  e.saturation_variability = int32_t(load32(at + 20));
  e.value_variability = int32_t(load32(at + 24));
  return e;
}

std::string name_at(const std::vector<uint8_t>& block, int32_t offset) {
  if (offset < 0 || size_t(offset) >= block.size()) return {};
  const char* start = reinterpret_cast<const char*>(block.data()) + offset;
  const size_t limit = block.size() - size_t(offset);
  return std::string(start, strnlen(start, limit));
}

// Grows the block by one entry: the pool moves 28 bytes up, every name
// offset follows it, the new entry goes after the last and its name at the
// end of the pool.
bool append_entry(std::vector<uint8_t>* block, int16_t* count, const std::string& name,
                  ColorSetEntry entry) {
  const size_t entries_end = size_t(*count) * kColorSetEntryBytes;
  try {
    block->reserve(block->size() + kColorSetEntryBytes + name.size() + 1);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  block->insert(block->begin() + std::ptrdiff_t(entries_end), kColorSetEntryBytes, 0);
  for (int16_t i = 0; i < *count; ++i) {
    uint8_t* at = block->data() + size_t(i) * kColorSetEntryBytes + 12;
    store32(at, load32(at) + uint32_t(kColorSetEntryBytes));
  }
  entry.name_offset = int32_t(block->size());
  block->insert(block->end(), name.begin(), name.end());
  block->push_back(0);
  write_entry(block->data() + entries_end, entry);
  ++*count;
  return true;
}

uint32_t hls_of(uint32_t colour) {
  return rgb_to_hls(colour & 0x00ffffffu);
}
int32_t luminance(uint32_t c) {
  return 30 * int32_t((c >> 16) & 0xff) + 59 * int32_t((c >> 8) & 0xff) + 11 * int32_t(c & 0xff);
}

int32_t distance(uint32_t a, uint32_t b) {
  const int32_t dr = int32_t((a >> 16) & 0xff) - int32_t((b >> 16) & 0xff);
  const int32_t dg = int32_t((a >> 8) & 0xff) - int32_t((b >> 8) & 0xff);
  const int32_t db = int32_t(a & 0xff) - int32_t(b & 0xff);
  return dr * dr + dg * dg + db * db;
}

bool refuse_when_locked() {
  if (!state().locked) return false;
  report_failure(Status::alert(kColorSetLockedAlert));
  return true;
}

// After colours were added: fit, publish, mark, rebuild and show the last.
void after_colours_added() {
  ColorSetState& s = state();
  FitColorSetLayout();
  set_data_source_value(kSourceRows, s.layout.rows, true);
  set_data_source_value(kSourceColumns, s.layout.columns, true);
  s.modified = true;
  share_with_engine();
  RefreshColorSetList();
  ScrollColorSetToIndex(s.count - 1);
}

}  // namespace color_set_detail

using namespace color_set_detail;

bool color_set_exists() {
  return state().exists;
}
int16_t color_set_count() {
  return state().exists ? state().count : int16_t(0);
}
ColorSetLayout color_set_layout() {
  return state().layout;
}
void set_color_set_layout(const ColorSetLayout& layout) {
  state().layout = layout;
}
bool color_set_modified() {
  return state().modified;
}
void set_color_set_modified(bool modified) {
  state().modified = modified;
}
bool color_set_locked() {
  return state().locked;
}
void set_color_set_locked(bool locked) {
  state().locked = locked;
}
bool color_set_shows_grid() {
  return state().show_grid;
}
bool color_set_shows_names() {
  return state().show_names;
}
void set_color_set_display_flags(bool grid, bool names) {
  state().show_grid = grid;
  state().show_names = names;
}
int16_t color_set_sort_type() {
  return state().sort_type;
}
void set_color_set_sort_type(int16_t type) {
  state().sort_type = type;
}
int16_t color_set_first_visible_row() {
  return state().first_visible_row;
}
void set_color_set_first_visible_row(int16_t row) {
  state().first_visible_row = row;
}
int32_t color_set_selected_index() {
  return state().selected;
}
void set_color_set_selected_index(int32_t index) {
  state().selected = index;
}

std::optional<ColorSetEntry> color_set_entry(int32_t index) {
  const ColorSetState& s = state();
  if (!s.exists || index < 0 || index >= s.count) return std::nullopt;
  return read_entry(s.block.data() + size_t(index) * kColorSetEntryBytes);
}

std::string color_set_entry_name(int32_t index) {
  const std::optional<ColorSetEntry> e = color_set_entry(index);
  return e ? name_at(state().block, e->name_offset) : std::string();
}

const std::vector<uint8_t>& color_set_block() {
  return state().block;
}

bool append_color_set_entry(ColorSetContents* set, const std::string& name,
                            const ColorSetEntry& entry) {
  if (set->count == INT16_MAX) return false;
  return append_entry(&set->block, &set->count, name, entry);
}

void replace_color_set(ColorSetContents&& contents) {
  ColorSetState& s = state();
  s.block = std::move(contents.block);
  s.count = contents.count;
  s.layout = contents.layout;
  s.exists = true;
  if (s.selected >= s.count) s.selected = -1;
  share_with_engine();
}

bool NewEmptyColorSet() {
  if (!color_set_script_playing() && !SaveColorSetIfModified()) return false;
  ColorSetState& s = state();
  s.block.clear();
  s.block.shrink_to_fit();
  s.count = 0;
  s.layout = ColorSetLayout{};
  s.modified = true;
  s.locked = false;
  s.show_grid = true;
  s.show_names = false;
  s.first_visible_row = 0;
  s.exists = true;
  share_with_engine();
  set_data_source_value(kSourceSquareHeight, s.layout.square_height, true);
  set_data_source_value(kSourceSquareWidth, s.layout.square_width, true);
  set_data_source_value(kSourceRows, s.layout.rows, true);
  set_data_source_value(kSourceColumns, s.layout.columns, true);
  set_data_source_value(kSourceSortType, s.sort_type, true);
  notify_data_source_state(kSourceLock, false, true);
  notify_color_set_list();
  record_new_color_set_command();
  EnableColorSetControls();
  RefreshColorSetList();
  return true;
}

bool AddColorSetEntry(const std::string& name, uint32_t colour, uint32_t alternate,
                      bool has_variability, bool variability_given, int32_t hue, int32_t saturation,
                      int32_t value) {
  ColorSetState& s = state();
  if (!s.exists) return false;
  ColorSetEntry e;
  e.colour = colour;
  e.alternate = alternate;
  if (has_variability && variability_given) {
    e.hue_variability = hue;
    e.saturation_variability = saturation;
    e.value_variability = value;
  } else if (has_variability) {
    current_colour_variability(&e.hue_variability, &e.saturation_variability, &e.value_variability);
  }
  if (s.count == INT16_MAX || !append_entry(&s.block, &s.count, name, e)) {
    report_failure(Status::alert(kColorSetNoMemoryAlert));
    return false;
  }
  share_with_engine();
  return true;
}

void AddColorToColorSet(uint32_t colour) {
  ColorSetState& s = state();
  if (!s.exists) return;
  if (s.locked && !color_set_script_playing()) {
    report_failure(Status::alert(kColorSetLockedAlert));
    return;
  }
  colour &= 0x00ffffffu;
  if (FindColorSetEntryByColor(colour)) {
    Beep(1);
    return;
  }
  if (!AddColorSetEntry({}, colour, kNoAlternateColour, true, false, 0, 0, 0)) return;
  notify_color_set_list();
  after_colours_added();
  record_add_color_command();
}

void AddCurrentColorToColorSet() {
  AddColorToColorSet(current_colour_slot().rgb);
}

void AddNamedColorToColorSet(uint32_t colour, const unsigned char* name) {
  if (!state().exists) return;
  std::string text;
  if (name != nullptr) text.assign(reinterpret_cast<const char*>(name + 1), name[0]);
  if (!AddColorSetEntry(text, colour & 0x00ffffffu, kNoAlternateColour, false, false, 0, 0, 0))
    return;
  notify_color_set_list();
  after_colours_added();
}

bool MakeColorSetFromColors(const uint32_t colours[256]) {
  // A refused new set (its save was refused) keeps the user's set as it is.
  if (!NewEmptyColorSet()) return false;
  ColorSetState& s = state();
  s.layout.square_width = 8;
  s.layout.square_height = 8;
  int32_t added = 0;
  for (int i = 0; i < 256; ++i) {
    const uint32_t c = colours[i] & 0x00ffffffu;
    if (FindColorSetEntryByColor(c)) continue;
    if (AddColorSetEntry({}, c, kNoAlternateColour, false, false, 0, 0, 0)) ++added;
  }
  if (added > 32) {
    s.layout.columns = 32;
    s.layout.rows = int16_t((added + 31) / 32);
  } else {
    s.layout.rows = 1;
    s.layout.columns = int16_t(std::max<int32_t>(added, 1));
  }
  set_data_source_value(kSourceRows, s.layout.rows, true);
  set_data_source_value(kSourceColumns, s.layout.columns, true);
  set_data_source_value(kSourceSquareHeight, s.layout.square_height, true);
  set_data_source_value(kSourceSquareWidth, s.layout.square_width, true);
  notify_color_set_list();
  s.modified = true;
  share_with_engine();
  RefreshColorSetList();
  ScrollColorSetToIndex(s.count - 1);
  return true;
}

void DeleteSelectedColorSetEntry() {
  ColorSetState& s = state();
  if (!s.exists || s.count == 0 || s.selected < 0 || s.selected >= s.count) return;
  if (refuse_when_locked()) return;
  // Cancel, or a question that could not be asked, keeps the entry.
  const int16_t answer = run_caution_alert(kColorSetDeleteAlert);
  if (answer == 2 || answer <= 0) return;
  const int32_t index = s.selected;
  const size_t at = size_t(index) * kColorSetEntryBytes;
  s.block.erase(s.block.begin() + std::ptrdiff_t(at),
                s.block.begin() + std::ptrdiff_t(at + kColorSetEntryBytes));
  --s.count;
  for (int16_t i = 0; i < s.count; ++i) {
    uint8_t* p = s.block.data() + size_t(i) * kColorSetEntryBytes + 12;
    store32(p, load32(p) - uint32_t(kColorSetEntryBytes));
  }
  share_with_engine();
  RefreshColorSetList();
  ScrollColorSetToIndex(std::max<int32_t>(index - 1, 0));
  s.selected = -1;
  notify_color_set_list();
  s.modified = true;
}

bool SetColorSetEntryName(int32_t index, const std::string& name) {
  ColorSetState& s = state();
  if (!s.exists) return false;
  if (refuse_when_locked()) return false;
  if (index < 0 || index >= s.count) return false;
  const std::string text = name.substr(0, 255);
  try {
    const int32_t offset = int32_t(s.block.size());
    s.block.insert(s.block.end(), text.begin(), text.end());
    s.block.push_back(0);
    store32(s.block.data() + size_t(index) * kColorSetEntryBytes + 12, uint32_t(offset));
  } catch (const std::bad_alloc&) {
    report_failure(Status::alert(kColorSetNoMemoryAlert));
    return false;
  }
  share_with_engine();
  notify_color_set_list();
  s.modified = true;
  return true;
}

void StoreColorInSquare(int32_t index) {
  const std::optional<ColorSetEntry> e = color_set_entry(index);
  if (!e) return;
  set_current_color(e->colour, false);
  set_current_colour_variability(e->hue_variability, e->saturation_variability,
                                 e->value_variability);
  record_square_store_command(int16_t(index));
}

void SortColorSet(int16_t sort_type) {
  ColorSetState& s = state();
  if (!s.exists) return;
  if (s.locked) {
    set_data_source_value(kSourceSortType, s.sort_type, true);
    report_failure(Status::alert(kColorSetLockedAlert));
    return;
  }
  s.sort_type = sort_type;
  set_data_source_value(kSourceSortType, sort_type, true);
  std::vector<ColorSetEntry> entries;
  entries.reserve(size_t(s.count));
  for (int16_t i = 0; i < s.count; ++i)
    entries.push_back(read_entry(s.block.data() + size_t(i) * kColorSetEntryBytes));
  const auto key = [sort_type](const ColorSetEntry& e) {
    const uint32_t hls = hls_of(e.colour);
    const int32_t h = int32_t(hls >> 24), sat = int32_t((hls >> 16) & 0xff);
    const int32_t l = int32_t((hls >> 8) & 0xff), y = luminance(e.colour);
    switch (sort_type) {
      case kColorSetSortSaved:
        return std::tuple<int32_t, int32_t, int32_t>(e.saved_index, 0, 0);
      case kColorSetSortLHS:
        return std::tuple<int32_t, int32_t, int32_t>(y, h, sat);
      case kColorSetSortSHL:
        return std::tuple<int32_t, int32_t, int32_t>(sat, h, y);
      default:
        return std::tuple<int32_t, int32_t, int32_t>(h, y, l);
    }
  };
  std::sort(entries.begin(), entries.end(),
            [&key](const ColorSetEntry& a, const ColorSetEntry& b) { return key(a) < key(b); });
  for (int16_t i = 0; i < s.count; ++i)
    write_entry(s.block.data() + size_t(i) * kColorSetEntryBytes, entries[size_t(i)]);
  share_with_engine();
  RefreshColorSetList();
  notify_color_set_list();
  s.modified = true;
}

void SetColorSetSquareSize(int16_t width, int16_t height) {
  ColorSetState& s = state();
  s.layout.square_width = width;
  s.layout.square_height = height;
  RefreshColorSetList();
  set_data_source_value(kSourceSquareWidth, width, true);
  set_data_source_value(kSourceSquareHeight, height, true);
  s.first_visible_row = 0;
  notify_color_set_list();
  s.modified = true;
}

void SetColorSetShowGrid(bool on) {
  ColorSetState& s = state();
  if (!s.exists) return;
  if (s.locked) {
    notify_data_source_state(kSourceGrid, s.layout.spacing != 0, true);
    report_failure(Status::alert(kColorSetLockedAlert));
    return;
  }
  if (on) {
    s.layout.spacing = s.saved_spacing;
  } else {
    if (s.layout.spacing != 0) s.saved_spacing = s.layout.spacing;
    s.layout.spacing = 0;
  }
  s.show_grid = on;
  RefreshColorSetList();
  s.first_visible_row = 0;
  notify_color_set_list();
  s.modified = true;
}

void SetColorSetShowNames(bool on) {
  ColorSetState& s = state();
  if (!s.exists) return;
  if (s.locked) {
    notify_data_source_state(kSourceNames, s.layout.text_height != 0, true);
    report_failure(Status::alert(kColorSetLockedAlert));
    return;
  }
  if (on) {
    s.layout.text_height = s.saved_text_height;
  } else {
    if (s.layout.text_height != 0) s.saved_text_height = s.layout.text_height;
    s.layout.text_height = 0;
  }
  s.show_names = on;
  RefreshColorSetList();
  s.first_visible_row = 0;
  notify_color_set_list();
  s.modified = true;
}

// A toggle refused because the set is locked leaves its flag as it was.
void ToggleColorSetGrid() {
  if (!state().exists) return;
  SetColorSetShowGrid(!state().show_grid);
}

void ToggleColorSetNames() {
  if (!state().exists) return;
  SetColorSetShowNames(!state().show_names);
}

void ToggleColorSetLock() {
  state().locked = !state().locked;
  EnableColorSetControls();
}

void SetColorSetDimension(bool rows, int32_t value) {
  ColorSetState& s = state();
  if (!s.exists) return;
  if (refuse_when_locked()) return;
  const int16_t v = int16_t(std::clamp<int32_t>(value, 1, 999));
  (rows ? s.layout.rows : s.layout.columns) = v;
  set_data_source_value(rows ? kSourceRows : kSourceColumns, v, true);
  RefreshColorSetList();
  notify_color_set_list();
  s.modified = true;
}

void FitColorSetLayout() {
  ColorSetLayout& l = state().layout;
  const int32_t count = state().count;
  if (l.rows == 1) {
    if (l.columns >= count - 1) l.columns = int16_t(std::max<int32_t>(count, 1));
  } else if (l.columns == 1) {
    if (l.rows >= count - 1) l.rows = int16_t(std::max<int32_t>(count, 1));
  } else if (count > int32_t(l.rows) * l.columns) {
    l.rows = int16_t((l.columns + count - 1) / l.columns);
  }
}

std::optional<ColorSetEntry> FindColorSetEntryByColor(uint32_t colour) {
  const ColorSetState& s = state();
  if (!s.exists) return std::nullopt;
  colour &= 0x00ffffffu;
  for (int16_t i = 0; i < s.count; ++i) {
    const uint8_t* at = s.block.data() + size_t(i) * kColorSetEntryBytes;
    if (load32(at + 4) == colour) return read_entry(at);
  }
  return std::nullopt;
}

int32_t NearestColorSetIndex(uint32_t colour, bool* exact) {
  const ColorSetState& s = state();
  if (!s.exists || s.count == 0) return -1;
  int32_t best = -1, best_distance = INT32_MAX;
  for (int16_t i = 0; i < s.count; ++i) {
    const int32_t d =
        distance(load32(s.block.data() + size_t(i) * kColorSetEntryBytes + 4), colour);
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  if (exact != nullptr) *exact = best_distance == 0;
  return best;
}

bool NearestColorSetName(uint32_t colour, bool* exact, uint32_t* nearest, std::string* name) {
  const int32_t index = NearestColorSetIndex(colour, exact);
  if (index < 0) {
    if (name != nullptr) name->clear();
    if (nearest != nullptr) *nearest = 0;
    return false;
  }
  if (name != nullptr) *name = color_set_entry_name(index);
  if (nearest != nullptr) *nearest = color_set_entry(index)->colour;
  return true;
}

int32_t CopyColorSetColors(uint32_t colours[256]) {
  std::fill(colours, colours + 256, 0u);
  const ColorSetState& s = state();
  if (!s.exists) return 0;
  for (int16_t i = 0; i < s.count && i < 256; ++i)
    colours[i] = load32(s.block.data() + size_t(i) * kColorSetEntryBytes + 4);
  return s.count;
}

void PublishColorSetState() {
  ColorSetState& s = state();
  set_data_source_value(kSourceSquareHeight, s.layout.square_height, true);
  set_data_source_value(kSourceSquareWidth, s.layout.square_width, true);
  set_data_source_value(kSourceRows, s.layout.rows, true);
  set_data_source_value(kSourceColumns, s.layout.columns, true);
  notify_data_source_state(kSourceNames, s.layout.text_height != 0, true);
  notify_data_source_state(kSourceGrid, s.layout.spacing != 0, true);
  notify_data_source_state(kSourceLock, s.locked, true);
  set_data_source_value(kSourceSortType, s.sort_type, true);
  EnableColorSetControls();
  s.first_visible_row = 0;
  notify_color_set_list();
}

void EnableColorSetControls() {
  const bool unlocked = !state().locked;
  notify_data_source_state(kSourceLock, state().locked, true);
  for (int32_t id : {kSourceColumns, kSourceGrid, kSourceNames, kSourceRows, kSourceSortType,
                     kSourceSquareHeight, kSourceSquareWidth})
    enable_data_source(unlocked, id, true);
}

void notify_color_set_list() {
  notify_data_source_flag(kSourceList, true);
}

int32_t variability_from_real(double fraction) {
  return int32_t(fraction * 65536.0 + 0.5);
}

void current_colour_variability(int32_t* hue, int32_t* saturation, int32_t* value) {
  const BrushControlState& b = brush_control_state();
  *hue = b.hue_variability;
  *saturation = b.saturation_variability;
  *value = b.value_variability;
}

void set_current_colour_variability(int32_t hue, int32_t saturation, int32_t value) {
  run_brush_control_member_command("Set Color Variability Hue", hue, 0);
  run_brush_control_member_command("Set Color Variability Saturation", saturation, 0);
  run_brush_control_member_command("Set Color Variability Value", value, 0);
}

bool color_set_script_playing() {
  auto playing = document_script_services().script_playing;
  return playing != nullptr && playing();
}

void reset_color_set_for_tests() {
  state() = ColorSetState{};
  share_with_engine();
}
