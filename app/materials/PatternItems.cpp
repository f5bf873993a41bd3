#include "app/materials/PatternItems.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/brushes/CloneState.h"
#include "app/brushes/VariantSaving.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/MovieCloneSource.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/LibraryScriptCommands.h"
#include "app/materials/NozzleCommands.h"
#include "app/materials/PatternLibraries.h"
#include "app/scriptcore/PlaybackLoop.h"
#include "app/services/CursorManager.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "app/tools/PaintBucket.h"
#include "rip/PicDB.h"

namespace tools = Quarn::Brushwerk::Tools;

namespace {

struct PatternItemsState {
  RecordLocation pattern_key;
  std::string pattern_name;
  int32_t pattern_scale = kUnitScale;
  // The current pattern's size before the scale resampled it.
  int32_t own_width = 0;
  int32_t own_height = 0;
  int32_t pattern_offset = 0;
  RecordLocation nozzle_key;
  std::string nozzle_name;
  cruiser* library_nozzle = nullptr;
  NozzleState library_nozzle_parameters;
  int32_t nozzle_scale = kUnitScale;
  // Kept until the application quits.
  int32_t nozzle_checkout_scale = kUnitScale;
  void reset() { *this = {}; }
};

PatternItemsState& items_state() {
  static PatternItemsState s;
  return s;
}

// A pattern clone source puts its corners from the pattern's own size and
// the scale.
void tell_clone_state_the_scale() {
  const PatternItemsState& s = items_state();
  set_pattern_clone_geometry(s.own_width, s.own_height, s.pattern_scale);
}

// A length-prefixed copy of a system-encoded name (cut to 255 bytes).
std::vector<unsigned char> pascal(const std::string& name) {
  const size_t n = std::min<size_t>(name.size(), 255);
  std::vector<unsigned char> p(n + 1);
  p[0] = uint8_t(n);
  std::memcpy(p.data() + 1, name.data(), n);
  return p;
}

// The item by name: the first library, then the user's; the library where
// it was found (or the user's) is current afterwards.
bool look_up_item(PortfolioKind kind, const std::string& name, RecordLocation* key) {
  const auto p = pascal(name);
  PortfolioFolder& pair = portfolio_pair(kind);
  if (LibraryRecordFile* first = pair.GetFirstFile();
      first != nullptr && find_item_location(*first, p.data(), key))
    return true;
  LibraryRecordFile* user = pair.GetSecondFile();
  return user != nullptr && find_item_location(*user, p.data(), key);
}

std::string item_name_at(LibraryRecordFile& f, RecordLocation at) {
  uint32_t type = 0;
  std::vector<uint8_t> body;
  if (!read_library_record(f, at, &type, &body) || type != kFloaterRecordType) return {};
  return floater_record_name(body);
}

struct RowCopy {
  TilePicture* source;
  int16_t top, left;
  TilePicture* target;
  int16_t target_top, target_left;
};

bool read_source_row(void* user, int32_t row, uint32_t* pixels, int32_t width) {
  auto* c = static_cast<RowCopy*>(user);
  return GetPictureRow(c->source, int16_t(c->top + row), c->left, int16_t(width), pixels);
}

// The resampler's four independent 8-bit lanes: a layer's colour and its
// transparency byte each scale on their own. (Its packed method 1 is not
// built; for 32-bit pixels it would do the same.)
constexpr int16_t kLayerResampleMethod = 0;

// The loaded layer resampled into a new plain layer of the scaled size; the
// loaded one released. Null (the loaded one released too) when it cannot be
// made.
picture* scaled_copy(picture* loaded, int32_t height, int32_t width, uint32_t fill) {
  const auto resample = bw::seams::current<BrushCaptureServices>().resample_rows;
  layer* scaled = resample != nullptr ? new_layer(height, width, fill) : nullptr;
  TilePicture* from = colour_plane_of(loaded);
  TilePicture* to = scaled != nullptr ? colour_plane_of(scaled) : nullptr;
  if (to == nullptr || from == nullptr) {
    if (scaled != nullptr) release_cruiser(scaled);
    release_cruiser(loaded);
    return nullptr;
  }
  struct Job {
    RowCopy copy;
    int32_t src_width;
    int32_t row_out = 0;
    int32_t dst_width;
  } job{{from, loaded->content_v, loaded->content_h, to, scaled->content_v, scaled->content_h},
        loaded->bounds.right - loaded->bounds.left,
        0,
        width};
  const int32_t src_height = loaded->bounds.bottom - loaded->bounds.top;
  const bool ok = resample(
      job.src_width, src_height, width, height, kLayerResampleMethod,
      [](void* user, int32_t row, uint32_t* pixels) {
        auto* j = static_cast<Job*>(user);
        return read_source_row(&j->copy, row, pixels, j->src_width);
      },
      [](void* user, const uint32_t* pixels) {
        auto* j = static_cast<Job*>(user);
        PutPictureRow(j->copy.target, int16_t(j->copy.target_top + j->row_out), j->copy.target_left,
                      int16_t(j->dst_width), pixels);
        ++j->row_out;
      },
      &job);
  if (!ok) {
    release_cruiser(scaled);
    release_cruiser(loaded);
    return nullptr;
  }
  scaled->name = loaded->name;
  if (const auto* from_layer = dynamic_cast<const layer*>(loaded)) {
    scaled->composite_method = from_layer->composite_method;
    scaled->layer_opacity = from_layer->layer_opacity;
    scaled->masking_options[0] = from_layer->masking_options[0];
    scaled->masking_options[1] = from_layer->masking_options[1];
  }
  scaled->wrap_on = loaded->wrap_on;
  scaled->wrap_mode = loaded->wrap_mode;
  scaled->bounds = {0, 0, int16_t(height), int16_t(width)};
  release_cruiser(loaded);
  return scaled;
}

picture* as_picture(cruiser* c) {
  auto* p = dynamic_cast<picture*>(c);
  if (p == nullptr && c != nullptr) release_cruiser(c);
  return p;
}

Status not_loaded() {
  return Status::alert(kItemNotWrittenMessage);
}

void publish_pattern(bool with_fill) {
  picture* p = get_current_pattern_picture();
  std::string shown = items_state().pattern_name;
  if (CStringSubstitution* s = GetStringSubstitution()) {
    std::string resolved;
    if (s->Resolve(shown, resolved)) shown = resolved;
  }
  publish_data_source_text(kDataSourcePatternName, shown);
  notify_data_source_flag(kDataSourcePatternPreview, false);
  const int32_t rows = p != nullptr ? p->bounds.bottom - p->bounds.top : 0;
  const int32_t columns = p != nullptr ? p->bounds.right - p->bounds.left : 0;
  notify_data_source(kDataSourcePatternRows, rows, false);
  notify_data_source(kDataSourcePatternColumns, columns, false);
  notify_data_source(kDataSourcePatternOffset, items_state().pattern_offset, false);
  if (with_fill) {
    notify_data_source(kDataSourceFillWith, tools::kFillWithCloneSource, false);
    notify_data_source_flag(kDataSourceFillPreview, false);
    notify_data_source(kDataSourcePatternType, get_current_pattern_type(), false);
  } else {
    notify_data_source_flag(kDataSourceFillPreview, false);
  }
}

void publish_nozzle() {
  const std::string name = items_state().library_nozzle != nullptr
                               ? items_state().library_nozzle->name.UTF8CString()
                               : "";
  publish_data_source_text(kDataSourceNozzleName, name);
  notify_data_source(kDataSourceNozzleUseBrushGrid, current_nozzle().use_brush_grid, false);
  notify_data_source(kDataSourceNozzleScale, items_state().nozzle_scale, false);
}

}  // namespace

picture* scaled_layer_copy(picture* loaded, int32_t height, int32_t width) {
  return scaled_copy(loaded, height, width, kTransparentFill);
}

int32_t scaled_item_side(int32_t scale, int32_t side) {
  const int64_t v = int64_t(scale) * side;
  return v >= 0x8000 && v < 0x7FFF8000 ? int32_t((v + 0x8000) >> 16) : 1;
}

int32_t scaled_side(int32_t scale, int32_t side) {
  const int64_t v = (int64_t(scale) * side + 0x8000) >> 16;
  return int32_t(std::clamp<int64_t>(v, 1, kLargestScaledSide));
}

RecordLocation get_current_pattern_key() {
  return items_state().pattern_key;
}
const std::string& get_current_pattern_name() {
  return items_state().pattern_name;
}
picture* get_current_pattern_picture() {
  return picture_globals().current_pattern;
}

void set_current_pattern_picture(picture* p) {
  PictureGlobals& g = picture_globals();
  picture* old = g.current_pattern;
  if (old == p) return;
  if (old != nullptr) {
    if (static_cast<picture*>(g.clone_source) == old) g.clone_source = nullptr;
    g.current_pattern = nullptr;
    release_cruiser(old);
  }
  g.current_pattern = p;
  // A picture made current as it is counts as the pattern's own size;
  // load_library_pattern then tells the size before the scale.
  items_state().own_width = p != nullptr ? p->bounds.right - p->bounds.left : 0;
  items_state().own_height = p != nullptr ? p->bounds.bottom - p->bounds.top : 0;
  tell_clone_state_the_scale();
}

int32_t get_pattern_scale() {
  return items_state().pattern_scale;
}
void set_pattern_scale_value(int32_t scale) {
  items_state().pattern_scale = scale;
  tell_clone_state_the_scale();
}
int32_t get_pattern_offset() {
  return items_state().pattern_offset;
}
void set_pattern_offset_value(int32_t fraction) {
  items_state().pattern_offset = fraction;
}

void set_pattern_scale(int32_t scale) {
  set_pattern_scale_value(scale);
  PictureGlobals& g = picture_globals();
  if (g.current_pattern != nullptr && static_cast<picture*>(g.clone_source) == g.current_pattern)
    reset_clone_points();
  notify_data_source(kDataSourcePatternScale, scale, false);
}

int16_t get_current_pattern_type() {
  const picture* p = get_current_pattern_picture();
  if (p == nullptr) return 1;
  return int16_t(std::clamp<int16_t>(p->wrap_mode, 1, 3) - 1);
}

void publish_pattern_type_and_scale() {
  notify_data_source(kDataSourcePatternType, get_current_pattern_type(), false);
  notify_data_source(kDataSourcePatternScale, items_state().pattern_scale, false);
}

RecordLocation get_current_nozzle_key() {
  return items_state().nozzle_key;
}
const std::string& get_current_nozzle_name() {
  return items_state().nozzle_name;
}
cruiser* get_library_nozzle_picture() {
  return items_state().library_nozzle;
}
int32_t get_nozzle_scale() {
  return items_state().nozzle_scale;
}
void set_nozzle_scale(int32_t scale) {
  items_state().nozzle_scale = scale;
  notify_data_source(kDataSourceNozzleScale, scale, false);
}
int32_t get_nozzle_checkout_scale() {
  return items_state().nozzle_checkout_scale;
}
void set_nozzle_checkout_scale(int32_t scale) {
  items_state().nozzle_checkout_scale = scale;
}
const NozzleState& library_nozzle_parameters() {
  return items_state().library_nozzle_parameters;
}

Status load_library_pattern(const std::string& name, RecordLocation* key, bool keep_clone_source) {
  if (key->none() && !look_up_item(PortfolioKind::kPatterns, name, key)) return not_loaded();
  LibraryRecordFile* f = get_current_pattern_library_file();
  if (f == nullptr) return not_loaded();
  Result<cruiser*> loaded = load_floater_record(*f, *key, true, 1, true, nullptr);
  if (!loaded.ok()) return loaded.status();
  picture* p = as_picture(loaded.value());
  if (p == nullptr) return not_loaded();
  const int32_t own_width = p->bounds.right - p->bounds.left;
  const int32_t own_height = p->bounds.bottom - p->bounds.top;
  const int32_t s = items_state().pattern_scale;
  if (s != kUnitScale) {
    const int32_t height = scaled_side(s, p->bounds.bottom - p->bounds.top);
    const int32_t width = scaled_side(s, p->bounds.right - p->bounds.left);
    const int16_t shift = p->wrap_shift;
    const int16_t values[2] = {p->wrap_values[0], p->wrap_values[1]};
    p = scaled_copy(p, height, width, kTransparentFill);
    if (p == nullptr) return Status::alert(kItemNoMemoryMessage, kVXErrNoMemory);
    const auto scale_value = [s](int16_t v) { return int16_t((int64_t(s) * v + 0x8000) >> 16); };
    p->wrap_shift = scale_value(shift);
    p->wrap_values[0] = scale_value(values[0]);
    p->wrap_values[1] = scale_value(values[1]);
  }
  PictureGlobals& g = picture_globals();
  if (!keep_clone_source) {
    picture* source = g.clone_source;
    // A clone source of its own (a layer, a movie frame) that no document
    // holds goes with the pattern it stood for.
    if (source != nullptr && source->is_document == 0 && source != g.current_pattern) {
      g.clone_source = nullptr;
      release_cruiser(source);
    }
  }
  set_current_pattern_picture(p);
  items_state().own_width = own_width;
  items_state().own_height = own_height;
  tell_clone_state_the_scale();
  if (!keep_clone_source) {
    use_pattern_as_clone_source();
    reset_clone_points();
  }
  return Status::success();
}

Status load_library_nozzle(const std::string& name, RecordLocation* key) {
  if (key->none() && !look_up_item(PortfolioKind::kNozzles, name, key)) return not_loaded();
  LibraryRecordFile* f = get_current_nozzle_library_file();
  if (f == nullptr) return not_loaded();
  Result<cruiser*> loaded = load_floater_record(*f, *key, true, 1, true, nullptr);
  if (!loaded.ok()) return loaded.status();
  picture* p = as_picture(loaded.value());
  if (p == nullptr) return not_loaded();
  NozzleState& n = current_nozzle();
  const int32_t s = items_state().nozzle_scale;
  if (s != kUnitScale && n.columns > 0 && n.rows > 0) {
    const int32_t width =
        std::min(n.columns * scaled_item_side(s, n.item_width), kLargestScaledSide);
    const int32_t height =
        std::min(n.rows * scaled_item_side(s, n.item_height), kLargestScaledSide);
    p = scaled_copy(p, height, width, kTransparentFill);
    if (p == nullptr) return Status::alert(kItemNoMemoryMessage, kVXErrNoMemory);
    n.item_width = int16_t(width / n.columns);
    n.item_height = int16_t(height / n.rows);
  }
  free_library_nozzle();
  items_state().library_nozzle = p;
  if (n.item_width > 0 && n.item_height > 0) {
    n.columns = int16_t((p->bounds.right - p->bounds.left) / n.item_width);
    n.rows = int16_t((p->bounds.bottom - p->bounds.top) / n.item_height);
  }
  items_state().library_nozzle_parameters = n;
  // The item is what the image hose paints with from now on.
  Status painting = use_library_nozzle(p);
  publish_nozzle();
  return painting;
}

void select_pattern_by_key(RecordLocation location) {
  items_state().pattern_key = location;
  LibraryRecordFile* f = get_current_pattern_library_file();
  if (f == nullptr) return;
  uint32_t type = 0;
  std::vector<uint8_t> body;
  if (!read_library_record(*f, location, &type, &body) || type != kFloaterRecordType) return;
  items_state().pattern_name = item_name_at(*f, location);
  set_pattern_scale(kUnitScale);
  const PlayerState& player = player_state();
  const bool keep = player.script_playing != 0 && movie_clone_source();
  RecordLocation key = location;
  if (!load_library_pattern(items_state().pattern_name, &key, keep).ok()) return;
  set_arrow_cursor();
  tools::set_fill_source(tools::kFillWithCloneSource);
  publish_pattern(true);
  record_pattern_choice(get_pattern_library_path(), items_state().pattern_name);
}

void select_nozzle_by_key(RecordLocation location) {
  items_state().nozzle_key = location;
  LibraryRecordFile* f = get_current_nozzle_library_file();
  if (f == nullptr) return;
  uint32_t type = 0;
  std::vector<uint8_t> body;
  if (!read_library_record(*f, location, &type, &body) || type != kFloaterRecordType) return;
  items_state().nozzle_name = item_name_at(*f, location);
  set_nozzle_scale(kUnitScale);
  RecordLocation key = location;
  if (!load_library_nozzle(items_state().nozzle_name, &key).ok()) return;
  set_arrow_cursor();
  record_nozzle_choice(get_nozzle_library_path(), items_state().nozzle_name);
}

Status select_pattern_by_name(const std::string& name, bool keep_clone_source) {
  set_pattern_scale(kUnitScale);
  items_state().pattern_key = kNoRecord;
  Status loaded = load_library_pattern(name, &items_state().pattern_key, keep_clone_source);
  if (!loaded.ok()) return loaded;
  set_arrow_cursor();
  items_state().pattern_name = name;
  record_pattern_choice(get_pattern_library_path(), name);
  publish_pattern(false);
  return Status::success();
}

Status select_nozzle_by_name(const std::string& name) {
  set_nozzle_scale(kUnitScale);
  items_state().nozzle_key = kNoRecord;
  Status loaded = load_library_nozzle(name, &items_state().nozzle_key);
  if (!loaded.ok()) return loaded;
  set_arrow_cursor();
  items_state().nozzle_name = name;
  record_nozzle_choice(get_nozzle_library_path(), name);
  return Status::success();
}

void notify_current_item(PortfolioKind kind) {
  notify_data_source_flag(
      kind == PortfolioKind::kPatterns ? kDataSourceCurrentPattern : kDataSourceCurrentNozzle,
      false);
}

void free_library_nozzle() {
  forget_library_nozzle(items_state().library_nozzle);
  if (items_state().library_nozzle != nullptr) release_cruiser(items_state().library_nozzle);
  items_state().library_nozzle = nullptr;
}

void release_current_pattern_and_nozzle() {
  set_current_pattern_picture(nullptr);
  free_library_nozzle();
}

void reset_pattern_items_for_tests() {
  release_current_pattern_and_nozzle();
  items_state().reset();
  tell_clone_state_the_scale();
}
