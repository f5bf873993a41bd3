#include "app/views/ZoomSlider.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "app/document/model/Picture.h"
#include "app/document/render/ViewDraw.h"
#include "app/services/CursorManager.h"
#include "app/services/DialogFields.h"
#include "app/services/InterfaceState.h"
#include "app/services/NumberFormat.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocButtons.h"
#include "app/views/DocRedraw.h"
#include "app/views/DocWindow.h"
#include "app/views/ViewZoom.h"
#include "app/views/WindowRegistry.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/surface.h"

namespace bp = bw::platform;
namespace cg = bw::platform::cg;

namespace zoom_slider_detail {

constexpr int16_t kEntryFont = 4;
constexpr int16_t kEntrySize = 9;
constexpr uint8_t kFunctionKey = 16;
constexpr uint8_t kReturnKey = 13;
constexpr uint8_t kEnterKey = 3;
constexpr uint32_t kSelectionColour = 0xB4D5FE;

std::vector<int32_t>& stops() {
  static std::vector<int32_t> s;
  return s;
}

// The edit area of the slider being moved or applied: its window need not
// be the current one (a press on a window behind), and the zoom must go to
// the picture whose slider it is.
BwrkEditArea*& applying_area() {
  static BwrkEditArea* area = nullptr;
  return area;
}

class ApplyingScope {
 public:
  explicit ApplyingScope(BwrkEditArea* area) : saved_(applying_area()) { applying_area() = area; }
  ~ApplyingScope() { applying_area() = saved_; }
  ApplyingScope(const ApplyingScope&) = delete;
  ApplyingScope& operator=(const ApplyingScope&) = delete;

 private:
  BwrkEditArea* saved_;
};

BwrkEditArea* area_of(const BwrkView& view) {
  BwrkDocWindow* w = FindViewDocWindow(view);
  return w != nullptr ? w->editArea : nullptr;
}

std::wstring widen(const unsigned char* pstring) {
  std::wstring out;
  for (int i = 1; i <= pstring[0]; ++i) out.push_back(wchar_t(pstring[i]));
  return out;
}

// Digits, signs and separators are ASCII; anything else stays malformed.
std::string narrow(const std::wstring& text) {
  std::string out;
  for (const wchar_t c : text) out.push_back(c > 0 && c < 0x80 ? char(c) : '?');
  return out;
}

bool in_rect(const QDRect& r, int32_t h, int32_t v) {
  return r.left <= h && h < r.right && r.top <= v && v < r.bottom;
}

void offset_rect(QDRect& r, int32_t dh, int32_t dv) {
  r.left = int16_t(r.left + dh);
  r.right = int16_t(r.right + dh);
  r.top = int16_t(r.top + dv);
  r.bottom = int16_t(r.bottom + dv);
}

// `r` of the port copied into the surface, opaque.
void copy_port(const LegacyPort& port, bp::Surface& surface, const QDRect& r) {
  const int32_t left = std::max<int32_t>(0, r.left);
  const int32_t right = std::min({int32_t(r.right), port.width, surface.width()});
  const int32_t top = std::max<int32_t>(0, r.top);
  const int32_t bottom = std::min({int32_t(r.bottom), port.height, surface.height()});
  if (left >= right) return;
  std::vector<uint32_t> row(size_t(right - left));
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x)
      row[size_t(x - left)] = 0xFF000000u | port.pixels[size_t(y) * size_t(port.width) + size_t(x)];
    surface.Blit(row.data(), (right - left) * 4, left, y, right - left, 1);
  }
}

cg::ColorComponents components(uint32_t rgb) {
  return cg::ColorComponents{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                             (rgb & 0xFF) / 255.0, 1.0};
}

void copy_context(const cg::Context& c, bp::Surface& surface, int32_t left, int32_t top,
                  int32_t width, int32_t height) {
  std::vector<uint32_t> row(size_t(std::max(0, width)));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) row[size_t(x)] = 0xFF000000u | (c.PixelAt(x, y) & 0xFFFFFF);
    surface.Blit(row.data(), width * 4, left, top + y, width, 1);
  }
}

int32_t text_width(const std::wstring& text) {
  int32_t w = 0, h = 0;
  if (text.empty() || bp::GetThemeTextDimensions(text, kEntrySize, &w, &h) != bp::kNoErr) return 0;
  return w;
}

// The blink draws the control alone: an update of the window would draw
// the picture again ten times a second.
void caret_tick(void* data) {
  auto* slider = static_cast<BwrkDocSlider*>(data);
  slider->caretShown = !slider->caretShown;
  slider->Draw();
}

}  // namespace zoom_slider_detail

namespace zsd = zoom_slider_detail;

// --- Conversions ---------------------------------------------------------------

int32_t SliderValueToZoom(int32_t value) {
  return int32_t(std::pow(10.0, double(value) / 65536.0) * 65536.0 + 0.5);
}

int32_t PercentToSliderValue(double percent) {
  // The logarithm of 0 or of a negative number is no number; converting
  // that to an integer would be undefined, so the range's end is taken
  // before the conversion.
  if (!(percent > 0.0)) return kZoomSliderMinimum;
  const double s = std::log10(percent * 0.01) * 65536.0 + 0.5;
  return int32_t(std::clamp(s, double(kZoomSliderMinimum), double(kZoomSliderMaximum)));
}

void FormatZoomLabel(int32_t value, unsigned char out[256], bool with_percent) {
  const double percent = std::floor(std::pow(10.0, double(value + 8) / 65536.0) * 100.0);
  char text[256] = {};
  format_percent_text(float(percent), text, with_percent);
  const size_t n = std::min<size_t>(std::strlen(text), 255);
  out[0] = uint8_t(n);
  std::memcpy(out + 1, text, n);
}

void RebuildZoomStops(BwrkEditArea& area) {
  zsd::stops().clear();
  for (const int32_t z : area.zoom_steps())
    zsd::stops().push_back(int32_t(std::log10(double(z) / 65536.0) * 65536.0 + 0.5));
}

const std::vector<int32_t>& zoom_stops() {
  return zsd::stops();
}

int32_t SnapToZoomStop(int32_t old_value, int32_t new_value) {
  if (new_value > old_value) {
    for (const int32_t s : zsd::stops())
      if (old_value < s && s < new_value) return s;
  } else if (new_value < old_value) {
    for (auto it = zsd::stops().rbegin(); it != zsd::stops().rend(); ++it)
      if (new_value < *it && *it < old_value) return *it;
  }
  return new_value;
}

void ApplySliderZoom() {
  BwrkEditArea* area = zsd::applying_area();
  if (area == nullptr) area = AsBwrkEditArea(GetCurrentEditArea());
  if (area == nullptr || area->document == nullptr) return;
  canvas* document = area->document;
  bw::views::set_view_scale(SliderValueToZoom(document->view_layout.zoom_slider_value), area, true,
                            nullptr, false);
  redraw_document_window(*area);
  const QDRect nothing{0, 0, 0, 0};
  merge_view_update_rect(document, &nothing, nullptr);
  UpdateDocWindowTitle(*area);
}

int32_t ZoomEntryWidth() {
  static const unsigned char kWidest[] = {5, '1', '6', '0', '0', '%'};
  return pstring_width_in_font(kWidest, zsd::kEntryFont, zsd::kEntrySize) + 4;
}

// --- The slider ----------------------------------------------------------------

BwrkDocSlider::BwrkDocSlider(const LongRect& bounds) : BwrkDocCustomControl(bounds) {}

BwrkDocSlider::~BwrkDocSlider() {
  StopCaretTimer();
  if (entryField != nullptr) bp::DisposeControl(entryField);
  // The services' reset may have disposed of every slider already.
  const std::vector<LegacySlider*>& live = slider_list();
  if (slider != nullptr && std::find(live.begin(), live.end(), slider) != live.end())
    dispose_slider(slider);
}

QDRect BwrkDocSlider::SliderRect() const {
  const int32_t w = ZoomEntryWidth();
  return QDRect{int16_t(bounds_.bottom - 12), int16_t(bounds_.left + 4), int16_t(bounds_.bottom),
                int16_t(bounds_.right - w - 9)};
}

QDRect BwrkDocSlider::EntryArea() const {
  const int32_t w = ZoomEntryWidth();
  return QDRect{int16_t(bounds_.top), int16_t(bounds_.right - w - 5), int16_t(bounds_.bottom),
                int16_t(bounds_.right)};
}

QDRect BwrkDocSlider::EntryTextRect() const {
  const QDRect a = EntryArea();
  return QDRect{int16_t(a.top + 1), int16_t(a.left + 1), int16_t(a.bottom - 1),
                int16_t(a.right - 3 - 1)};
}

void BwrkDocSlider::MatchPort() {
  BwrkWindow* top = GetTopWindow();
  if (top == nullptr) return;
  // Window coordinates up to the control's far corner: no more pixels than
  // the slider can reach.
  const int32_t w = std::max(0, bounds_.right), h = std::max(0, bounds_.bottom);
  if (port == nullptr) {
    port = std::make_unique<LegacyPort>(w, h);
  } else if (port->width != w || port->height != h) {
    // The slider keeps the port's address.
    *port = LegacyPort(w, h);
  }
  port->window = top->window();
}

void BwrkDocSlider::Attached() {
  BwrkDocCustomControl::Attached();
  MatchPort();
  BwrkEditArea* area = zsd::area_of(*this);
  if (area == nullptr || area->document == nullptr || port == nullptr) return;
  slider = new_slider(SliderRect(), kZoomSliderMinimum, kZoomSliderMaximum,
                      &area->document->view_layout.zoom_slider_value, port.get(), &ApplySliderZoom,
                      "", &FormatZoomLabel, kZoomSliderStep, true);
  if (slider != nullptr) slider->value_filter = &SnapToZoomStop;
  RebuildZoomStops(*area);
  port->texts.clear();
}

void BwrkDocSlider::BoundsChanged() {
  EndZoomEntry(zsd::area_of(*this), false);
  MatchPort();
  if (slider == nullptr) return;
  const int32_t dh = bounds_.left + 5 - slider->frame.left;
  const int32_t dv = bounds_.bottom - 4 - slider->frame.bottom;
  zsd::offset_rect(slider->frame, dh, dv);
  zsd::offset_rect(slider->track, dh, dv);
  zsd::offset_rect(slider->thumb, dh, dv);
  slider->range = int16_t(slider->track.right - slider->track.left);
}

void BwrkDocSlider::Draw() {
  BwrkDocWindow* w = GetDocWindow();
  if (w == nullptr || w->surface() == nullptr || !visible()) return;
  MatchPort();
  if (port == nullptr) return;
  const QDShortRect b = long_rect_to_qd_rect(bounds_);
  const QDRect bounds{b.top, b.left, b.bottom, b.right};
  port_erase_rect(*port, bounds);
  if (slider != nullptr) slider_sync_from_value(slider);
  // The label is drawn below in the theme's font; the port only records it.
  port->texts.clear();
  bp::Surface& surface = *w->surface();
  zsd::copy_port(*port, surface, bounds);
  const QDRect entry = EntryArea();
  const int32_t width = entry.right - entry.left, height = entry.bottom - entry.top;
  if (width <= 0 || height <= 0) return;
  cg::Context box(width, height);
  if (!box.IsValid()) return;
  box.SetRGBFillColor(1, 1, 1, 1);
  box.FillRect(0, 0, width, height);
  const QDRect text_rect = EntryTextRect();
  const double left = text_rect.left - entry.left, top = text_rect.top - entry.top;
  if (entryField == nullptr) {
    if (slider != nullptr && slider->value != nullptr) {
      unsigned char label[256] = {};
      FormatZoomLabel(*slider->value, label, true);
      bp::draw_theme_text_line(&box, zsd::widen(label), zsd::kEntrySize, left, top,
                               zsd::components(0));
    }
  } else {
    const std::wstring& text = entryField->title;
    const size_t low = std::min(entryField->selection_start, entryField->selection_end);
    const size_t high = std::max(entryField->selection_start, entryField->selection_end);
    const double from = left + zsd::text_width(text.substr(0, low));
    if (high > low) {
      const cg::ColorComponents sel = zsd::components(zsd::kSelectionColour);
      box.SetRGBFillColor(sel.red, sel.green, sel.blue, 1);
      box.FillRect(from, 1, zsd::text_width(text.substr(0, high)) - (from - left), height - 2);
    }
    bp::draw_theme_text_line(&box, text, zsd::kEntrySize, left, top, zsd::components(0));
    if (high == low && caretShown) {
      box.SetRGBFillColor(0, 0, 0, 1);
      box.FillRect(from, 1, 1, height - 2);
    }
  }
  zsd::copy_context(box, surface, entry.left, entry.top, width, height);
}

void BwrkDocSlider::MouseDown(const DocEventContext& context) {
  const int32_t h = context.where.h, v = context.where.v;
  BwrkEditArea* area = zsd::area_of(*this);
  if (bounds_.left <= h && h < bounds_.right - ZoomEntryWidth() && bounds_.top <= v &&
      v < bounds_.bottom) {
    EndZoomEntry(area, false);
    if (slider != nullptr) {
      const QDPoint at{bp::clamp_to_int16(v), bp::clamp_to_int16(h)};
      const zsd::ApplyingScope scope(area);
      slider_track(slider, &at);
      if (port != nullptr) port->texts.clear();
    }
  } else if (zsd::in_rect(EntryArea(), h, v)) {
    if (entryField != nullptr) {
      // The caret goes before the character under the click.
      const std::wstring& text = entryField->title;
      const int32_t x = h - EntryTextRect().left;
      size_t at = 0;
      while (at < text.size() && zsd::text_width(text.substr(0, at + 1)) <= x) ++at;
      bp::ActivateControl(entryField);
      entryField->selection_start = entryField->selection_end = at;
    } else {
      unsigned char label[256] = {};
      FormatZoomLabel(slider != nullptr && slider->value != nullptr ? *slider->value : 0, label,
                      false);
      std::wstring text = zsd::widen(label);
      text.erase(0, text.find_first_not_of(L' ') == std::wstring::npos
                        ? text.size()
                        : text.find_first_not_of(L' '));
      const QDRect r = EntryTextRect();
      bp::ControlFontStyleRec style;
      style.flags = bp::kControlUseFontMask | bp::kControlUseSizeMask;
      style.font = zsd::kEntryFont;
      style.size = zsd::kEntrySize;
      bp::ControlRef field = nullptr;
      if (bp::CreateEditUnicodeTextControl(nullptr, &r, &text, false, &style, &field) ==
              bp::kNoErr &&
          field != nullptr) {
        entryField = field;
        entryField->selection_start = 0;
        entryField->selection_end = entryField->title.size();
        bp::ActivateControl(entryField);
        AdjustCursor(context);
        StartCaretTimer();
      }
    }
  }
  Invalidate();
}

void BwrkDocSlider::AdjustCursor(const DocEventContext& context) {
  const QDRect entry = EntryArea();
  const QDRect inside{int16_t(bounds_.top + 1), entry.left, int16_t(bounds_.bottom - 1),
                      int16_t(bounds_.right - 1)};
  const bool text = editing() && zsd::in_rect(inside, context.where.h, context.where.v);
  SetCursorById(text ? kTextCursor : -1, false, nullptr);
}

bool BwrkDocSlider::HandleKey(uint8_t character, BwrkEditArea* area) {
  if (character == zsd::kFunctionKey || !editing()) return false;
  if (character == zsd::kReturnKey || character == zsd::kEnterKey) {
    EndZoomEntry(area, true);
    return true;
  }
  bp::ActivateControl(entryField);
  bp::HandleControlKey(entryField, 0, character, 0);
  caretShown = true;
  Draw();
  return true;
}

void BwrkDocSlider::EndZoomEntry(BwrkEditArea* /*area*/, bool commit) {
  if (!editing()) return;
  const zsd::ApplyingScope scope(zsd::area_of(*this));
  bp::DeactivateControl(entryField);
  const std::wstring text = entryField->title;
  // Only an entry that is applied is read: a closed entry whose text is
  // thrown away has nothing to complain about.
  // Every number is taken (the slider's range limits it); the widest range
  // rather than none, because only a checked read shows the alert for text
  // that is no number.
  double percent = 0.0;
  if (commit &&
      parse_number_in_range(zsd::narrow(text), &percent, -std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::max(), true)) {
    if (slider != nullptr) slider_set_value(slider, PercentToSliderValue(percent), false);
    if (port != nullptr) port->texts.clear();
    ApplySliderZoom();
  }
  bp::DisposeControl(entryField);
  entryField = nullptr;
  StopCaretTimer();
  caretShown = false;
  Invalidate();
}

void BwrkDocSlider::StartCaretTimer() {
  if (caretTimer != 0) return;
  caretShown = true;
  caretTimer = bp::InstallEventLoopTimer(0.0, kZoomCaretSeconds, &zsd::caret_tick, this);
}

void BwrkDocSlider::StopCaretTimer() {
  bp::RemoveEventLoopTimer(caretTimer);
  caretTimer = 0;
}

// --- The group -----------------------------------------------------------------

BwrkDocScaleSlider::BwrkDocScaleSlider(const LongRect& bounds) : BwrkView(bounds) {
  SetHelpIndex(kScaleSliderHelpIndex);
}

void BwrkDocScaleSlider::Attached() {
  const LongRect& b = bounds_;
  auto* magnifier =
      new BwrkDocButton(LongRect{b.left + 1, b.top + 1, b.left + 14, b.top + 14}, false);
  magnifier->SetStatePicture(0, kMagnifierPicture);
  magnifier->SetState(0);
  AddChild(magnifier);
  zoomSlider = new BwrkDocSlider(LongRect{b.left + 15, b.top, b.right, b.bottom});
  AddChild(zoomSlider);
}

BwrkDocScaleSlider* AsScaleSlider(BwrkView* view) {
  return dynamic_cast<BwrkDocScaleSlider*>(view);
}

LegacySlider* GetZoomSliderControl(BwrkView* scale_slider) {
  BwrkDocScaleSlider* group = AsScaleSlider(scale_slider);
  return group != nullptr && group->zoomSlider != nullptr ? group->zoomSlider->legacy_slider()
                                                          : nullptr;
}

bool HandleZoomKey(BwrkView* scale_slider, uint8_t character, BwrkEditArea* area) {
  BwrkDocScaleSlider* group = AsScaleSlider(scale_slider);
  if (group == nullptr || group->zoomSlider == nullptr) return false;
  return group->zoomSlider->HandleKey(character, area);
}

void CommitZoomEntry(BwrkView* scale_slider, BwrkEditArea* area) {
  BwrkDocScaleSlider* group = AsScaleSlider(scale_slider);
  if (group != nullptr && group->zoomSlider != nullptr) group->zoomSlider->EndZoomEntry(area, true);
}

void reset_zoom_slider_for_tests() {
  zsd::stops().clear();
  zsd::applying_area() = nullptr;
}
