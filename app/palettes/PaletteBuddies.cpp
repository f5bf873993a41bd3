#include "app/palettes/PaletteBuddies.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/brushes/BrushTracker.h"
#include "app/brushes/VariantLists.h"
#include "app/colour/ColorSetPalette.h"
#include "app/colour/ColourWheel.h"
#include "app/colour/MixerPad.h"
#include "app/colour/MixerPalette.h"

#include "app/document/compositing/PixelBlocks.h"
#include "app/document/layers/LayerStacking.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionLibrary.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selectionops/ChannelList.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/framework/PixelHandle.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/PatternCommands.h"
#include "app/materials/PatternSelectors.h"
#include "app/palettes/BrushSelectorPanels.h"
#include "app/palettes/PaletteMenus.h"
#include "app/selection/LayerAdjuster.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DataSourceIds.h"
#include "app/services/StringTables.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapePropertyBar.h"
#include "app/views/WindowRegistry.h"
#include "app/workspace/WorkspaceManager.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/toolbox/drag.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace {

// The lists made last: the ones the libraries' changes rebuild.
struct Heights {
  CSelectionBuddy* selection_list = nullptr;
  CImageListBuddy* image_list = nullptr;
  CTrackerListBuddy* tracker_list = nullptr;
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
  if (is("Image List")) return make_list<CImageListBuddy>(true, rect);
  if (is("Tracker")) return make_list<CTrackerListBuddy>();
  // The library selectors: the palettes' way to choose a category, a
  // variant, a look or a script, which the older palettes left to menus of
  // their own.
  for (const char* source :
       {"Current Brush", "Current Variant", "Current Brush Look", "Current Script"})
    if (is(source)) return palettes::make_selector_panel(source);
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

namespace palette_buddies_detail {

// The drag size at the view's scale z (16.16): rounded to nearest, halves
// up.
int16_t at_view_scale(int32_t extent, int32_t z) {
  return bw::platform::clamp_to_int16((int64_t(extent) * z + 0x8000) >> 16);
}

// The document view under a global point, through the window's content;
// null elsewhere.
EditArea* view_under(LongPoint global) {
  bw::platform::WindowRef window = nullptr;
  if (bw::platform::FindWindow(global.x, global.y, &window) != bw::platform::kInContent ||
      window == nullptr)
    return nullptr;
  EditArea* view = FindViewOfWindow(window);
  return view != nullptr && view->document != nullptr ? view : nullptr;
}

// The window point of the view's window that puts the dragged thing's
// centre where the mouse was released.
LongPoint drop_corner(const EditArea& view, LongPoint global, int16_t height, int16_t width) {
  const auto* w = static_cast<bw::platform::WindowRef>(view.window);
  const int32_t left = w != nullptr ? w->bounds.left : 0, top = w != nullptr ? w->bounds.top : 0;
  return LongPoint{global.x - left - width / 2, global.y - top - height / 2};
}

// The centre of the view's bounds moved up and left by half the drag size.
LongPoint centred_corner(const EditArea& view, int16_t height, int16_t width) {
  const QDRect& r = view.visible;
  return LongPoint{(r.left + r.right) / 2 - width / 2, (r.top + r.bottom) / 2 - height / 2};
}

QDPoint whole_pixel(LongPoint fx) {
  return QDPoint{bw::platform::clamp_to_int16((int64_t(fx.y) + 0x8000) >> 16),
                 bw::platform::clamp_to_int16((int64_t(fx.x) + 0x8000) >> 16)};
}

// The row's name as the user sees it, published on its data source.
void publish_row_name(int16_t source, const CListItem& row) {
  unsigned char shown[256] = {0};
  CStringSubstitution* strings = GetStringSubstitution();
  if (strings == nullptr || !strings->ResolvePString(row.name, shown))
    std::memcpy(shown, row.name, size_t(row.name[0]) + 1);
  notify_data_source_object(source, shown, false);
  notify_data_source_flag(source, false);
}

// A 30 x 30 preview ('QZPI', big-endian): its rectangle header and pixels
// as a pixel handle; null when the data is shorter than its header says.
bw::platform::Handle preview_icon(const std::vector<uint8_t>& data) {
  namespace bp = bw::platform;
  if (data.size() < 8) return nullptr;
  const int32_t height =
      int16_t(bp::LoadBE16(data.data() + 4)) - int16_t(bp::LoadBE16(data.data()));
  const int32_t width =
      int16_t(bp::LoadBE16(data.data() + 6)) - int16_t(bp::LoadBE16(data.data() + 2));
  if (height <= 0 || width <= 0 || data.size() < 8 + size_t(height) * size_t(width) * 4)
    return nullptr;
  bp::Handle icon = new_pixel_handle(int16_t(height), int16_t(width));
  if (icon == nullptr) return nullptr;
  PixelBlockRef pixels = pixel_block_of(icon, 4);
  auto* out = reinterpret_cast<uint32_t*>(pixels.data);
  for (size_t i = 0; i < size_t(height) * size_t(width); ++i)
    out[i] = bp::LoadBE32(data.data() + 8 + 4 * i);
  return icon;
}

// A tracker item's nib preview as a row icon (opaque); null without one.
bw::platform::Handle nib_icon(const std::vector<uint32_t>& nib) {
  if (nib.size() != size_t(kNibPreviewSize) * kNibPreviewSize) return nullptr;
  bw::platform::Handle icon = new_pixel_handle(int16_t(kNibPreviewSize), int16_t(kNibPreviewSize));
  if (icon == nullptr) return nullptr;
  auto* out = reinterpret_cast<uint32_t*>(pixel_block_of(icon, 4).data);
  for (size_t i = 0; i < nib.size(); ++i) out[i] = nib[i] & 0x00FFFFFFu;
  return icon;
}

}  // namespace palette_buddies_detail

CImageListItem::~CImageListItem() {
  if (icon != nullptr) bw::platform::DisposeHandle(icon);
}

CTrackerListItem::~CTrackerListItem() {
  if (icon != nullptr) bw::platform::DisposeHandle(icon);
}

CSelectionListItem::~CSelectionListItem() {
  if (icon != nullptr) bw::platform::DisposeHandle(icon);
}

namespace palette_buddies_detail {

bool has_layer_item(const bw::platform::Drag& drag) {
  return std::any_of(drag.items.begin(), drag.items.end(), [](const bw::platform::DragItem& item) {
    const bw::platform::DragFlavor* f = item.find(kLayerDragFlavor);
    return f != nullptr && (f->flags & bw::platform::kFlavorSenderOnly) != 0;
  });
}

// The portfolio list's window shows where a dragged layer would be taken.
int16_t image_list_drag_tracking(int16_t message, bw::platform::WindowRef, void*,
                                 bw::platform::Drag* drag) {
  CImageListBuddy* list = CImageListBuddy::live();
  if (drag == nullptr) return 0;
  const bool over = message == bw::platform::kDragTrackingInWindow && list != nullptr &&
                    has_layer_item(*drag) && list->Covers(LongPoint{drag->h, drag->v});
  if (over)
    bw::platform::ShowDragHilite(drag);
  else
    bw::platform::HideDragHilite(drag);
  return 0;
}

int16_t image_list_drag_receive(bw::platform::WindowRef, void*, bw::platform::Drag* drag) {
  CImageListBuddy* list = CImageListBuddy::live();
  if (drag == nullptr || list == nullptr || !has_layer_item(*drag))
    return bw::platform::kDragNotAcceptedErr;
  return list->TakeLayerDrop(LongPoint{drag->h, drag->v}) ? int16_t(bw::platform::kNoErr)
                                                          : bw::platform::kDragNotAcceptedErr;
}

}  // namespace palette_buddies_detail

CImageListBuddy::CImageListBuddy(bool follow_workspace, palette_rect_item* host)
    : CListBuddy(follow_workspace), host_(host) {
  view_mode_resource_ = kViewModeResource;
  heights().image_list = this;
  if (host_ != nullptr && host_->window != nullptr) {
    auto* window = static_cast<bw::platform::WindowRef>(host_->window);
    bw::platform::InstallTrackingHandler(&pbd::image_list_drag_tracking, window, nullptr);
    bw::platform::InstallReceiveHandler(&pbd::image_list_drag_receive, window, nullptr);
  }
}

CImageListBuddy::~CImageListBuddy() {
  if (heights().image_list == this) heights().image_list = nullptr;
  if (host_ != nullptr && host_->window != nullptr)
    bw::platform::RemoveDragHandlers(static_cast<bw::platform::WindowRef>(host_->window));
}

bool CImageListBuddy::Covers(LongPoint global) const {
  if (host_ == nullptr) return false;
  const auto* w = static_cast<bw::platform::WindowRef>(host_->window);
  if (w == nullptr || !w->visible) return false;
  const int32_t x = global.x - w->bounds.left, y = global.y - w->bounds.top;
  const QDRect& r = host_->rect;
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool CImageListBuddy::TakeLayerDrop(LongPoint global) {
  canvas* source = document_drag_state().source;
  if (!Covers(global) || source == nullptr || source->current_floater == nullptr) return false;
  // 1: stored, the layer has left its document; 2: storing failed and the
  // layer stayed (the reason is shown); 0: refused or cancelled.
  return add_floater_to_portfolio(source, source->current_floater) == 1;
}

CImageListBuddy* CImageListBuddy::live() {
  return heights().image_list;
}

void CImageListBuddy::LoadItems(std::vector<std::unique_ptr<CListItem>>& rows) {
  rows.clear();
  LibraryRecordFile* file = get_image_portfolio_file();
  if (file == nullptr) return;
  // The count is a 16-bit field in the older files.
  const auto wanted = int16_t(file->header.item_count & 0xFFFF);
  if (wanted < 1) return;
  rewind_library_file(*file);
  int32_t counted = 0;
  uint32_t type = 0;
  RecordLocation at;
  std::vector<uint8_t> body;
  while (counted < wanted && next_floater_record(*file, &type, &at, &body)) {
    // A record too short for its flags reads as none: no thumbnail.
    if (type != kFloaterRecordType || (floater_record_flags(body) & kTopLevelItemFlag) == 0)
      continue;
    uint32_t thumb_type = 0;
    std::vector<uint8_t> thumbnail;
    if (!read_library_record(*file, floater_thumbnail_location(body), &thumb_type, &thumbnail) ||
        thumb_type != kThumbnailRecordType)
      continue;
    bw::platform::Handle icon = thumbnail_cell_picture(thumbnail);
    if (icon == nullptr) continue;
    auto row = std::make_unique<CImageListItem>();
    row->icon = icon;
    row->SetName(floater_record_name(body));
    row->location = at;
    rows.push_back(std::move(row));
    ++counted;
  }
}

void CImageListBuddy::Rebuild() {
  LoadItems(items_);
  CListBuddy::Rebuild();
}

const CImageListItem* CImageListBuddy::SelectedRow() const {
  if (selected_ == 0 || selected_ > items_.size()) return nullptr;
  return dynamic_cast<const CImageListItem*>(items_[selected_ - 1].get());
}

void CImageListBuddy::SelectionChanged() {
  const CImageListItem* row = SelectedRow();
  if (row == nullptr) return;
  choose_image_portfolio_item(row->location);
  pbd::publish_row_name(kCurrentImageSource, *row);
}

bool CImageListBuddy::SetViewMode(int16_t mode) {
  const bool changed = CListBuddy::SetViewMode(mode);
  set_image_list_view(view_mode());
  return changed;
}

const std::string& CImageListBuddy::GetContentKind() const {
  static const std::string kKind = kImageListGroup;
  return kKind;
}

bool CImageListBuddy::GetDragSize(int16_t* height, int16_t* width) {
  EditArea* view = current_edit_area();
  const CImageListItem* row = SelectedRow();
  LibraryRecordFile* file = get_image_portfolio_file();
  if (view == nullptr || view->document == nullptr || height == nullptr || width == nullptr ||
      row == nullptr || file == nullptr)
    return false;
  uint32_t type = 0;
  std::vector<uint8_t> body;
  int16_t h = 0, w = 0;
  if (!read_library_record(*file, row->location, &type, &body) || type != kFloaterRecordType ||
      !floater_record_size(body, &h, &w))
    return false;
  const int32_t z = view->document->view_scale;
  drag_height_ = *height = pbd::at_view_scale(h, z);
  drag_width_ = *width = pbd::at_view_scale(w, z);
  return true;
}

namespace palette_buddies_detail {

// The image of the row placed with its top-left corner at a window point
// of the view.
void place_image_row(const CImageListItem& row, EditArea& view, LongPoint corner) {
  LibraryRecordFile* file = get_image_portfolio_file();
  uint32_t type = 0;
  std::vector<uint8_t> body;
  if (file == nullptr || !read_library_record(*file, row.location, &type, &body) ||
      type != kFloaterRecordType)
    return;
  const QDPoint at = whole_pixel(edit_area_view_to_picture_fx(view, corner));
  const Status placed = place_portfolio_item(at, floater_record_name(body), row.location);
  if (!placed.ok() && !placed.cancelled()) show_status(placed);
}

}  // namespace palette_buddies_detail

void CImageListBuddy::Drop(LongPoint global) {
  const CImageListItem* row = SelectedRow();
  EditArea* view = pbd::view_under(global);
  if (row == nullptr || view == nullptr) return;
  if (view != current_edit_area()) bw::views::set_current_document(view->document);
  pbd::place_image_row(*row, *view, pbd::drop_corner(*view, global, drag_height_, drag_width_));
}

void CImageListBuddy::DoubleClick() {
  const CImageListItem* row = SelectedRow();
  EditArea* view = current_edit_area();
  if (row == nullptr || view == nullptr || view->document == nullptr) return;
  pbd::place_image_row(*row, *view, pbd::centred_corner(*view, drag_height_, drag_width_));
}

void rebuild_live_image_list() {
  if (CImageListBuddy* list = CImageListBuddy::live()) list->Rebuild();
  notify_data_source_flag(kImageListSource, true);
}

void refresh_image_list(bool update_workspace) {
  if (update_workspace) {
    const CImageListBuddy* list = CImageListBuddy::live();
    refresh_workspace_element(list != nullptr ? list->GetContentKind()
                                              : std::string(kImageListGroup));
  }
  rebuild_live_image_list();
}

void image_portfolio_items_changed() {
  refresh_image_list(true);
}

CSelectionBuddy::CSelectionBuddy(bool follow_workspace, palette_rect_item* host)
    : CListBuddy(follow_workspace), host_(host) {
  view_mode_resource_ = kViewModeResource;
  heights().selection_list = this;
}

CSelectionBuddy::~CSelectionBuddy() {
  if (heights().selection_list == this) heights().selection_list = nullptr;
}

void CSelectionBuddy::LoadItems(std::vector<std::unique_ptr<CListItem>>& rows) {
  rows.clear();
  for (const auto& [id, name] : library_entries()) {
    std::vector<uint8_t> preview;
    if (!library_entry_preview(id, &preview)) continue;
    bw::platform::Handle icon = pbd::preview_icon(preview);
    if (icon == nullptr) continue;
    auto row = std::make_unique<CSelectionListItem>();
    row->icon = icon;
    row->SetName(name);
    row->id = id;
    rows.push_back(std::move(row));
  }
}

void CSelectionBuddy::Rebuild() {
  LoadItems(items_);
  CListBuddy::Rebuild();
}

CTrackerListBuddy::CTrackerListBuddy() : CListBuddy(false) {
  view_mode_resource_ = kViewModeResource;
  heights().tracker_list = this;
}

CTrackerListBuddy::~CTrackerListBuddy() {
  if (heights().tracker_list == this) heights().tracker_list = nullptr;
}

CTrackerListBuddy* CTrackerListBuddy::live() {
  return heights().tracker_list;
}

// Not the base's: it would choose row 1 when the tracker has no
// selection, and choosing a row changes the current brush.
void CTrackerListBuddy::Rebuild() {
  BLTrackerBuddy& tracker = get_tracker_buddy();
  items_.clear();
  for (int32_t n = 1; n <= int32_t(tracker.count()); ++n) {
    BLTrackerItem* item = tracker.item_at(n);
    auto row = std::make_unique<CTrackerListItem>();
    row->SetName(item->display_name.empty() ? item->name : item->display_name);
    row->icon = pbd::nib_icon(tracker_item_nib(*item));
    items_.push_back(std::move(row));
  }
  const int32_t chosen = tracker.selection();
  selected_ = chosen >= 1 && chosen <= int32_t(items_.size()) ? uint32_t(chosen) : 0;
  read_at_ = tracker.change_count();
  RecomputeFirstRow();
}

void CTrackerListBuddy::SelectionChanged() {
  BLTrackerBuddy& tracker = get_tracker_buddy();
  if (selected_ >= 1 && selected_ <= tracker.count() && int32_t(selected_) != tracker.selection())
    tracker.select_item(int32_t(selected_));
}

void CTrackerListBuddy::Refresh() {
  if (read_at_ != get_tracker_buddy().change_count()) Rebuild();
}

void CTrackerListBuddy::Draw(void* window, const QDRect& bounds) {
  Refresh();
  CListBuddy::Draw(window, bounds);
}

void CSelectionBuddy::Refresh() {
  Rebuild();
}

const CSelectionListItem* CSelectionBuddy::SelectedRow() const {
  if (selected_ == 0 || selected_ > items_.size()) return nullptr;
  return dynamic_cast<const CSelectionListItem*>(items_[selected_ - 1].get());
}

void CSelectionBuddy::SelectionChanged() {
  const CSelectionListItem* row = SelectedRow();
  if (row == nullptr) return;
  choose_library_entry(row->id);
  pbd::publish_row_name(kCurrentSelectionSource, *row);
}

bool CSelectionBuddy::SetViewMode(int16_t mode) {
  const bool changed = CListBuddy::SetViewMode(mode);
  set_selection_list_view(view_mode());
  return changed;
}

const std::string& CSelectionBuddy::GetContentKind() const {
  static const std::string kKind = kSelectionListGroup;
  return kKind;
}

bool CSelectionBuddy::GetDragSize(int16_t* height, int16_t* width) {
  EditArea* view = current_edit_area();
  const CSelectionListItem* row = SelectedRow();
  int32_t bounds[4];
  if (view == nullptr || view->document == nullptr || height == nullptr || width == nullptr ||
      row == nullptr || !library_entry_bounds(row->id, bounds))
    return false;
  // The extents in whole pixels.
  const auto whole = [](int32_t extent) {
    return int32_t(((int64_t(extent) + 0x8000) & ~int64_t(0xFFFF)) >> 16);
  };
  origin_ = LongPoint{bounds[0], bounds[1]};
  const int32_t z = view->document->view_scale;
  drag_height_ = *height = pbd::at_view_scale(whole(bounds[3] - bounds[1]), z);
  drag_width_ = *width = pbd::at_view_scale(whole(bounds[2] - bounds[0]), z);
  return true;
}

namespace palette_buddies_detail {

// The row's outline placed into the view's document moved by `offset`
// (16.16), then made the selection and recorded. False when its data cannot
// be had or recorded.
bool place_selection_row(const CSelectionListItem& row, EditArea& view, LongPoint offset) {
  const std::string name = row.Name();
  if (!record_path_body(name)) return false;
  if (!place_library_selection(&view, offset, row.id)) return false;
  activate_placed_selection(&view);
  update_selection_info(false);
  record_place_path(offset, name);
  return true;
}

}  // namespace palette_buddies_detail

void CSelectionBuddy::Drop(LongPoint global) {
  const CSelectionListItem* row = SelectedRow();
  if (row == nullptr || get_current_picture() == nullptr) return;
  EditArea* view = pbd::view_under(global);
  if (view == nullptr) return;
  if (view != current_edit_area()) bw::views::set_current_document(view->document);
  const LongPoint at = edit_area_view_to_picture_fx(
      *view, pbd::drop_corner(*view, global, drag_height_, drag_width_));
  pbd::place_selection_row(*row, *view, LongPoint{at.x - origin_.x, at.y - origin_.y});
}

void CSelectionBuddy::DoubleClick() {
  const CSelectionListItem* row = SelectedRow();
  EditArea* view = current_edit_area();
  if (row == nullptr || view == nullptr || view->document == nullptr) return;
  const std::string name = row->Name();
  if (!record_path_body(name)) return;
  // Where it was saved first; then moved so that its bounds' centre is the
  // view's centre.
  if (!place_library_selection(view, LongPoint{0, 0}, row->id)) return;
  canvas* c = view->document;
  const QDRect& r = view->visible;
  const QDPoint centre = pbd::whole_pixel(edit_area_view_to_picture_fx(
      *view, LongPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
  const QDRect& m = c->marquee_rect;
  const int32_t dh = centre.h - (m.left + m.right) / 2, dv = centre.v - (m.top + m.bottom) / 2;
  LongPoint offset{0, 0};
  if (dh != 0 || dv != 0) {
    offset = LongPoint{dh * 65536, dv * 65536};
    if (!place_library_selection(view, offset, row->id)) return;
  }
  activate_placed_selection(view);
  update_selection_info(false);
  record_place_path(offset, name);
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

CSelectionBuddy* CSelectionBuddy::live() {
  return heights().selection_list;
}

void refresh_live_selection_list() {
  // The library's outlines changed: the workspace's group of them too.
  refresh_workspace_element(kSelectionListGroup);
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

struct CMacColorWheelBuddy::LastDrawing {
  CColorWheelBuddy::Shown shown;
  int32_t width = 0, height = 0;
  std::vector<uint32_t> under, drawn;
  // The pane of the drawing before (its pages reused, not made anew).
  std::vector<uint32_t> spare;
  // The input pass it was worked out in (bp::input_pass_number).
  uint32_t pass = 0;
};

CMacColorWheelBuddy::CMacColorWheelBuddy(palette_rect_item* host)
    : CHostedBuddy(host),
      wheel_(std::make_unique<CColorWheelBuddy>(host)),
      last_(std::make_unique<LastDrawing>()) {}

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
  std::vector<uint32_t> pane = std::move(last_->spare);
  pane.resize(size_t(width) * size_t(height));
  const auto keep_pane = [&] { last_->spare = std::move(pane); };
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* from = surface->pixels() + size_t(top + y) * size_t(surface->width()) + left;
    std::copy(from, from + width, pane.begin() + ptrdiff_t(y) * width);
  }
  const bool same_wheel = wheel_->ShownState() == last_->shown && width == last_->width &&
                          height == last_->height && !last_->drawn.empty();
  // The window shows this wheel already, or the same pixels lie under it as
  // last time: nothing to work out again.
  if (same_wheel && pane == last_->drawn) return keep_pane();
  if (same_wheel && pane == last_->under) {
    surface->Blit(last_->drawn.data(), width * 4, left, top, width, height);
    return keep_pane();
  }
  // Worked out once in this pass already (each colour announcement asks
  // for the wheel): the last drawing stands in over the same pixels, and
  // the window's update, which comes before the screen shows anything,
  // draws the wheel as it is then, once.
  const uint32_t pass = bw::platform::input_pass_number();
  if (!last_->drawn.empty() && last_->pass == pass && width == last_->width &&
      height == last_->height) {
    if (pane == last_->under)
      surface->Blit(last_->drawn.data(), width * 4, left, top, width, height);
    auto* w = static_cast<bw::platform::WindowRef>(window);
    bw::platform::InvalWindowRegion(w, bw::platform::Region(bw::platform::RegionRect{
                                           w->bounds.left + left, w->bounds.top + top,
                                           w->bounds.left + right, w->bounds.top + bottom}));
    return keep_pane();
  }
  last_->pass = pass;
  // The wheel keeps what it last blended over: one comparison serves both.
  const bool under_as_last = width == last_->width && height == last_->height &&
                             !last_->drawn.empty() && pane == last_->under;
  if (!under_as_last) last_->under = pane;
  wheel_->DrawOffscreen(pane.data(), width, QDRect{0, 0, int16_t(height), int16_t(width)},
                        under_as_last);
  // Taken after the drawing, which places the marker for a new colour.
  last_->shown = wheel_->ShownState();
  last_->width = width;
  last_->height = height;
  surface->Blit(pane.data(), width * 4, left, top, width, height);
  last_->spare = std::move(last_->drawn);
  last_->drawn = std::move(pane);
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
