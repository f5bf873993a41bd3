#include <cmath>
#include <memory>
#include <string>

#include "app/colour/CurrentColours.h"
#include "app/colour/MixerPad.h"
#include "app/palettes/ColourSwatchLayout.h"
#include "app/palettes/PaletteBuddies.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace {

bw::platform::Surface* surface_of(void* window) {
  auto* w = static_cast<bw::platform::WindowRef>(window);
  return w != nullptr ? w->surface : nullptr;
}

int16_t extent(int16_t from, int16_t to) {
  return int16_t(std::max(0, int32_t(to) - int32_t(from)));
}

// The cached channel is premultiplied and is weighed by its alpha once more,
// as the row has always been laid over the palette.
uint32_t lay_over(uint32_t old, uint32_t cached) {
  const double a = double(cached >> 24) / 255.0;
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const double below = double((old >> shift) & 0xFF);
    const double above = double((cached >> shift) & 0xFF);
    const auto v = uint32_t(std::lround(below * (1.0 - a) + above * a));
    out |= std::min(v, 255u) << shift;
  }
  return out;
}

}  // namespace

CColorSwatchBuddy::~CColorSwatchBuddy() = default;

void CColorSwatchBuddy::ReleaseResources() {
  cache_.reset();
}

void CColorSwatchBuddy::Render() {
  MixerSwatches& swatches = mixer_swatches();
  if (swatches.Changed()) cache_.reset();
  if (cache_ == nullptr) {
    cache_ = std::make_unique<bw::platform::cg::Context>(width_, height_);
    if (!cache_->IsValid()) {
      cache_.reset();
      return;
    }
  }
  cache_->Clear();
  const ColourSwatchLayout layout = colour_swatch_layout(width_);
  for (size_t k = 0; k < layout.swatches.size(); ++k) {
    const int32_t swatch = layout.swatches[k];
    const double x = double(k) * layout.pitch;
    const uint32_t c = swatches.GetSwatch(swatch);
    cache_->SetRGBFillColor(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                            (c & 0xFF) / 255.0, 1.0);
    cache_->FillRect(x, 0, kSwatchSide, kSwatchSide);
    if (swatch != swatches.Selected()) {
      cache_->SetRGBStrokeColor(0.4, 0.4, 0.4, 1.0);
      cache_->StrokeRect(x + 0.5, 0.5, kSwatchSide - 1, kSwatchSide - 1, 1.0);
    } else {
      cache_->SetRGBStrokeColor(0.0, 0.0, 0.0, 1.0);
      cache_->StrokeRect(x + 1, 1, kSwatchSide - 2, kSwatchSide - 2, 2.0);
      cache_->SetRGBStrokeColor(1.0, 1.0, 1.0, 0.5);
      cache_->StrokeRect(x + 2, 2, kSwatchSide - 4, kSwatchSide - 4, 1.0);
    }
  }
  swatches.ClearChanged();
}

void CColorSwatchBuddy::Draw(void* window, const QDRect& rect) {
  const int16_t width = extent(rect.left, rect.right);
  const int16_t height = extent(rect.top, rect.bottom);
  if (width != width_ || height != height_) cache_.reset();
  width_ = width;
  height_ = height;
  if (width_ == 0 || height_ == 0) return;
  Render();
  bw::platform::Surface* surface = surface_of(window);
  if (cache_ == nullptr || surface == nullptr) return;
  int32_t row_bytes = 0;
  const uint32_t* cached = cache_->Pixels(&row_bytes);
  if (cached == nullptr) return;
  const int32_t row_pixels = row_bytes / 4;
  // Within the control and the window alike.
  const int32_t left = std::max<int32_t>(rect.left, 0);
  const int32_t top = std::max<int32_t>(rect.top, 0);
  const int32_t right = std::min<int32_t>(rect.left + width_, surface->width());
  const int32_t bottom = std::min<int32_t>(rect.top + height_, surface->height());
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x) {
      const uint32_t above =
          cached[size_t(y - rect.top) * size_t(row_pixels) + size_t(x - rect.left)];
      if ((above >> 24) == 0) continue;
      uint32_t& below = surface->pixels()[size_t(y) * size_t(surface->width()) + size_t(x)];
      below = lay_over(below, above);
    }
}

void CColorSwatchBuddy::Redraw() {
  cache_.reset();
  if (host() != nullptr && host()->window != nullptr) Draw(host()->window, host()->rect);
}

int32_t CColorSwatchBuddy::Click(void*, const QDRect& rect, LongPoint where, uint32_t,
                                 uint16_t modifiers) {
  // Before the first draw the rectangle gives the width.
  const int32_t width = width_ != 0 ? width_ : extent(rect.left, rect.right);
  const int32_t swatch = colour_swatch_at(colour_swatch_layout(width), where.x - rect.left);
  if (swatch < 0) return 0;
  MixerSwatches& swatches = mixer_swatches();
  const int32_t before = swatches.Selected();
  swatches.SelectSwatch(swatch);
  if ((modifiers & bw::platform::kModifierCommand) != 0) {
    swatches.SetSwatch(swatch, edited_colour_slot().rgb & 0x00FFFFFFu);
    mixer_modified_flag() = true;
    Redraw();
  } else {
    set_current_color(swatches.GetSwatch(swatch) & 0x00FFFFFFu, false);
    if (before != swatch) Redraw();
  }
  return 1;
}

bool CColorSwatchBuddy::GetHelpText(LongPoint where, std::string* text) {
  if (host() == nullptr || text == nullptr) return false;
  const int32_t swatch =
      colour_swatch_at(colour_swatch_layout(width_), where.x - host()->rect.left);
  text->clear();
  if (swatch < 0) return false;
  *text = colour_swatch_help_text(mixer_swatches().GetSwatch(swatch));
  return true;
}
