#include "app/brushcreator/BLPreviewButton.h"

#include <algorithm>

#include "BrushEngine/EngineHost.h"
#include "app/brushcreator/BLBrushController.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushDabPreview.h"
#include "app/brushes/VariantIterator.h"
#include "app/document/compositing/PixelBlocks.h"
#include "app/document/view/ViewState.h"
#include "app/services/PixelMaps.h"
#include "app/tools/ToolManager.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace pf = bw::platform;

std::deque<BLPreviewButton*> BLPreviewButton::sRenderQueue;
pf::EventLoopTimerRef BLPreviewButton::sRenderTimer = 0;

namespace {

constexpr uint32_t kWellShadow = 0x808080;
constexpr uint32_t kWellLight = 0xF2F2F2;
constexpr uint32_t kWellRolloverShadow = 0x5A78B4;
constexpr uint32_t kWellFill = 0xFFFFFF;

QDRect inset(const QDRect& r, int16_t by) {
  return QDRect{int16_t(r.top + by), int16_t(r.left + by), int16_t(r.bottom - by),
                int16_t(r.right - by)};
}

// A recessed well: its edge one pixel outside `well` (dark above and left,
// light below and right), its centre filled. The rollover state darkens
// the edge towards the highlight colour.
void draw_well(BLPort& port, const QDRect& well, bool rollover) {
  if (rect_is_empty(well)) return;
  const QDRect edge = inset(well, -1);
  const uint32_t shadow = rollover ? kWellRolloverShadow : kWellShadow;
  port.Line(edge.left, edge.top, edge.right - 1, edge.top, shadow);
  port.Line(edge.left, edge.top, edge.left, edge.bottom - 1, shadow);
  port.Line(edge.left + 1, edge.bottom - 1, edge.right - 1, edge.bottom - 1, kWellLight);
  port.Line(edge.right - 1, edge.top + 1, edge.right - 1, edge.bottom - 1, kWellLight);
  port.PaintRect(well, kWellFill);
}

// The pixel map's pixels into `dest` through a feather mask `mask_width`
// wide (its left columns used), or whole without one.
void draw_masked(BLPort& port, const PixMap* map, const QDRect& dest, int32_t mask_width) {
  if (map == nullptr || map->base_address == nullptr) return;
  const int32_t w = std::min<int32_t>(map->bounds.right - map->bounds.left, dest.right - dest.left);
  const int32_t h = std::min<int32_t>(map->bounds.bottom - map->bounds.top, dest.bottom - dest.top);
  if (w <= 0 || h <= 0) return;
  const std::vector<uint32_t> mask = MakeFeatherMask(mask_width, h, kPreviewFeather);
  port.SetDefaultColors();
  port.CopyMasked(static_cast<const uint32_t*>(map->base_address), pixmap_row_bytes(*map) / 4, w, h,
                  dest.left, dest.top, mask.empty() ? nullptr : mask.data(), mask_width);
}

}  // namespace

std::vector<uint32_t> MakeFeatherMask(int32_t width, int32_t height, int32_t feather) {
  if (width < 1 || height < 1 || feather < 1) return {};
  std::vector<uint32_t> mask(size_t(width) * size_t(height));
  const uint32_t step = 255u / uint32_t(feather);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const int32_t dx = std::min(x, width - 1 - x);
      const int32_t dy = std::min(y, height - 1 - y);
      const int32_t d = std::min(dx, dy);
      uint32_t v = 0;
      if (dx == 1 && dy == 1)
        v = 0x00FFFFFF;
      else if (d < feather)
        v = uint32_t(feather - d) * step * 0x010101u;
      mask[size_t(y) * size_t(width) + size_t(x)] = v;
    }
  return mask;
}

// --- BLPreviewButton ---------------------------------------------------------

BLPreviewButton::BLPreviewButton(const QDRect& frame) : BLView(frame) {}

BLPreviewButton::~BLPreviewButton() {
  preview_.reset();
  Dequeue();
}

QDRect BLPreviewButton::WellRect() const {
  return inset(Frame(), 1);
}

void BLPreviewButton::CalcDrawRegion(pf::Region& region) {
  region.set_rect(region_rect(inset(Frame(), -2)));
}

void BLPreviewButton::DrawSelf() {
  DrawButton(false);
}

void BLPreviewButton::AttachedToSuperView() {
  const QDRect r = GetPreviewRect();
  preview_ = std::make_unique<StrokePreview>(std::max(r.right - r.left, 1),
                                             std::max(r.bottom - r.top, 1), 72.0f, 0xFFFFFFFFu);
  preview_->SetBackground(kPreviewCheckerA, kPreviewCheckerB, kPreviewCheckerSize);
}

void BLPreviewButton::VisibilityChanged(bool visible) {
  BLView::VisibilityChanged(visible);
  if (visible) {
    if (pending_) {
      pending_ = false;
      RequestPreview();
    }
  } else {
    pending_ = Dequeue();
  }
}

void BLPreviewButton::RequestPreview() {
  if (!IsVisible()) {
    pending_ = true;
    return;
  }
  if (std::find(sRenderQueue.begin(), sRenderQueue.end(), this) != sRenderQueue.end()) return;
  if (sRenderQueue.empty()) Refresh();
  sRenderQueue.push_back(this);
}

QDRect BLPreviewButton::GetPreviewRect() {
  return WellRect();
}

void BLPreviewButton::RenderPreview() {
  if (!preview_) return;
  preview_->Render();
  preview_->GetPixmap();
}

void BLPreviewButton::SetStroke(int16_t stroke_id) {
  if (!preview_) return;
  preview_->SetStroke(stroke_id, engine_host_store().app_resource_file, nullptr, true, 1);
  preview_->SetPointStep(int16_t(preview_->GetStrokePointCount() / 40));
  RequestPreview();
}

bool BLPreviewButton::Dequeue() {
  const auto at = std::find(sRenderQueue.begin(), sRenderQueue.end(), this);
  if (at == sRenderQueue.end()) return false;
  sRenderQueue.erase(at);
  return true;
}

void BLPreviewButton::DrawButton(bool highlighted) {
  BLPort* port = GetPort();
  if (!preview_ || port == nullptr) return;
  port->SetDefaultColors();
  draw_well(*port, WellRect(), highlighted);
  DrawPreviewImage();
}

void BLPreviewButton::DrawPreviewImage() {
  BLPort* port = GetPort();
  if (!preview_ || port == nullptr) return;
  const QDRect r = GetPreviewRect();
  draw_masked(*port, preview_->GetPixmap(), r, r.right - r.left);
}

void BLPreviewButton::StartRenderTimer() {
  if (sRenderQueue.empty() || sRenderTimer != 0) return;
  sRenderTimer = pf::InstallEventLoopTimer(0.0, &BLPreviewButton::RenderTimerProc, nullptr);
}

void BLPreviewButton::RenderTimerProc(void*) {
  // One-shot: the next window update installs the next one.
  const pf::EventLoopTimerRef timer = sRenderTimer;
  sRenderTimer = 0;
  if (!sRenderQueue.empty()) {
    BLPreviewButton* first = sRenderQueue.front();
    first->RenderPreview();
    first->Refresh();
    // The render may have changed the queue (a hidden or destroyed
    // button); the one rendered leaves it wherever it is.
    first->Dequeue();
    return;
  }
  if (EditArea* area = current_edit_area()) edit_area_update_due(area);
  pf::RemoveEventLoopTimer(timer);
}

void BLPreviewButton::ResetForTests() {
  sRenderQueue.clear();
  if (sRenderTimer != 0) pf::RemoveEventLoopTimer(sRenderTimer);
  sRenderTimer = 0;
}

// --- BLGridItem --------------------------------------------------------------

BLGridItem::BLGridItem(const QDRect& frame) : BLPreviewButton(frame) {}

void BLGridItem::SetVariant(const brush_variant& variant) {
  copy_brush_variant(&variant_, &variant);
  RequestPreview();
}

bool BLGridItem::ClickSelf(const pf::EventRecord&) {
  if (IsBlank()) return true;
  pf::WindowRef window = GetMacWindow();
  const int32_t dh = window != nullptr ? window->bounds.left : 0;
  const int32_t dv = window != nullptr ? window->bounds.top : 0;
  const QDRect& f = Frame();
  auto inside = [&](int32_t h, int32_t v) {
    const int32_t x = h - dh, y = v - dv;
    return x >= f.left && x < f.right && y >= f.top && y < f.bottom;
  };
  DrawButton(true);
  bool in = true;
  int32_t h = 0, v = 0;
  for (;;) {
    uint16_t modifiers = 0;
    const int16_t result = pf::TrackMouseLocation(&h, &v, &modifiers);
    const bool now_in = inside(h, v);
    if (now_in != in) {
      in = now_in;
      DrawButton(in);
    }
    if (result == pf::kMouseTrackReleased || result < 0) break;
  }
  if (in) {
    DrawButton(false);
    BroadcastValueMessage(this);
  }
  return true;
}

void BLGridItem::RenderPreview() {
  if (IsBlank()) return;
  BLUpdateBracket bracket;
  BLBrushController::GetInstance().SetCurrentVariant(variant_, false, kGridItemMaximumSize);
  BLPreviewButton::RenderPreview();
}

// --- BLMainPreview -----------------------------------------------------------

BLMainPreview::BLMainPreview(const QDRect& frame) : BLPreviewButton(frame) {}

BLMainPreview::~BLMainPreview() {
  if (dab_image_ != nullptr) pf::DisposeHandle(dab_image_);
}

QDRect BLMainPreview::GetPreviewRect() {
  QDRect r = WellRect();
  r.left = int16_t(r.left + kMainPreviewDabWidth);
  return r;
}

QDRect BLMainPreview::GetDabRect() const {
  QDRect r = WellRect();
  r.right = int16_t(r.left + kMainPreviewDabWidth);
  return r;
}

void BLMainPreview::DrawSelf() {
  BLPreviewButton::DrawSelf();
  DrawDabImage();
}

void BLMainPreview::RequestPreview() {
  const brush_variant* current = BLBrushController::GetCurrentVariant();
  if (variant_.radius >= kMainPreviewMaximumSize && current->radius >= kMainPreviewMaximumSize)
    variant_.radius = current->radius;
  if (variants_differ(variant_, *current)) BLPreviewButton::RequestPreview();
}

void BLMainPreview::RenderPreview() {
  BLUpdateBracket bracket;
  const brush_variant* current = BLBrushController::GetCurrentVariant();
  copy_brush_variant(&variant_, current);
  BLBrushController::GetInstance().SetCurrentVariant(variant_, false, kMainPreviewMaximumSize);
  BLPreviewButton::RenderPreview();
  const QDRect dab = GetDabRect();
  const int32_t w = dab.right - dab.left, h = dab.bottom - dab.top;
  if (dab_image_ == nullptr && w > 0 && h > 0) {
    dab_image_ = pf::NewHandleClear(pf::Size(kPixelBlockHeaderBytes + size_t(w) * size_t(h) * 4));
    if (dab_image_ != nullptr && !set_pixel_block_header(dab_image_, int16_t(h), int16_t(w), 4)) {
      pf::DisposeHandle(dab_image_);
      dab_image_ = nullptr;
    }
  }
  if (dab_image_ == nullptr) return;
  BrushControlState& controls = brush_control_state();
  const bool full_dab = controls.preview_full_dab;
  controls.preview_full_dab = true;
  render_brush_preview_image(dab_image_, 2, 0x00FFFFFF, kDabImageDarkening);
  controls.preview_full_dab = full_dab;
  ShadeDabEdge();
}

void BLMainPreview::ShadeDabEdge() {
  const PixelBlockRef block = pixel_block_of(dab_image_, 4);
  if (block.data == nullptr) return;
  const int32_t w = block.bounds.right - block.bounds.left;
  const int32_t h = block.bounds.bottom - block.bounds.top;
  if (w <= 0 || h <= 0) return;
  auto* pixels = reinterpret_cast<uint32_t*>(block.data);
  for (int32_t y = 0; y < h; ++y)
    pixels[size_t(y) * size_t(w) + size_t(w - 1)] = 0x999999u + uint32_t(81 * y / h) * 0x010101u;
}

void BLMainPreview::DrawDabImage() {
  BLPort* port = GetPort();
  const PixelBlockRef block = pixel_block_of(dab_image_, 4);
  if (port == nullptr || block.data == nullptr) return;
  const int32_t w = block.bounds.right - block.bounds.left;
  const int32_t h = block.bounds.bottom - block.bounds.top;
  if (w <= 0 || h <= 0) return;
  // Six columns wider than the image: it fades into the well at its top,
  // left and bottom, but meets the stroke at its right edge.
  const std::vector<uint32_t> mask = MakeFeatherMask(w + 6, h, kPreviewFeather);
  const QDRect dab = GetDabRect();
  port->SetDefaultColors();
  port->CopyMasked(reinterpret_cast<const uint32_t*>(block.data), w, w, h, dab.left, dab.top,
                   mask.empty() ? nullptr : mask.data(), w + 6);
}

}  // namespace Quarn::Brushwerk::BrushCreator
