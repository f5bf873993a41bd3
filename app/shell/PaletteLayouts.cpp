#include "app/shell/PaletteLayouts.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "app/databinding/FeatureSwitches.h"
#include "app/menus/CommandTable.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteSections.h"
#include "app/palettes/ScrollBarObject.h"
#include "app/palettes/WindowList.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/shell/LegacyPalettes.h"
#include "app/shell/PaletteVisibility.h"
#include "app/views/ScreenGeometry.h"
#include "app/workspace/ContentsManager.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXMemMgr.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace {

constexpr int32_t kDefaultStartTop = 60;
constexpr int32_t kDefaultStartLeft = 400;
constexpr int32_t kDefaultStepDown = 18;
constexpr int32_t kDefaultStepLeft = 6;
constexpr int32_t kDefaultSide = 100;
constexpr int32_t kFrameStackSide = 100;

struct LayoutState {
  std::vector<uint8_t> kept;
  bool built = false;
};

LayoutState& layout_state() {
  static LayoutState s;
  return s;
}

void put_rect(std::vector<uint8_t>& l, size_t at, const bp::RegionRect& r) {
  set_layout_i16(l, at, int16_t(r.top));
  set_layout_i16(l, at + 2, int16_t(r.left));
  set_layout_i16(l, at + 4, int16_t(r.bottom));
  set_layout_i16(l, at + 6, int16_t(r.right));
}

bp::RegionRect get_rect(const std::vector<uint8_t>& l, size_t at) {
  return bp::RegionRect{layout_i16(l, at + 2), layout_i16(l, at), layout_i16(l, at + 6),
                        layout_i16(l, at + 4)};
}

QDShortRect short_rect(const bp::RegionRect& r) {
  return QDShortRect{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

bp::RegionRect display_bounds_for(const bp::RegionRect& r) {
  const QDShortRect d = GetScreenGeometry().DisplayForRect(short_rect(r)).bounds;
  return bp::RegionRect{d.left, d.top, d.right, d.bottom};
}

size_t record_at(size_t index) {
  return kLayoutHeaderSize + kLayoutRecordSize * index;
}

// Calls `f` with the offset of each of the layout's records that has panels.
template <typename F>
void for_each_panelled_record(const std::vector<uint8_t>& l, F f) {
  const int16_t count = layout_i16(l, layout_header::kCount);
  for (int16_t i = 0; i < count; ++i) {
    const size_t at = record_at(size_t(i));
    if (layout_i16(l, at + layout_record::kHasPanels) != 0) f(at);
  }
}

// The source of every panel a layout's panel table names: the palette
// that holds the panel states.
constexpr int16_t kPanelSourcePaletteId = 4;

std::span<const uint8_t> panel_table(const std::vector<uint8_t>& l, size_t at) {
  return std::span<const uint8_t>(l).subspan(at + layout_record::kPanelTable,
                                             kLayoutPanelEntries * kLayoutPanelEntrySize);
}

std::vector<card_description> panel_table_cards(const std::vector<uint8_t>& l, size_t at) {
  return read_card_layout(panel_table(l, at), kPanelSourcePaletteId);
}

// The cards of a record with panels put back into its existing palette. A
// palette whose panels are its own states (the toolbox's) stores an empty
// table: filling it would make it a drawer, with a drawer's scroll bar over
// its own buttons at every start after the first.
void restore_panel_table(legacy_palette* p, const std::vector<uint8_t>& l, size_t at) {
  const std::vector<card_description> cards = panel_table_cards(l, at);
  if (!cards.empty()) fill_drawer_palette(p, cards);
}

// The palette of a record with panels, made at the record's bounds (or the
// main display's corner with the drawer's own size when none is stored)
// and filled from its panel table; null when the table names no panel or
// the window cannot be made.
legacy_palette* make_panelled_palette(const std::vector<uint8_t>& l, size_t at) {
  const std::vector<card_description> cards = panel_table_cards(l, at);
  if (std::none_of(cards.begin(), cards.end(), card_can_be_made)) return nullptr;
  bp::RegionRect r = get_rect(l, at + layout_record::kBounds);
  if (r.right <= r.left || r.bottom <= r.top) {
    const bp::RegionRect d = main_display_rect();
    r = bp::RegionRect{d.left, d.top + bp::kMenuBarHeight,
                       d.left + kDrawerWidth + kDrawerScrollBarWidth,
                       d.top + bp::kMenuBarHeight + bp::kGrowBoxSize +
                           kSectionTitleHeight * int32_t(cards.size()) + 1};
  }
  legacy_palette* p = new_compiled_palette(layout_i16(l, at + layout_record::kId), r, false);
  if (p == nullptr) return nullptr;
  fill_drawer_palette(p, cards);
  return p;
}

// The panel table of a palette with cards: one entry per card, in its
// window's order, as many as the table holds.
void put_panel_table(std::vector<uint8_t>& l, size_t at, const legacy_palette* p) {
  if (p->content == nullptr) return;
  const std::vector<uint8_t> entries = save_card_layout(p);
  const size_t n = std::min(entries.size(), kLayoutPanelEntries * kLayoutPanelEntrySize);
  std::copy_n(entries.begin(), n, l.begin() + ptrdiff_t(at + layout_record::kPanelTable));
}

// Whether the layout's count fits its bytes and its version is ours.
bool usable(const std::vector<uint8_t>& l) {
  if (l.size() < kLayoutHeaderSize) return false;
  if (layout_i16(l, layout_header::kVersion) != kPaletteLayoutVersion) return false;
  const int16_t count = layout_i16(l, layout_header::kCount);
  return count >= 0 && l.size() >= record_at(size_t(count));
}

ResFileRefNum layouts_primary_file() {
  return GetContentsManager().GetPrimaryResourceFile().GetRefNum();
}

TVXString255 resource_name(const unsigned char* name) {
  if (name == nullptr) return TVXString255();
  return TVXString255(std::string(reinterpret_cast<const char*>(name + 1), name[0]).c_str());
}

// The default layout: a column of 100 x 100 places stepping down and left.
std::vector<uint8_t> build_default_layout() {
  const auto& list = legacy_palette_list();
  std::vector<uint8_t> l(record_at(list.size()), 0);
  set_layout_i16(l, layout_header::kVersion, kPaletteLayoutVersion);
  set_layout_i16(l, layout_header::kCount, int16_t(list.size()));
  put_rect(l, layout_header::kFrameStackRect,
           bp::RegionRect{0, 0, kFrameStackSide, kFrameStackSide});
  int32_t top = kDefaultStartTop, left = kDefaultStartLeft;
  for (size_t i = 0; i < list.size(); ++i) {
    const size_t at = record_at(i);
    set_layout_i16(l, at + layout_record::kId, list[i]->id);
    put_rect(l, at + layout_record::kBounds,
             bp::RegionRect{left, top, left + kDefaultSide, top + kDefaultSide});
    top += kDefaultStepDown;
    left -= kDefaultStepLeft;
  }
  return l;
}

}  // namespace

int16_t layout_i16(const std::vector<uint8_t>& l, size_t at) {
  int16_t v = 0;
  std::memcpy(&v, l.data() + at, sizeof v);
  return v;
}

void set_layout_i16(std::vector<uint8_t>& l, size_t at, int16_t value) {
  std::memcpy(l.data() + at, &value, sizeof value);
}

uint16_t palette_edge_flags(const bp::RegionRect& r) {
  const bp::RegionRect d = display_bounds_for(r);
  uint16_t flags = 0;
  if (std::abs(r.left - d.left) <= kEdgeSlack) flags |= kEdgeLeft;
  if (std::abs(r.top - d.top) <= kEdgeSlack) flags |= kEdgeTop;
  if (std::abs(r.right - d.right) <= kEdgeSlack) flags |= kEdgeRight;
  if (std::abs(r.bottom - d.bottom) <= kEdgeSlack) flags |= kEdgeBottom;
  return flags;
}

void align_rect_to_display_edges(uint16_t flags, bp::RegionRect& r) {
  if (flags == 0) return;
  const bp::RegionRect d = display_bounds_for(r);
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  if ((flags & kEdgeLeft) != 0) r.left = d.left;
  if ((flags & kEdgeRight) != 0) r.left = d.right - width;
  r.right = r.left + width;
  if ((flags & kEdgeTop) != 0) r.top = d.top;
  if ((flags & kEdgeBottom) != 0) r.top = d.bottom - height;
  r.bottom = r.top + height;
}

std::vector<uint8_t> make_palette_layout() {
  const auto& list = legacy_palette_list();
  if (list.empty()) return {};
  std::vector<uint8_t> l(record_at(list.size()), 0);
  set_layout_i16(l, layout_header::kVersion, kPaletteLayoutVersion);
  set_layout_i16(l, layout_header::kCount, int16_t(list.size()));
  put_rect(l, layout_header::kFrameStackRect,
           bp::RegionRect{0, 0, kFrameStackSide, kFrameStackSide});
  l[layout_header::kPalettesHidden] = Quarn::Brushwerk::Menus::menu_flags().palettes_hidden ? 1 : 0;
  l[layout_header::kColourSectionFlags] =
      general_preferences().u8(gp::kOptions) & kColourSectionBits;
  for (size_t i = 0; i < list.size(); ++i) {
    const legacy_palette* p = list[i];
    const size_t at = record_at(i);
    set_layout_i16(l, at + layout_record::kId, p->id);
    set_layout_i16(l, at + layout_record::kHasPanels, (p->flags & kPaletteHasPanels) != 0 ? 1 : 0);
    set_layout_i16(l, at + layout_record::kCollapsed, p->collapsed ? 1 : 0);
    const bool visible = p->window != nullptr && bp::IsWindowVisible(p->window);
    l[at + layout_record::kVisible] = visible ? 1 : 0;
    const window_object* object = palette_window_object(p);
    l[at + layout_record::kOpen] = object != nullptr ? (object->open ? 1 : 0) : (visible ? 1 : 0);
    put_panel_table(l, at, p);
    if (p->window != nullptr) {
      put_rect(l, at + layout_record::kBounds, p->window->bounds);
      set_layout_i16(l, at + layout_record::kEdgeFlags,
                     int16_t(palette_edge_flags(p->window->bounds)));
    }
  }
  return l;
}

bool save_palette_layout_to(ResFileRefNum file, int16_t id, const unsigned char* name,
                            uint32_t type) {
  TVXResourceMap* map = ResourceMapOf(file);
  if (map == nullptr) return false;
  // A layout is always written with the colour sections in their standard
  // places, so that applying it swaps from a known arrangement.
  const bool swapped = colour_sections_swapped();
  if (swapped) swap_small_colors_section(false);
  std::vector<uint8_t> disk = make_palette_layout();
  if (swapped) swap_small_colors_section(false);
  if (disk.empty()) return false;
  const auto size = uint32_t(disk.size());
  RunResourceFlipper(type, id, disk.data(), size, true);

  // The new resource is made before the old one goes: without memory the
  // stored layout stays as it was.
  const bool put = put_resource_bytes(map, type, id, resource_name(name), disk.data(), size);
  const VXStatus updated = map->Update();
  return put && updated == kVXNoErr;
}

bool save_palette_layout(int16_t id, const unsigned char* name, uint32_t type) {
  const ResFileRefNum file = layouts_primary_file();
  return file > 0 && save_palette_layout_to(file, id, name, type);
}

std::vector<uint8_t> read_palette_layout(ResFileRefNum file, uint32_t type, int16_t id) {
  TVXResourceMap* map = ResourceMapOf(file);
  if (map == nullptr) return {};
  TVXResource* r = nullptr;
  if (map->Get(type, id, &r, true) != kVXNoErr || r == nullptr) return {};
  std::vector<uint8_t> l;
  if (r->Data() != nullptr) {
    const auto* data = static_cast<const uint8_t*>(r->Data());
    l.assign(data, data + r->Size());
  }
  r->Release();
  if (l.size() < kLayoutHeaderSize) return {};
  RunResourceFlipper(type, id, l.data(), uint32_t(l.size()), false);
  if (!usable(l)) return {};
  return l;
}

bool read_default_palette_layout_from(ResFileRefNum file) {
  LayoutState& s = layout_state();
  s.kept = file > 0 ? read_palette_layout(file, kDefaultLayoutType, kDefaultLayoutId)
                    : std::vector<uint8_t>();
  s.built = false;
  if (!s.kept.empty()) return true;
  if (IsFeatureEnabled("CompiledInterfaces")) {
    s.kept = build_default_layout();
    s.built = true;
  }
  return false;
}

void build_panelled_palettes() {
  const std::vector<uint8_t>& l = layout_state().kept;
  if (l.empty()) return;
  for_each_panelled_record(l, [&l](size_t at) {
    legacy_palette* p = get_palette_record(layout_i16(l, at + layout_record::kId));
    if (p == nullptr)
      make_panelled_palette(l, at);
    else
      restore_panel_table(p, l, at);
  });
  if (colour_sections_swapped()) swap_small_colors_section(true);
}

void show_palettes_from_layout() {
  for (legacy_palette* p : legacy_palette_list()) relayout_palette_window(p, true);
  const std::vector<uint8_t>& l = layout_state().kept;
  if (l.empty()) return;
  for_each_panelled_record(l, [&l](size_t at) {
    for (const card_description& d : panel_table_cards(l, at)) {
      score_card_object* card = get_palette_object_by_id(d.card_id);
      if (card == nullptr || !d.shown || !card->hidden) continue;
      card->hidden = false;
      legacy_palette* window = get_palette_record(card->window_id);
      relayout_palette_window(window, true);
      if (window != nullptr) update_palette_menu_check(window->id);
    }
  });
}

std::vector<legacy_palette*> make_missing_panelled_palettes() {
  std::vector<legacy_palette*> made;
  const std::vector<uint8_t>& l = layout_state().kept;
  if (l.empty()) return made;
  for_each_panelled_record(l, [&l, &made](size_t at) {
    if (get_palette_record(layout_i16(l, at + layout_record::kId)) != nullptr) return;
    if (legacy_palette* p = make_panelled_palette(l, at)) made.push_back(p);
  });
  return made;
}

bool read_default_palette_layout() {
  return read_default_palette_layout_from(layouts_primary_file());
}

const std::vector<uint8_t>& default_palette_layout() {
  return layout_state().kept;
}

bool default_palette_layout_was_built() {
  return layout_state().built;
}

bool default_layout_colour_set(bp::RegionRect* bounds, bool* shown) {
  const auto& l = layout_state().kept;
  if (l.empty()) return false;
  if (bounds != nullptr) *bounds = get_rect(l, layout_header::kColourSetBounds);
  if (shown != nullptr) *shown = layout_i16(l, layout_header::kColourSetShown) != 0;
  return true;
}

bool default_layout_frame_stack(bp::RegionRect* rect) {
  const auto& l = layout_state().kept;
  if (l.empty()) return false;
  if (rect != nullptr) *rect = get_rect(l, layout_header::kFrameStackRect);
  return true;
}

bool default_layout_palette_record(int16_t id, PaletteLayoutRecord* out) {
  const auto& l = layout_state().kept;
  if (l.empty()) return false;
  const int16_t count = layout_i16(l, layout_header::kCount);
  for (int16_t i = 0; i < count; ++i) {
    const size_t at = record_at(size_t(i));
    if (layout_i16(l, at + layout_record::kId) != id) continue;
    if (out != nullptr) std::memcpy(out->data(), l.data() + at, kLayoutRecordSize);
    return true;
  }
  return false;
}

bool apply_palette_layout(const std::vector<uint8_t>& l) {
  if (!usable(l)) return false;
  const int16_t count = layout_i16(l, layout_header::kCount);
  for (int16_t i = 0; i < count; ++i) {
    const size_t at = record_at(size_t(i));
    legacy_palette* p = get_palette_record(layout_i16(l, at + layout_record::kId));
    const bool panels = layout_i16(l, at + layout_record::kHasPanels) != 0;
    if (p == nullptr && panels)
      p = make_panelled_palette(l, at);
    else if (p != nullptr && panels)
      restore_panel_table(p, l, at);
    if (p == nullptr || p->window == nullptr) continue;
    bp::RegionRect r = get_rect(l, at + layout_record::kBounds);
    align_rect_to_display_edges(uint16_t(layout_i16(l, at + layout_record::kEdgeFlags)), r);
    int32_t height = r.bottom - r.top;
    if (p->id == kToolboxPaletteId && p->expanded_height > 0) height = p->expanded_height;
    p->expanded_width = int16_t(r.right - r.left);
    p->expanded_height = int16_t(height);
    p->window->bounds = bp::RegionRect{r.left, r.top, r.right, r.top + height};
    bp::SelectWindow(p->window);
    if (bp::IsWindowVisible(p->window) != (l[at + layout_record::kVisible] != 0))
      toggle_legacy_palette(p);
    if (window_object* object = palette_window_object(p))
      object->open = l[at + layout_record::kOpen] != 0;
  }
  // Either bit means swapped, so the two states are compared rather than
  // the bits; and the state follows only a swap that happened, so that it
  // never claims an arrangement the screen does not show.
  const bool want_swapped = l[layout_header::kColourSectionFlags] != 0;
  if (want_swapped != colour_sections_swapped() && swap_small_colors_section(false)) {
    GeneralPreferences& prefs = general_preferences();
    const auto others = uint8_t(prefs.u8(gp::kOptions) & ~kColourSectionBits);
    prefs.set_u8(gp::kOptions, uint8_t(others | (want_swapped ? kColoursSwapped : 0)));
  }
  // The palettes from 6 on lay their cards out again; a drawer the layout
  // left without cards goes rather than stay an empty window.
  for (int16_t id = kFirstColumnPaletteId; id < legacy_palette_table_size(); ++id) {
    legacy_palette* p = get_palette_record(id);
    if (p == nullptr || p->window == nullptr) continue;
    window_object* object = palette_window_object(p);
    const bool open = object != nullptr && object->open;
    if (relayout_palette_window(p, false)) {
      update_palette_scroll_bar(p, true);
      bp::InvalWindowRegion(p->window, bp::Region(p->window->bounds));
      update_palette_menu_check(id);
      if (object != nullptr) object->open = open;
    } else if (p->content != nullptr && p->content->states.empty() &&
               std::all_of(p->content->objects.begin(), p->content->objects.end(),
                           [](const auto& o) { return o->kind == kScrollBarKind; })) {
      // Its scroll bar alone keeps no drawer.
      remove_legacy_palette(id);
    }
  }
  layout_legacy_palettes();
  Quarn::Brushwerk::Menus::menu_flags().palettes_hidden = l[layout_header::kPalettesHidden] != 0;
  return true;
}

bool apply_palette_layout_resource_in(ResFileRefNum file, uint32_t type, int16_t id) {
  const std::vector<uint8_t> l = read_palette_layout(file, type, id);
  return !l.empty() && apply_palette_layout(l);
}

bool apply_palette_layout_resource(uint32_t type, int16_t id) {
  return apply_palette_layout_resource_in(layouts_primary_file(), type, id);
}

void reset_palette_layouts_for_tests() {
  layout_state() = LayoutState();
}
