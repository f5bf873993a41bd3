#include "app/palettes/DropDownList.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "app/menus/CommandBindings.h"
#include "app/menus/CommandTable.h"
#include "app/palettes/CustomPalettes.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/palettes/WindowList.h"
#include "app/palettes/WorkspaceOrdering.h"
#include "app/services/DialogPopup.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "app/views/DocWindowSeams.h"
#include "app/views/ScreenGeometry.h"
#include "app/windows/PopupWindow.h"
#include "app/workspace/WorkspaceOrder.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window_classes.h"

namespace bp = bw::platform;

namespace palettes {

namespace {

int16_t primary_file() {
  const ServicesShellServices& shell = services_shell_services();
  return shell.primary_resource_file != nullptr ? shell.primary_resource_file() : int16_t(-1);
}

bool same_pstring(const unsigned char* a, const unsigned char* b) {
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

uint32_t ceil_div(uint32_t a, uint32_t b) {
  return b == 0 ? 0 : (a + b - 1) / b;
}

int32_t ceil_div_signed(int32_t a, int32_t b) {
  if (b <= 0) return 0;
  return a > 0 ? (a + b - 1) / b : a / b;
}

// Surfaces of the shared window are made to the window's size.
void size_record_window(DropDownWindowRecord& record, int16_t width, int16_t height) {
  if (record.window == nullptr) return;
  bp::SizeWindow(record.window, width, height, false);
  if (!record.pixels || record.pixels->width() != width || record.pixels->height() != height) {
    record.window->surface = nullptr;
    record.pixels = std::make_unique<bp::Surface>(width, height);
    record.window->surface = record.pixels.get();
  }
}

bp::Handle duplicate_pixel_block(bp::Handle from) {
  const bp::Size size = bp::GetHandleSize(from);
  bp::Handle copy = size > 0 ? bp::NewHandle(size) : nullptr;
  if (copy != nullptr) std::memcpy(*copy, *from, size_t(size));
  return copy;
}

}  // namespace

namespace {

// Events of the shell's pop-up window reach the selector showing in it
// through the window object that hosts the window (app/palettes/WindowList.h),
// whose control this is. The host hands clicks in local coordinates; the
// selectors take them global, as the events come.
class DropDownPopupControl : public PopupControl {
 public:
  void Draw(const EventRecord& event) override { dispatch_as(event, bp::kUpdateEvent); }
  void Click(const EventRecord& event) override {
    EventRecord global = event;
    if (bp::WindowRef w = drop_down_window_record().window; w != nullptr)
      bp::LocalToGlobal(w, &global.h, &global.v);
    dispatch_as(global, bp::kMouseDownEvent);
  }
  bool Key(const EventRecord& event) override {
    EventRecord e = event;
    if (e.what != bp::kAutoKeyEvent) e.what = bp::kKeyDownEvent;
    return dispatch_drop_down_event(e);
  }
  // The host asks while the mouse moves over the window (and before a
  // press): the hover tooltips' idle.
  void Track(const EventRecord& event) override { dispatch_as(event, bp::kNullEvent); }
  void Activate(const EventRecord& event) override { dispatch_as(event, bp::kActivateEvent); }

 private:
  static void dispatch_as(const EventRecord& event, uint16_t what) {
    EventRecord e = event;
    e.what = what;
    dispatch_drop_down_event(e);
  }
};

DropDownPopupControl& popup_control() {
  static DropDownPopupControl control;
  return control;
}

}  // namespace

namespace {

// Never destroyed: selectors made on first use go at exit, after it, and
// still look at it.
DropDownWindowRecord& record_storage() {
  static DropDownWindowRecord& record = *new DropDownWindowRecord;
  return record;
}

}  // namespace

DropDownWindowRecord& drop_down_window_record() {
  DropDownWindowRecord& record = record_storage();
  if (record.window == nullptr && popup_window() != nullptr) {
    // The shell's shared pop-up window, once start-up made it.
    record.window = popup_window();
    record.shared = true;
  }
  if (record.window == nullptr) {
    const QDRect bounds{0, 0, 100, 100};
    if (bp::CreateNewWindow(bp::kFloatingWindowClass, bp::kWindowNoTitleBarAttribute, &bounds,
                            &record.window) != bp::kNoErr)
      record.window = nullptr;
  }
  if (record.window != nullptr && !record.pixels) {
    record.pixels = std::make_unique<bp::Surface>(100, 100);
    record.window->surface = record.pixels.get();
  }
  return record;
}

void reset_drop_down_window_for_tests() {
  DropDownWindowRecord& record = drop_down_window_record();
  if (record.owner != nullptr) record.owner->ListTakenAway();
  record.list.reset();
  record.owner = nullptr;
  if (record.window != nullptr) {
    record.window->surface = nullptr;
    if (window_object* host = get_window_object(record.window);
        host != nullptr && host->child == &popup_control())
      host->child = nullptr;
    if (!record.shared) bp::DisposeWindow(record.window);
    record.window = nullptr;
  }
  record.shared = false;
  record.pixels.reset();
}

void claim_drop_down_window(CSelectorWindow* owner) {
  DropDownWindowRecord& record = drop_down_window_record();
  if (record.window == nullptr) return;
  if (record.owner != nullptr && record.owner != owner) record.owner->ListTakenAway();
  record.list.reset();
  record.owner = owner;
  if (window_object* host = get_window_object(record.window); host != nullptr)
    host->child = &popup_control();
}

void size_drop_down_window(int16_t width, int16_t height) {
  size_record_window(drop_down_window_record(), width, height);
}

bool dispatch_drop_down_event(const bp::EventRecord& event) {
  DropDownWindowRecord& record = drop_down_window_record();
  if (record.owner == nullptr) return false;
  switch (event.what) {
    case bp::kMouseDownEvent:
      record.owner->Click(event);
      return true;
    case bp::kKeyDownEvent:
    case bp::kAutoKeyEvent:
      return record.owner->HandleKey(event);
    case bp::kUpdateEvent:
      record.owner->Draw(0);
      return true;
    case bp::kNullEvent:
      record.owner->Idle(event);
      return true;
    case bp::kActivateEvent:
      if ((event.modifiers & bp::kActiveFlag) == 0) {
        if (record.window != nullptr) bp::HideWindow(record.window);
        record.list.reset();
      }
      record.owner->Activate(event);
      return true;
    default:
      return false;
  }
}

CDropDownListControl::CellInfo::~CellInfo() {
  if (icon != nullptr) bp::DisposeHandle(icon);
  if (view_picture != nullptr) bp::DisposeHandle(view_picture);
}

std::unique_ptr<CDropDownListControl::CellInfo> CDropDownListControl::CellInfo::Clone() const {
  auto copy = std::make_unique<CellInfo>();
  std::memcpy(copy->name, name, sizeof name);
  std::memcpy(copy->label, label, sizeof label);
  copy->icon = icon != nullptr ? duplicate_pixel_block(icon) : nullptr;
  copy->view_picture = view_picture != nullptr ? duplicate_pixel_block(view_picture) : nullptr;
  if (native_picture != nullptr)
    copy->native_picture =
        std::make_unique<Quarn::Brushwerk::Utility::NativePicture>(native_picture.get());
  return copy;
}

CDropDownListControl::CDropDownListControl(int16_t list_rows) : requested_list_rows_(list_rows) {
  SetDefaultMetrics();
  if (list_rows != 0) list_rows_ = list_rows;
  ResetLayout();
  open_ = false;
  disabled_ = false;
}

CDropDownListControl::CDropDownListControl(const QDRect& bounds, bp::WindowRef host,
                                           bp::MenuRef options_menu, int16_t list_rows)
    : CDropDownListControl(list_rows) {
  bounds_ = bounds;
  host_window_ = host;
  options_menu_ = options_menu;
}

CDropDownListControl::~CDropDownListControl() {
  // The record as it is: a control going (at quit, say) gives the record
  // no window, which would outlive the windows it belongs to.
  DropDownWindowRecord& record = record_storage();
  if (record.owner == this) {
    record.owner = nullptr;
    record.list.reset();
    if (record.window != nullptr) bp::HideWindow(record.window);
  }
}

void CDropDownListControl::SetDefaultMetrics() {
  list_cell_width_ = 175;
  list_cell_height_ = 21;
  list_rows_ = 20;
  list_columns_ = 1;
  picture_cell_width_ = 35;
  picture_cell_height_ = 35;
  picture_rows_ = 4;
  picture_columns_ = 5;
}

void CDropDownListControl::LayoutFrom(int16_t rows, int16_t columns, int16_t width, int16_t height,
                                      bool for_mode) {
  const auto list_right = int16_t(4 + columns * width);
  const auto list_bottom = int16_t(4 + rows * height);
  list_rect_ = QDRect{4, 4, list_bottom, list_right};
  menu_button_rect_ = QDRect{4, int16_t(list_right + 17), 15, int16_t(list_right + 28)};
  grow_rect_ = QDRect{int16_t(list_bottom - 10), int16_t(list_right + (for_mode ? 18 : 17)),
                      int16_t(list_bottom + 5), int16_t(list_right + 33)};
}

void CDropDownListControl::ResetLayout() {
  view_mode_ = 1;
  window_ = nullptr;
  list_ = nullptr;
  item_count_ = 0;
  selection_ = 0;
  label_right_inset_ = 0;
  first_mode_item_ = 0;
  cell_size_ = QDPoint{list_cell_height_, list_cell_width_};
  data_bounds_ = QDRect{0, 0, list_rows_, list_columns_};
  LayoutFrom(list_rows_, list_columns_, list_cell_width_, list_cell_height_, false);
  LoadSavedState();
}

void CDropDownListControl::GetStateRecord(uint8_t record[12]) const {
  bp::StoreBE32(record, uint32_t(view_mode_));
  bp::StoreBE16(record + 4, uint16_t(list_rect_.top));
  bp::StoreBE16(record + 6, uint16_t(list_rect_.left));
  bp::StoreBE16(record + 8, uint16_t(list_rect_.bottom));
  bp::StoreBE16(record + 10, uint16_t(list_rect_.right));
}

void CDropDownListControl::SaveState() {
  if (state_resource_ == 1) return;
  uint8_t record[12];
  GetStateRecord(record);
  int16_t id = state_resource_;
  write_resource_bytes(primary_file(), sizeof record, record, kStateType, &id, "DDSS", true);
}

void CDropDownListControl::LoadSavedState() {
  if (state_resource_ == 1) return;
  const int16_t file = primary_file();
  if (file < 0) return;
  uint8_t record[12] = {0};
  // A record shorter than its 12 bytes is no saved state.
  if (!read_resource_by_id(file, sizeof record, record, kStateType, state_resource_)) return;
  ApplySavedState(record);
}

void CDropDownListControl::ApplySavedState(const uint8_t record[12]) {
  const auto mode = int32_t(bp::LoadBE32(record));
  if (mode < kListView || mode > kOwnPictureView) return;
  view_mode_ = mode;
  list_rect_ = QDRect{int16_t(bp::LoadBE16(record + 4)), int16_t(bp::LoadBE16(record + 6)),
                      int16_t(bp::LoadBE16(record + 8)), int16_t(bp::LoadBE16(record + 10))};
  const QDRect& l = list_rect_;
  menu_button_rect_ =
      QDRect{l.top, int16_t(l.right + 17), int16_t(l.top + 11), int16_t(l.right + 28)};
  grow_rect_ = QDRect{int16_t(l.bottom - 10), int16_t(l.right + 18), int16_t(l.bottom + 5),
                      int16_t(l.right + 33)};
  if (mode == kListView) {
    cell_size_ = QDPoint{list_cell_height_, list_cell_width_};
    data_bounds_ = QDRect{0, 0, list_rows_, list_columns_};
  } else {
    cell_size_ = QDPoint{picture_cell_height_, picture_cell_width_};
    data_bounds_ = QDRect{0, 0, picture_rows_, picture_columns_};
  }
  SaveState();
}

int32_t CDropDownListControl::SetViewMode(int32_t mode) {
  if (mode != kCurrentView && mode == view_mode_) return mode;
  if (mode == kCurrentView) mode = view_mode_;
  if (list_ == nullptr) {
    // Closed, only the two views are modes: any other options-menu item is
    // a command and must not become the view.
    if (mode != kListView && mode != kPictureView) return 0;
    view_mode_ = mode;
    return mode;
  }
  int16_t width = 0, height = 0, columns = 0, rows = 0;
  uint32_t data_rows = 0;
  if (mode == kListView || mode == kPictureView) {
    if (item_count_ == 0) return view_mode_;
    if (mode == kListView) {
      width = list_cell_width_;
      height = list_cell_height_;
      columns = list_columns_;
      rows = list_rows_;
      data_rows = item_count_;
    } else {
      width = picture_cell_width_;
      height = picture_cell_height_;
      columns = picture_columns_;
      rows = picture_rows_;
      data_rows = std::max<uint32_t>(ceil_div(item_count_, uint32_t(columns)), uint32_t(rows));
    }
  } else {
    return 0;
  }
  bp::list_set_drawing(*list_, false);
  LayoutFrom(rows, columns, width, height, true);
  list_->rows.clear();
  bp::list_add_rows(*list_, int32_t(data_rows));
  bp::list_set_grid(*list_, columns, width);
  list_->cell_height = height;
  cell_size_ = QDPoint{height, width};
  data_bounds_ = QDRect{0, 0, bp::clamp_to_int16(data_rows), columns};
  view_mode_ = mode;
  bp::list_size(
      *list_, bp::RegionRect{list_rect_.left, list_rect_.top, list_rect_.right, list_rect_.bottom});
  size_record_window(drop_down_window_record(), window_width(), window_height());
  bp::list_select_cell(*list_, int32_t(selection_ / uint32_t(columns)),
                       int32_t(selection_ % uint32_t(columns)));
  bp::list_scroll_to(*list_, int32_t(selection_ / uint32_t(columns)));
  bp::list_set_drawing(*list_, true);
  Draw(0);
  return mode;
}

void CDropDownListControl::CreateCustomList(bp::WindowRef window) {
  window_ = window;
  DropDownWindowRecord& record = drop_down_window_record();
  auto list = std::make_unique<bp::ListBox>(bp::list_new(
      bp::RegionRect{list_rect_.left, list_rect_.top, list_rect_.right, list_rect_.bottom},
      cell_size_.v));
  bp::list_set_grid(*list, std::max<int16_t>(data_bounds_.right, 1), cell_size_.h);
  bp::list_add_rows(*list, data_bounds_.bottom);
  record.list = std::move(list);
  list_ = record.list.get();
}

void CDropDownListControl::DisposeList() {
  DropDownWindowRecord& record = drop_down_window_record();
  if (record.owner == this && record.list.get() == list_) record.list.reset();
  list_ = nullptr;
}

void CDropDownListControl::ListTakenAway() {
  list_ = nullptr;
  open_ = false;
}

QDRect place_drop_down(const QDRect& control, int16_t width, int16_t height) {
  ScreenGeometry& geometry = GetScreenGeometry();
  const auto constrain = [&geometry](QDRect r) {
    QDShortRect s{r.top, r.left, r.bottom, r.right};
    geometry.ConstrainRect(&s);
    return QDRect{s.top, s.left, s.bottom, s.right};
  };
  QDRect r = constrain(bp::qd_rect(control.left + 1, control.bottom + 1, width, height));
  if (r.top < control.bottom) {
    const auto shift = int16_t(control.right - control.left);
    r.left = int16_t(r.left + shift);
    r.right = int16_t(r.right + shift);
    r = constrain(r);
    if (r.left < control.right) {
      r.left = int16_t(control.left - width - 1);
      r.right = int16_t(control.left - 1);
      r = constrain(r);
    }
  }
  return r;
}

void CDropDownListControl::OpenDropDown(const QDRect& control_global) {
  LoadSavedState();
  open_ = true;
  const uint32_t columns = std::max<int16_t>(data_bounds_.right, 1);
  data_bounds_.bottom = bp::clamp_to_int16(ceil_div(item_count_, columns));
  FitListToItsRows();
  DropDownWindowRecord& record = drop_down_window_record();
  if (record.window == nullptr) return;
  claim_drop_down_window(this);
  list_ = nullptr;
  CreateCustomList(record.window);
  bp::list_set_drawing(*list_, false);
  bp::list_select_cell(*list_, int32_t(selection_ / columns), int32_t(selection_ % columns));
  bp::list_scroll_to(*list_, int32_t(selection_ / columns));
  bp::list_set_drawing(*list_, true);
  size_record_window(record, window_width(), window_height());
  const QDRect at = place_drop_down(control_global, window_width(), window_height());
  bp::MoveWindow(record.window, at.left, at.top, true);
  bp::ShowWindow(record.window);
  Draw(0);
}

void CDropDownListControl::FitListToItsRows() {
  const int32_t h = cell_size_.v;
  if (h <= 0) return;
  const int32_t view_rows = view_mode_ == kListView ? list_rows_ : picture_rows_;
  const int32_t most = std::max<int32_t>(data_bounds_.bottom, view_rows) * h;
  const int32_t cut = list_rect_.bottom - list_rect_.top - most;
  if (cut <= 0) return;
  list_rect_.bottom = int16_t(list_rect_.bottom - cut);
  grow_rect_.top = int16_t(grow_rect_.top - cut);
  grow_rect_.bottom = int16_t(grow_rect_.bottom - cut);
}

QDPoint CDropDownListControl::LocalPoint(const bp::EventRecord& event) const {
  int32_t h = event.h, v = event.v;
  if (window_ != nullptr) bp::GlobalToLocal(window_, &h, &v);
  return QDPoint{bp::clamp_to_int16(v), bp::clamp_to_int16(h)};
}

int32_t CDropDownListControl::CellIndexAt(QDPoint local) const {
  if (list_ == nullptr || cell_size_.h <= 0 || cell_size_.v <= 0) return -1;
  const int32_t columns = std::max<int16_t>(data_bounds_.right, 1);
  const int32_t column = ceil_div_signed(local.h - list_rect_.left, cell_size_.h);
  const int32_t row = ceil_div_signed(local.v - list_rect_.top, cell_size_.v);
  const int32_t visible = bp::list_visible_rows(*list_);
  if (column < 1 || column > columns || row < 1 || row > visible) return -1;
  const int64_t index = int64_t(column - 1) + int64_t(columns) * (list_->top_row + row - 1);
  return index < int64_t(item_count_) ? int32_t(index) : -1;
}

void CDropDownListControl::Click(const bp::EventRecord& event) {
  const QDPoint at = LocalPoint(event);
  if (bp::qd_rect_contains(grow_rect_, at.h, at.v)) {
    TrackResize(event);
    return;
  }
  if (bp::qd_rect_contains(menu_button_rect_, at.h, at.v)) {
    RunOptionsMenu(event);
    return;
  }
  if (TrackScrollBar(event)) return;
  const int32_t index = CellIndexAt(at);
  // The first item is never dragged out: a press on it always chooses.
  if (index >= 1 && TryDragItemOut(event, nullptr, index)) return;
  if (list_ == nullptr) return;
  bp::list_grid_click(*list_, at.h, at.v);
  if (index == -1) return;
  int32_t cell = 0;
  if (bp::list_get_select(*list_, &cell)) selection_ = uint32_t(cell);
  DropDownWindowRecord& record = drop_down_window_record();
  if (record.window != nullptr) bp::HideWindow(record.window);
  DisposeList();
  open_ = false;
  OnItemChosen();
}

namespace {

struct Hover {
  int32_t h = INT32_MIN, v = INT32_MIN;
  bool waiting = false;
  uint32_t start = 0;
};

Hover& hover() {
  static Hover h;
  return h;
}

constexpr uint32_t kTipDelayTicks = 11;

}  // namespace

void reset_drop_down_hover_for_tests() {
  hover() = Hover{};
}

bool CDropDownListControl::ShowItemTip(QDPoint local) {
  const int32_t index = CellIndexAt(local);
  const CellInfo* item = index >= 0 ? GetItem(uint32_t(index)) : nullptr;
  const DocWindowShellServices& tips = doc_window_shell_services();
  if (item == nullptr || tips.show_tooltip == nullptr) return false;
  unsigned char shown[256] = {0};
  if (item->label[0] != 0) {
    std::memcpy(shown, item->label, size_t(item->label[0]) + 1);
  } else {
    CStringSubstitution* strings = GetStringSubstitution();
    if (strings == nullptr || !strings->ResolvePString(item->name, shown))
      std::memcpy(shown, item->name, size_t(item->name[0]) + 1);
  }
  tips.show_tooltip(TVXStringUTF8(shown).ToWString(), window_, local.h, local.v);
  return true;
}

void CDropDownListControl::Idle(const bp::EventRecord& event) {
  // A modal operation holds every tooltip back, as the palettes' own do.
  if (!tooltips_enabled() || Quarn::Brushwerk::Menus::menu_flags().menus_disabled) return;
  Hover& state = hover();
  const DocWindowShellServices& tips = doc_window_shell_services();
  const bool pressed = event.what == bp::kMouseDownEvent;
  if (event.h != state.h || event.v != state.v || pressed) {
    if (tips.dispose_tooltip != nullptr) tips.dispose_tooltip();
    state.h = event.h;
    state.v = event.v;
    state.waiting = false;
    return;
  }
  if (!state.waiting) {
    state.waiting = true;
    state.start = bw::platform::TickCount();
    return;
  }
  if (state.start == 0 || event.when < state.start + kTipDelayTicks) return;
  if (tips.tooltip_window != nullptr && tips.tooltip_window() != nullptr) return;
  ShowItemTip(LocalPoint(event));
  state.waiting = false;
}

void CDropDownListControl::Activate(const bp::EventRecord& event) {
  if ((event.modifiers & bp::kActiveFlag) != 0) return;
  open_ = false;
  DisposeList();
}

void CDropDownListControl::TrackResize(const bp::EventRecord& event) {
  if (list_ == nullptr) return;
  DropDownWindowRecord& record = drop_down_window_record();
  const int32_t start_h = event.h, start_v = event.v;
  const int32_t start_width = window_width(), start_height = window_height();
  int32_t last_width = start_width, last_height = start_height;
  const int16_t h = cell_size_.v;
  for (;;) {
    int32_t mh = start_h, mv = start_v;
    uint16_t modifiers = 0;
    const int16_t answer = bp::TrackMouseLocation(&mh, &mv, &modifiers);
    if (answer == bp::kMouseTrackReleased) break;
    const int32_t want_width = std::max(100, start_width + mh - start_h);
    const int32_t want_height = std::max(100, start_height + mv - start_v);
    if (want_width == last_width && want_height == last_height) continue;
    last_width = want_width;
    last_height = want_height;
    const int32_t current = window_height();
    if (std::abs(want_height - current) < h) continue;
    if (want_height < current) {
      list_rect_.bottom = int16_t(list_rect_.bottom - h);
      grow_rect_.top = int16_t(grow_rect_.top - h);
      grow_rect_.bottom = int16_t(grow_rect_.bottom - h);
    } else if (list_rect_.bottom - list_rect_.top < int32_t(data_bounds_.bottom) * h) {
      list_rect_.bottom = int16_t(list_rect_.bottom + h);
      grow_rect_.top = int16_t(grow_rect_.top + h);
      grow_rect_.bottom = int16_t(grow_rect_.bottom + h);
    } else {
      continue;
    }
    size_record_window(record, window_width(), window_height());
    bp::list_size(*list_, bp::RegionRect{list_rect_.left, list_rect_.top, list_rect_.right,
                                         list_rect_.bottom});
    Draw(0);
  }
  SaveState();
}

bp::MenuRef selector_options_menu(int16_t id) {
  namespace menus = Quarn::Brushwerk::Menus;
  bp::MenuRef menu = bp::FindMenu(id);
  if (menu != nullptr && menus::find_command_menu(id) != nullptr) return menu;
  // Binding takes the commands out of the item texts: a menu whose binding
  // went (the command menus were reset) is read again.
  if (menu != nullptr) bp::DisposeMenu(menu);
  menu = load_menu_resource(id);
  if (menu != nullptr) menus::bind_menu_commands(menu);
  return menu;
}

void CDropDownListControl::RunOptionsMenu(const bp::EventRecord& event) {
  bp::MenuRef menu = options_menu_;
  if (menu == nullptr && options_menu_id_ > 0) menu = selector_options_menu(options_menu_id_);
  if (menu == nullptr) return;
  DrawMenuButton(true);
  const uint16_t count = bp::CountMenuItems(menu);
  for (uint16_t i = 1; i <= count; ++i)
    bp::CheckMenuItem(menu, i, int32_t(i) - first_mode_item_ == view_mode_);
  const int32_t choice = bp::PopUpMenuSelect(menu, event.v, event.h, int16_t(count > 0 ? 1 : 0));
  DrawMenuButton(false);
  const auto item = int16_t(choice & 0xFFFF);
  if (item <= 0) return;
  if (SetViewMode(item - first_mode_item_) != 0) {
    SaveState();
    return;
  }
  // Not a mode: one of the selector's commands.
  if (DropDownWindowRecord& record = drop_down_window_record(); record.window != nullptr)
    bp::HideWindow(record.window);
  namespace menus = Quarn::Brushwerk::Menus;
  menus::run_command_menu_item(menus::find_command_menu(int16_t(choice >> 16)), item, 0, nullptr);
}

bool CDropDownListControl::TryDragItemOut(const bp::EventRecord& event, const QDRect* slop,
                                          int32_t index) {
  const QDRect drag = bp::qd_rect(event.h - 16, event.v - 16, 32, 32);
  QDPoint press{bp::clamp_to_int16(event.v), bp::clamp_to_int16(event.h)};
  LongPoint offset{0, 0};
  int16_t answer = kNoDrag;
  if (slop != nullptr) {
    // The slop comes in the press's (global) coordinates.
    answer = track_item_drag(drag, press, *slop, &offset, nullptr);
  } else {
    answer = track_item_drag(drag, press, int16_t(10), &offset, nullptr);
  }
  if (answer == kDragDroppedElsewhere) {
    const int32_t which = index < 0 ? int32_t(selection_) : index;
    DropLibraryItemOnPalette(event.v + offset.y, event.h + offset.x, this, which);
  }
  return answer != kNoDrag;
}

void CDropDownListControl::Track(const QDRect& control_global, const bp::EventRecord& event) {
  // The closed control itself is the slop: the press drags the current
  // item out once it leaves the control (global, like the press).
  if (TryDragItemOut(event, &control_global, -1)) return;
  OpenDropDown(control_global);
}

CDropDownListControl::CellInfo* CDropDownListControl::GetItem(uint32_t n) const {
  return n < item_count_ && n < items_.size() ? items_[n].get() : nullptr;
}

std::string CDropDownListControl::GetItemName(int32_t n) const {
  const CellInfo* item = n >= 0 ? GetItem(uint32_t(n)) : nullptr;
  return item != nullptr ? item->Name() : std::string();
}

std::string CDropDownListControl::GetItemLabel(int32_t n) const {
  const CellInfo* item = n >= 0 ? GetItem(uint32_t(n)) : nullptr;
  if (item == nullptr) return {};
  if (item->label[0] != 0)
    return std::string(reinterpret_cast<const char*>(item->label + 1), item->label[0]);
  return item->Name();
}

bp::Handle CDropDownListControl::GetItemData(int32_t n) const {
  const CellInfo* item = n >= 0 ? GetItem(uint32_t(n)) : nullptr;
  return item != nullptr ? item->icon : nullptr;
}

int32_t CDropDownListControl::FindItemByName(const unsigned char* name) const {
  if (name == nullptr) return -1;
  for (uint32_t i = 0; i < item_count_ && i < items_.size(); ++i)
    if (items_[i] && same_pstring(items_[i]->name, name)) return int32_t(i);
  return -1;
}

int32_t CDropDownListControl::FindItemByLabel(const unsigned char* label) const {
  if (label == nullptr) return -1;
  for (uint32_t i = 0; i < item_count_ && i < items_.size(); ++i)
    if (items_[i] && same_pstring(items_[i]->label, label)) return int32_t(i);
  return -1;
}

bool CDropDownListControl::SelectByName(const unsigned char* name) {
  if (name == nullptr || item_count_ == 0) return false;
  // The count is taken as a signed 16-bit value, as the selectors always
  // did: a list of 32768 items or more finds nothing by name.
  const auto bound = int16_t(item_count_);
  for (int16_t i = 0; i < bound && size_t(i) < items_.size(); ++i)
    if (items_[size_t(i)] && same_pstring(items_[size_t(i)]->name, name)) {
      selection_ = uint32_t(i);
      return true;
    }
  return false;
}

bool CDropDownListControl::SelectByName(const std::string& name) {
  unsigned char p[256];
  std_string_to_pstring(name, p);
  return SelectByName(p);
}

bool CDropDownListControl::SetSelection(uint32_t n) {
  if (n >= item_count_) return false;
  selection_ = n;
  return true;
}

std::unique_ptr<Quarn::Brushwerk::Utility::NativePicture> CDropDownListControl::CopyItemPicture(
    uint32_t n) const {
  const CellInfo* item = GetItem(n);
  if (item == nullptr || item->native_picture == nullptr) return nullptr;
  return std::make_unique<Quarn::Brushwerk::Utility::NativePicture>(item->native_picture.get());
}

std::unique_ptr<Quarn::Brushwerk::Commands::CCommand> CDropDownListControl::MakeItemCommand(
    int32_t) {
  return nullptr;
}

const std::string& CDropDownListControl::GetContentKind() const {
  static const std::string kNone;
  return kNone;
}

void CDropDownListControl::SetItemLabel(const std::string& name, const std::string& label) {
  unsigned char p[256];
  std_string_to_pstring(name, p);
  for (auto& item : items_)
    if (item && same_pstring(item->name, p)) {
      std_string_to_pstring(label, item->label);
      return;
    }
}

void CDropDownListControl::ReloadItems() {
  std::vector<WorkspaceOrderEntry> children;
  if (workspace_content_order(GetContentKind(), GetContentSubKey(), &children))
    order_items_by_workspace(
        items_, children, [](const CellInfo& item) { return item.Name(); },
        [](CellInfo& item, const std::string& label) { item.SetLabel(label); });
  item_count_ = uint32_t(items_.size());
  if (item_count_ != 0 && selection_ >= item_count_) selection_ = 0;
}

void CDropDownListControl::MakeCellPicture(CellInfo* item, int16_t, int16_t) {
  if (item == nullptr || item->icon == nullptr) return;
  if (item->view_picture != nullptr) bp::DisposeHandle(item->view_picture);
  item->view_picture = duplicate_pixel_block(item->icon);
}

void CDropDownListControl::DrawCell(bool selected, const QDRect& rect, QDPoint cell) {
  bp::WindowRef window = window_;
  const int32_t columns = std::max<int16_t>(data_bounds_.right, 1);
  const int64_t index = int64_t(cell.v) * columns + cell.h;
  if (index < 0 || index >= int64_t(item_count_) || size_t(index) >= items_.size() ||
      !items_[size_t(index)]) {
    fill_window_rect(window, rect, 0xFFFFFF);
    return;
  }
  const CellInfo& item = *items_[size_t(index)];
  const QDRect outer{rect.top, rect.left, int16_t(rect.bottom + 1), int16_t(rect.right + 1)};
  frame_window_rect(window, outer, selected ? theme_highlight_color() : kFrameGrey);
  const QDRect inner{int16_t(outer.top + 1), int16_t(outer.left + 1), int16_t(outer.bottom - 1),
                     int16_t(outer.right - 1)};
  if (selected && view_mode_ != kPictureView)
    fill_highlight_rect(window, inner, theme_highlight_color(), true);
  else
    fill_window_rect(window, inner, 0xFFFFFF);
  const QDRect content{int16_t(inner.top + 2), int16_t(inner.left + 2), int16_t(inner.bottom - 2),
                       int16_t(inner.right - 2)};
  const int16_t w = cell_size_.h, h = cell_size_.v;
  const QDRect square{content.top, content.left, content.bottom, int16_t(content.left + h - 5)};
  if (item.icon != nullptr)
    copy_pixel_handle(window, item.icon, pixel_handle_bounds(item.icon), square);
  if (view_mode_ == kListView) {
    unsigned char shown[256] = {0};
    if (item.label[0] != 0) {
      std::memcpy(shown, item.label, size_t(item.label[0]) + 1);
    } else {
      CStringSubstitution* strings = GetStringSubstitution();
      if (strings == nullptr || !strings->ResolvePString(item.name, shown))
        std::memcpy(shown, item.name, size_t(item.name[0]) + 1);
    }
    const QDRect text{content.top, int16_t(square.right + 3), content.bottom,
                      int16_t(square.right + w - h + 8 - label_right_inset_)};
    draw_theme_text_centered(window, shown, text, kThemeLabelFont, kJustifyLeft, uint32_t{0});
  }
}

void CDropDownListControl::DrawCellInWindow(bool selected, const QDRect& rect, QDPoint cell,
                                            bp::WindowRef window) {
  bp::WindowRef saved = window_;
  window_ = window;
  DrawCell(selected, rect, cell);
  window_ = saved;
}

void CDropDownListControl::DrawCellPicture(const QDRect& rect, QDPoint cell, bp::WindowRef window,
                                           char fit) {
  const int32_t columns = std::max<int16_t>(data_bounds_.right, 1);
  const int64_t index = int64_t(cell.v) * columns + cell.h;
  CellInfo* item = index >= 0 ? GetItem(uint32_t(index)) : nullptr;
  if (item == nullptr) return;
  if (item->view_picture == nullptr)
    MakeCellPicture(item, int16_t(rect.right - rect.left), int16_t(rect.bottom - rect.top));
  if (item->view_picture == nullptr) return;
  const QDRect source = pixel_handle_bounds(item->view_picture);
  int32_t width = source.right, height = source.bottom;
  if (fit == 1) {
    width *= 2;
    height *= 2;
  } else if (fit == 2) {
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
  }
  const int32_t left = rect.left + (rect.right - rect.left - width) / 2;
  const int32_t top = rect.top + (rect.bottom - rect.top - height) / 2;
  const QDRect clip{int16_t(rect.top + 2), int16_t(rect.left + 2), int16_t(rect.bottom - 2),
                    int16_t(rect.right - 2)};
  copy_pixel_handle(window, item->view_picture, source, bp::qd_rect(left, top, width, height),
                    &clip);
}

namespace {

struct CellPainting {
  CDropDownListControl* control;
};

void paint_cell(void* user, const bp::RegionRect& cell, int32_t row, int32_t column,
                bool selected) {
  auto* control = static_cast<CDropDownListControl*>(user);
  control->DrawCell(selected,
                    QDRect{bp::clamp_to_int16(cell.top), bp::clamp_to_int16(cell.left),
                           bp::clamp_to_int16(cell.bottom), bp::clamp_to_int16(cell.right)},
                    QDPoint{bp::clamp_to_int16(row), bp::clamp_to_int16(column)});
}

QDRect qd_of(const bp::RegionRect& r) {
  return QDRect{bp::clamp_to_int16(r.top), bp::clamp_to_int16(r.left), bp::clamp_to_int16(r.bottom),
                bp::clamp_to_int16(r.right)};
}

// The list's vertical scroll bar in the strip right of the list: a light
// track framed in grey, an arrow square at each end with its triangle
// (grey while every row shows), and the thumb standing for the rows shown.
void draw_list_scroll_bar(bp::WindowRef window, const bp::ListBox& list) {
  const bp::RegionRect bar = bp::list_scroll_bar(list);
  if (bar.bottom - bar.top < 2 * bp::kListScrollBarWidth) return;
  fill_window_rect(window, qd_of(bar), 0xE4E4E4);
  frame_window_rect(window, qd_of(bar), 0x8D8D8D);
  const bool scrolls = bp::list_last_top_row(list) > 0;
  const uint32_t ink = scrolls ? 0x303030 : 0xB0B0B0;
  const int32_t mid = (bar.left + bar.right) / 2, side = bp::kListScrollBarWidth;
  for (int end = 0; end < 2; ++end) {
    const bp::RegionRect box =
        end == 0 ? bp::RegionRect{bar.left, bar.top, bar.right, bar.top + side}
                 : bp::RegionRect{bar.left, bar.bottom - side, bar.right, bar.bottom};
    fill_window_rect(window, qd_of(box), 0xD4D8E8);
    frame_window_rect(window, qd_of(box), 0x8D8D8D);
    // Four rows, widest at the base: pointing up at the top, down below.
    for (int32_t row = 0; row < 4; ++row) {
      const int32_t v = end == 0 ? box.top + 5 + row : box.bottom - 6 - row;
      fill_window_rect(window, qd_of(bp::RegionRect{mid - row, v, mid + row + 1, v + 1}), ink);
    }
  }
  const bp::RegionRect thumb = bp::list_thumb(list);
  if (thumb.bottom > thumb.top) {
    fill_window_rect(window, qd_of(thumb), 0xF4F4F4);
    frame_window_rect(window, qd_of(thumb), 0x666666);
  }
}

}  // namespace

void CDropDownListControl::Draw(int) {
  if (window_ == nullptr || list_ == nullptr) return;
  if (window_->surface != nullptr)
    fill_window_rect(window_,
                     QDRect{0, 0, bp::clamp_to_int16(window_->surface->height()),
                            bp::clamp_to_int16(window_->surface->width())},
                     0xFFFFFF);
  bp::list_update_grid(*list_, &paint_cell, this);
  draw_list_scroll_bar(window_, *list_);
  DrawMenuButton(false);
  DrawGrowBox();
}

bool CDropDownListControl::TrackScrollBar(const bp::EventRecord& event) {
  if (list_ == nullptr) return false;
  const QDPoint at = LocalPoint(event);
  const bp::ListScrollPart part = bp::list_scroll_part(*list_, at.h, at.v);
  if (part == bp::ListScrollPart::kNone) return false;
  const int32_t page = std::max(bp::list_visible_rows(*list_), 1);
  int32_t step = 0;
  switch (part) {
    case bp::ListScrollPart::kUpArrow:
      step = -1;
      break;
    case bp::ListScrollPart::kDownArrow:
      step = 1;
      break;
    case bp::ListScrollPart::kPageUp:
      step = -page;
      break;
    case bp::ListScrollPart::kPageDown:
      step = page;
      break;
    case bp::ListScrollPart::kThumb: {
      // The thumb follows the mouse, held where it was gripped, until the
      // button goes up.
      const int32_t grip = at.v - bp::list_thumb(*list_).top;
      int32_t h = event.h, v = event.v;
      for (;;) {
        const int16_t how = bp::TrackMouseLocation(&h, &v, nullptr);
        if (list_ == nullptr) return true;
        int32_t local_h = h, local_v = v;
        if (window_ != nullptr) bp::GlobalToLocal(window_, &local_h, &local_v);
        if (bp::list_scroll_to(*list_, bp::list_top_row_for_thumb(*list_, local_v - grip))) Draw(0);
        if (how == bp::kMouseTrackReleased) return true;
      }
    }
    case bp::ListScrollPart::kNone:
      break;
  }
  if (bp::list_scroll_to(*list_, list_->top_row + step)) Draw(0);
  return true;
}

namespace {

// The flat theme's small bevel button: face, light top-left, dark
// bottom-right; pressed or on darkens the face, unavailable lightens it.
void draw_bevel_button(bp::WindowRef window, const QDRect& r, bool pressed, bool unavailable) {
  const uint32_t face = unavailable ? 0xEEEEEE : pressed ? 0xB8BCCC : 0xD4D8E8;
  fill_window_rect(window, r, face);
  frame_window_rect(window, r, 0x8D8D8D);
}

}  // namespace

void CDropDownListControl::DrawMenuButton(bool pressed) {
  if (window_ == nullptr) return;
  const QDRect& r = menu_button_rect_;
  draw_bevel_button(window_, r, pressed, false);
  int16_t top = int16_t(r.top + 3), bottom = int16_t(r.bottom - 3);
  for (int16_t left = int16_t(r.left + 4); top < bottom; ++left, ++top, --bottom)
    fill_window_rect(window_, QDRect{top, left, bottom, int16_t(left + 1)}, 0x000000);
}

void CDropDownListControl::DrawGrowBox() {
  if (window_ == nullptr || window_->surface == nullptr) return;
  bp::Surface* s = window_->surface;
  const int32_t right = s->width(), bottom = s->height();
  const auto line = [s](int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t rgb) {
    bp::for_each_line_pixel(x0, y0, x1, y1, [s, rgb](int32_t x, int32_t y) {
      const uint32_t p = rgb;
      s->Blit(&p, 4, x, y, 1, 1);
    });
  };
  for (int32_t k = 0; k <= 8; k += 4) {
    line(right - 3, bottom - 12 + k, right - 12 + k, bottom - 3, 0x8D8D8D);
    line(right - 3, bottom - 13 + k, right - 13 + k, bottom - 3, 0xE5E5E5);
    line(right - 2, bottom - 12 + k, right - 12 + k, bottom - 2, 0xE5E5E5);
  }
}

void CDropDownListControl::DrawIn(const bp::WindowRef* palette, const QDRect& rect) {
  if (palette != nullptr) DrawControl(*palette, rect, false);
}

void CDropDownListControl::DrawControl(bp::WindowRef window, const QDRect& rect, bool swatch) {
  if (!swatch) {
    host_window_ = window;
    bounds_ = rect;
    DrawClosed();
    return;
  }
  if (bp::Handle picture = GetItemData(int32_t(selection_)); picture != nullptr)
    copy_pixel_handle(window, picture, pixel_handle_bounds(picture), rect);
  frame_window_rect(window, rect, 0x000000);
  const QDRect in{int16_t(rect.top + 1), int16_t(rect.left + 1), int16_t(rect.bottom - 1),
                  int16_t(rect.right - 1)};
  fill_window_rect(window, QDRect{in.top, in.left, int16_t(in.top + 1), in.right}, 0xFFFFFF);
  fill_window_rect(window, QDRect{in.top, in.left, in.bottom, int16_t(in.left + 1)}, 0xFFFFFF);
  fill_window_rect(window, QDRect{int16_t(in.bottom - 1), in.left, in.bottom, in.right},
                   kFrameGrey);
  fill_window_rect(window, QDRect{in.top, int16_t(in.right - 1), in.bottom, in.right}, kFrameGrey);
  // The corner triangle: four rows, each one pixel longer, white-edged.
  for (int16_t step = 0; step < 4; ++step) {
    const auto y = int16_t(in.bottom - 2 - 3 + step);
    fill_window_rect(window,
                     QDRect{y, int16_t(in.right - 2 - step), int16_t(y + 1), int16_t(in.right - 1)},
                     0x000000);
    fill_window_rect(
        window,
        QDRect{y, int16_t(in.right - 3 - step), int16_t(y + 1), int16_t(in.right - 2 - step)},
        0xFFFFFF);
  }
}

void CDropDownListControl::DrawClosed() {
  bp::WindowRef w = host_window_;
  const QDRect& b = bounds_;
  const auto side = int16_t(b.bottom - b.top);
  const QDRect square{b.top, b.left, b.bottom, int16_t(b.left + side)};
  fill_window_rect(w, square, 0xFFFFFF);
  if (item_count_ > 0)
    if (bp::Handle picture = GetItemData(int32_t(selection_)); picture != nullptr)
      copy_pixel_handle(w, picture, pixel_handle_bounds(picture), square);
  frame_window_rect(w, square, kFrameGrey);
  const QDRect button{b.top, square.right, b.bottom, b.right};
  draw_bevel_button(w, button, open_, disabled_);
  int16_t left = int16_t(button.left + 2), right = int16_t(button.right - 2);
  for (auto y = int16_t(button.bottom - 5); left < right; ++y, ++left, --right)
    fill_window_rect(w, QDRect{y, left, int16_t(y + 1), right}, kFrameGrey);
}

}  // namespace palettes
