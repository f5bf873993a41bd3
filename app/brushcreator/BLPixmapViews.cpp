#include "app/brushcreator/BLPixmapViews.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "app/brushcreator/BLStrokeDesigner.h"
#include "app/document/compositing/PixelBlocks.h"
#include "app/framework/PixelHandle.h"
#include "app/palettes/ActiveField.h"
#include "app/palettes/BrushControlSections.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/PaletteObject.h"
#include "app/services/CursorManager.h"
#include "app/services/StringTables.h"
#include "app/views/DocWindowSeams.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace pf = bw::platform;

namespace {

// The palette's current section, when it has one.
compiled_palette_state* current_section(legacy_palette* palette) {
  return palette != nullptr && palette->content != nullptr ? palette->content->current_state
                                                           : nullptr;
}

// The whole block, drawn into through its pixels.
PixelBlockRef block_of(pf::Handle pixels) {
  return pixel_block_of(pixels, 4);
}

void fill_block(pf::Handle pixels, const QDRect& r, uint32_t rgb) {
  const PixelBlockRef block = block_of(pixels);
  const QDRect& b = block.bounds;
  const QDRect cut{std::max(r.top, b.top), std::max(r.left, b.left), std::min(r.bottom, b.bottom),
                   std::min(r.right, b.right)};
  if (rect_is_empty(cut)) return;
  fill_pixel_rect(block, cut, rgb & 0xFFFFFF);
}

}  // namespace

// --- BLPixmapRenderer --------------------------------------------------------

BLPixmapRenderer::BLPixmapRenderer(const QDRect& frame) : BLView(frame) {}

void BLPixmapRenderer::DrawSelf() {
  if (DrawRegion().empty()) return;
  const QDRect r = qd_rect_of(DrawRegion().bounds());
  RenderRect(r);
  DrawOverlay(r);
}

void BLPixmapRenderer::RenderPixels(pf::Handle, const QDRect&) {}

void BLPixmapRenderer::DrawOverlay(const QDRect&) {}

void BLPixmapRenderer::RenderRect(const QDRect& rect) {
  if (rect_is_empty(rect)) return;
  const auto height = int16_t(rect.bottom - rect.top), width = int16_t(rect.right - rect.left);
  const ScratchPixels loan = borrow_scratch_pixels(height, width);
  if (loan) {
    RenderPixels(loan.pixels, rect);
    if (BLPort* port = GetPort()) {
      port->SetDefaultColors();
      port->DrawPixelHandle(loan.pixels, rect);
    }
    release_scratch_pixels(loan);
    return;
  }
  if (height <= 1) return;
  const auto middle = int16_t((int32_t(rect.top) + rect.bottom) / 2);
  RenderRect(QDRect{rect.top, rect.left, middle, rect.right});
  RenderRect(QDRect{middle, rect.left, rect.bottom, rect.right});
}

// --- BLSwitchingPalette ------------------------------------------------------

BLSwitchingPalette* BLSwitchingPalette::sHosting = nullptr;

BLSwitchingPalette::BLSwitchingPalette(const QDRect& frame) : BLPixmapRenderer(frame) {}

void BLSwitchingPalette::PaletteDisposing(legacy_palette* palette) {
  if (sHosting == nullptr || sHosting->hosted_ != palette) return;
  sHosting->hosted_ = nullptr;
  sHosting->home_window_ = nullptr;
  sHosting = nullptr;
}

BLSwitchingPalette::~BLSwitchingPalette() {
  Release();
}

void BLSwitchingPalette::Host() {
  if (hosted_ != nullptr) return;
  DockBrushControlPanels(true);
  legacy_palette* palette = get_palette_record(kBrushControlsPaletteId);
  pf::WindowRef window = GetMacWindow();
  if (palette == nullptr || window == nullptr) {
    // Nothing hosted: the panels go back where they were, so that hosting
    // and releasing stay in pairs.
    DockBrushControlPanels(false);
    return;
  }
  home_window_ = palette->window;
  hosted_dh_ = Frame().left;
  hosted_dv_ = int16_t(Frame().top - kBrushControlsSectionTop);
  move_palette_into_window(palette, window, hosted_dh_, hosted_dv_, true);
  hosted_ = palette;
  sHosting = this;
  Refresh();
}

void BLSwitchingPalette::Release() {
  if (hosted_ == nullptr) return;
  // Back by exactly what hosting moved them, wherever the frame is now.
  move_palette_into_window(hosted_, home_window_, int16_t(-hosted_dh_), int16_t(-hosted_dv_),
                           false);
  hosted_ = nullptr;
  home_window_ = nullptr;
  if (sHosting == this) sHosting = nullptr;
  DockBrushControlPanels(false);
  Refresh();
}

void BLSwitchingPalette::ShowHelpTag(QDPoint where) {
  compiled_palette_state* section = current_section(hosted_);
  if (section == nullptr) return;
  for (auto it = section->objects.rbegin(); it != section->objects.rend(); ++it) {
    palette_obj_base* found = (*it)->object_at(where.h, where.v);
    if (found == nullptr) continue;
    const std::string text = found->help_field();
    const auto show = doc_window_shell_services().show_tooltip;
    if (text.empty() || show == nullptr || GetMacWindow() == nullptr) return;
    unsigned char counted[256] = {};
    counted[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::copy_n(text.begin(), counted[0], counted + 1);
    show(pascal_to_wide_string(counted), GetMacWindow(), where.h, where.v);
    return;
  }
}

void BLSwitchingPalette::ActiveChanged(bool active) {
  BLPixmapRenderer::ActiveChanged(active);
  if (!IsVisible()) return;
  if (active)
    Host();
  else
    Release();
}

void BLSwitchingPalette::AttachedToSuperView() {
  BLPixmapRenderer::AttachedToSuperView();
  if (IsVisible()) Host();
}

void BLSwitchingPalette::VisibilityChanged(bool visible) {
  BLPixmapRenderer::VisibilityChanged(visible);
  if (!IsActive()) return;
  if (visible)
    Host();
  else
    Release();
}

bool BLSwitchingPalette::ClickSelf(const pf::EventRecord& event) {
  compiled_palette_state* section = current_section(hosted_);
  if (section == nullptr) return true;
  const QDPoint at = bl_event_point(event);
  // The topmost (last) object first, as the palette window asks them.
  for (auto it = section->objects.rbegin(); it != section->objects.rend(); ++it) {
    palette_obj_base& o = **it;
    if ((o.flags() & kObjectTakesClicks) == 0 || !o.hit_test(at.h, at.v)) continue;
    if (o.click(event, at.h, at.v)) {
      BroadcastMessage(kBLMsgVariantChanged, nullptr);
      return true;
    }
  }
  commit_active_edit_field();
  return true;
}

void BLSwitchingPalette::DrawObjects(pf::Surface& pixels, int32_t left, int32_t top,
                                     const QDRect& area, int16_t phase) {
  compiled_palette_state* section = current_section(hosted_);
  if (section == nullptr) return;
  PaletteDrawTarget target{&pixels, left, top};
  const QDRect inner{int16_t(area.top - top), int16_t(area.left - left), int16_t(area.bottom - top),
                     int16_t(area.right - left)};
  for (const auto& o : section->objects) {
    // Each object starts from the area's clip: some leave it open.
    pixels.SetClip(inner.left, inner.top, inner.right, inner.bottom);
    o->draw(target, area, phase);
  }
  pixels.ClearClip();
}

void BLSwitchingPalette::RenderPixels(pf::Handle pixels, const QDRect& rect) {
  fill_block(pixels, QDRect{0, 0, int16_t(rect.bottom - rect.top), int16_t(rect.right - rect.left)},
             kPaletteContentColour);
  if (hosted_ == nullptr) return;
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (scratch_ == nullptr || scratch_->width() != w || scratch_->height() != h)
    scratch_ = std::make_unique<pf::Surface>(w, h);
  std::fill_n(scratch_->pixels(), size_t(w) * size_t(h), kPaletteContentColour & 0xFFFFFF);
  DrawObjects(*scratch_, rect.left, rect.top, rect, kPaletteShadowPhase);
  DrawObjects(*scratch_, rect.left, rect.top, rect, kPalettePixelPhase);
  const PixelBlockRef block = block_of(pixels);
  for (int32_t y = 0; y < h; ++y)
    std::copy_n(scratch_->pixels() + size_t(y) * size_t(w), w,
                reinterpret_cast<uint32_t*>(block.data) + size_t(y) * size_t(w));
}

void BLSwitchingPalette::DrawOverlay(const QDRect& rect) {
  if (hosted_ == nullptr) return;
  BLPort* port = GetPort();
  if (port == nullptr) return;
  port->DrawThroughSurface(rect, [&](pf::Surface& pixels, int32_t left, int32_t top) {
    DrawObjects(pixels, left, top, rect, kPaletteDrawPhase);
  });
}

// --- BLVerticalTab -----------------------------------------------------------

BLVerticalTab::BLVerticalTab(const QDRect& frame, BLSwitchingPalette* partner)
    : BLPixmapRenderer(frame), partner_(partner) {
  CollectBrushControlSections(&sections_);
}

bool BLVerticalTab::SectionGreyed(const compiled_palette_state& section) {
  // The palette object kinds that carry a disabled state (8 the slider,
  // 12 the push button ...); the others never grey a section.
  static constexpr std::array<int16_t, 9> kDisablingKinds = {1, 6, 7, 8, 9, 12, 17, 23, 24};
  return std::none_of(section.objects.begin(), section.objects.end(), [](const auto& o) {
    return std::find(kDisablingKinds.begin(), kDisablingKinds.end(), o->kind) !=
               kDisablingKinds.end() &&
           !o->IsDisabled();
  });
}

int32_t BLVerticalTab::CurrentRow() const {
  legacy_palette* palette = get_palette_record(kBrushControlsPaletteId);
  if (palette == nullptr || palette->content == nullptr) return 0;
  const int16_t id = palette->content->header.current_section_id;
  for (size_t i = 0; i < sections_.size(); ++i)
    if (sections_[i]->record.id == id) return int32_t(i);
  return 0;
}

void BLVerticalTab::DrawRowContents(pf::Handle pixels, const QDRect& rect, const QDRect& row,
                                    const unsigned char* title, bool selected, bool greyed) {
  if (row.bottom <= rect.top || row.top >= rect.bottom || row.right <= rect.left ||
      row.left >= rect.right)
    return;
  auto in_block = [&](const QDRect& r) {
    return QDRect{int16_t(r.top - rect.top), int16_t(r.left - rect.left),
                  int16_t(r.bottom - rect.top), int16_t(r.right - rect.left)};
  };
  if (selected) fill_block(pixels, in_block(row), kBLSectionSelected);
  fill_block(pixels, in_block(QDRect{int16_t(row.bottom - 1), row.left, row.bottom, row.right}),
             kBLSectionLine);
  const std::wstring text = pascal_to_wide_string(title);
  if (text.empty()) return;
  const PixelBlockRef block = block_of(pixels);
  const int32_t bw = block.bounds.right, bh = block.bounds.bottom;
  pf::cg::Context context(reinterpret_cast<uint32_t*>(block.data), bw, bh, bw * 4);
  const QDRect clip = in_block(row);
  context.ClipToRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
  constexpr int16_t kTitleSize = 12;
  int32_t tw = 0, th = 0;
  if (pf::GetThemeTextDimensions(text, kTitleSize, &tw, &th) != pf::kNoErr) return;
  // The origin is the baseline: the line's top lies its height less the
  // descent (about a quarter of it) above.
  const int32_t x = row.left - rect.left + 15, baseline = row.bottom - rect.top - 5;
  const uint32_t rgb = greyed ? kBLSectionTitleGreyed : kBLSectionTitle;
  const pf::cg::ColorComponents ink{double((rgb >> 16) & 0xFF) / 255.0,
                                    double((rgb >> 8) & 0xFF) / 255.0, double(rgb & 0xFF) / 255.0,
                                    1.0};
  const int32_t top = baseline - (th - th / 4);
  pf::draw_theme_text_line(&context, text, kTitleSize, x, top, ink);
}

void BLVerticalTab::RenderPixels(pf::Handle pixels, const QDRect& rect) {
  const int16_t h = int16_t(rect.bottom - rect.top), w = int16_t(rect.right - rect.left);
  fill_block(pixels, QDRect{0, 0, h, w}, kBLSectionListBack);
  legacy_palette* palette = get_palette_record(kBrushControlsPaletteId);
  const QDRect& f = Frame();
  if (palette != nullptr && palette->content != nullptr) {
    const int16_t current = palette->content->header.current_section_id;
    for (size_t i = 0; i < sections_.size(); ++i) {
      const auto top = int32_t(f.top) + kBLSectionRowHeight * int32_t(i);
      if (top >= f.bottom) break;
      const QDRect row{int16_t(top), f.left,
                       int16_t(std::min<int32_t>(top + kBLSectionRowHeight, f.bottom)), f.right};
      const compiled_palette_state& s = *sections_[i];
      DrawRowContents(pixels, rect, row, s.record.block_38, s.record.id == current,
                      SectionGreyed(s));
    }
  }
  auto line = [&](const QDRect& r) {
    fill_block(pixels,
               QDRect{int16_t(r.top - rect.top), int16_t(r.left - rect.left),
                      int16_t(r.bottom - rect.top), int16_t(r.right - rect.left)},
               kBLSectionLine);
  };
  line(QDRect{f.top, int16_t(f.right - 1), f.bottom, f.right});
  line(QDRect{f.top, f.left, f.bottom, int16_t(f.left + 1)});
  line(QDRect{int16_t(f.bottom - 1), f.left, f.bottom, f.right});
}

void BLVerticalTab::DrawRow(int32_t row) {
  const QDRect& f = Frame();
  const int32_t top = int32_t(f.top) + kBLSectionRowHeight * row;
  if (row < 0 || top >= f.bottom) return;
  const QDRect r{int16_t(top), f.left,
                 int16_t(std::min<int32_t>(top + kBLSectionRowHeight, f.bottom)), f.right};
  if (BLPort* port = GetPort()) port->ClipRect(r);
  SetDrawRegion(pf::Region(region_rect(r)));
  DrawSelf();
  SetDrawRegion(pf::Region());
}

bool BLVerticalTab::ClickSelf(const pf::EventRecord& event) {
  legacy_palette* palette = get_palette_record(kBrushControlsPaletteId);
  if (palette == nullptr || palette->content == nullptr) return true;
  const QDPoint at = bl_event_point(event);
  const QDRect& f = Frame();
  int32_t row = (at.v - f.top) / kBLSectionRowHeight;
  const int32_t count = int32_t(sections_.size());
  if (at.v < f.top || row >= count || sections_[size_t(row)] == nullptr) return true;
  const int32_t current = CurrentRow();
  compiled_palette_state* entry = sections_[size_t(row)];
  if (entry->record.id != palette->content->header.current_section_id) {
    set_current_palette_state(palette, entry);
    DrawRow(row);
    DrawRow(current);
    if (partner_ != nullptr) partner_->Refresh();
  }
  pf::WindowRef window = GetMacWindow();
  const int32_t dh = window != nullptr ? window->bounds.left : 0;
  const int32_t dv = window != nullptr ? window->bounds.top : 0;
  bool dragging = false;
  for (;;) {
    int32_t h = 0, v = 0;
    uint16_t modifiers = 0;
    const int16_t result = pf::TrackMouseLocation(&h, &v, &modifiers);
    if (result < 0) break;
    const int32_t x = h - dh, y = v - dv;
    if (!dragging && (x < at.h - 2 || x > at.h + 2 || y < at.v - 2 || y > at.v + 2)) {
      dragging = true;
      SetCursorById(kBLSectionDragCursor, false, nullptr);
    }
    if (dragging && y >= f.top) {
      const int32_t m = (y - f.top) / kBLSectionRowHeight;
      if (m < count && m != row) {
        std::swap(sections_[size_t(m)], sections_[size_t(row)]);
        DrawRow(row);
        DrawRow(m);
        row = m;
      }
    }
    if (result == pf::kMouseTrackReleased) break;
  }
  if (dragging) SetCursorById(kBLArrowCursor, false, nullptr);
  return true;
}

void BLVerticalTab::SaveSettings(BrushCreatorSettings* settings) const {
  if (settings == nullptr) return;
  const int32_t count = std::min<int32_t>(int32_t(sections_.size()), kStrokeDesignerPanelSlots);
  for (int32_t i = 0; i < count; ++i) settings->panels[size_t(i)] = sections_[size_t(i)]->record.id;
  settings->panel_count = count;
  legacy_palette* palette = get_palette_record(kBrushControlsPaletteId);
  settings->shown_panel = palette != nullptr && palette->content != nullptr
                              ? palette->content->header.current_section_id
                              : 0;
}

void BLVerticalTab::ApplySettings(const BrushCreatorSettings& settings) {
  legacy_palette* palette = get_palette_record(kBrushControlsPaletteId);
  if (palette == nullptr || settings.panel_count <= 0) return;
  const int32_t count = std::min<int32_t>(settings.panel_count, kStrokeDesignerPanelSlots);
  // Each named section takes the next place, so the named ones come first
  // in the saved order and the others keep theirs after them.
  size_t place = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = settings.panels[size_t(i)];
    auto found = std::find_if(sections_.begin(), sections_.end(),
                              [&](const compiled_palette_state* s) { return s->record.id == id; });
    if (found == sections_.end()) continue;
    compiled_palette_state* section = *found;
    if (size_t(found - sections_.begin()) >= place) {
      std::rotate(sections_.begin() + std::ptrdiff_t(place), found, found + 1);
      ++place;
    }
    if (id == settings.shown_panel) set_current_palette_state(palette, section);
  }
  Refresh();
}

}  // namespace Quarn::Brushwerk::BrushCreator
