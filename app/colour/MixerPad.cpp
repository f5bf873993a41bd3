#include "app/colour/MixerPad.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/EngineState.h"
#include "app/colour/CurrentColours.h"
#include "app/colour/MixerFiles.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/PaletteServices.h"
#include "app/databinding/SharedNames.h"
#include "app/document/palettes/PaletteRectHooks.h"
#include "app/services/ApplicationDefaults.h"
#include "app/services/ContentFolders.h"
#include "app/services/DataSourceBridge.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"

namespace mixer_pad_detail {

namespace db = Quarn::Brushwerk::DataBinding;

constexpr uint32_t kDefaultSwatches[kMixerSwatchCount] = {
    0xE01D2D, 0xF1A710, 0xFAF003, 0x8ECB2E, 0x039940, 0x354F97, 0x3C0A4F, 0xF5F481, 0xF9E603,
    0xEC8C36, 0xE45125, 0xD1043A, 0xAC1C39, 0xA6242E, 0x3C0A4F, 0x531A7E, 0x03A4DD, 0x2D4374,
    0x354F97, 0x2F3A7F, 0x1C5761, 0x8ECB2E, 0x0E9C5B, 0x4D8641, 0x016F3E, 0x454F33, 0xF2C536,
    0xCD8D42, 0xB94B30, 0x803629, 0x653D32, 0x433736, 0x25191D, 0x394045, 0x000000, 0x23201F,
    0x494747, 0x757575, 0x9C9998, 0xBEBCBC, 0xDFDDDD, 0xFFFFFF,
};

// The listener that turns a tool choice on "current-mixer-tool" into the
// pad's mode.
class Absolutely_Random_ClassName_92 : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource* source) override {
    if (auto* typed = dynamic_cast<db::TypedDataSource<int16_t>*>(source))
      mixer_pad().SetMode(typed->GetValue());
  }
};

struct MixerGlobals {
  std::unique_ptr<MixerPad> pad;
  std::unique_ptr<MixerSwatches> swatches;
  bool loaded = false;
  bool modified = false;
  std::unique_ptr<db::DataSource<bool>> needs_update;
  std::unique_ptr<db::DataSource<int16_t>> current_tool;
  std::unique_ptr<Absolutely_Random_ClassName_92> listener;
};

MixerGlobals& globals() {
  static MixerGlobals g;
  return g;
}

void set_needs_update(bool value) {
  if (auto& s = globals().needs_update) s->SetValue(value);
}

uint32_t alpha_of(uint32_t c) {
  return c >> 24;
}

// The alpha-weighted average of n pixels (the display's zoomed-out form).
uint32_t weighted_average(const uint32_t* pixels, int32_t stride, int32_t x0, int32_t y0,
                          int32_t x1, int32_t y1) {
  uint64_t sa = 0, sr = 0, sg = 0, sb = 0, n = 0;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      const uint32_t p = pixels[size_t(y) * size_t(stride) + size_t(x)];
      const uint64_t a = p >> 24;
      sa += a;
      sr += a * ((p >> 16) & 0xFF);
      sg += a * ((p >> 8) & 0xFF);
      sb += a * (p & 0xFF);
      ++n;
    }
  const uint64_t d = sa != 0 ? 0x1000000u / sa : 0;
  const uint64_t alpha = ((0x1000000u / n) * sa) & 0xFF000000u;
  return uint32_t(alpha | ((sr * d) >> 24) << 16 | ((sg * d) >> 24) << 8 | ((sb * d) >> 24));
}

bool finite(float v) {
  return std::isfinite(v);
}

}  // namespace mixer_pad_detail

namespace mpd = mixer_pad_detail;

uint32_t bilinear_argb(uint32_t c00, uint32_t c01, uint32_t c10, uint32_t c11, float fx, float fy) {
  const double w[4] = {(1.0 - fx) * (1.0 - fy), (1.0 - fx) * fy, double(fx) * (1.0 - fy),
                       double(fx) * fy};
  const uint32_t c[4] = {c00, c01, c10, c11};
  double wa = 0, r = 0, g = 0, b = 0;
  for (int i = 0; i < 4; ++i) {
    const double a = w[i] * double(c[i] >> 24) / 255.0;
    wa += a;
    r += a * double((c[i] >> 16) & 0xFF) / 255.0;
    g += a * double((c[i] >> 8) & 0xFF) / 255.0;
    b += a * double(c[i] & 0xFF) / 255.0;
  }
  if (wa <= 0.000001) return 0;
  const auto byte = [](double v) { return uint32_t(std::clamp(int32_t(v), 0, 255)); };
  return byte(wa * 255.0) << 24 | byte(r / wa * 255.0) << 16 | byte(g / wa * 255.0) << 8 |
         byte(b / wa * 255.0);
}

MixerPad::MixerPad() {
  if (!patch_.assign_zeroed(size_t(kMixerPatchSide) * kMixerPatchSide)) throw std::bad_alloc();
  oil_.SetSize(24);
  smear_.SetSize(24);
}

uint8_t MixerPad::EnsureReady() {
  if (initialised_ != 0) return 0;
  const uint8_t status = SetSize(kMixerPadSize, kMixerPadSize);
  if (status != 0) return status;
  const uint16_t was_busy = busy_;
  busy_ = 1;
  oil_.InitProfiles();
  smear_.InitProfiles();
  const int32_t mode =
      Quarn::Brushwerk::ApplicationDefaults::Instance().Get<int32_t>("Default-Mixer-Tool", 0);
  initialised_ = 1;
  SetMode(mode);
  if (auto& tool = mpd::globals().current_tool) tool->SetValue(int16_t(mode));
  busy_ = was_busy;
  return 0;
}

uint8_t MixerPad::SetSize(int32_t width, int32_t height) {
  if (width < 1 || height < 1) return 6;
  try {
    std::vector<uint32_t> fresh(size_t(width) * size_t(height), 0);
    pixels_.swap(fresh);
  } catch (const std::bad_alloc&) {
    return 5;
  }
  width_ = width;
  height_ = height;
  return 0;
}

uint8_t MixerPad::SetMode(int32_t mode) {
  if (uint32_t(mode) > uint32_t(kMixerPan)) {
    mode_ = kMixerNoMode;
    set_data_source_value(kSourceCurrentMixerToolId, int16_t(-1), false);
    return 0;
  }
  mode_ = mode;
  uint8_t status = 0;
  if (mode == kMixerPaint) status = oil_.InitProfiles();
  if (mode == kMixerSmear) status = smear_.InitProfiles();
  if (status != 0) return status;
  set_data_source_value(kSourceCurrentMixerToolId, int16_t(mode), false);
  return 0;
}

void MixerPad::NotifyUpdate() const {
  notify_data_source(kSourceMixerPaletteUpdate, 0, false);
}

void MixerPad::ZoomOut() {
  if (scale_ > 0.26f) scale_ *= 0.5f;
  NotifyUpdate();
}
void MixerPad::ZoomIn() {
  if (scale_ < 7.0f) scale_ *= 2.0f;
  NotifyUpdate();
}
void MixerPad::ResetZoom() {
  scale_ = 1.0f;
  NotifyUpdate();
}

void MixerPad::SetView(float scale, MixerVector pan, uint32_t background, bool notify) {
  scale_ = scale;
  pan_ = pan;
  background_ = background;
  if (notify) NotifyUpdate();
}

void MixerPad::SetBackground(uint32_t colour) {
  background_ = colour;
  NotifyUpdate();
}

void MixerPad::Clear(bool notify) {
  if (initialised_ == 0 && EnsureReady() != 0) return;
  std::fill(pixels_.begin(), pixels_.end(), 0u);
  scale_ = 1.0f;
  if (notify) NotifyUpdate();
  changed_ = {0, 0, kMixerPadSize, kMixerPadSize};
  mpd::set_needs_update(true);
}

MixerVector MixerPad::WindowToPad(const QDRect& view, MixerVector window) const {
  const float vw = float(view.right - view.left) / scale_;
  const float vh = float(view.bottom - view.top) / scale_;
  const MixerVector origin{pan_.x * (float(kMixerPadSize) - vw),
                           pan_.y * (float(kMixerPadSize) - vh)};
  return origin + (window - MixerVector{float(view.left), float(view.top)}) / scale_;
}

QDRect MixerPad::PadRectToWindow(const QDRect& view, const MixerRect& rect) const {
  const float vw = float(view.right - view.left) / scale_;
  const float vh = float(view.bottom - view.top) / scale_;
  const float ox = pan_.x * (float(kMixerPadSize) - vw) * scale_;
  const float oy = pan_.y * (float(kMixerPadSize) - vh) * scale_;
  const float w = float(view.right - view.left), h = float(view.bottom - view.top);
  const auto side = [](float v, float limit) { return std::clamp(v, 0.0f, limit); };
  QDRect out;
  out.left = int16_t(int32_t(side(float(rect.left) * scale_ - ox, w)) + view.left);
  out.right = int16_t(int32_t(side(float(rect.right) * scale_ - ox, w)) + view.left);
  out.top = int16_t(int32_t(side(float(rect.top) * scale_ - oy, h)) + view.top);
  out.bottom = int16_t(int32_t(side(float(rect.bottom) * scale_ - oy, h)) + view.top);
  return out;
}

uint32_t MixerPad::ShownColourAt(int32_t x, int32_t y, bool average) const {
  if (pixels_.empty()) return background_ ^ 0xFF000000u;
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  uint32_t colour;
  if (average && scale_ < 1.0f) {
    const int32_t x1 = std::min(mixer_round(double(x) + 1.0 / scale_ - 1.0), width_ - 1);
    const int32_t y1 = std::min(mixer_round(double(y) + 1.0 / scale_ - 1.0), height_ - 1);
    colour = mpd::weighted_average(pixels_.data(), width_, x, y, x1, y1);
  } else {
    colour = pixels_[size_t(y) * size_t(width_) + size_t(x)];
  }
  return bw::colour::composite_over_opaque(colour, background_) ^ 0xFF000000u;
}

void MixerPad::Draw(const MixerPixmap& pixmap, const QDRect& view) const {
  if (pixmap.base == nullptr) return;
  const int32_t vw = view.right - view.left, vh = view.bottom - view.top;
  if (vw <= 0 || vh <= 0) return;
  const float ox = pan_.x * (float(kMixerPadSize) - float(vw) / scale_) * scale_;
  const float oy = pan_.y * (float(kMixerPadSize) - float(vh) / scale_) * scale_;
  const bool fast = scale_ >= 1.0f || panning_ != 0;
  for (int32_t y = view.top; y < view.bottom; ++y) {
    if (y < pixmap.bounds.top || y >= pixmap.bounds.bottom) continue;
    uint32_t* row = pixmap.base + size_t(y - pixmap.bounds.top) * size_t(pixmap.row_pixels);
    const int32_t dy = y - view.top;
    const int32_t py = mixer_round((float(dy) + oy) / scale_);
    for (int32_t x = view.left; x < view.right; ++x) {
      if (x < pixmap.bounds.left || x >= pixmap.bounds.right) continue;
      uint32_t& out = row[x - pixmap.bounds.left];
      const int32_t dx = x - view.left;
      if (dx == 0 || dy == 0 || dx == vw - 1 || dy == vh - 1) {
        out = 0x666666;
        continue;
      }
      const int32_t px = mixer_round((float(dx) + ox) / scale_);
      if (px < 0 || py < 0 || px >= kMixerPadSize || py >= kMixerPadSize || pixels_.empty() ||
          px >= width_ || py >= height_) {
        out = 0x606060;
        continue;
      }
      out = fast ? ShownColourAt(px, py, false) : (ShownColourAt(px, py, true) & 0x00FFFFFFu);
    }
  }
}

void MixerPad::TakeChangedRect(MixerRect* out) {
  if (out != nullptr)
    *out = {changed_.left, changed_.top, changed_.right - changed_.left,
            changed_.bottom - changed_.top};
  mpd::set_needs_update(false);
}

void MixerPad::SetChangedRect(const MixerRect& rect) {
  changed_ = rect;
  mpd::set_needs_update(true);
  if (view_ == nullptr || view_->window == nullptr) return;
  const QDRect shown = PadRectToWindow(view_->rect, rect);
  auto* window = static_cast<bw::platform::WindowRef>(view_->window);
  int32_t left = shown.left, top = shown.top, right = shown.right, bottom = shown.bottom;
  bw::platform::LocalToGlobal(window, &left, &top);
  bw::platform::LocalToGlobal(window, &right, &bottom);
  if (right > left && bottom > top)
    bw::platform::InvalWindowRegion(
        window, bw::platform::Region(bw::platform::RegionRect{left, top, right, bottom}));
}

void MixerPad::SampleColourAt(float x, float y) {
  if (!mpd::finite(x) || !mpd::finite(y) || !IsInside({x, y})) return;
  if (initialised_ == 0 && EnsureReady() != 0) return;
  set_current_color(ShownColourAt(int32_t(x), int32_t(y), false) & 0x00FFFFFFu, false);
}

void MixerPad::SampleArea(MixerVector point) {
  if (pixels_.empty()) return;
  const float r = oil_.GetSize() / 2;
  const auto at = [&](int32_t x, int32_t y) {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return pixels_[size_t(y) * size_t(width_) + size_t(x)];
  };
  for (int i = 0; i < kMixerPatchSide; ++i)
    for (int j = 0; j < kMixerPatchSide; ++j) {
      const float x = std::clamp(point.x + r * float(i - 50) / 50.0f, 0.0f, float(width_ - 1));
      const float y = std::clamp(point.y + r * float(j - 50) / 50.0f, 0.0f, float(height_ - 1));
      const int32_t x0 = int32_t(std::floor(x)), y0 = int32_t(std::floor(y));
      SetPatchEntry(i, j,
                    bilinear_argb(at(x0, y0), at(x0, y0 + 1), at(x0 + 1, y0), at(x0 + 1, y0 + 1),
                                  x - float(x0), y - float(y0)));
    }
  MakeBristleColours();
  patch_valid_ = 1;
  BrushColourChanged();
}

void MixerPad::MakeBristleColours() {
  for (int a = 0; a < kBristles; ++a) {
    const uint32_t n = mixer_value_noise(noise_, a * 65535);
    const int32_t h = std::clamp(mixer_round(double(n) * 0.000762951) + 25, 25, 75);
    const int32_t m = std::abs(h - 50);
    if (m <= 5) {
      bristle_colours_[size_t(a)] = PatchEntry(a, h);
      continue;
    }
    const int32_t step = h > 50 ? -1 : 1;
    double sums[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < m; ++i) {
      const uint32_t c = PatchEntry(a, h + i * step);
      for (int k = 0; k < 4; ++k) sums[k] += double((c >> (24 - 8 * k)) & 0xFF) / double(m);
    }
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k)
      out |= uint32_t(std::clamp(mixer_round(sums[k]), 0, 255)) << (24 - 8 * k);
    bristle_colours_[size_t(a)] = out;
  }
  bristles_valid_ = 1;
  BrushColourChanged();
}

void MixerPad::BrushColourChanged() const {
  // The engine's brushes ask whether the mixer holds colours at every
  // stroke start, so nothing has to be pushed to them here.
}

bool MixerPad::ToggleDirtyBrush() {
  dirty_brush_ = dirty_brush_ != 0 ? 0 : 1;
  return dirty_brush_ != 0;
}

void MixerPad::PublishBristles(const std::array<uint32_t, kBristles>& colours, uint8_t orientation,
                               MixerVector direction) {
  bristle_colours_ = colours;
  bristles_valid_ = 1;
  BrushColourChanged();
  orientation_ = orientation;
  StampPatch(colours, orientation, direction);
}

bool MixerPad::GetBristleColours(uint32_t* out1, uint32_t* out2, uint8_t* orientation) const {
  if (bristles_valid_ == 0 || out1 == nullptr || out2 == nullptr) return false;
  std::copy(bristle_colours_.begin(), bristle_colours_.end(), out1);
  std::copy(bristle_colours_.begin(), bristle_colours_.end(), out2);
  if (orientation != nullptr) *orientation = orientation_;
  return true;
}

void MixerPad::OfferBristleColours(const uint32_t* colours, uint8_t orientation) {
  if (dirty_brush_ == 0 || colours == nullptr) return;
  std::copy(colours, colours + kBristles, bristle_colours_.begin());
  bristles_valid_ = 1;
  orientation_ = orientation;
}

void MixerPad::FillPatch(const uint32_t* grid) {
  if (grid == nullptr) return;
  for (size_t i = 0; i < patch_.size(); ++i) patch_[i] = grid[i] | 0xFF000000u;
  patch_valid_ = 1;
  if (dirty_brush_ != 0) MakeBristleColours();
}

uint32_t MixerPad::SamplePatch(float a, float b) const {
  // Outside -1..1 (or not a number) reads the nearest edge of the patch.
  const float u = mpd::finite(a) ? std::clamp((a + 1) / 2 * 99, 0.0f, 99.0f) : 0.0f;
  const float v = mpd::finite(b) ? std::clamp((b + 1) / 2 * 99, 0.0f, 99.0f) : 0.0f;
  const int32_t r0 = int32_t(std::floor(u)), c0 = int32_t(std::floor(v));
  const int32_t r1 = std::min(r0 + 1, 99), c1 = std::min(c0 + 1, 99);
  return bilinear_argb(PatchEntry(r0, c0), PatchEntry(r0, c1), PatchEntry(r1, c0),
                       PatchEntry(r1, c1), u - float(r0), v - float(c0));
}

void MixerPad::StampPatch(const std::array<uint32_t, kBristles>& colours, uint8_t reversed,
                          MixerVector direction) {
  const bool rows = std::fabs(direction.x) > std::fabs(direction.y);
  const bool flip = ((rows ? direction.x : direction.y) < 0) != (reversed != 0);
  for (int i = 0; i < kMixerPatchSide; ++i)
    for (int k = 0; k < kMixerPatchSide; ++k) {
      const uint32_t c = colours[size_t(flip ? kBristles - 1 - k : k)];
      if (rows)
        SetPatchEntry(i, k, c);
      else
        SetPatchEntry(k, i, c);
    }
  patch_valid_ = 1;
  BrushColourChanged();
}

void MixerPad::ForgetBrushColours() {
  bristles_valid_ = 0;
  BrushColourChanged();
  patch_valid_ = 0;
  BrushColourChanged();
}

void MixerPad::LoadOnce() {
  if (initialised_ == 0 && EnsureReady() != 0) return;
  if (pixels_.empty() || mpd::globals().loaded) return;
  std::string folder;
  if (content_folder_path(kFolderWorkspace, &folder)) {
    ReadMixerSwatches(folder + default_mixer_swatch_name());
    std::string bundle;
    if (!ReadMixerPad(folder + default_mixer_pad_name()) &&
        content_folder_path(kFolderBundleResources, &bundle))
      ReadMixerPad(bundle + default_mixer_pad_name());
  }
  mpd::globals().loaded = true;
}

void MixerPad::ResetForWorkspace() {
  mpd::globals().loaded = false;
  mpd::globals().modified = false;
  if (!pixels_.empty()) {
    mixer_swatches().ResetSwatches();
    Clear(false);
  }
}

// --- Swatches ---

MixerSwatches::MixerSwatches() {
  ResetSwatches();
}

uint32_t MixerSwatches::GetSwatch(int32_t i) const {
  return i >= 0 && i < kMixerSwatchCount ? colours_[size_t(i)] : 0xFF000000u;
}

void MixerSwatches::SetSwatch(int32_t i, uint32_t colour) {
  if (i < 0 || i >= kMixerSwatchCount) return;
  colours_[size_t(i)] = colour;
  changed_ = 1;
}

void MixerSwatches::SetSwatchFromPalette(
    int32_t i, uint32_t colour, Quarn::Brushwerk::DataBinding::PaletteValueObject* palette) {
  if (i < 0 || i >= kMixerSwatchCount) return;
  colours_[size_t(i)] = colour & 0x00FFFFFFu;
  changed_ = 1;
  if (palette != nullptr) palette->Refresh(false);
}

void MixerSwatches::SelectSwatch(int32_t i) {
  if (i < kMixerSwatchCount) selected_ = i;
}

void MixerSwatches::ResetSwatches() {
  std::copy(std::begin(mpd::kDefaultSwatches), std::end(mpd::kDefaultSwatches), colours_.begin());
  selected_ = -1;
  changed_ = 1;
}

MixerPad& mixer_pad() {
  auto& p = mpd::globals().pad;
  if (!p) p = std::make_unique<MixerPad>();
  return *p;
}

MixerSwatches& mixer_swatches() {
  auto& s = mpd::globals().swatches;
  if (!s) s = std::make_unique<MixerSwatches>();
  return *s;
}

bool& mixer_loaded_flag() {
  return mpd::globals().loaded;
}
bool& mixer_modified_flag() {
  return mpd::globals().modified;
}

namespace mixer_pad_detail {

// Entries 66-70, filled at every build of the engine's callback table, so a
// rebuild keeps the pad's exchange with the bristles (entry 65 is the colour
// helpers').
void fill_mixer_callbacks(engine_host_callbacks* cb) {
  cb->mixer_take_brush_profile = [](EnginePixel* colours, EnginePixel* second, uint8_t* mirror) {
    return mixer_pad().GetBristleColours(colours, second, mirror);
  };
  cb->mixer_store_brush_profile = [](const EnginePixel* colours, uint8_t mirror) {
    mixer_pad().OfferBristleColours(colours, mirror);
  };
  cb->mixer_store_brush_grid = [](const EnginePixel* grid) { mixer_pad().FillPatch(grid); };
  cb->mixer_has_brush_grid = [] { return mixer_pad().PatchValid(); };
  cb->mixer_sample_brush_grid = [](float u, float v) -> EnginePixel {
    return mixer_pad().SamplePatch(u, v);
  };
}

}  // namespace mixer_pad_detail

void install_mixer_engine_callbacks() {
  register_engine_callback_provider("mixer", &mpd::fill_mixer_callbacks);
}

void install_mixer_data_sources() {
  mpd::MixerGlobals& g = mpd::globals();
  if (g.listener && g.current_tool) g.current_tool->RemoveListener(g.listener.get());
  g.listener.reset();
  g.current_tool.reset();
  g.needs_update.reset();
  g.needs_update =
      std::make_unique<mpd::db::DataSource<bool>>(mpd::db::kSourceMixerNeedsUpdate, false, false);
  g.current_tool = std::make_unique<mpd::db::DataSource<int16_t>>(mpd::db::kSourceCurrentMixerTool,
                                                                  int16_t(0), false);
  g.listener = std::make_unique<mpd::Absolutely_Random_ClassName_92>();
  g.current_tool->AddListener(g.listener.get(), true);
}

mpd::db::DataSource<int16_t>* mixer_current_tool_source() {
  return mpd::globals().current_tool.get();
}
mpd::db::DataSource<bool>* mixer_needs_update_source() {
  return mpd::globals().needs_update.get();
}

void reset_mixer_pad_for_tests() {
  mpd::MixerGlobals& g = mpd::globals();
  if (g.listener && g.current_tool) g.current_tool->RemoveListener(g.listener.get());
  g.listener.reset();
  g.current_tool.reset();
  g.needs_update.reset();
  g.pad.reset();
  g.swatches.reset();
  g.loaded = false;
  g.modified = false;
}
