#include "app/palettes/PaletteBuddies.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/colour/ColorSetPalette.h"
#include "app/colour/ColourWheel.h"
#include "app/colour/MixerPad.h"
#include "app/colour/MixerPalette.h"

#include "app/document/model/LayerListRows.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionLibrary.h"
#include "app/document/selectionops/ChannelList.h"
#include "app/document/view/ViewState.h"
#include "app/palettes/BrushSelectorPanels.h"
#include "app/palettes/PaletteMenus.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DataSourceIds.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapePropertyBar.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace {

struct Heights {
  CSelectionBuddy* selection_list = nullptr;
};

Heights& heights() {
  static Heights h;
  return h;
}

// A list restores its view mode and fills its rows once made.
template <typename List, typename... Args>
std::unique_ptr<CPalettedBuddy> make_list(Args... args) {
  auto list = std::make_unique<List>(args...);
  list->LoadViewMode();
  list->Rebuild();
  return list;
}

template <typename Selector>
std::unique_ptr<CPalettedBuddy> make_selector() {
  auto selector = std::make_unique<Selector>();
  selector->LoadSavedState();
  selector->LoadItems();
  return selector;
}

int16_t content_height(const palette_rect_item* rect) {
  return rect != nullptr ? static_cast<int16_t>(rect->rect.bottom - rect->rect.top) : int16_t{0};
}

}  // namespace

namespace palette_buddies_detail {

// The pixels of the window a buddy draws into; null when it keeps none.
bw::platform::Surface* window_surface(void* window) {
  auto* w = static_cast<bw::platform::WindowRef>(window);
  return w != nullptr ? w->surface : nullptr;
}

// The colour-set pane: the rectangle less its last column and row.
int32_t pane_length(int16_t from, int16_t to) {
  return int32_t(to) - int32_t(from) - 1;
}

}  // namespace palette_buddies_detail

namespace pbd = palette_buddies_detail;

std::unique_ptr<CPalettedBuddy> create_palette_buddy(palette_rect_item* rect,
                                                     std::string_view data_source) {
  const int16_t id = ds_name_to_id(std::string(data_source).c_str());
  if (id < 0) return nullptr;
  const auto is = [id](const char* name) { return ds_name_to_id(name) == id; };
  if (is("Color Set List")) return std::make_unique<CColorSetBuddy>(rect);
  if (is("Current Color")) return std::make_unique<CMacColorWheelBuddy>(rect);
  if (is("Mixer Palette Update")) return std::make_unique<CColorMixerBuddy>(rect);
  if (is("Dynamic Swatch Draw Proc")) return std::make_unique<CColorSwatchBuddy>(rect);
  if (is("Floater List")) {
    set_layer_list_height(content_height(rect));
    return std::make_unique<CFloThumbList>();
  }
  if (is("Mask List")) {
    set_channel_list_height(get_current_picture(), content_height(rect), channel_thumbnail_size());
    return std::make_unique<CMaskThumbList>(rect);
  }
  if (is("Selection List")) return make_list<CSelectionBuddy>(true, rect);
  if (is("Image List")) return make_list<CImageListBuddy>(true);
  if (is("Tracker")) return make_list<BLTrackerBuddy>();
  // The brush selectors: the palettes' way to choose a category and a
  // variant, which the older palettes left to menus of their own.
  if (is("Current Brush")) return palettes::make_brush_selector_panel("Current Brush");
  if (is("Current Variant")) return palettes::make_brush_selector_panel("Current Variant");
  if (is("Color Bucket Tool")) return make_selector<CColorSelector>();
  if (is("PB Text Color Selector")) return make_selector<CTextColorSelector>();
  if (is("PB Shape Fill Color")) return make_selector<CShapeFillColorSelector>();
  if (is("PB Shape Stroke Color")) return make_selector<CShapeStrokeColorSelector>();
  if (is("PB Default Shape Fill Color")) return make_selector<CShapeDefaultFillColorSelector>();
  if (is("PB Default Shape Stroke Color")) return make_selector<CShapeDefaultStrokeColorSelector>();
  if (is("Grid Horizontal Color")) return make_selector<CGridHorizontalColorSelector>();
  if (is("Grid Vertical Color")) return make_selector<CGridVerticalColorSelector>();
  return nullptr;
}

CSelectionBuddy::CSelectionBuddy(bool follow_workspace, palette_rect_item* host)
    : CListBuddy(follow_workspace), host_(host) {
  view_mode_resource_ = kSelectionListSource;
  heights().selection_list = this;
}

void CSelectionBuddy::Rebuild() {
  Refresh();
}

bool CSelectionBuddy::SetViewMode(int16_t mode) {
  const bool changed = CListBuddy::SetViewMode(mode);
  set_selection_list_view(view_mode());
  return changed;
}

bool CImageListBuddy::SetViewMode(int16_t mode) {
  const bool changed = CListBuddy::SetViewMode(mode);
  set_image_list_view(view_mode());
  return changed;
}

const std::string& CImageListBuddy::GetContentKind() const {
  static const std::string kKind = "images";
  return kKind;
}

bool CSelectionBuddy::Covers(LongPoint global) const {
  if (host_ == nullptr) return false;
  const auto* w = static_cast<bw::platform::WindowRef>(host_->window);
  if (w == nullptr || !w->visible) return false;
  const int32_t x = global.x - w->bounds.left, y = global.y - w->bounds.top;
  const QDRect& r = host_->rect;
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void CSelectionBuddy::Frame() const {
  if (host_ == nullptr) return;
  bw::platform::Surface* surface = pbd::window_surface(host_->window);
  const QDRect& r = host_->rect;
  if (surface == nullptr || r.right - r.left < 4 || r.bottom - r.top < 4) return;
  surface->InvertRect(r.left, r.top, r.right, r.top + 2);
  surface->InvertRect(r.left, r.bottom - 2, r.right, r.bottom);
  surface->InvertRect(r.left, r.top + 2, r.left + 2, r.bottom - 2);
  surface->InvertRect(r.right - 2, r.top + 2, r.right, r.bottom - 2);
}

CSelectionBuddy::~CSelectionBuddy() {
  if (heights().selection_list == this) heights().selection_list = nullptr;
}

void CSelectionBuddy::Refresh() {
  rows_ = library_entries();
}

int32_t CSelectionBuddy::CellAt(const QDRect& rect, LongPoint where) const {
  const int32_t x = where.x - rect.left, y = where.y - rect.top;
  if (x < 0 || y < 0 || x >= rect.right - rect.left || y >= rect.bottom - rect.top) return -1;
  int32_t row = y / kListRowHeight;
  if (selection_list_view() == kListViewThumbnails) {
    const int32_t columns = std::max((rect.right - rect.left) / kCellSide, 1);
    if (x / kCellSide >= columns) return -1;
    row = (y / kCellSide) * columns + x / kCellSide;
  }
  return row < int32_t(rows_.size()) ? row : -1;
}

void CSelectionBuddy::Draw(void* window, const QDRect& rect) {
  bw::platform::Surface* surface = pbd::window_surface(window);
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (surface == nullptr || width <= 0 || height <= 0) return;
  std::vector<uint32_t> pane(size_t(width) * size_t(height), 0xFFFFFFu);
  if (selection_list_view() == kListViewThumbnails) {
    const int32_t columns = std::max(width / kCellSide, 1);
    for (size_t i = 0; i < rows_.size(); ++i) {
      const auto column = int16_t(int32_t(i) % columns), line = int16_t(int32_t(i) / columns);
      if (line * kCellSide >= height) break;
      const QDRect cell{int16_t(line * kCellSide), int16_t(column * kCellSide),
                        int16_t((line + 1) * kCellSide), int16_t((column + 1) * kCellSide)};
      draw_selection_thumbnail_cell(pane.data(), width, width, height, cell, rows_[i].first);
    }
    surface->Blit(pane.data(), width * 4, rect.left, rect.top, width, height);
    return;
  }
  surface->Blit(pane.data(), width * 4, rect.left, rect.top, width, height);
  // The list: one row of text a name, the picked entry's highlighted.
  namespace bp = bw::platform;
  bp::DialogCanvas canvas{surface, bp::RegionRect{rect.left, rect.top, rect.right, rect.bottom}};
  for (size_t i = 0; i < rows_.size(); ++i) {
    const int32_t top = rect.top + int32_t(i) * kListRowHeight;
    if (top >= rect.bottom) break;
    if (rows_[i].first == chosen_library_entry_id())
      FillDialogRect(canvas, bp::RegionRect{rect.left, top, rect.right, top + kListRowHeight},
                     kListHighlight);
    // Entry names are stored in the system encoding.
    DrawDialogText(canvas,
                   TVXStringUTF8(library_entry_display_name(rows_[i].second).c_str()).UTF8String(),
                   rect.left + 4, top + 2, 0x000000, kListRowHeight - 5);
  }
}

int32_t CSelectionBuddy::Click(void* window, const QDRect& rect, LongPoint where, uint32_t when,
                               uint16_t) {
  const int32_t row = CellAt(rect, where);
  if (row < 0) return 0;
  const bool repeat = row == last_row_ && when - last_when_ <= kDoubleClickTicks;
  last_row_ = repeat ? -1 : row;
  last_when_ = when;
  choose_library_entry(rows_[size_t(row)].first);
  if (selection_list_view() != kListViewThumbnails) Draw(window, rect);
  if (EditArea* view = current_edit_area(); repeat && view != nullptr)
    place_chosen_library_selection(view, LongPoint{0, 0});
  return 1;
}

CSelectionBuddy* CSelectionBuddy::live() {
  return heights().selection_list;
}

void refresh_live_selection_list() {
  if (CSelectionBuddy* list = CSelectionBuddy::live()) list->Refresh();
}

bool live_selection_list_covers(LongPoint global) {
  const CSelectionBuddy* list = CSelectionBuddy::live();
  return list != nullptr && list->Covers(global);
}

// The frame is drawn in exclusive-or: the second call takes it away.
void frame_live_selection_list(bool) {
  if (const CSelectionBuddy* list = CSelectionBuddy::live()) list->Frame();
}

int32_t CMaskThumbList::Click(void* window, const QDRect& rect, LongPoint where, uint32_t when,
                              uint16_t modifiers) {
  canvas* document = get_current_picture();
  ChannelSelection* s = channel_state(document);
  if (s == nullptr) return 0;
  const int16_t size = channel_thumbnail_size();
  const QDPoint at{int16_t(where.y), int16_t(where.x)};
  const int32_t row = s->scroll_row + (at.v - rect.top) / channel_list_row_height(size);
  const bool repeat = row == last_row_ && when - last_when_ <= kDoubleClickTicks;
  last_row_ = row;
  last_when_ = when;
  const ChannelListClick answer =
      channel_list_click(document, rect, at, modifiers, repeat, size, nullptr);
  const bool handled =
      answer == ChannelListClick::kClicked || answer == ChannelListClick::kAttributes;
  // The rows show the click's outcome at once.
  if (handled) Draw(window, rect);
  return handled ? 1 : 0;
}

void CMaskThumbList::Draw(void* window, const QDRect& rect) {
  namespace bp = bw::platform;
  bp::Surface* surface = pbd::window_surface(window);
  if (surface == nullptr || rect.right <= rect.left || rect.bottom <= rect.top) return;
  bp::DialogCanvas pane{surface, bp::RegionRect{rect.left, rect.top, rect.right, rect.bottom}};
  FillDialogRect(pane, pane.bounds, 0xFFFFFF);
  canvas* document = get_current_picture();
  ChannelSelection* s = channel_state(document);
  if (s == nullptr) return;
  const int16_t size = channel_thumbnail_size();
  for (int32_t i = s->scroll_row; i < kChannelListRows; ++i) {
    ChannelRowLayout row;
    if (!channel_row_layout(document, i, rect, size, &row) || row.row.top >= rect.bottom) break;
    const bp::RegionRect line{row.row.left, row.row.top, row.row.right, row.row.bottom};
    if (row.highlighted) FillDialogRect(pane, line, kHighlight);
    if (row.top_line)
      FillDialogRect(pane, bp::RegionRect{line.left, line.top, line.right, line.top + 1}, kRowLine);
    if (channel_entry_visible(document, get_channel_entry_at(document, i))) {
      const int32_t mid_h = (row.eye.left + row.eye.right) / 2;
      const int32_t mid_v = (row.eye.top + row.eye.bottom) / 2;
      FillDialogRect(pane, bp::RegionRect{mid_h - 3, mid_v - 3, mid_h + 3, mid_v + 3}, kEyeMark);
    }
    const TVXStringUTF8 name(row.name.c_str());
    const int16_t text_size = int16_t(std::clamp(row.row.bottom - row.row.top - 4, 8, 12));
    DrawDialogText(pane, name.UTF8String(), row.name_left,
                   row.row.top + (row.row.bottom - row.row.top - text_size) / 2 - 1,
                   row.layer_bound ? kLayerBoundInk : kNameInk, text_size);
  }
}

bool CMaskThumbList::GetHelpText(LongPoint where, std::string* text) {
  canvas* document = get_current_picture();
  const ChannelSelection* s = channel_state(document);
  if (host_ == nullptr || text == nullptr || s == nullptr) return false;
  const QDRect& list = host_->rect;
  if (where.x < list.left || where.x >= list.right || where.y < list.top || where.y >= list.bottom)
    return false;
  const int16_t size = channel_thumbnail_size();
  const int32_t row = s->scroll_row + (where.y - list.top) / channel_list_row_height(size);
  ChannelRowLayout layout;
  if (row >= kChannelListRows || !channel_row_layout(document, row, list, size, &layout))
    return false;
  *text = TVXStringUTF8(layout.name.c_str()).UTF8String();
  return true;
}

void CColorSetBuddy::Draw(void* window, const QDRect& rect) {
  const int32_t width = pbd::pane_length(rect.left, rect.right);
  const int32_t height = pbd::pane_length(rect.top, rect.bottom);
  bw::platform::Surface* surface = pbd::window_surface(window);
  if (surface == nullptr || width <= 0 || height <= 0) return;
  std::vector<uint32_t> pane(size_t(width) * size_t(height), 0xFFFFFFu);
  color_set_buddy_view().Draw(pane.data(), width, height);
  surface->Blit(pane.data(), width * 4, rect.left, rect.top, width, height);
}

int32_t CColorSetBuddy::Click(void* window, const QDRect& rect, LongPoint where, uint32_t when,
                              uint16_t modifiers) {
  ColorSetBuddyView& view = color_set_buddy_view();
  // The hit test needs the pane's size even before the first draw.
  const int32_t width = pbd::pane_length(rect.left, rect.right);
  const int32_t height = pbd::pane_length(rect.top, rect.bottom);
  if (width > 0 && height > 0) view.SetPaneSize(width, height);
  const bool command = (modifiers & bw::platform::kModifierCommand) != 0;
  const bool hit = view.Click(where.x - rect.left, where.y - rect.top, when, command);
  Draw(window, rect);
  return hit ? 1 : 0;
}

bool CColorSetBuddy::GetHelpText(LongPoint where, std::string* text) {
  if (host() == nullptr || text == nullptr) return false;
  const QDRect& rect = host()->rect;
  return color_set_buddy_view().GetHelpText(where.x - rect.left, where.y - rect.top, text);
}

void CColorSetBuddy::Refresh() {
  notify_color_set_list();
}

void CColorSetBuddy::TrackScrollBar(int16_t part, int32_t thumb) {
  color_set_buddy_view().TrackScrollBar(part, thumb);
}

CMacColorWheelBuddy::CMacColorWheelBuddy(palette_rect_item* host)
    : CHostedBuddy(host), wheel_(std::make_unique<CColorWheelBuddy>(host)) {}

CMacColorWheelBuddy::~CMacColorWheelBuddy() = default;

int32_t CMacColorWheelBuddy::Click(void* window, const QDRect& rect, LongPoint where, uint32_t when,
                                   uint16_t modifiers) {
  const int32_t answer = wheel_->Click(window, rect, where, when, modifiers);
  Draw(window, rect);
  return answer;
}

void CMacColorWheelBuddy::Draw(void* window, const QDRect& rect) {
  bw::platform::Surface* surface = pbd::window_surface(window);
  if (surface == nullptr) return;
  // The wheel writes whole rows of its square: it draws into a copy of the
  // window's pixels under the rectangle, cut to the window.
  const int32_t left = std::max<int32_t>(rect.left, 0);
  const int32_t top = std::max<int32_t>(rect.top, 0);
  const int32_t right = std::min<int32_t>(rect.right, surface->width());
  const int32_t bottom = std::min<int32_t>(rect.bottom, surface->height());
  if (right <= left || bottom <= top) return;
  const int32_t width = right - left, height = bottom - top;
  std::vector<uint32_t> pane(size_t(width) * size_t(height));
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* from = surface->pixels() + size_t(top + y) * size_t(surface->width()) + left;
    std::copy(from, from + width, pane.begin() + ptrdiff_t(y) * width);
  }
  wheel_->DrawOffscreen(pane.data(), width, QDRect{0, 0, int16_t(height), int16_t(width)});
  surface->Blit(pane.data(), width * 4, left, top, width, height);
}

void CColorMixerBuddy::Draw(void* window, const QDRect& rect) {
  MixerPad& pad = mixer_pad();
  pad.LoadOnce();
  bw::platform::Surface* surface = pbd::window_surface(window);
  if (surface == nullptr) return;
  MixerPixmap pixmap;
  pixmap.base = surface->pixels();
  pixmap.row_pixels = surface->width();
  pixmap.bounds = QDRect{0, 0, bw::platform::clamp_to_int16(surface->height()),
                         bw::platform::clamp_to_int16(surface->width())};
  pad.Draw(pixmap, rect);
}

int32_t CColorMixerBuddy::Click(void*, const QDRect&, LongPoint where, uint32_t when,
                                uint16_t modifiers) {
  MixerPress press;
  press.kind = 0;
  press.when = when;
  press.where = QDPoint{int16_t(where.y), int16_t(where.x)};
  press.modifiers = modifiers;
  return mixer_palette_click(host(), press);
}
