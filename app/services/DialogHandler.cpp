#include "app/services/DialogHandler.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/services/CursorManager.h"
#include "app/services/DialogPopup.h"
#include "app/services/FileDialogHelpers.h"
#include "app/services/InterfaceState.h"
#include "app/services/LegacyPort.h"
#include "app/services/NumberFormat.h"
#include "app/services/ServiceSeams.h"
#include "platform/os/clock.h"

namespace dialog_handler_detail {
namespace {

constexpr char kReturn = 13;
constexpr char kEnter = 3;
constexpr char kEscape = 27;
constexpr char kDelete = 127;
constexpr uint32_t kLoopSleepTicks = 6;
// HideItem moves an item this far right; anything at kHiddenItemOffset or
// beyond counts as hidden.
constexpr int16_t kHideShift = 16384;
// Percent mode holds below this maximum (16.16).
constexpr int32_t kPercentBelow = 10 << 16;

int32_t to_fixed(double v) {
  return int32_t(v * 65536.0 + 0.5);
}

bool hidden(const LegacyDialogItem& i) {
  return i.rect.left >= kHiddenItemOffset;
}

void disable_menu_bars(bool off) {
  if (auto* disable = services_menu_services().disable_menus) disable(off);
}

int32_t label_width(const std::string& label) {
  unsigned char p[256];
  const size_t n = std::min<size_t>(label.size(), 255);
  p[0] = uint8_t(n);
  std::memcpy(p + 1, label.data(), n);
  return interface_text_width(p);
}

bool blank(char c) {
  return c == ' ' || c == '\t';
}

// The live handlers: the user-item procedure finds its handler here rather
// than trusting the window's reference constant, which holds the pop-up
// chain while the handler lends it.
std::vector<CDialogHandler*>& live_handlers() {
  static std::vector<CDialogHandler*> list;
  return list;
}

}  // namespace
}  // namespace dialog_handler_detail

namespace dhd = dialog_handler_detail;

CDialogHandler::CDialogHandler(int32_t dialog_id, std::unique_ptr<LegacyDialog> dialog,
                               bw::platform::WindowRef extra_window, const QDPoint* position)
    : extra_window_(extra_window), dialog_id_(dialog_id) {
  dhd::live_handlers().push_back(this);
  if (dialog == nullptr || dialog->window == nullptr) return;
  dialog_ = std::move(dialog);
  if (position != nullptr) move_dialog_on_screen(dialog_.get(), position->h, position->v);
  clear_dialog_refcon(dialog_.get());
  saved_refcon_ = 0;
  refcon_saved_ = true;
  bw::platform::SetWRefCon(dialog_->window, uintptr_t(this));
}

CDialogHandler::~CDialogHandler() {
  std::erase(dhd::live_handlers(), this);
  if (dialog_ == nullptr) return;
  if (refcon_saved_) {
    LendRefCon();
    dispose_dialog_popups(dialog_.get());
  }
  bw::platform::DisposeWindow(dialog_->window);
}

void CDialogHandler::TakeRefCon() {
  if (dialog_ == nullptr) return;
  const uintptr_t now = bw::platform::GetWRefCon(dialog_->window);
  if (now == uintptr_t(this)) return;
  saved_refcon_ = now;
  refcon_saved_ = true;
  bw::platform::SetWRefCon(dialog_->window, uintptr_t(this));
}

void CDialogHandler::LendRefCon() {
  if (dialog_ == nullptr) return;
  if (bw::platform::GetWRefCon(dialog_->window) == uintptr_t(this))
    bw::platform::SetWRefCon(dialog_->window, saved_refcon_);
}

bool CDialogHandler::RunModal(bool keep_menus) {
  if (dialog_ == nullptr) return false;
  namespace bp = bw::platform;
  SetCursorById(kArrowCursorId, false, nullptr);
  bp::ShowWindow(dialog_->window);
  if (!keep_menus) dhd::disable_menu_bars(true);
  int16_t code = 0;
  bool result = false;
  for (;;) {
    bp::EventRecord e;
    modal_wait_next_event(0xFFFF, &e, dhd::kLoopSleepTicks);
    code = RouteEvent(e, code);
    if (code == 1) {
      if (ok_enabled_ && Accept()) {
        result = true;
        break;
      }
      code = 0;
    } else if (code == 2) {
      Cancel();
      break;
    }
  }
  if (!keep_menus) dhd::disable_menu_bars(false);
  return result;
}

int16_t CDialogHandler::RouteEvent(const bw::platform::EventRecord& e, int16_t code) {
  namespace bp = bw::platform;
  bool in_dialog = true;
  bp::WindowRef under = nullptr;
  if (e.what == bp::kNullEvent || e.what == bp::kMouseDownEvent || e.what == bp::kMouseUpEvent) {
    bp::FindWindow(e.h, e.v, &under);
    in_dialog = under == dialog_->window;
  }
  if (e.what == bp::kNullEvent) Idle(e);
  if (e.what == bp::kUpdateEvent) {
    Update();
    if (extra_window_ != nullptr && e.message == uintptr_t(extra_window_)) in_dialog = false;
  }
  if (in_dialog) {
    if (e.what == bp::kOSEvent) return HandleEvent(e);
    if (e.what == bp::kKeyDownEvent || e.what == bp::kAutoKeyEvent) {
      const char c = char(e.message & 0xFF);
      if (FilterKey(c, e)) return code;
      if (c == dhd::kReturn && return_accepts_) return 1;
      if (c == dhd::kEnter) return 1;
      if (c == dhd::kEscape) return 2;
      if (c == dhd::kDelete) return code;
    }
    if (e.what == bp::kNullEvent) SetCursorById(kArrowCursorId, false, nullptr);
    int16_t hit = 0;
    if (modeless_dialog_event(e, dialog_.get(), &hit)) {
      if (hit == 1 || hit == 2) return hit;
      if (hit > 0) return ItemHit(hit, e);
      return code;
    }
    if (e.what == bp::kNullEvent || e.what == bp::kUpdateEvent) return code;
  }
  const bool over_extra = extra_window_ != nullptr && under == extra_window_ &&
                          bp::window_part_at(extra_window_, e.h, e.v) == bp::kInContent;
  if (e.what == bp::kNullEvent) {
    if (over_extra) {
      int32_t h = e.h;
      int32_t v = e.v;
      bp::GlobalToLocal(extra_window_, &h, &v);
      HoverExtraWindow(e, QDPoint{bp::clamp_to_int16(v), bp::clamp_to_int16(h)});
    } else {
      SetCursorById(kArrowCursorId, false, nullptr);
    }
    return code;
  }
  if (e.what == bp::kMouseDownEvent && over_extra) {
    int32_t h = e.h;
    int32_t v = e.v;
    bp::GlobalToLocal(extra_window_, &h, &v);
    ClickExtraWindow(e, QDPoint{bp::clamp_to_int16(v), bp::clamp_to_int16(h)});
    return code;
  }
  return HandleEvent(e);
}

void CDialogHandler::Update() {
  if (dialog_ == nullptr || dialog_->port == nullptr) return;
  for (const BoundItem& b : bound_) {
    if (b.kind != BoundKind::kGroupBox) continue;
    const LegacyDialogItem* i = find_dialog_item(*dialog_, int16_t(b.item));
    if (i == nullptr || dhd::hidden(*i)) continue;
    port_frame_rect(*dialog_->port, i->rect, 0x808080);
    if (b.text.empty()) continue;
    unsigned char title[256];
    const size_t n = std::min<size_t>(b.text.size(), 255);
    title[0] = uint8_t(n);
    std::memcpy(title + 1, b.text.data(), n);
    port_draw_text(*dialog_->port, int16_t(i->rect.left + 8), int16_t(i->rect.top + 4), title, 0);
  }
}

void CDialogHandler::RefreshItem(int16_t item) {
  if (dialog_ == nullptr || dialog_->port == nullptr) return;
  const BoundItem* b = FindEntry(item);
  const LegacyDialogItem* i = find_dialog_item(*dialog_, item);
  if (b == nullptr || i == nullptr || dhd::hidden(*i)) return;
  if (b->kind == BoundKind::kPictureRadio) {
    const auto* group = static_cast<const RadioGroup*>(b->data);
    const bool selected = group != nullptr && group->current == item;
    // The 2-pixel frame shows the selection; the picture inside is the
    // item's own drawing.
    const uint32_t rgb = selected ? 0xFF0000 : 0xFFFFFF;
    QDRect r = i->rect;
    port_frame_rect(*dialog_->port, r, rgb);
    r = QDRect{int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.bottom - 1),
               int16_t(r.right - 1)};
    port_frame_rect(*dialog_->port, r, rgb);
  }
}

int16_t CDialogHandler::ItemHit(int16_t item, const bw::platform::EventRecord& event) {
  if (last_hit_item_ >= 0 && last_hit_item_ != item) {
    const BoundItem* last = FindEntry(int16_t(last_hit_item_));
    if (last != nullptr && last->kind == BoundKind::kNumberField)
      CommitNumberField(int16_t(last_hit_item_), true);
  }
  last_hit_item_ = item;
  BoundItem* b = entry(item);
  if (b == nullptr) return 0;
  auto* group = static_cast<RadioGroup*>(b->data);
  switch (b->kind) {
    case BoundKind::kPictureRadio:
      if (IsDoubleClick(item)) {
        Notify(kNotifyDoubleClick, item, group);
      } else if (group != nullptr) {
        SelectRadio(group, item);
      }
      break;
    case BoundKind::kControlRadio:
      if (group != nullptr) SelectRadio(group, item);
      break;
    case BoundKind::kNumberField:
      if (event.what == bw::platform::kKeyDownEvent) CommitNumberField(item, false);
      break;
    case BoundKind::kTabStrip: {
      int32_t h = event.h;
      int32_t v = event.v;
      if (dialog_->window != nullptr) bw::platform::GlobalToLocal(dialog_->window, &h, &v);
      ClickTabStrip(static_cast<TabStrip*>(b->data),
                    QDPoint{bw::platform::clamp_to_int16(v), bw::platform::clamp_to_int16(h)});
      break;
    }
    case BoundKind::kSlider:
    case BoundKind::kNamed:
    case BoundKind::kGroupBox:
      break;
  }
  return 0;
}

// ---- item operations

void CDialogHandler::SetTitle(const std::string& title) {
  if (dialog_ != nullptr) dialog_->window->title = title;
}

bool CDialogHandler::GetItemInt(int16_t item, int32_t* value) const {
  *value = 0;
  const std::string text = GetItemText(item);
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  while (end != nullptr && dhd::blank(*end)) ++end;
  if (end == text.c_str() || *end != '\0' || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX)
    return false;
  *value = int32_t(parsed);
  return true;
}

void CDialogHandler::SetItemLong(int16_t item, int32_t value) {
  SetItemText(item, std::to_string(value));
}

void CDialogHandler::SelectItemText(int16_t item) {
  if (dialog_ == nullptr || find_dialog_item(*dialog_, item) == nullptr) return;
  dialog_->text_edit.item = item;
  dialog_->text_edit.selection_start = 0;
  dialog_->text_edit.selection_end =
      std::min<int32_t>(30000, int32_t(find_dialog_item(*dialog_, item)->text.size()));
}

void CDialogHandler::EnableItem(int16_t item) {
  if (LegacyDialogItem* i = dialog_ ? find_dialog_item(*dialog_, item) : nullptr) i->enabled = true;
}

void CDialogHandler::DisableItem(int16_t item) {
  if (LegacyDialogItem* i = dialog_ ? find_dialog_item(*dialog_, item) : nullptr)
    i->enabled = false;
}

void CDialogHandler::EnableOK() {
  if (ok_enabled_) return;
  ok_enabled_ = true;
  if (LegacyDialogItem* i = dialog_ ? find_dialog_item(*dialog_, 1) : nullptr) i->hilite = 0;
}

void CDialogHandler::DisableOK() {
  if (!ok_enabled_) return;
  ok_enabled_ = false;
  if (LegacyDialogItem* i = dialog_ ? find_dialog_item(*dialog_, 1) : nullptr)
    i->hilite = kInactiveHilite;
}

void CDialogHandler::ShowItem(int16_t item) {
  LegacyDialogItem* i = dialog_ ? find_dialog_item(*dialog_, item) : nullptr;
  if (i == nullptr || !dhd::hidden(*i)) return;
  i->rect.left = int16_t(i->rect.left - dhd::kHideShift);
  i->rect.right = int16_t(i->rect.right - dhd::kHideShift);
}

void CDialogHandler::HideItem(int16_t item) {
  LegacyDialogItem* i = dialog_ ? find_dialog_item(*dialog_, item) : nullptr;
  if (i == nullptr || dhd::hidden(*i)) return;
  i->rect.left = int16_t(i->rect.left + dhd::kHideShift);
  i->rect.right = int16_t(i->rect.right + dhd::kHideShift);
}

void CDialogHandler::InvalItem(int16_t item) {
  const LegacyDialogItem* i = dialog_ ? find_dialog_item(*dialog_, item) : nullptr;
  if (i != nullptr && dialog_->port != nullptr) port_invalidate(*dialog_->port, i->rect);
}

std::string CDialogHandler::GetItemText(int16_t item) const {
  const LegacyDialogItem* i = dialog_ ? find_dialog_item(*dialog_, item) : nullptr;
  return i != nullptr ? i->text : std::string();
}

void CDialogHandler::SetItemText(int16_t item, const std::string& text) {
  if (LegacyDialogItem* i = dialog_ ? find_dialog_item(*dialog_, item) : nullptr) i->text = text;
}

void CDialogHandler::OffsetItem(int16_t item, int16_t dv, int16_t dh_) {
  LegacyDialogItem* i = dialog_ ? find_dialog_item(*dialog_, item) : nullptr;
  if (i == nullptr) return;
  i->rect = QDRect{int16_t(i->rect.top + dv), int16_t(i->rect.left + dh_),
                   int16_t(i->rect.bottom + dv), int16_t(i->rect.right + dh_)};
}

// ---- bound items

BoundItem* CDialogHandler::entry(int16_t item) {
  for (BoundItem& b : bound_)
    if (b.item == item) return &b;
  return nullptr;
}

const BoundItem* CDialogHandler::FindEntry(int16_t item) const {
  for (const BoundItem& b : bound_)
    if (b.item == item) return &b;
  return nullptr;
}

void CDialogHandler::AddPictureButton(int16_t item, int16_t picture_id) {
  bound_.push_back({item, BoundKind::kPictureRadio, picture_id, {}, nullptr});
  if (LegacyDialogItem* i = dialog_ ? find_dialog_item(*dialog_, item) : nullptr) {
    i->kind = LegacyItemKind::kUserItem;
    i->user_proc = &dialog_user_item_draw;
  }
}

void CDialogHandler::AddRadioControl(int16_t item) {
  bound_.push_back({item, BoundKind::kControlRadio, 0, {}, nullptr});
}

void CDialogHandler::SetEntryData(int16_t item, void* data) {
  if (BoundItem* b = entry(item)) b->data = data;
}

void CDialogHandler::AddNamedItem(int16_t item, const char* text) {
  bound_.push_back({item, BoundKind::kNamed, 0, text != nullptr ? text : "", nullptr});
}

void CDialogHandler::AddGroupBox(int16_t item) {
  bound_.push_back({item, BoundKind::kGroupBox, 0, GetItemText(int16_t(item + 1)), nullptr});
  // The title item is drawn by the box: moved out of view.
  if (LegacyDialogItem* t = dialog_ ? find_dialog_item(*dialog_, int16_t(item + 1)) : nullptr) {
    t->rect.top = int16_t(t->rect.top - 3);
    t->rect.top = int16_t(t->rect.top + 2000);
    t->rect.bottom = int16_t(t->rect.bottom + 2000);
  }
}

// The slider half of a pair is not drawn by this area (the sliders live
// above it), so the number field is bound alone, with the range the slider
// would carry.
void CDialogHandler::AddNumberField(int16_t number_item, NumberPair* pair, double minimum,
                                    double maximum) {
  pair->number_item = number_item;
  pair->minimum = dhd::to_fixed(minimum);
  pair->maximum = dhd::to_fixed(maximum);
  bound_.push_back({number_item, BoundKind::kNumberField, 0, {}, pair});
  FormatNumberField(number_item);
}

bool CDialogHandler::IsDoubleClick(int16_t item) {
  const uint32_t now = bw::platform::TickCount();
  if (last_clicked_item_ == item && now - last_click_time_ < bw::platform::GetDblTime()) {
    last_clicked_item_ = -1;
    return true;
  }
  last_clicked_item_ = item;
  last_click_time_ = now;
  return false;
}

bool CDialogHandler::SelectRadio(RadioGroup* group, int16_t item) {
  if (group->current == item) return false;
  const int32_t old = group->current;
  group->current = item;
  for (const int32_t member : {old, int32_t(item)}) {
    if (member < 0) continue;
    const BoundItem* b = FindEntry(int16_t(member));
    LegacyDialogItem* i = dialog_ ? find_dialog_item(*dialog_, int16_t(member)) : nullptr;
    if (b != nullptr && b->kind == BoundKind::kControlRadio && i != nullptr)
      i->control_value = member == item ? 1 : 0;
    RefreshItem(int16_t(member));
  }
  Notify(kNotifyRadioChanged, item, group);
  return true;
}

bool CDialogHandler::IsPercentField(int16_t item) const {
  const BoundItem* b = FindEntry(item);
  if (b == nullptr || b->kind != BoundKind::kNumberField || b->data == nullptr) return false;
  return static_cast<const NumberPair*>(b->data)->maximum < dhd::kPercentBelow;
}

void CDialogHandler::FormatNumberField(int16_t item) {
  const BoundItem* b = FindEntry(item);
  if (b == nullptr || b->kind != BoundKind::kNumberField || b->data == nullptr) return;
  double v = double(static_cast<const NumberPair*>(b->data)->value) / 65536.0;
  if (IsPercentField(item)) v *= 100.0;
  char text[64];
  std::snprintf(text, sizeof text, "%4.1f", v);
  localize_decimal_point(text);
  SetItemText(item, text);
}

bool CDialogHandler::ParseNumberField(int16_t item, float* value) const {
  *value = 0.0f;
  const std::string text = GetItemText(item);
  const char separator = decimal_separator();
  size_t at = 0;
  while (at < text.size() && dhd::blank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && text[at] == '-') {
    negative = true;
    ++at;
  }
  double whole = 0.0;
  double fraction = 0.0;
  double scale = 1.0;
  bool digits = false;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c >= '0' && c <= '9') {
      if (point) {
        scale /= 10.0;
        fraction += (c - '0') * scale;
      } else {
        whole = whole * 10.0 + (c - '0');
      }
      digits = true;
    } else if ((c == '.' || c == separator) && !point) {
      // A separator before any digit is not a number.
      if (!digits) return false;
      point = true;
    } else {
      break;
    }
  }
  while (at < text.size() && dhd::blank(text[at])) ++at;
  if (!digits || at != text.size()) return false;
  double v = whole + fraction;
  if (negative) v = -v;
  if (IsPercentField(item)) v /= 100.0;
  *value = float(v);
  return true;
}

void CDialogHandler::CommitNumberField(int16_t item, bool reformat) {
  const BoundItem* b = FindEntry(item);
  if (b == nullptr || b->kind != BoundKind::kNumberField || b->data == nullptr) return;
  auto* pair = static_cast<NumberPair*>(b->data);
  float v = 0.0f;
  const bool valid = ParseNumberField(item, &v);
  v = std::clamp(v, float(pair->minimum / 65536.0), float(pair->maximum / 65536.0));
  const int16_t slot = int16_t(pair->slider_item >= 0 ? pair->slider_item : item);
  if (valid && v != GetValue(slot)) {
    SetValue(slot, v);
    pair->value = dhd::to_fixed(double(GetValue(slot)));
  }
  if (reformat) FormatNumberField(item);
}

// ---- tab strips

void CDialogHandler::InitTabStrip(TabStrip* strip) {
  strip->owner = this;
  strip->tabs.clear();
  strip->current = -1;
}

void CDialogHandler::AddTab(TabStrip* strip, int16_t first, int16_t last) {
  TabRecord tab;
  tab.first = first;
  tab.last = last;
  tab.label = GetItemText(int16_t(last + 1));
  tab.label_width = dhd::label_width(tab.label);
  strip->tabs.push_back(tab);
  if (FindEntry(last) == nullptr) {
    bound_.push_back({last, BoundKind::kTabStrip, 0, {}, strip});
    if (LegacyDialogItem* i = dialog_ ? find_dialog_item(*dialog_, last) : nullptr) {
      i->kind = LegacyItemKind::kUserItem;
      i->user_proc = &dialog_user_item_draw;
    }
  }
  const LegacyDialogItem* strip_item = dialog_ ? find_dialog_item(*dialog_, last) : nullptr;
  if (strip->tabs.size() == 1) {
    strip->current = last;
    if (strip_item != nullptr) strip->origin = QDPoint{strip_item->rect.top, strip_item->rect.left};
    ShowItemRange(first, last);
  } else if (strip_item != nullptr) {
    const int16_t dv = int16_t(strip->origin.v - strip_item->rect.top);
    const int16_t dh_ = int16_t(strip->origin.h - strip_item->rect.left);
    for (int16_t n = first; n <= last; ++n) OffsetItem(n, dv, dh_);
    HideItemRange(first, last);
  }
  HideItem(int16_t(last + 1));
  LayoutTabs(strip);
}

void CDialogHandler::LayoutTabs(TabStrip* strip) {
  const LegacyDialogItem* item = dialog_ && strip->current >= 0
                                     ? find_dialog_item(*dialog_, int16_t(strip->current))
                                     : nullptr;
  const int32_t strip_width = item != nullptr ? int32_t(item->rect.right) - item->rect.left : 0;
  const int32_t n = int32_t(strip->tabs.size());
  if (n == 0) return;
  int32_t fixed = strip->current_left_width + strip->current_right_width +
                  (n - 1) * (strip->other_left_width + strip->other_right_width);
  for (const TabRecord& t : strip->tabs) fixed += t.label_width;
  int32_t spare = strip_width - fixed;
  int32_t left = 0;
  int32_t remaining = n;
  for (TabRecord& t : strip->tabs) {
    const int32_t e = spare / remaining;
    const bool current = t.last == strip->current;
    t.width = t.label_width + e +
              (current ? strip->current_left_width + strip->current_right_width
                       : strip->other_left_width + strip->other_right_width);
    t.left = left;
    left += t.width;
    spare -= e;
    --remaining;
  }
}

void CDialogHandler::ClickTabStrip(TabStrip* strip, QDPoint local) {
  if (local.v - strip->origin.v > strip->tab_height) return;
  const int32_t h = local.h - strip->origin.h;
  for (const TabRecord& t : strip->tabs) {
    if (t.left + t.width > h) {
      SelectTab(strip, t.last);
      return;
    }
  }
}

bool CDialogHandler::SelectTab(TabStrip* strip, int32_t id) {
  if (strip->current == id) return false;
  const TabRecord* old_tab = nullptr;
  const TabRecord* new_tab = nullptr;
  for (const TabRecord& t : strip->tabs) {
    if (t.last == strip->current) old_tab = &t;
    if (t.last == id) new_tab = &t;
  }
  if (new_tab == nullptr) return false;
  strip->current = id;
  LayoutTabs(strip);
  if (old_tab != nullptr) HideItemRange(old_tab->first, old_tab->last);
  ShowItemRange(new_tab->first, new_tab->last);
  RefreshItem(new_tab->last);
  Notify(kNotifyTabChanged, int16_t(id), strip);
  return true;
}

void CDialogHandler::HideItemRange(int16_t first, int16_t last) {
  for (int16_t n = first; n <= last; ++n) HideItem(n);
}

void CDialogHandler::ShowItemRange(int16_t first, int16_t last) {
  for (int16_t n = first; n <= last; ++n) ShowItem(n);
}

void dialog_user_item_draw(LegacyDialog* dialog, int16_t item) {
  if (dialog == nullptr || dialog->window == nullptr) return;
  const LegacyDialogItem* i = find_dialog_item(*dialog, item);
  if (i == nullptr || dhd::hidden(*i)) return;
  for (CDialogHandler* h : dhd::live_handlers()) {
    if (h->dialog() == dialog) {
      h->RefreshItem(item);
      return;
    }
  }
}
