#include "app/palettes/ThumbLists.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/document/commands/FloaterTreeWalk.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/LayerThumbnailCache.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ThumbnailSizes.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/menus/LayerMaskCommands.h"
#include "app/menus/PaletteProcedures.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/ScrollBarObject.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/PixelMaps.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

namespace {

constexpr int16_t kListStrings = 400;
constexpr int16_t kCanvasNameEntry = 123;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr size_t kHelpTextLimit = 32;
// Wider than any window: the icons' own clip when the list set none.
constexpr QDRect kNoClip{-32000, -32000, 32000, 32000};

bp::WindowRef as_window(void* window) {
  return static_cast<bp::WindowRef>(window);
}

// The clip the list's drawing runs under, as a rectangle for the icon
// blits (which take their clip as an argument).
QDRect current_clip(void* window) {
  bp::WindowRef w = as_window(window);
  int32_t c[4];
  if (w == nullptr || w->surface == nullptr || !w->surface->GetClip(c)) return kNoClip;
  return QDRect{int16_t(c[1]), int16_t(c[0]), int16_t(c[3]), int16_t(c[2])};
}

void fill(void* window, const QDRect& r, uint32_t rgb) {
  palettes::fill_window_rect(as_window(window), r, rgb);
}

// A one-pixel line, both ends included.
void line(void* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t rgb) {
  bp::for_each_line_pixel(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
    fill(window, QDRect{int16_t(y), int16_t(x), int16_t(y + 1), int16_t(x + 1)}, rgb);
  });
}

QDRect intersect(const QDRect& a, const QDRect& b) {
  return QDRect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                std::min(a.right, b.right)};
}

bool is_left_out(const cruiser* f) {
  const auto* l = dynamic_cast<const layer*>(f);
  return l != nullptr && l->list_excluded != 0;
}

bool is_locked(const cruiser* f) {
  return (f->flags & kFloaterLocked) != 0;
}

void pascal_name(const TVXStringUTF8& text, unsigned char out[256]) {
  if (!text.ToPascalString(out)) out[0] = 0;
}

int16_t layer_thumb_size() {
  return thumbnail_pixels(layer_thumbnail_size(&thumbnail_list_settings()));
}

}  // namespace

// --- Clipping ---

void begin_clip_to_rect(ListClipState* saved, const QDRect& bounds, void* window) {
  if (saved == nullptr) return;
  *saved = ListClipState{};
  bp::WindowRef w = as_window(window);
  if (w == nullptr || w->surface == nullptr) return;
  saved->surface = w->surface;
  saved->had_clip = w->surface->GetClip(saved->clip);
  w->surface->SetClip(bounds.left, bounds.top, bounds.right, bounds.bottom);
}

void restore_port_clip(ListClipState* saved) {
  if (saved == nullptr || saved->surface == nullptr) return;
  if (saved->had_clip)
    saved->surface->SetClip(saved->clip[0], saved->clip[1], saved->clip[2], saved->clip[3]);
  else
    saved->surface->ClearClip();
  saved->surface = nullptr;
}

// --- The list base ---

void CThumbListBrushwerk::Draw(void* window, const QDRect& bounds) {
  const int16_t h = int16_t(bounds.bottom - bounds.top);
  SetViewHeight(h);
  const int16_t row_height = std::max<int16_t>(1, GetRowHeight());
  QDRect r = bounds;
  int16_t lines = int16_t(h / row_height);
  if (h % row_height != 0) {
    // A partial last line is drawn whole and cut by the clip.
    r.bottom = int16_t(r.bottom + row_height - h % row_height);
    ++lines;
  }
  const int16_t first = GetFirstVisibleLine();
  const int16_t rows = GetRowCount();
  ListClipState clip;
  begin_clip_to_rect(&clip, bounds, window);
  palettes::frame_window_rect(as_window(window), r, kBlack);
  r.right = int16_t(r.right - 1);
  r.bottom = int16_t(r.bottom - 1);

  int16_t counted = 0;
  if (get_current_picture() != nullptr) {
    for (int16_t row = LineToRow(first); row < rows && counted < lines; ++row) {
      if (!refresh_only_ || RowNeedsRefresh(row)) DrawRow(row, r, window);
      if (RowTakesLine(row)) ++counted;
    }
  }
  const int16_t line_count = GetLineCount();
  for (int32_t k = std::min<int32_t>(first + counted, line_count); k < first + lines; ++k) {
    const int32_t top = r.top + (k - first) * row_height;
    QDRect cell{int16_t(top), int16_t(r.left + 1), int16_t(top + row_height), r.right};
    if (k == first) cell.top = int16_t(cell.top + 1);
    fill(window, intersect(cell, bounds), kWhite);
    if (k != 0 && k == line_count) line(window, r.right - 1, top, r.left + 1, top, kRule);
  }
  restore_port_clip(&clip);
}

void CThumbListBrushwerk::RefreshChangedRows(void* window, const QDRect& bounds) {
  refresh_only_ = true;
  Draw(window, bounds);
  refresh_only_ = false;
}

bool CThumbListBrushwerk::is_double_click(LongPoint where, int16_t row) {
  const uint32_t now = bp::TickCount();
  // The first click of a list (time 0xFFFFFFFF) never pairs: the sum is
  // taken in 64 bits so the start value cannot wrap into a match.
  const bool in_time = uint64_t(now) < uint64_t(last_click_time_) + bp::GetDblTime() &&
                       last_click_time_ != 0xFFFFFFFFu;
  const bool near =
      std::abs(where.x - last_click_point_.x) < 3 && std::abs(where.y - last_click_point_.y) < 3;
  const bool answer = in_time && near && row == last_click_row_;
  last_click_time_ = now;
  last_click_point_ = where;
  last_click_row_ = row;
  return answer;
}

bool CThumbListBrushwerk::DrawRowBackground(void* window, bool selected, const QDRect& rect) {
  fill(window, rect, selected ? palettes::theme_highlight_color() : kWhite);
  return true;
}

void CThumbListBrushwerk::DrawName(void* window, const unsigned char* name, bool /*selected*/,
                                   const QDRect& rect) {
  if (name == nullptr || name[0] == 0 || rect.right <= rect.left) return;
  palettes::draw_theme_text_centered(as_window(window), name, rect, palettes::kThemeLabelFont,
                                     palettes::kJustifyLeft, kBlack);
}

void CThumbListBrushwerk::DrawThumbnail(void* window, const PixMap* image, int16_t size,
                                        LongPoint top_left) {
  const int32_t v = top_left.y, h = top_left.x;
  fill(window, QDRect{int16_t(v - 1), int16_t(h - 1), int16_t(v + size + 1), int16_t(h + size + 1)},
       kThumbFrame);
  fill(window, QDRect{int16_t(v), int16_t(h), int16_t(v + size), int16_t(h + size)}, kThumbCell);
  bp::WindowRef w = as_window(window);
  if (image == nullptr || image->base_address == nullptr || w == nullptr || w->surface == nullptr)
    return;
  const int32_t width = image->bounds.right - image->bounds.left;
  const int32_t height = image->bounds.bottom - image->bounds.top;
  if (width <= 0 || height <= 0) return;
  const int32_t left = h + (size - width) / 2;
  const int32_t top = v + (size - height) / 2;
  w->surface->Blit(static_cast<const uint32_t*>(image->base_address), pixmap_row_bytes(*image),
                   left, top, width, height);
}

void CThumbListBrushwerk::DrawBox(void* window, QDRect r, bool selected, bool heavy, bool filled) {
  const auto draw = [&](uint32_t rgb) {
    if (filled)
      fill(window, r, rgb);
    else
      palettes::frame_window_rect(as_window(window), r, rgb);
  };
  const auto inset = [&](int16_t dl, int16_t dt, int16_t dr, int16_t db) {
    r = QDRect{int16_t(r.top + dt), int16_t(r.left + dl), int16_t(r.bottom - db),
               int16_t(r.right - dr)};
  };
  draw(kRule);
  inset(1, 0, 1, 0);
  if (heavy) {
    inset(0, 1, 0, 1);
    draw(kHeavyInk);
    inset(1, 1, 1, 1);
    draw(kHeavyInk);
  } else {
    draw(kLightInk);
    inset(0, 0, 1, 1);
    line(window, r.left, r.bottom, r.left, r.top, kShadowInk);
    line(window, r.left, r.top, r.right, r.top, kShadowInk);
    inset(1, 1, 0, 0);
  }
  if (filled) fill(window, r, selected ? palettes::theme_highlight_color() : kWhite);
}

void CThumbListBrushwerk::DrawEyeBox(void* window, const QDRect& row, bool selected, bool visible) {
  DrawBox(window, QDRect{int16_t(row.top + 1), row.left, row.bottom, int16_t(row.left + 19)},
          selected, false, true);
  const int16_t mid = int16_t((row.top + row.bottom) / 2);
  DrawIcon(
      window,
      QDRect{int16_t(mid - 6), int16_t(row.left + 2), int16_t(mid + 8), int16_t(row.left + 17)},
      visible ? kEyeOpenIcon : kEyeClosedIcon);
}

void CThumbListBrushwerk::DrawIcon(void* window, const QDRect& rect, int16_t id) {
  if (id == 0) return;
  palettes::draw_pikt_resource_centered(id, rect, current_clip(window), as_window(window));
}

void draw_mask_off_cross(void* window, const QDRect& r) {
  line(window, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, CThumbListBrushwerk::kMaskOffInk);
  line(window, r.left + 1, r.bottom - 1, r.right - 1, r.top + 1, CThumbListBrushwerk::kMaskOffInk);
}

int16_t draw_lock_mark(void* window, const QDRect& row, bool locked) {
  if (!locked) return 0;
  CThumbListBrushwerk::DrawIcon(window,
                                QDRect{int16_t(row.bottom - 16), int16_t(row.right - 17),
                                       int16_t(row.bottom - 2), int16_t(row.right - 3)},
                                CFloThumbList::kLockIcon);
  return 17;
}

// --- Rows of the current picture ---

std::vector<cruiser*> layer_list_rows(canvas* document) {
  std::vector<cruiser*> rows;
  if (document == nullptr) return rows;
  reset_floater_walk();
  walk_floater_tree(
      document,
      [](cruiser*, cruiser* f, int16_t, int16_t, void* extra) {
        static_cast<std::vector<cruiser*>*>(extra)->push_back(f);
        return 1;
      },
      1, &rows);
  reset_floater_walk();
  return rows;
}

namespace {

// The mappings over a walk already made (a draw walks once for all rows).
cruiser* floater_of_row(const std::vector<cruiser*>& rows, canvas* document, int16_t row) {
  if (document == nullptr || row < 0) return nullptr;
  return size_t(row) < rows.size() ? rows[size_t(row)] : document;
}

int16_t line_of_row(const std::vector<cruiser*>& rows, int16_t row) {
  int16_t line_number = 0;
  for (size_t i = 0; i < rows.size() && i < size_t(std::max<int16_t>(row, 0)); ++i)
    if (!is_left_out(rows[i])) ++line_number;
  if (size_t(std::max<int16_t>(row, 0)) > rows.size())
    line_number = int16_t(line_number + row - int16_t(rows.size()));
  return line_number;
}

int16_t row_of_line(const std::vector<cruiser*>& rows, int16_t line_number) {
  int16_t seen = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (is_left_out(rows[i])) continue;
    if (seen == line_number) return int16_t(i);
    ++seen;
  }
  return int16_t(rows.size() + std::max(0, line_number - seen));
}

int16_t lines_of(const std::vector<cruiser*>& rows) {
  return int16_t(
      std::count_if(rows.begin(), rows.end(), [](cruiser* f) { return !is_left_out(f); }) + 1);
}

}  // namespace

int16_t row_to_line(canvas* document, int16_t row) {
  return line_of_row(layer_list_rows(document), row);
}

int16_t line_to_row(canvas* document, int16_t line_number) {
  return row_of_line(layer_list_rows(document), line_number);
}

int16_t count_layer_lines(canvas* document) {
  return document != nullptr ? lines_of(layer_list_rows(document)) : int16_t{0};
}

QDRect layer_box_rect(const cruiser* floater, const QDRect& row) {
  const int16_t s = layer_thumb_size();
  const int16_t h = int16_t(s + 6);
  const int16_t depth = floater != nullptr ? std::max<int16_t>(1, floater->nesting_depth) : 1;
  const auto x = int16_t(row.left + 22 + (h + 2) * (depth - 1));
  return QDRect{int16_t(row.top + 3), x, int16_t(row.top + 3 + s), int16_t(x + s)};
}

QDRect mask_box_rect(const cruiser* floater, const QDRect& row) {
  QDRect box = layer_box_rect(floater, row);
  const int16_t h = int16_t(layer_thumb_size() + 6);
  box.left = int16_t(box.left + h);
  box.right = int16_t(box.right + h);
  return box;
}

void get_layer_list_scroll_info(int32_t* minimum, int32_t* maximum, int32_t* value, int32_t* page) {
  canvas* document = get_current_picture();
  const int16_t h = int16_t(layer_thumb_size() + 6);
  if (minimum != nullptr) *minimum = 0;
  if (maximum != nullptr) *maximum = document != nullptr ? count_layer_lines(document) : 0;
  if (value != nullptr) *value = document != nullptr ? document->first_list_row : 0;
  if (page != nullptr) *page = layer_list_height() / h;
}

namespace {

// The layer rows' scroll arithmetic (LayerListRows.h) over a palette's bar.
class PaletteLayerScrollBar : public LayerListScrollBar {
 public:
  PaletteLayerScrollBar(scroll_bar_object* bar, const bw::platform::EventRecord& event)
      : bar_(bar), event_(event) {}
  int16_t part_at(LongPoint where) override {
    return bw::platform::TestControl(bar_->control, QDPoint{bw::platform::clamp_to_int16(where.y),
                                                            bw::platform::clamp_to_int16(where.x)});
  }
  int32_t value() override { return bw::platform::GetControl32BitValue(bar_->control); }
  int32_t maximum() override { return bw::platform::GetControl32BitMaximum(bar_->control); }
  void set_value(int32_t value) override {
    bw::platform::SetControl32BitValue(bar_->control, value);
  }
  void track(LongPoint /*where*/, const std::function<void(int16_t part)>& action) override {
    bar_->track(event_, [&action](scroll_bar_object&, int16_t part) { action(part); });
  }

 private:
  scroll_bar_object* bar_;
  bw::platform::EventRecord event_;
};

}  // namespace

void layer_list_scroll_range(palette_obj* /*bar*/, int32_t* minimum, int32_t* total, int32_t* value,
                             int32_t* visible) {
  get_layer_list_scroll_info(minimum, total, value, visible);
}

bool track_layer_list_scroll_bar(palette_obj* object, const bw::platform::EventRecord& event) {
  auto* bar = dynamic_cast<scroll_bar_object*>(object);
  if (bar == nullptr || bar->control == nullptr || bar->palette() == nullptr ||
      bar->palette()->window == nullptr)
    return false;
  PaletteLayerScrollBar adapter(bar, event);
  return track_list_scroll(&adapter, LongPoint{event.h, event.v});
}

void register_layer_list_scroll_procedures() {
  menus::scroll_click_table().bind("Floater List", &track_layer_list_scroll_bar);
  menus::scroll_range_table().bind("Floater List", &layer_list_scroll_range);
}

// --- The Layers list ---

CFloThumbList::~CFloThumbList() = default;

void CFloThumbList::Draw(void* window, const QDRect& bounds) {
  bounds_ = bounds;
  // One walk for the whole draw: nothing changes the tree meanwhile.
  rows_ = layer_list_rows(get_current_picture());
  rows_held_ = true;
  CThumbListBrushwerk::Draw(window, bounds);
  rows_held_ = false;
  rows_.clear();
}

const std::vector<cruiser*>& CFloThumbList::Rows() {
  if (!rows_held_) rows_ = layer_list_rows(get_current_picture());
  return rows_;
}

int16_t CFloThumbList::GetRowHeight() {
  return int16_t(layer_thumb_size() + 6);
}

int16_t CFloThumbList::GetFirstVisibleLine() {
  canvas* document = get_current_picture();
  return document != nullptr ? document->first_list_row : int16_t{0};
}

int16_t CFloThumbList::GetRowCount() {
  canvas* document = get_current_picture();
  return document != nullptr ? int16_t(Rows().size() + 1) : int16_t{0};
}

int16_t CFloThumbList::GetLineCount() {
  return get_current_picture() != nullptr ? lines_of(Rows()) : int16_t{0};
}

int16_t CFloThumbList::LineToRow(int16_t line_number) {
  return row_of_line(Rows(), line_number);
}

bool CFloThumbList::RowTakesLine(int16_t row) {
  canvas* document = get_current_picture();
  cruiser* f = floater_of_row(Rows(), document, row);
  return f != nullptr && !is_left_out(f);
}

bool CFloThumbList::RowNeedsRefresh(int16_t row) {
  canvas* document = get_current_picture();
  cruiser* f = floater_of_row(Rows(), document, row);
  LayerThumbnailCache* cache = document != nullptr ? thumbnail_cache_of(document) : nullptr;
  if (f == nullptr || cache == nullptr) return true;
  if (f->kind == kFloaterGroup && f != document) return false;
  const int16_t s = layer_thumb_size();
  if (cache->IsMissing(f, s)) return true;
  if (f->mask_entry != nullptr) {
    channel_entry* entry = entry_for_mask(document, f->mask_entry);
    return entry != nullptr && cache->IsMissing(entry, s);
  }
  return false;
}

void CFloThumbList::SetViewHeight(int16_t height) {
  if (height == layer_list_height()) return;
  set_layer_list_height(height);
  fit_layer_list_scroll(get_current_picture());
  notify_data_source_flag(menus::kSourceLayerThumbnails, false);
}

void fit_layer_list_scroll(canvas* document) {
  if (document == nullptr || document != get_current_picture()) return;
  int32_t minimum = 0, maximum = 0, value = 0, page = 0;
  get_layer_list_scroll_info(&minimum, &maximum, &value, &page);
  if (page > maximum - value)
    document->first_list_row = int16_t(maximum >= page ? maximum - page : 0);
}

int16_t CFloThumbList::KindIcon(cruiser* f) {
  canvas* document = get_current_picture();
  if (f == nullptr) return kMaskIcon;
  if (f == document) return 0;
  switch (f->kind) {
    case kFloaterGroup:
      return f->expanded != 0 ? kGroupOpenIcon : kGroupClosedIcon;
    case kFloaterPixel: {
      if ((f->flags & kFloaterCloneSource) != 0) return kCloneSourceIcon;
      const cruiser* parent = f->nesting_depth != 1 ? find_direct_parent(f) : nullptr;
      reset_floater_walk();
      if (parent != nullptr && parent != document && parent->kind == kFloaterPixel)
        return kNestedPixelIcon;
      if (const auto* l = dynamic_cast<const layer*>(f); l != nullptr && l->composite_method == 1)
        return kDyeAbsorptionIcon;
      return kPixelIcon;
    }
    case kFloaterShape:
      return kShapeIcon;
    case kFloaterPlugin:
      return kPluginIcon;
    case kFloaterWaterColour:
      return watercolour_icon_ != -1 ? watercolour_icon_ : kWatercolourIcon;
    case kFloaterLiquidInk:
      return kLiquidInkIcon;
    case kFloaterText:
      return kTextIcon;
    default:
      return 0;
  }
}

bool CFloThumbList::DrawRow(int16_t row, const QDRect& list, void* window) {
  canvas* document = get_current_picture();
  cruiser* f = floater_of_row(Rows(), document, row);
  if (f == nullptr || document == nullptr || is_left_out(f)) return false;
  const int16_t h = GetRowHeight();
  const int16_t first = GetFirstVisibleLine();
  const int16_t line_number = int16_t(line_of_row(Rows(), row) - first);
  QDRect r{int16_t(list.top + h * line_number), int16_t(list.left + 1),
           int16_t(list.top + h * line_number + h), int16_t(list.right - 1)};
  if (line_number == 0) r.top = int16_t(r.top + 1);
  if (row >= GetRowCount() || line_number < 0) {
    DrawRowBackground(window, false, r);
    return true;
  }
  if (!refresh_only_) {
    DrawRowBackground(window, f->selected != 0 && f != document, r);
    DrawEyeBox(window, r, f->selected != 0 && f != document, !floater_hidden(f));
    if (line_number > 0) line(window, list.right - 2, r.top, list.left + 1, r.top, kRule);
  }
  if (f == document)
    DrawCanvasRow(document, r, window);
  else if (f->kind == kFloaterGroup)
    DrawGroupRow(f, r, window);
  else
    DrawLayerRow(document, f, r, window);
  return true;
}

void CFloThumbList::DrawLayerRow(canvas* document, cruiser* f, const QDRect& r, void* window) {
  const int16_t s = layer_thumb_size();
  const int16_t h = int16_t(s + 6);
  auto x = int16_t(r.left + 22 + (h + 2) * (std::max<int16_t>(1, f->nesting_depth) - 1));
  const auto* as_layer = dynamic_cast<const layer*>(f);
  const bool has_mask = f->mask_entry != nullptr;
  const bool mask_edited =
      has_mask && as_layer != nullptr && is_layer_mask_selected(document, as_layer);
  const bool layer_edited = document->current_floater == f && !mask_edited;
  const bool mask_off = has_mask && f->mask_enabled == 0;
  LayerThumbnailCache* cache = thumbnail_cache_of(document);
  channel_entry* mask = has_mask ? entry_for_mask(document, f->mask_entry) : nullptr;
  const auto thumb_frame = [&](int16_t at) {
    return QDRect{int16_t(r.top + 2), int16_t(at - 1), int16_t(r.top + 4 + s), int16_t(at + s + 1)};
  };
  if (h > 20 && cache != nullptr) {
    DrawThumbnail(window, cache->GetThumbnail(f, s), s, LongPoint{x, int32_t(r.top + 3)});
    if (has_mask) DrawBox(window, thumb_frame(x), false, layer_edited, false);
    x = int16_t(x + h);
    if (has_mask) {
      PixMap* image = mask != nullptr ? cache->GetMaskThumbnail(mask, s) : nullptr;
      DrawThumbnail(window, image, s, LongPoint{x, int32_t(r.top + 3)});
      if (mask_off)
        draw_mask_off_cross(window,
                            QDRect{int16_t(r.top + 3), x, int16_t(r.top + 3 + s), int16_t(x + s)});
      DrawBox(window, thumb_frame(x), false, mask_edited, false);
      x = int16_t(x + h);
    }
  }
  if (refresh_only_) return;
  const QDRect small_cell{int16_t(r.top + 3), int16_t(x + 2), int16_t(r.top + 17), int16_t(x + 16)};
  if (h > 20) {
    DrawIcon(window,
             QDRect{int16_t(r.top + 3), int16_t(r.right - 16), int16_t(r.top + 17),
                    int16_t(r.right - 2)},
             KindIcon(f));
  } else {
    const auto square = [&](int16_t at) {
      return QDRect{int16_t(r.top + 1), at, r.bottom, int16_t(at + (r.bottom - r.top - 1))};
    };
    DrawIcon(window, small_cell, KindIcon(f));
    if (has_mask) DrawBox(window, square(x), false, layer_edited, false);
    x = int16_t(x + h);
    if (has_mask) {
      DrawIcon(window,
               QDRect{int16_t(r.top + 3), int16_t(x + 2), int16_t(r.top + 17), int16_t(x + 16)},
               kMaskIcon);
      if (mask_off) draw_mask_off_cross(window, square(x));
      DrawBox(window, square(x), false, mask_edited, false);
      x = int16_t(x + h);
    }
  }
  const int16_t lock_width = draw_lock_mark(window, r, is_locked(f));
  // Large rows keep the kind icon's column whatever the lock; small rows
  // give the name up to the lock mark.
  const int16_t w = h > 20 ? int16_t(14) : lock_width;
  unsigned char name[256];
  pascal_name(f->name, name);
  DrawName(window, name, f->selected != 0, QDRect{r.top, x, r.bottom, int16_t(r.right - w)});
}

void CFloThumbList::DrawGroupRow(cruiser* group, const QDRect& r, void* window) {
  const QDRect box = layer_box_rect(group, r);
  const int16_t cx = int16_t((box.left + box.right) / 2), cy = int16_t((box.top + box.bottom) / 2);
  DrawIcon(window, QDRect{int16_t(cy - 7), int16_t(cx - 7), int16_t(cy + 7), int16_t(cx + 7)},
           group->expanded != 0 ? kGroupOpenIcon : kGroupClosedIcon);
  DrawBox(window, box, false, false, false);
  const int16_t lock_width = draw_lock_mark(window, r, is_locked(group));
  unsigned char name[256];
  pascal_name(group->name, name);
  DrawName(window, name, group->selected != 0,
           QDRect{r.top, int16_t(box.right + 2), r.bottom, int16_t(r.right - lock_width)});
}

void CFloThumbList::DrawCanvasRow(canvas* document, const QDRect& r, void* window) {
  const QDRect box = layer_box_rect(document, r);
  const int16_t s = layer_thumb_size();
  LayerThumbnailCache* cache = thumbnail_cache_of(document);
  if (s > 20 && cache != nullptr)
    DrawThumbnail(window, cache->GetThumbnail(document, s), s, LongPoint{box.left, box.top});
  // The canvas cannot be unlocked.
  const int16_t lock_width = draw_lock_mark(window, r, true);
  unsigned char name[256];
  pascal_name(localized_string_or(kListStrings, kCanvasNameEntry, "Canvas"), name);
  DrawName(window, name, false,
           QDRect{r.top, int16_t(box.right + 6), r.bottom, int16_t(r.right - lock_width)});
}

void CFloThumbList::redraw_row_with_icon(void* window, const QDRect& bounds, int16_t icon,
                                         int16_t row) {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  const int16_t first = GetFirstVisibleLine();
  const int16_t line_number = line_of_row(Rows(), row);
  if (line_number < first || line_number > first + layer_list_height() / GetRowHeight()) return;
  ListClipState clip;
  begin_clip_to_rect(&clip, bounds, window);
  watercolour_icon_ = icon;
  QDRect list = bounds;
  list.right = int16_t(list.right - 1);
  list.bottom = int16_t(list.bottom - 1);
  rows_ = layer_list_rows(document);
  rows_held_ = true;
  DrawRow(row, list, window);
  rows_held_ = false;
  watercolour_icon_ = -1;
  restore_port_clip(&clip);
}

bool CFloThumbList::GetHelpText(LongPoint where, std::string* text) {
  canvas* document = get_current_picture();
  if (text == nullptr || document == nullptr) return false;
  const QDRect& b = bounds_;
  if (where.x < b.left || where.x >= b.right - 1 || where.y < b.top || where.y >= b.bottom - 1)
    return false;
  const int16_t first = GetFirstVisibleLine();
  const auto line_number = int16_t(first + (where.y - b.top) / GetRowHeight());
  if (line_number >= GetLineCount() || line_number < first) return false;
  cruiser* f = floater_of_row(Rows(), document, row_of_line(Rows(), line_number));
  if (f == nullptr) return false;
  std::string name =
      f == document ? localized_string_or(kListStrings, kCanvasNameEntry, "Canvas").UTF8String()
                    : f->name.UTF8String();
  if (name.empty()) return false;
  // 32 characters, not bytes: a cut never splits one.
  size_t at = 0, characters = 0;
  while (at < name.size() && characters < kHelpTextLimit) {
    ++characters;
    ++at;
    while (at < name.size() && (uint8_t(name[at]) & 0xC0) == 0x80) ++at;
  }
  *text = name.substr(0, at);
  return true;
}

// --- Settings ---

int8_t CThumbListSettings::GetLayerThumbnailSetting() const {
  return int8_t(layer_thumbnail_size(&thumbnail_list_settings()));
}

int8_t CThumbListSettings::GetMaskThumbnailSetting() const {
  return int8_t(mask_thumbnail_size(&thumbnail_list_settings()));
}

void CThumbListSettings::SetLayerThumbnailSetting(int8_t value) {
  if (value < 0) return;
  menus::set_layer_thumbnail_size(&thumbnail_list_settings(), uint8_t(value));
}

void CThumbListSettings::SetMaskThumbnailSetting(int8_t value) {
  if (value < 0) return;
  menus::set_mask_thumbnail_size(&thumbnail_list_settings(), uint8_t(value));
}

void CThumbListSettings::Load() {
  load_thumbnail_sizes(&thumbnail_list_settings());
}

bool CThumbListSettings::Save(int16_t file) {
  if (file < 0) {
    const ServicesShellServices& shell = services_shell_services();
    file = shell.primary_resource_file != nullptr ? shell.primary_resource_file() : int16_t(-1);
  }
  if (file < 0) return false;
  bool saved = true;
  const ThumbListSettings& s = thumbnail_list_settings();
  for (const auto& [id, value] : {std::pair{kLayerThumbnailSizeId, s.layer_size},
                                  std::pair{kMaskThumbnailSizeId, s.mask_size}}) {
    uint8_t stored[4];
    bp::StoreBE32(stored, uint32_t(value));
    int16_t at = id;
    saved = write_resource_bytes(file, sizeof stored, stored, kThumbnailSizeResourceType, &at,
                                 "PRTS", true) &&
            saved;
  }
  return saved;
}

CThumbListSettings* GetThumbListSettings() {
  static CThumbListSettings settings;
  return &settings;
}

int16_t thumb_list_thumbnail_size() {
  return thumbnail_pixels(layer_thumbnail_size(&thumbnail_list_settings()));
}

int16_t mask_list_thumbnail_size() {
  return thumbnail_pixels(mask_thumbnail_size(&thumbnail_list_settings()));
}

const bw::startup::Teardown kThumbListSettingsTeardown{
    "thumbnail list settings", [] { static_cast<void>(GetThumbListSettings()->Save()); }};
