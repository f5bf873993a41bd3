#include "app/brushcreator/BLControls.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/services/StringTables.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/memory.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "platform/toolbox/window_content.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace pf = bw::platform;

namespace bl_controls_detail {

constexpr uint32_t kPiktType = 0x50494B54;       // 'PIKT'
constexpr uint32_t kColorIconType = 0x6369636E;  // 'cicn'

int32_t label_width(const unsigned char* text, int32_t* height = nullptr) {
  if (text == nullptr || text[0] == 0) return 0;
  int32_t w = 0, h = 0;
  if (pf::GetThemeTextDimensions(pascal_to_wide_string(text), kThemeLabelFontSize, &w, &h) !=
      pf::kNoErr)
    return 0;
  if (height != nullptr) *height = h;
  return w;
}

// The label drawing of the labels and the slider's texts: cut at the end
// to the rectangle's width, centred vertically when lower than it.
void draw_label(BLPort* port, const unsigned char* text, const QDRect& r, uint32_t rgb) {
  if (port == nullptr || text == nullptr || text[0] == 0) return;
  int32_t h = 0;
  label_width(text, &h);
  const int32_t room = int32_t(r.right) - r.left;
  const int32_t tall = int32_t(r.bottom) - r.top;
  const int32_t top = r.top + (h < tall ? (tall - h) / 2 : 0);
  port->DrawText(pascal_to_wide_string(text), kThemeLabelFontSize, r.left, top, room, rgb);
}

void offset_rect(QDRect& r, int16_t dh, int16_t dv) {
  r.left = int16_t(r.left + dh);
  r.right = int16_t(r.right + dh);
  r.top = int16_t(r.top + dv);
  r.bottom = int16_t(r.bottom + dv);
}

void grow_rect(QDRect& r, int16_t dw, int16_t dh) {
  r.right = int16_t(r.right + dw);
  r.bottom = int16_t(r.bottom + dh);
}

int32_t be16(const uint8_t* p) {
  return int16_t(uint16_t(p[0] << 8 | p[1]));
}

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

int64_t floor_div(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace bl_controls_detail

namespace bcd = bl_controls_detail;

void copy_pstring(unsigned char out[256], const unsigned char* text) {
  out[0] = 0;
  if (text != nullptr) std::memcpy(out, text, size_t(text[0]) + 1);
}

// ---- BLControl ----------------------------------------------------------------

BLControl::BLControl(const QDRect& frame) : BLView(frame) {}

BLControl::~BLControl() {
  // The window may have gone first, and its controls with it.
  if (control_ != nullptr && pf::IsValidControlHandle(control_)) pf::DisposeControl(control_);
}

void BLControl::MakeControl(const unsigned char* title, int16_t value, int16_t minimum,
                            int16_t maximum, int16_t proc_id) {
  pf::WindowRef window = GetMacWindow();
  if (window == nullptr || control_ != nullptr) return;
  control_ =
      pf::NewControl(window, &Frame(), title, IsVisible(), value, minimum, maximum, proc_id, 0);
}

void BLControl::CalcDrawRegion(pf::Region& region) {
  if (control_ == nullptr ||
      pf::GetControlRegion(control_, pf::kControlStructureMetaPart, &region) != pf::kNoErr)
    region.set_empty();
}

void BLControl::DrawSelf() {
  if (control_ == nullptr) return;
  if (BLPort* port = GetPort()) port->DrawControl(control_);
}

bool BLControl::ClickSelf(const pf::EventRecord& event) {
  if (control_ == nullptr) return false;
  const int16_t part =
      pf::HandleControlClick(control_, bl_event_point(event), event.modifiers, nullptr);
  if (part != pf::kControlNoPart) BroadcastValueMessage(static_cast<BLControl*>(this));
  return true;
}

void BLControl::MoveBySelf(int16_t dh, int16_t dv) {
  BLView::MoveBySelf(dh, dv);
  if (control_ != nullptr) pf::MoveControl(control_, Frame().left, Frame().top);
}

void BLControl::ResizeBySelf(int16_t dw, int16_t dh) {
  BLView::ResizeBySelf(dw, dh);
  if (control_ != nullptr)
    pf::SizeControl(control_, int16_t(Frame().right - Frame().left),
                    int16_t(Frame().bottom - Frame().top));
}

void BLControl::VisibilityChanged(bool visible) {
  if (control_ != nullptr) pf::SetControlVisibility(control_, visible, false);
}

// ---- The toolbox controls -------------------------------------------------------

BLBevelButton::BLBevelButton(const QDRect& frame, const unsigned char* title, int32_t icon_id)
    : BLControl(frame), icon_id_(icon_id) {
  copy_pstring(title_, title);
}

void BLBevelButton::AttachedToSuperView() {
  MakeControl(title_, 0, icon_id_ != 0 ? pf::kControlContentCIconRes : 0,
              pf::clamp_to_int16(icon_id_), pf::kControlBevelButtonNormalBevelProc);
  pf::ControlRef control = GetControl();
  if (control == nullptr || icon_id_ == 0 || icon_ != nullptr) return;
  pf::Handle resource = GetResource(bcd::kColorIconType, pf::clamp_to_int16(icon_id_));
  if (resource == nullptr) return;
  if (*resource != nullptr) {
    pf::cg::ArgbImage icon = pf::cg::DecodeColorIconBytes(
        reinterpret_cast<const uint8_t*>(*resource), size_t(pf::GetHandleSize(resource)));
    if (!icon.IsEmpty()) icon_ = std::make_unique<pf::cg::ArgbImage>(std::move(icon));
  }
  ReleaseResource(resource);
  if (icon_ == nullptr) return;
  pf::ControlButtonContentInfo content = control->content;
  content.image = icon_.get();
  pf::SetBevelButtonContentInfo(control, &content);
}

BLSeparator::BLSeparator(const QDRect& frame) : BLControl(frame) {}

void BLSeparator::AttachedToSuperView() {
  MakeControl(nullptr, 0, 0, 0, pf::kControlSeparatorLineProc);
}

BLPushButton::BLPushButton(const QDRect& frame, const unsigned char* title) : BLControl(frame) {
  copy_pstring(title_, title);
}

void BLPushButton::AttachedToSuperView() {
  MakeControl(title_, 0, 0, 0, pf::kControlPushButtonProc);
}

BLTabControl::BLTabControl(const QDRect& frame) : BLControl(frame) {}

void BLTabControl::AttachedToSuperView() {
  MakeControl(nullptr, 0, 0, 0, pf::kControlTabSmallProc);
}

void BLTabControl::AddTab(const unsigned char* title, BLView* page) {
  pf::ControlRef control = GetControl();
  if (control == nullptr || page == nullptr) return;
  const int32_t n = pf::GetControl32BitMaximum(control) + 1;
  pf::SetControl32BitMaximum(control, n);
  pf::ControlTabInfoRec info;
  copy_pstring(info.name, title);
  pf::SetControlData(control, int16_t(n), pf::kControlTabInfoTag, sizeof info, &info);
  if (n != current_ + 1) page->SetVisible(false);
  AddSubview(page);
  Refresh();
}

void BLTabControl::SelectTab(int32_t index) {
  pf::ControlRef control = GetControl();
  if (control == nullptr || index == current_ || index < 0 || index >= int32_t(Subviews().size()))
    return;
  pf::SetControlValue(control, int16_t(index + 1));
  if (current_ >= 0 && current_ < int32_t(Subviews().size()))
    Subviews()[size_t(current_)]->SetVisible(false);
  current_ = index;
  Subviews()[size_t(index)]->SetVisible(true);
  // The strip too: its highlight follows the page shown.
  Refresh();
  BroadcastValueMessage(&current_);
}

QDRect BLTabControl::GetTabContentRect() const {
  QDRect r{0, 0, 0, 0};
  if (GetControl() != nullptr) pf::GetTabContentRect(GetControl(), &r);
  return r;
}

bool BLTabControl::ClickSelf(const pf::EventRecord& event) {
  pf::ControlRef control = GetControl();
  if (control == nullptr) return true;
  pf::HandleControlClick(control, bl_event_point(event), event.modifiers, nullptr);
  SelectTab(pf::GetControl32BitValue(control) - 1);
  return true;
}

void BLTabControl::ApplyBackground() {
  BLPort* port = GetPort();
  if (port == nullptr) return;
  port->SetDefaultColors();
  // The pages erase to the pane's face.
  if (GetControl() != nullptr) port->SetBackColor(pf::kTabPaneColour);
}

// ---- BLStaticText -----------------------------------------------------------------

BLStaticText::BLStaticText(const QDRect& frame) : BLView(frame) {
  SetOpaque(false);
}

void BLStaticText::SetText(const unsigned char* text) {
  copy_pstring(text_, text);
  Refresh();
}

void BLStaticText::DrawSelf() {
  BLPort* port = GetPort();
  if (port != nullptr) bcd::draw_label(port, text_, Frame(), port->fore_color());
}

// ---- Pictures -------------------------------------------------------------------

bool read_pikt(const uint8_t* data, size_t size, BLPicture* out) {
  if (data == nullptr || out == nullptr || size < 8) return false;
  BLPicture picture;
  picture.bounds = QDRect{int16_t(bcd::be16(data)), int16_t(bcd::be16(data + 2)),
                          int16_t(bcd::be16(data + 4)), int16_t(bcd::be16(data + 6))};
  const int64_t w = picture.width(), h = picture.height();
  if (w <= 0 || h <= 0 || uint64_t(w * h) > (size - 8) / 4) return false;
  picture.argb.resize(size_t(w * h));
  for (size_t i = 0; i < picture.argb.size(); ++i) picture.argb[i] = bcd::be32(data + 8 + 4 * i);
  *out = std::move(picture);
  return true;
}

// ---- BLSlider ---------------------------------------------------------------------

BLSlider::BLSlider(const QDRect& frame) : BLView(frame) {
  SetUpTrack();
}

BLSlider::BLSlider(const QDRect& frame, int16_t minimum, int16_t maximum, int16_t value)
    : BLView(frame),
      minimum_(int32_t(minimum) * 65536),
      maximum_(int32_t(maximum) * 65536),
      value_(int32_t(value) * 65536) {
  SetUpTrack();
}

BLSlider::~BLSlider() {
  if (legacy_ != nullptr) dispose_slider(legacy_);
}

void BLSlider::SetUpTrack() {
  SetOpaque(false);
  track_ = Frame();
  if (track_.bottom - track_.top > 14) track_.bottom = int16_t(track_.top + 14);
  const int16_t dv = int16_t(((Frame().bottom - Frame().top) - (track_.bottom - track_.top)) / 2);
  bcd::offset_rect(track_, 0, dv);
}

void BLSlider::SetTitle(const unsigned char* title) {
  copy_pstring(title_, title);
}

void BLSlider::SetPicture(int16_t id) {
  picture_.reset();
  pf::Handle resource = GetResource(bcd::kPiktType, id);
  if (resource == nullptr) return;
  auto picture = std::make_unique<BLPicture>();
  if (*resource != nullptr && read_pikt(reinterpret_cast<const uint8_t*>(*resource),
                                        size_t(pf::GetHandleSize(resource)), picture.get()))
    picture_ = std::move(picture);
  ReleaseResource(resource);
}

void BLSlider::SetTickCount(int32_t count) {
  tick_count_ = count;
  bcd::offset_rect(track_, 0, 5);
}

void BLSlider::BroadcastValue() {
  BroadcastValueMessage(bound_);
}

void BLSlider::AttachedToSuperView() {
  BLPort* port = GetPort();
  if (legacy_ != nullptr || port == nullptr) return;
  if (picture_ != nullptr) track_.left = int16_t(track_.left + picture_->width() + 5);
  std::string title;
  if (title_[0] != 0) {
    track_.left = int16_t(track_.left + bcd::label_width(title_) + 5);
    title.assign(reinterpret_cast<const char*>(title_ + 1), title_[0]);
  }
  if (label_ != nullptr) {
    unsigned char text[256] = {};
    label_(maximum_, text, true);
    track_.right = int16_t(track_.right - (bcd::label_width(text) + 7));
  }
  QDRect lowered = track_;
  lowered.top = int16_t(lowered.top + 2);
  legacy_ = new_slider(lowered, minimum_, maximum_, bound_, &port->legacy(), change_,
                       title.empty() ? nullptr : title.c_str(), label_, scale_, true);
  if (legacy_ == nullptr) return;
  legacy_->user_data = this;
  slider_set_label_callback(legacy_, &BLSlider::DrawLabel);
}

int32_t BLSlider::DrawLabel(void* slider, const QDRect* area, int16_t, int16_t left, int16_t,
                            const unsigned char* text, uint32_t colour) {
  if (text == nullptr || text[0] == 0) return 0;
  const int32_t width = bcd::label_width(text);
  auto* self = static_cast<BLSlider*>(slider);
  if (self == nullptr || area == nullptr || self->legacy_ == nullptr) return width;
  self->EraseLabelArea(*area);
  const QDRect& t = self->legacy_->frame;
  const QDRect box{int16_t(t.top - 4), left, int16_t(t.bottom + 3), int16_t(left + width)};
  bcd::draw_label(self->GetPort(), text, box, colour);
  return width;
}

void BLSlider::EraseLabelArea(const QDRect& area) {
  BLPort* port = GetPort();
  if (port == nullptr) return;
  if (!transparent_) {
    ApplyBackground();
    port->EraseRect(area);
    return;
  }
  const pf::Region kept = port->clip();
  if (BLView* superview = GetSuperView()) superview->DrawBehind(pf::Region(region_rect(area)));
  port->SetClip(kept);
}

std::vector<int32_t> BLSlider::TickPositions() const {
  std::vector<int32_t> xs;
  if (tick_count_ <= 0) return xs;
  const int32_t first = track_.left + 9, last = track_.right - 9;
  xs.push_back(first);
  xs.push_back(last);
  const int64_t n = tick_count_, span = int64_t(last) - first;
  for (int64_t i = 1; i <= n - 2; ++i)
    xs.push_back(int32_t(first + bcd::floor_div(i * span + n - 2, n - 1)));
  return xs;
}

void BLSlider::DrawSelf() {
  BLPort* port = GetPort();
  if (port == nullptr) return;
  ApplyBackground();
  if (legacy_ != nullptr) slider_sync_from_value(legacy_);
  if (picture_ != nullptr) {
    const int32_t top = track_.top + ((track_.bottom - track_.top) - picture_->height()) / 2;
    port->BlendArgb(picture_->argb.data(), picture_->width(), picture_->height(), Frame().left,
                    top);
  }
  const std::vector<int32_t> ticks = TickPositions();
  const int32_t base = track_.top - 4;
  for (size_t i = 0; i < ticks.size(); ++i) {
    const int32_t length = i < 2 ? 7 : 4;
    port->Line(ticks[i], base - (length - 1), ticks[i], base, kBLTickColor);
  }
}

bool BLSlider::ClickSelf(const pf::EventRecord& event) {
  const QDPoint where = bl_event_point(event);
  BLPort* port = GetPort();
  if (legacy_ == nullptr || port == nullptr || !pf::qd_rect_contains(track_, where.h, where.v))
    return true;
  port->ClipRect(Frame());
  ApplyBackground();
  const int32_t before = *bound_;
  slider_track(legacy_, &where);
  if (*bound_ != before) BroadcastValue();
  return true;
}

void BLSlider::MoveBySelf(int16_t dh, int16_t dv) {
  BLView::MoveBySelf(dh, dv);
  bcd::offset_rect(track_, dh, dv);
  if (legacy_ == nullptr) return;
  bcd::offset_rect(legacy_->track, dh, dv);
  bcd::offset_rect(legacy_->frame, dh, dv);
  bcd::offset_rect(legacy_->thumb, dh, dv);
}

void BLSlider::ResizeBySelf(int16_t dw, int16_t dh) {
  BLView::ResizeBySelf(dw, dh);
  bcd::grow_rect(track_, dw, dh);
  if (legacy_ == nullptr) return;
  bcd::grow_rect(legacy_->track, dw, dh);
  bcd::grow_rect(legacy_->frame, dw, dh);
  bcd::grow_rect(legacy_->thumb, dw, dh);
  // The thumb's mapping follows the track's new width.
  legacy_->range = int16_t(legacy_->track.right - legacy_->track.left);
}

}  // namespace Quarn::Brushwerk::BrushCreator
