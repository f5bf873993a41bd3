#include "app/brushes/BrushTracker.h"

#include "app/brushes/TrackerSelection.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>

#include "app/brushes/Base64.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantComparison.h"
#include "app/brushes/VariantFiles.h"
#include "app/brushes/VariantLists.h"
#include "app/brushes/VariantXml.h"
#include "app/databinding/SharedNames.h"
#include "app/services/ContentFolders.h"
#include "app/services/DataSourceBridge.h"
#include "platform/os/finderinfo.h"
#include "platform/os/paths.h"

namespace {

constexpr uint32_t kJpegFileType = 0x4A504547;  // 'JPEG'

std::string variant_name_text(const brush_variant& v) {
  return std::string(reinterpret_cast<const char*>(v.variant_name + 1),
                     std::min<size_t>(v.variant_name[0], sizeof v.variant_name - 1));
}

void set_variant_name(brush_variant* v, std::string_view name) {
  const size_t n = std::min(name.size(), sizeof v->variant_name - 1);
  v->variant_name[0] = uint8_t(n);
  std::memcpy(v->variant_name + 1, name.data(), n);
}

std::string display_name_of(const brush_variant& v, const std::string& name) {
  VariantListEntry entry;
  entry.name = name;
  entry.substitution_table = v.substitution_table;
  entry.substitution_index = v.substitution_index;
  return variant_display_name(entry);
}

bool tracker_file_path(const std::string& file_name, std::string* out) {
  const auto name = checked_path_component(file_name);
  if (!name || !user_content_folder_path(out)) return false;
  *out += *name;
  return true;
}

// The captured dab image of an item, user location first.
bool read_captured_dab(const BLTrackerItem& item, std::string* bytes) {
  for (uint8_t location : {kUserLocation, kApplicationLocation}) {
    std::string path;
    if (current_library_captured_dab_path(item.category, item.name, &path, location) &&
        bw::platform::ReadWholeFile(path, bytes))
      return true;
  }
  return false;
}

}  // namespace

bool tracker_same_brush(const brush_variant& a, const brush_variant& b) {
  brush_variant probe = a;
  probe.foreground_color = b.foreground_color;
  probe.background_color = b.background_color;
  probe.radius = b.radius;
  probe.clone_sample = b.clone_sample;
  probe.grain = b.grain;
  return !CompareVariants(probe, b);
}

BLTrackerBuddy::BLTrackerBuddy(const std::string& change_source, const std::string& file_name)
    : file_name_(file_name), changes_(change_source, 0, false) {}

size_t BLTrackerBuddy::locked_count() const {
  size_t n = 0;
  while (n < items_.size() && items_[n].locked) ++n;
  return n;
}

BLTrackerItem* BLTrackerBuddy::item_at(int32_t n) {
  if (n < 1 || size_t(n) > items_.size()) return nullptr;
  return &items_[size_t(n) - 1];
}

// The change is counted before it is told: the list redrawn at the notice
// reads the tracker again only when the count has moved, and nothing would
// draw it a second time (a stroke's brush never showed among the recent
// brushes).
void BLTrackerBuddy::publish(bool flag) {
  changes_.SetValue(changes_.GetValue() + 1);
  notify_data_source_flag(kTrackerChangedDataSource, flag);
}

bool BLTrackerBuddy::add_current_variant() {
  BLTrackerItem item;
  item.category = current_brush_category_name();
  item.name = current_variant_name();
  item.display_name = current_variant_label().empty() ? item.name : current_variant_label();
  item.variant = current_brush_variant();
  return add_item(std::move(item), !no_duplicate_check_, true, true);
}

bool BLTrackerBuddy::add_item(BLTrackerItem item, bool check_duplicates, bool after_locked,
                              bool publish_now) {
  // A substituted tool (eraser, stamp, dodge, burn) paints with a variant
  // of its own, which is not the user's brush.
  if (substituted_variant() != nullptr) return false;
  if (check_duplicates) {
    for (const BLTrackerItem& it : items_)
      if (tracker_same_brush(it.variant, item.variant)) return false;
  }
  const size_t locked = locked_count();
  if (locked >= kTrackerCapacity) return false;
  const size_t at = after_locked ? locked : items_.size();
  items_.insert(items_.begin() + ptrdiff_t(at), std::move(item));
  trim();
  if (publish_now) publish(true);
  return true;
}

void BLTrackerBuddy::insert_item(BLTrackerItem item, size_t position) {
  items_.insert(items_.begin() + ptrdiff_t(std::min(position, items_.size())), std::move(item));
  trim();
  publish(true);
}

void BLTrackerBuddy::trim() {
  if (items_.size() > kTrackerCapacity) items_.resize(kTrackerCapacity);
  if (size_t(selection_) > items_.size()) selection_ = int32_t(items_.size());
}

bool BLTrackerBuddy::contains_variant(const brush_variant& v) const {
  return std::any_of(items_.begin(), items_.end(),
                     [&](const BLTrackerItem& it) { return !CompareVariants(it.variant, v); });
}

void BLTrackerBuddy::select_item(int32_t n) {
  if (n < 1 || size_t(n) > items_.size()) return;
  selection_ = n;
  apply_selection();
}

void BLTrackerBuddy::apply_selection() {
  BLTrackerItem* item = item_at(selection_);
  if (item == nullptr) return;
  bool changed = false;
  if (item->category != current_brush_category_name()) {
    (void)select_category_by_name(item->category);
    changed = true;
  }
  if (item->name != current_variant_name()) {
    (void)select_variant_by_name(item->category, item->name);
    changed = true;
  }
  if (changed) {
    shown_variant_changed(false);
  }
  current_brush_variant() = item->variant;
  current_variant_changed();
}

void BLTrackerBuddy::delete_item_at(int32_t n) {
  if (n < 1 || size_t(n) > items_.size()) return;
  items_.erase(items_.begin() + (n - 1));
  if (selection_ > n) --selection_;
  if (size_t(selection_) > items_.size()) selection_ = int32_t(items_.size());
  publish(true);
}

void BLTrackerBuddy::delete_selected() {
  delete_item_at(selection_);
}

void BLTrackerBuddy::lock_item(int32_t n) {
  BLTrackerItem* item = item_at(n);
  if (item == nullptr || item->locked) return;
  item->locked = true;
  std::rotate(items_.begin(), items_.begin() + (n - 1), items_.begin() + n);
  if (selection_ == n)
    selection_ = 1;
  else if (selection_ >= 1 && selection_ < n)
    ++selection_;
  publish(true);
}

void BLTrackerBuddy::unlock_item(int32_t n) {
  BLTrackerItem* item = item_at(n);
  if (item == nullptr || !item->locked) return;
  // Behind the other locked items: the last place of the locked run.
  const int32_t to = int32_t(locked_count());
  item->locked = false;
  if (to > n) std::rotate(items_.begin() + (n - 1), items_.begin() + n, items_.begin() + to);
  if (selection_ == n)
    selection_ = to;
  else if (selection_ > n && selection_ <= to)
    --selection_;
  publish(true);
}

void BLTrackerBuddy::toggle_lock() {
  BLTrackerItem* item = item_at(selection_);
  if (item == nullptr) return;
  if (item->locked)
    unlock_item(selection_);
  else
    lock_item(selection_);
}

void BLTrackerBuddy::clear(bool all) {
  if (all)
    items_.clear();
  else
    items_.resize(locked_count());
  selection_ = 0;
}

std::string BLTrackerBuddy::format_list() const {
  std::string out = "<?xml version=\"1.0\"?>\n<brushwerk-tracker-list>\n";
  for (const BLTrackerItem& item : items_) {
    out += "<!-- Brushwerk 9 Tracker Item -->\n<brushwerk-tracker-item>\n";
    out += "\t<item-parameters brush-style=\"" + xml_attribute_text(item.category) +
           "\" variant-name=\"" + xml_attribute_text(item.name) + "\" locked=\"" +
           (item.locked ? "true" : "false") + "\"/>\n";
    brush_variant copy = item.variant;
    std::string definition;
    FormatVariantXml(&copy, &definition, true);
    out += definition;
    if (!out.empty() && out.back() != '\n') out += '\n';
    std::string dab;
    if (item.variant.dab_type == kDabCaptured && read_captured_dab(item, &dab) && !dab.empty()) {
      std::string text(Base64EncodedLength(dab.size(), 0), '\0');
      size_t length = text.size();
      Base64Encode(reinterpret_cast<const uint8_t*>(dab.data()), dab.size(), text.data(), &length,
                   0);
      text.resize(length);
      // The value keeps its line breaks and tabs as they are: a reader
      // turns them into blanks, which the decoder skips.
      out += "\t<captured-dab size=\"" + std::to_string(dab.size()) + "\" data=\"\n\t\t" + text +
             "\t\n\"></captured-dab>\n";
    }
    out += "</brushwerk-tracker-item>\n";
  }
  out += "</brushwerk-tracker-list>\n";
  return out;
}

namespace {

struct TrackerReadState {
  VariantReadState definition;
  XML_Parser parser = nullptr;
  BLTrackerBuddy* buddy = nullptr;
  bool inside_definition = false;
  bool have_variant = false;
  brush_variant variant;
  std::string category, name, dab_text;
  int64_t dab_size = 0;
  bool locked = false;
};

const char* attribute(const char** attributes, const char* name) {
  for (size_t i = 0; attributes[i] != nullptr; i += 2)
    if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
  return nullptr;
}

void XMLCALL tracker_start(void* user, const XML_Char* element, const XML_Char** attributes) {
  auto* s = static_cast<TrackerReadState*>(user);
  if (s->inside_definition) {
    VariantStartElement(&s->definition, element, attributes);
    return;
  }
  if (std::strcmp(element, "brushwerk-tracker-item") == 0) {
    s->have_variant = false;
    s->category.clear();
    s->name.clear();
    s->dab_text.clear();
    s->dab_size = 0;
    s->locked = false;
  } else if (std::strcmp(element, "item-parameters") == 0) {
    if (const char* v = attribute(attributes, "brush-style")) s->category = v;
    if (const char* v = attribute(attributes, "variant-name")) s->name = v;
    const char* locked = attribute(attributes, "locked");
    s->locked = locked != nullptr && std::strcmp(locked, "true") == 0;
  } else if (std::strcmp(element, "brushwerk-brush-definition") == 0) {
    s->variant = brush_variant{};
    if (!CreateVariantParser(&s->variant, &s->definition, s->name, s->parser)) return;
    XML_SetUserData(s->parser, s);  // the tracker's handlers hand on to the reader
    s->inside_definition = true;
    VariantStartElement(&s->definition, element, attributes);
  } else if (std::strcmp(element, "captured-dab") == 0) {
    if (const char* v = attribute(attributes, "size")) {
      int64_t n = 0;
      const auto r = std::from_chars(v, v + std::strlen(v), n);
      s->dab_size = r.ec == std::errc() ? n : 0;
    }
    if (const char* v = attribute(attributes, "data")) s->dab_text = v;
  }
}

// Writes a captured dab read from the file as the variant's image under
// the user location; a size that does not match the data, or one past the
// limit, leaves it out.
void store_captured_dab(const TrackerReadState& s) {
  if (s.dab_size <= 0 || s.dab_size > kTrackerDabSizeLimit || s.dab_text.empty()) return;
  std::vector<uint8_t> bytes(size_t(s.dab_size));
  size_t length = bytes.size();
  if (!Base64DecodeInto(s.dab_text.data(), s.dab_text.size(), bytes.data(), &length) ||
      length != bytes.size())
    return;
  std::string path, folder;
  if (!current_library_captured_dab_path(s.category, s.name, &path, kUserLocation)) return;
  folder = path.substr(0, path.rfind('/') + 1);
  if (!bw::platform::MakeDirs(folder) ||
      !bw::platform::WriteFileAtomically(path, bytes.data(), bytes.size()))
    return;
  bw::platform::FinderInfo info;
  info.type = kJpegFileType;
  info.creator = kVariantFileCreator;
  bw::platform::WriteFinderInfo(path, info);
}

void XMLCALL tracker_end(void* user, const XML_Char* element) {
  auto* s = static_cast<TrackerReadState*>(user);
  if (s->inside_definition) {
    VariantEndElement(&s->definition, element);
    if (std::strcmp(element, "brushwerk-brush-definition") == 0) {
      s->inside_definition = false;
      s->have_variant = ApplyVariantDefaults(&s->variant, &s->definition);
    }
    return;
  }
  if (std::strcmp(element, "brushwerk-tracker-item") == 0) {
    if (s->have_variant) {
      clear_stale_plugin_identity(&s->variant);
      BLTrackerItem item;
      item.category = s->category;
      item.name = s->name.substr(0, sizeof s->variant.variant_name - 1);
      item.variant = s->variant;
      if (item.name.empty()) item.name = variant_name_text(item.variant);
      set_variant_name(&item.variant, item.name);
      item.display_name = display_name_of(item.variant, item.name);
      item.locked = s->locked;
      store_captured_dab(*s);
      s->buddy->add_item(std::move(item), false, false, false);
      // Locked items form the leading run: an item read locked behind an
      // unlocked one joins the run.
      const int32_t n = int32_t(s->buddy->count());
      if (s->locked && size_t(n) > s->buddy->locked_count()) {
        s->buddy->item_at(n)->locked = false;
        s->buddy->lock_item(n);
      }
    }
    s->dab_text.clear();
    s->have_variant = false;
  }
}

}  // namespace

bool BLTrackerBuddy::parse_list(const std::string& text) {
  clear(true);
  TrackerReadState state;
  state.buddy = this;
  state.parser = XML_ParserCreate("ISO-8859-1");
  if (state.parser == nullptr) return false;
  XML_SetUserData(state.parser, &state);
  XML_SetElementHandler(state.parser, tracker_start, tracker_end);
  const bool ok = XML_Parse(state.parser, text.data(), int(text.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(state.parser);
  return ok;
}

bool BLTrackerBuddy::read_file(bool publish_now) {
  clear(true);
  std::string path, text;
  bool ok = tracker_file_path(file_name_, &path) && bw::platform::ReadWholeFile(path, &text);
  if (ok) ok = parse_list(text);
  if (publish_now) publish(true);
  return ok;
}

bool BLTrackerBuddy::write_file() const {
  std::string path;
  if (!tracker_file_path(file_name_, &path)) return false;
  return write_variant_text_file(path, format_list());
}

int32_t tracker_scroll_value(int32_t value, int32_t maximum, int32_t part, int32_t list_height,
                             int32_t row_height) {
  int32_t step = 1;
  if (part == -2 || part == 2) {
    step = row_height > 0 ? list_height / row_height : 1;
    step = std::max(std::min(step, maximum / 2), 2);
  }
  const int32_t next = value + (part < 0 ? -step : step);
  return std::clamp(next, 0, std::max(maximum, 0));
}

namespace {

struct TrackerState {
  std::unique_ptr<BLTrackerBuddy> tracker;
};
TrackerState& tracker_state() {
  static TrackerState s;
  return s;
}

}  // namespace

BLTrackerBuddy& get_tracker_buddy() {
  auto& s = tracker_state();
  // Its counter is the one the brush bar's recent buttons follow.
  if (!s.tracker)
    s.tracker = std::make_unique<BLTrackerBuddy>(
        Quarn::Brushwerk::DataBinding::kSourceBrushTrackerSource, kTrackerFileName);
  return *s.tracker;
}

const std::vector<uint32_t>& tracker_item_nib(BLTrackerItem& item) {
  if (!item.nib_read) {
    item.nib_picture = load_nib_pixels(current_library_folder_name(), item.category, item.name);
    item.nib_read = true;
  }
  return item.nib_picture;
}

void reset_brush_tracker_for_tests() {
  tracker_state() = TrackerState{};
}

void track_current_brush() {
  get_tracker_buddy().add_current_variant();
}

bool tracker_has_selection() {
  BLTrackerBuddy& tracker = get_tracker_buddy();
  return tracker.selection() > 0 && size_t(tracker.selection()) <= tracker.count();
}

bool tracker_selection_locked() {
  BLTrackerBuddy& tracker = get_tracker_buddy();
  const BLTrackerItem* item = tracker.item_at(tracker.selection());
  return item != nullptr && item->locked;
}

void tracker_delete_selected_item() {
  if (tracker_has_selection()) get_tracker_buddy().delete_selected();
}

void tracker_toggle_selected_lock() {
  if (tracker_has_selection()) get_tracker_buddy().toggle_lock();
}
