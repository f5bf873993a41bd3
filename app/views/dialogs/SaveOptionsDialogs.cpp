#include "app/views/dialogs/SaveOptionsDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/controls/LegacySlider.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/formats/registry/FormatRegistry.h"
#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "app/services/LegacyDialog.h"
#include "app/services/LegacyPort.h"
#include "app/services/NumberedDialogs.h"
#include "app/services/StringTables.h"
#include "app/views/dialogs/SavePreviewCtrls.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/display/dialog_window.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"

namespace save_options_detail {

namespace bp = bw::platform;

// A picture this large or larger is not previewed in the still dialog:
// mapping it would keep the user waiting at every change.
constexpr int64_t kGifPreviewPixelLimit = 7'500'000;
constexpr int32_t kJpegSliderMaximum = 65536;
constexpr int16_t kLabelTable = 2;
constexpr int16_t kThresholdLabel = 116;
constexpr int16_t kQualityLabel = 150;
constexpr int16_t kSmoothingLabel = 151;

// A number field's text as 0-32767; false for anything else.
bool dialog_short(const std::string& text, uint16_t* out) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  const size_t last = text.find_last_not_of(' ');
  const std::string digits = text.substr(first, last - first + 1);
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const long v = std::strtol(digits.c_str(), nullptr, 10);
  if (v > 32767) return false;
  *out = uint16_t(v);
  return true;
}

std::string short_text(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%hu", value);
  return text;
}

std::string label_text(int16_t index) {
  TVXStringUTF8 text;
  return localized_string(kLabelTable, index, &text) ? text.UTF8String() : std::string();
}

void pascal_text(const char* text, unsigned char out[256]) {
  const size_t n = std::min<size_t>(std::strlen(text), 255);
  out[0] = uint8_t(n);
  std::memcpy(out + 1, text, n);
}

// The threshold in 256ths, as "99.00" is the widest it shows.
void threshold_text(int32_t value, unsigned char out[256], bool) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", double(value) / 256.0);
  pascal_text(text, out);
}

// Quality and smoothing as percents.
void percent_text(int32_t value, unsigned char out[256], bool) {
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", int(std::lround(double(value) * 100.0 / 65536.0)));
  pascal_text(text, out);
}

}  // namespace save_options_detail

namespace sod = save_options_detail;

int32_t gif_threshold_slider_value(uint32_t threshold) {
  return std::min(int32_t(threshold >> 24) * 257, kGifThresholdSliderMaximum);
}

uint32_t gif_threshold_from_slider(int32_t value) {
  const uint32_t v = uint32_t(std::clamp(value, 0, kGifThresholdSliderMaximum));
  const uint32_t threshold = (v << 16) & 0xFF000000u;
  return threshold != 0 ? threshold : 0x01000000u;
}

// --- GIF.

GifOptionsDialog::GifOptionsDialog(canvas* document, const GifSaveOptions& options, bool animation)
    : document_(document),
      options_(options),
      animation_(animation),
      has_selection_(document != nullptr && document_has_active_selection(document, nullptr)),
      has_preview_(animation ||
                   (document != nullptr &&
                    int64_t{document->width} * document->height < sod::kGifPreviewPixelLimit)),
      threshold_slider_(gif_threshold_slider_value(options.transparency_threshold)),
      delay_text_(sod::short_text(options.frame_delay)),
      loop_text_(sod::short_text(options.loop_count)) {
  if (options_.use_colour_set) options_.colour_bits = 9;
}

bool GifOptionsDialog::transparency_effective() const {
  return options_.transparency && (animation_ || has_selection_);
}

void GifOptionsDialog::hit(int16_t item) {
  GifSaveOptions& o = options_;
  if (item >= kGifItemColoursFirst && item <= kGifItemColourSet) {
    o.colour_bits = int16_t(item - 2);
    o.use_colour_set = o.colour_bits == 9;
    return;
  }
  // The paired radios choose; a click on the one chosen keeps it.
  switch (item) {
    case kGifItemNearest:
    case kGifItemDither:
      o.dither = item == kGifItemDither;
      return;
    case kGifItemTransparency:
      if (enabled(item)) o.transparency = !o.transparency;
      return;
    case kGifItemGrey:
    case kGifItemBackground:
      if (enabled(item)) o.grey_transparent_colour = item == kGifItemGrey;
      return;
    case kGifItemInterlace:
      o.interlace = !o.interlace;
      return;
    case kGifItemNcsa:
      o.ncsa_map = !o.ncsa_map;
      return;
    case kGifItemCern:
      o.cern_map = !o.cern_map;
      return;
    case kGifItemClientSide:
      o.client_side_map = !o.client_side_map;
      return;
    case kGifItemLoop:
      if (animation_) o.loop = !o.loop;
      return;
    default:
      if (animation_ && item >= kGifItemDisposalFirst && item < kGifItemDisposalFirst + 4)
        o.disposal_method = uint8_t(item - kGifItemDisposalFirst);
      return;
  }
}

void GifOptionsDialog::set_threshold_slider(int32_t value) {
  threshold_slider_ = std::clamp(value, 0, kGifThresholdSliderMaximum);
  options_.transparency_threshold = gif_threshold_from_slider(threshold_slider_);
}

bool GifOptionsDialog::checked(int16_t item) const {
  const GifSaveOptions& o = options_;
  if (item >= kGifItemColoursFirst && item <= kGifItemColourSet)
    return item == 2 + std::clamp<int16_t>(o.use_colour_set ? 9 : o.colour_bits, 2, 9);
  if (item >= kGifItemDisposalFirst && item < kGifItemDisposalFirst + 4)
    return o.disposal_method == item - kGifItemDisposalFirst;
  switch (item) {
    case kGifItemNearest:
      return !o.dither;
    case kGifItemDither:
      return o.dither;
    case kGifItemTransparency:
      return transparency_effective();
    case kGifItemGrey:
      return o.grey_transparent_colour;
    case kGifItemBackground:
      return !o.grey_transparent_colour;
    case kGifItemInterlace:
      return o.interlace;
    case kGifItemNcsa:
      return o.ncsa_map;
    case kGifItemCern:
      return o.cern_map;
    case kGifItemClientSide:
      return o.client_side_map;
    case kGifItemLoop:
      return o.loop;
    default:
      return false;
  }
}

bool GifOptionsDialog::enabled(int16_t item) const {
  switch (item) {
    case kGifItemTransparency:
      return animation_ || has_selection_;
    case kGifItemGrey:
    case kGifItemBackground:
    case kGifItemThreshold:
      return transparency_effective();
    default:
      return true;
  }
}

bool GifOptionsDialog::confirm(GifSaveOptions* out, int16_t* bad_item) const {
  GifSaveOptions o = options_;
  o.transparency = transparency_effective();
  if (animation_) {
    uint16_t delay = 0, count = 0;
    if (!sod::dialog_short(delay_text_, &delay)) {
      if (bad_item != nullptr) *bad_item = kGifItemDelay;
      return false;
    }
    o.frame_delay = delay;
    if (o.loop) {
      if (!sod::dialog_short(loop_text_, &count)) {
        if (bad_item != nullptr) *bad_item = kGifItemLoopCount;
        return false;
      }
      o.loop_count = count;
    } else {
      o.loop_count = 0;
    }
  }
  if (out != nullptr) *out = o;
  return true;
}

GifPreviewSettings GifOptionsDialog::preview_settings() const {
  GifPreviewSettings s;
  s.bits = options_.use_colour_set ? 9 : options_.colour_bits;
  s.use_colour_set = options_.use_colour_set;
  s.histogram_bits = 5;
  s.dither = options_.dither;
  s.transparency = transparency_effective();
  s.grey_transparent_colour = options_.grey_transparent_colour;
  s.transparency_threshold = options_.transparency_threshold;
  return s;
}

// --- JPEG.

namespace save_options_detail {

int32_t slider_of_fraction(float value) {
  return int32_t(std::clamp(value, 0.0f, 1.0f) * 65536.0f + 0.5f);
}

}  // namespace save_options_detail

JpegOptionsDialog::JpegOptionsDialog(canvas* document, const JpegSaveOptions& options)
    : document_(document),
      options_(options),
      quality_slider_(sod::slider_of_fraction(options.quality)),
      smoothing_slider_(sod::slider_of_fraction(options.smoothing)),
      preset_(jpeg_quality_preset(options.quality)) {}

void JpegOptionsDialog::hit(int16_t item) {
  if (item >= kJpegItemPresetFirst && item < kJpegItemPresetFirst + 4) {
    preset_ = item;
    quality_slider_ = sod::slider_of_fraction(kJpegPresetQualities[item - kJpegItemPresetFirst]);
    return;
  }
  switch (item) {
    case kJpegItemProgressive:
      options_.progressive = !options_.progressive;
      return;
    case kJpegItemNcsa:
      options_.ncsa_map = !options_.ncsa_map;
      return;
    case kJpegItemCern:
      options_.cern_map = !options_.cern_map;
      return;
    case kJpegItemClientSide:
      options_.client_side_map = !options_.client_side_map;
      return;
    default:
      return;
  }
}

void JpegOptionsDialog::set_quality_slider(int32_t value) {
  quality_slider_ = std::clamp(value, 0, sod::kJpegSliderMaximum);
  preset_ = jpeg_quality_preset(float(quality_slider_) / 65536.0f);
}

void JpegOptionsDialog::set_smoothing_slider(int32_t value) {
  smoothing_slider_ = std::clamp(value, 0, sod::kJpegSliderMaximum);
}

JpegSaveOptions JpegOptionsDialog::confirm() const {
  JpegSaveOptions o = options_;
  o.quality = float(quality_slider_) / 65536.0f;
  o.smoothing = float(smoothing_slider_) / 65536.0f;
  return o;
}

bool JpegOptionsDialog::checked(int16_t item) const {
  if (item >= kJpegItemPresetFirst && item < kJpegItemPresetFirst + 4) return item == preset_;
  switch (item) {
    case kJpegItemProgressive:
      return options_.progressive;
    case kJpegItemNcsa:
      return options_.ncsa_map;
    case kJpegItemCern:
      return options_.cern_map;
    case kJpegItemClientSide:
      return options_.client_side_map;
    default:
      return false;
  }
}

// --- Running them.

namespace save_options_detail {

struct Slider {
  int16_t item = 0;
  int32_t value = 0;
  LegacySlider* slider = nullptr;
};

// What a live dialog's procedures share: the model (one of the two), its
// sliders over a port of the dialog's size, and the preview item with the
// control bound to it. The control works on the older dialogs' records:
// `legacy` mirrors the items' rectangles over the same port.
struct Host {
  GifOptionsDialog* gif = nullptr;
  JpegOptionsDialog* jpeg = nullptr;
  std::unique_ptr<LegacyPort> port;
  std::vector<Slider> sliders;
  int16_t preview_item = 0;
  CSavePreviewCtrl* preview = nullptr;
  LegacyDialog legacy;
  int16_t tracking = 0;
  bp::DialogCanvas last_canvas{};

  ~Host() {
    // The preview goes with the dialog; the control stays for the next.
    if (preview != nullptr) preview->Reset();
    for (Slider& s : sliders) dispose_slider(s.slider);
  }
  Slider* find(int16_t item) {
    for (Slider& s : sliders)
      if (s.item == item) return &s;
    return nullptr;
  }
};

Host*& tracked_host() {
  static Host* host = nullptr;
  return host;
}

void store_slider(Host& host, int16_t item, int32_t value) {
  if (host.gif != nullptr) host.gif->set_threshold_slider(value);
  if (host.jpeg != nullptr && item == kJpegItemQuality) host.jpeg->set_quality_slider(value);
  if (host.jpeg != nullptr && item == kJpegItemSmoothing) host.jpeg->set_smoothing_slider(value);
}

void refresh_preview(Host& host) {
  if (host.preview == nullptr) return;
  if (host.gif != nullptr) {
    const GifPreviewSettings s = host.gif->preview_settings();
    gif_preview_ctrl().SetPreviewOptions(s.bits, s.use_colour_set, s.histogram_bits, s.dither,
                                         s.transparency, s.grey_transparent_colour,
                                         s.transparency_threshold);
  }
  if (host.jpeg != nullptr) {
    const JpegSaveOptions o = host.jpeg->confirm();
    jpeg_preview_ctrl().SetPreviewOptions(o.quality, o.smoothing);
  }
}

// The port's rectangle onto the window's pixels (the same coordinates).
void copy_port(const LegacyPort& port, bp::Surface& surface, const bp::RegionRect& r) {
  const int32_t right = std::min({r.right, port.width, surface.width()});
  const int32_t bottom = std::min({r.bottom, port.height, surface.height()});
  for (int32_t y = std::max(0, r.top); y < bottom; ++y)
    for (int32_t x = std::max(0, r.left); x < right; ++x)
      surface.pixels()[size_t(y) * size_t(surface.width()) + size_t(x)] =
          port.pixels[size_t(y) * size_t(port.width) + size_t(x)] & 0xFFFFFF;
}

// The control draws the visible part into the port (white around a
// picture smaller than the view); the item shows that part, framed.
void draw_preview(Host& host, bp::DialogCanvas& canvas) {
  constexpr uint32_t kOutside = 0xFFFFFF, kFrame = 0x000000;
  const bp::RegionRect& b = canvas.bounds;
  if (host.port == nullptr || canvas.surface == nullptr) return;
  port_paint_rect(*host.port,
                  QDRect{int16_t(b.top), int16_t(b.left), int16_t(b.bottom), int16_t(b.right)},
                  kOutside);
  host.preview->Draw();
  copy_port(*host.port, *canvas.surface, b);
  bp::FrameDialogRect(canvas, b, kFrame);
}

// A press in the preview pans it while the button is down.
void press_preview(Host& host, const bp::ModalDialog& dialog) {
  if (host.preview == nullptr) return;
  host.legacy.window = bp::shown_dialog_window();
  bp::EventRecord event;
  event.what = bp::kMouseDownEvent;
  event.h = dialog.click_h;
  event.v = dialog.click_v;
  if (host.legacy.window != nullptr) bp::LocalToGlobal(host.legacy.window, &event.h, &event.v);
  // While it pans the control draws into the port: each step goes onto
  // the window's pixels too, which the display shows as the mouse moves.
  bp::WindowRef window = host.legacy.window;
  LegacyPort* port = host.port.get();
  host.preview->SetDrawnHook([window, port](const QDRect& d) {
    if (window != nullptr && window->surface != nullptr && port != nullptr)
      copy_port(*port, *window->surface, bp::RegionRect{d.left, d.top, d.right, d.bottom});
  });
  host.preview->TrackClick(event);
  host.preview->SetDrawnHook(nullptr);
}

void slider_moved() {
  Host* host = tracked_host();
  if (host == nullptr) return;
  if (Slider* s = host->find(host->tracking)) store_slider(*host, s->item, s->value);
}

void draw_item(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* host = static_cast<Host*>(data);
  host->last_canvas = canvas;
  if (item == host->preview_item && host->preview != nullptr) {
    draw_preview(*host, canvas);
    return;
  }
  if (Slider* s = host->find(item); s != nullptr && host->port != nullptr)
    draw_slider_on_dialog(s->slider, *host->port, canvas);
}

// The items as the model shows them.
void show(Host& host, bp::ModalDialog& dialog) {
  for (bp::DialogItem& item : dialog.items) {
    if (item.kind == bp::DialogItemKind::kCheckBox)
      item.checked =
          host.gif != nullptr ? host.gif->checked(item.number) : host.jpeg->checked(item.number);
    if (host.gif != nullptr) item.enabled = host.gif->enabled(item.number);
    if (Slider* s = host.find(item.number)) {
      s->value = host.gif != nullptr               ? host.gif->threshold_slider()
                 : item.number == kJpegItemQuality ? host.jpeg->quality_slider()
                                                   : host.jpeg->smoothing_slider();
      if (s->slider != nullptr) {
        s->slider->dimmed = item.enabled ? 0 : 1;
        slider_set_value_quietly(s->slider, s->value);
      }
    }
  }
}

void press_slider(Host& host, Slider& s, const bp::ModalDialog& dialog) {
  if (s.slider == nullptr || host.port == nullptr) return;
  const QDPoint at{bp::clamp_to_int16(dialog.click_v), bp::clamp_to_int16(dialog.click_h)};
  if (!slider_hit_test(at, s.slider)) return;
  // The port answers mouse locations in the dialog window's coordinates.
  host.port->window = bp::shown_dialog_window();
  Host* const outer = tracked_host();
  tracked_host() = &host;
  host.tracking = s.item;
  slider_track(s.slider, &at);
  host.tracking = 0;
  tracked_host() = outer;
  store_slider(host, s.item, s.value);
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t number) {
  auto* host = static_cast<Host*>(data);
  const bp::DialogItem* item = dialog.Find(number);
  if (item == nullptr) return;
  bool preview_changes = false;
  if (number == host->preview_item && host->preview != nullptr) {
    press_preview(*host, dialog);
  } else if (Slider* s = host->find(number)) {
    press_slider(*host, *s, dialog);
    preview_changes = true;
  } else if (host->gif != nullptr) {
    if (number == kGifItemDelay) host->gif->set_delay_text(item->text);
    if (number == kGifItemLoopCount) host->gif->set_loop_text(item->text);
    host->gif->hit(number);
    preview_changes = number >= kGifItemColoursFirst && number <= kGifItemThreshold;
  } else {
    host->jpeg->hit(number);
    preview_changes = number >= kJpegItemPresetFirst && number <= kJpegItemSmoothing;
  }
  show(*host, dialog);
  if (preview_changes) refresh_preview(*host);
}

// The dialog's extent: what its items cover.
void content_size(const bp::ModalDialog& dialog, int32_t* width, int32_t* height) {
  *width = *height = 1;
  for (const bp::DialogItem& item : dialog.items) {
    *width = std::max(*width, item.bounds.right);
    *height = std::max(*height, item.bounds.bottom);
  }
}

// Makes the sliders over their user items; false (none kept) when one
// cannot be made.
bool make_sliders(Host& host, bp::ModalDialog& dialog,
                  const std::vector<std::pair<int16_t, int16_t>>& items, int32_t maximum,
                  SliderFormatter formatter) {
  int32_t width = 0, height = 0;
  content_size(dialog, &width, &height);
  host.port = std::make_unique<LegacyPort>(width, height);
  int32_t label_width = 0;
  for (const auto& [item, label] : items) {
    unsigned char text[256];
    pascal_text(label_text(label).c_str(), text);
    label_width = std::max(label_width, pstring_width_in_font(text, 3, 9));
  }
  static const unsigned char kWidest[] = {5, '9', '9', '.', '0', '0'};
  const int32_t value_width = pstring_width_in_font(kWidest, 4, 9);
  host.sliders.reserve(items.size());
  for (const auto& [item, label] : items) {
    bp::DialogItem* d = dialog.Find(item);
    if (d == nullptr) return false;
    d->kind = bp::DialogItemKind::kUserItem;
    d->draw = &draw_item;
    const bp::RegionRect& r = d->bounds;
    const QDRect rect{int16_t(r.top + 1), int16_t(r.left + std::max(label_width, 64) + 8),
                      int16_t(r.bottom - 1), int16_t(r.right - std::max(value_width, 30) - 10)};
    host.sliders.push_back(Slider{item, 0, nullptr});
    Slider& s = host.sliders.back();
    s.slider = new_dialog_slider(rect, 0, maximum, &s.value, host.port.get(), &slider_moved,
                                 label_text(label).c_str(), formatter, 1);
    if (s.slider == nullptr) return false;
  }
  return true;
}

// Binds `control` to the preview item and the document: the older
// dialog's mirror holds every item's rectangle (the view is the item's
// inside, within its frame) over the sliders' port.
void bind_preview(Host& host, bp::ModalDialog& dialog, int16_t item, CSavePreviewCtrl& control,
                  canvas* document) {
  bp::DialogItem* area = dialog.Find(item);
  if (area == nullptr || host.port == nullptr) return;
  area->kind = bp::DialogItemKind::kUserItem;
  area->draw = &draw_item;
  int16_t last = 0;
  for (const bp::DialogItem& d : dialog.items) last = std::max(last, d.number);
  host.legacy.port = host.port.get();
  host.legacy.items.assign(size_t(last), LegacyDialogItem{});
  for (const bp::DialogItem& d : dialog.items) {
    if (d.number < 1) continue;
    const bp::RegionRect& r = d.bounds;
    host.legacy.items[size_t(d.number - 1)].rect =
        QDRect{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
  }
  LegacyDialogItem& view = host.legacy.items[size_t(item - 1)];
  view.kind = LegacyItemKind::kUserItem;
  view.rect = outset_rect(view.rect, -1);
  control.Reset();
  if (control.AttachToDialogItem(&host.legacy, item) < 0) return;
  control.SetDocument(document);
  host.preview_item = item;
  host.preview = &control;
}

bp::ModalDialogResult run(bp::ModalDialog& dialog) {
  menus_enabled_changed(false);
  const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
  menus_enabled_changed(true);
  return result;
}

// Runs the GIF dialog until it ends with numbers it takes, or is
// cancelled: kOptionsOk with the options stored.
int16_t run_gif(canvas* document, GifSaveOptions& options, bool animation) {
  if (document == nullptr) return kOptionsCancelled;
  bp::ModalDialog dialog;
  if (!load_numbered_dialog(kGifOptionsDialog, &dialog)) return kOptionsNoDialog;
  GifOptionsDialog model(document, options, animation);
  Host host;
  host.gif = &model;
  if (!make_sliders(host, dialog, {{kGifItemThreshold, kThresholdLabel}},
                    kGifThresholdSliderMaximum, &threshold_text))
    return kOptionsCancelled;
  if (model.has_preview())
    bind_preview(host, dialog, kGifItemPreview, gif_preview_ctrl(), document);
  for (bp::DialogItem& item : dialog.items) {
    const bool animation_item =
        (item.number >= kGifItemDelayLabel && item.number <= kGifItemLoopLabel) ||
        item.number == kGifItemAnimationLabel || item.number == kGifItemLoopNote;
    if (animation_item && !animation) item.hidden = true;
    if (item.number == kGifItemDelay) item.text = model.delay_text();
    if (item.number == kGifItemLoopCount) item.text = model.loop_text();
  }
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = &host;
  show(host, dialog);
  refresh_preview(host);
  for (;;) {
    if (run(dialog) != bp::ModalDialogResult::kConfirmed) return kOptionsCancelled;
    if (const bp::DialogItem* delay = dialog.Find(kGifItemDelay)) model.set_delay_text(delay->text);
    if (const bp::DialogItem* loop = dialog.Find(kGifItemLoopCount))
      model.set_loop_text(loop->text);
    int16_t bad = 0;
    GifSaveOptions chosen;
    if (model.confirm(&chosen, &bad)) {
      options = chosen;
      return kOptionsOk;
    }
    // A number out of range: its text is selected and the dialog stays.
    for (bp::DialogItem& item : dialog.items) item.select_text = item.number == bad;
    dialog.focus = bad;
  }
}

}  // namespace save_options_detail

int16_t run_gif_options_dialog(canvas* document, GifSaveOptions& options) {
  return sod::run_gif(document, options, false);
}

bool run_gif_animation_options_dialog(canvas* document, GifSaveOptions& options) {
  return sod::run_gif(document, options, true) == kOptionsOk;
}

int16_t run_jpeg_options_dialog(canvas* document, JpegSaveOptions& options) {
  namespace bp = bw::platform;
  bp::ModalDialog dialog;
  if (!load_numbered_dialog(kJpegOptionsDialog, &dialog)) return kOptionsNoDialog;
  JpegOptionsDialog model(document, options);
  sod::Host host;
  host.jpeg = &model;
  if (!sod::make_sliders(
          host, dialog,
          {{kJpegItemQuality, sod::kQualityLabel}, {kJpegItemSmoothing, sod::kSmoothingLabel}},
          sod::kJpegSliderMaximum, &sod::percent_text)) {
    show_alert(kAlertOutOfMemory);
    return kOptionsCancelled;
  }
  if (document != nullptr)
    sod::bind_preview(host, dialog, kJpegItemPreview, jpeg_preview_ctrl(), document);
  dialog.item_hit = &sod::item_hit;
  dialog.item_hit_data = &host;
  sod::show(host, dialog);
  sod::refresh_preview(host);
  if (sod::run(dialog) != bp::ModalDialogResult::kConfirmed) return kOptionsCancelled;
  options = model.confirm();
  return kOptionsOk;
}

namespace save_options_detail {

int16_t ask_gif_options(canvas& document) {
  return run_gif_options_dialog(&document, gif_save_options());
}

int16_t ask_jpeg_options(canvas& document) {
  if (!IsFeatureEnabled("LegacyNavigationUI")) return kSaveOptionsDialogNotShown;
  return run_jpeg_options_dialog(&document, jpeg_save_options());
}

}  // namespace save_options_detail

void install_save_options_dialogs() {
  set_image_format_options_dialog(kSaveGif, &sod::ask_gif_options);
  set_image_format_options_dialog(kSaveJpeg, &sod::ask_jpeg_options);
  set_gif_animation_options_dialog(&run_gif_animation_options_dialog);
}
