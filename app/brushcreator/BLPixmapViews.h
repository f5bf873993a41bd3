// Views that draw through an off-screen pixel block, and the two that show
// the brush-control panels inside the Brush Creator's stroke designer.
//
// BLPixmapRenderer renders the part of itself being drawn (the bounds of
// its draw region) into the shared scratch pixel block
// (app/framework/PixelHandle.h) and copies the block into the port in one
// go, so the many small palette controls never flicker. When the block is
// refused (lent to another renderer, or smaller than the rectangle), the
// rectangle is halved, upper half first, down to single rows: a rectangle
// of one row that is still refused is not drawn. The depth of that
// halving is at most log2 of the height.
//
// BLSwitchingPalette hosts the brush-controls palette (legacy palette 4,
// app/palettes/BrushControlSections.h) while it is visible in an active
// window: the 21 brush-control panels are docked into that palette
// (DockBrushControlPanels, BLStrokeDesigner.h) and its section objects are
// moved into this view's window, the section strip's 33 pixels above the
// frame; releasing moves them back by exactly the offset used and undocks
// the panels. Hosting and releasing always come in pairs; the destructor
// releases; a palette disposed of while hosted is forgotten. The section objects keep window
// coordinates once moved, so drawing and hit tests need no further offset. A click that a hosted
// object takes broadcasts kBLMsgVariantChanged (null parameter) once; one
// that none takes commits the palette text field being edited.
//
// BLVerticalTab is the section list: one 16-pixel row per section of the
// brush-controls palette, the current one highlighted, sections whose
// controls are all disabled greyed. A click makes the row's section
// current and refreshes the partner; dragging (after the pointer leaves a
// 2-pixel square around the press) reorders the rows under cursor 205.
// The order and the current section go to and come from the Brush
// Creator's settings record (at most 20 ids).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/brushcreator/BLMessages.h"
#include "app/brushcreator/BLView.h"
#include "app/brushcreator/BrushCreatorSettings.h"
#include "platform/os/memory.h"
#include "platform/toolbox/surface.h"

struct legacy_palette;
struct compiled_palette_state;

namespace Quarn::Brushwerk::BrushCreator {

class BLPixmapRenderer : public BLView {
 public:
  explicit BLPixmapRenderer(const QDRect& frame);

  // The bounds of the draw region through RenderRect, then DrawOverlay.
  void DrawSelf() override;
  // Draws the window rectangle `rect` into `pixels`, whose top-left pixel
  // shows the rectangle's top-left. Nothing here.
  virtual void RenderPixels(bw::platform::Handle pixels, const QDRect& rect);
  // Draws straight into the port after the copy. Nothing here.
  virtual void DrawOverlay(const QDRect& rect);
  void RenderRect(const QDRect& rect);
};

class BLSwitchingPalette : public BLPixmapRenderer, public BLBroadcaster {
 public:
  explicit BLSwitchingPalette(const QDRect& frame);
  ~BLSwitchingPalette() override;

  void ShowHelpTag(QDPoint where) override;
  void ActiveChanged(bool active) override;
  bool ClickSelf(const bw::platform::EventRecord& event) override;
  void AttachedToSuperView() override;
  void VisibilityChanged(bool visible) override;
  void RenderPixels(bw::platform::Handle pixels, const QDRect& rect) override;
  // The third drawing pass of the hosted objects, into the port. The
  // older code also invalidated the frame here: drawing it is what this
  // draw does, so all that asked for was the same draw again, which
  // repeats without end wherever an update does not absorb what it
  // invalidates (a document window's update ends before it draws).
  void DrawOverlay(const QDRect& rect) override;

  void Host();
  void Release();
  legacy_palette* HostedPalette() const { return hosted_; }

  // The palettes announce a record about to go (palette_record_disposing):
  // the switching palette hosting it forgets it, its objects going with
  // it, and the window stays the Brush Creator's.
  static void PaletteDisposing(legacy_palette* palette);
  static void ResetForTests() { sHosting = nullptr; }

 private:
  // Draws the hosted section's objects for `area` into `pixels`, whose
  // top-left pixel shows window point (left, top).
  void DrawObjects(bw::platform::Surface& pixels, int32_t left, int32_t top, const QDRect& area,
                   int16_t phase);

  bw::platform::WindowRef home_window_ = nullptr;
  legacy_palette* hosted_ = nullptr;
  int16_t hosted_dh_ = 0;
  int16_t hosted_dv_ = 0;
  std::unique_ptr<bw::platform::Surface> scratch_;
  // The one hosting the brush-controls palette; null while none does.
  static BLSwitchingPalette* sHosting;
};

inline constexpr int16_t kBLSectionRowHeight = 16;
inline constexpr int32_t kBLSectionDragCursor = 205;
inline constexpr uint32_t kBLSectionListBack = 0xE5E5E5;
inline constexpr uint32_t kBLSectionSelected = 0xB7B7B7;
inline constexpr uint32_t kBLSectionLine = 0x838383;
inline constexpr uint32_t kBLSectionTitle = 0x141414;
inline constexpr uint32_t kBLSectionTitleGreyed = 0x808080;

class BLVerticalTab : public BLPixmapRenderer {
 public:
  // Collects the brush-control sections (CollectBrushControlSections).
  BLVerticalTab(const QDRect& frame, BLSwitchingPalette* partner);
  // The entries belong to the palette.
  ~BLVerticalTab() override = default;

  bool ClickSelf(const bw::platform::EventRecord& event) override;
  void RenderPixels(bw::platform::Handle pixels, const QDRect& rect) override;
  void SaveSettings(BrushCreatorSettings* settings) const;
  void ApplySettings(const BrushCreatorSettings& settings);
  // Draws row `row` at once (when its top lies in the frame).
  void DrawRow(int32_t row);

  const std::vector<compiled_palette_state*>& Sections() const { return sections_; }
  // Whether a section counts as greyed: every control of the kinds that
  // can be disabled is disabled (one without such controls counts too).
  static bool SectionGreyed(const compiled_palette_state& section);

 private:
  void DrawRowContents(bw::platform::Handle pixels, const QDRect& rect, const QDRect& row,
                       const unsigned char* title, bool selected, bool greyed);
  int32_t CurrentRow() const;

  BLSwitchingPalette* partner_;
  std::vector<compiled_palette_state*> sections_;
};

}  // namespace Quarn::Brushwerk::BrushCreator
