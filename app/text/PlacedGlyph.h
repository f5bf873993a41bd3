// One character of a placed text: its code, its outline as closed float
// contours (rip/DTShape.h) in the text's layout space (36 units to the em,
// y down), its advance, its pen position and a cache of its bounds as they
// appear after placement. A line break (code 13) never has an outline.
//
// The outline comes from the text's font through the foundation font's
// outline walk; the collector below turns the walk's steps into contours of
// cubic segments and nests holes into the contours that hold them.
//
// Main thread only: the walk and the shape visitors share state.
#pragma once

#include <cstdint>

#include "foundation/VXFontList.h"
#include "rip/DTArray.h"
#include "rip/DTGeometry.h"
#include "rip/DTShape.h"

class CFont;
class CTextPlacement;

inline constexpr uint16_t kLineBreakCode = 13;
// What an outline callback answers when it cannot go on.
inline constexpr int32_t kOutlineStatusFailed = static_cast<int32_t>(0x80014005u);
// Points a contour's storage grows by.
inline constexpr int16_t kOutlinePointStep = 30;

// The state the outline callbacks share while one glyph is built.
struct OutlineCollector {
  DTArray<DTShape*>* contours = nullptr;  // where finished contours go
  CFont* font = nullptr;                  // the text's font, whose foundation font is walked
  DTShape* current = nullptr;             // the contour being built
  // The contour that was last in the list when the walk began: hole
  // nesting looks no further back than it.
  DTShape* last_earlier = nullptr;
  uint8_t contour_open = 0;
  uint8_t out_of_memory = 0;
  int16_t point_capacity = 0;
  uint8_t failure = 0;
  DTPoint current_point{0.0f, 0.0f};  // font units, before mapping
  // Font units (y up) to layout units (y down) at the pen.
  DTMatrix matrix{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
};

// The five callbacks, in the order the foundation font's walk lists them;
// each answers 0 or kOutlineStatusFailed.
int32_t outline_move_to(const TVXFloatPoint& p, int32_t flag, void* collector);
int32_t outline_line_to(const TVXFloatPoint& p, void* collector);
int32_t outline_quad_to(const TVXFloatPoint& control, const TVXFloatPoint& end, void* collector);
int32_t outline_cubic_to(const TVXFloatPoint& c1, const TVXFloatPoint& c2, const TVXFloatPoint& end,
                         void* collector);
int32_t outline_close_path(void* collector);
const TVXGlyphCallbacks& outline_collector_callbacks();
// Deletes a contour still being built when a walk ends.
void outline_collector_finish(OutlineCollector* collector);

class CPlacedGlyph {
 public:
  explicit CPlacedGlyph(CTextPlacement* owner);
  ~CPlacedGlyph();
  CPlacedGlyph(const CPlacedGlyph&) = delete;
  CPlacedGlyph& operator=(const CPlacedGlyph&) = delete;

  // Position = the owner's current pen. Line breaks take no font and fill 0.
  void Init(CTextPlacement* owner, uint16_t code, CFont* font, const uint32_t* fill);
  // The outline of `code` walked through the font at the pen matrix (six
  // 16.16 values: a, b, c, d, tx, ty). False when the walk fails: the glyph
  // keeps the contours finished before the failure and its old metrics.
  bool BuildOutline(uint16_t code, const int32_t pen_matrix[6]);
  void ClearOutline();

  float GetAdvance() const { return float(advance_[0]) / 65536.0f; }
  DTPoint GetCentre() const { return position_ + DTPoint{GetAdvance() * 0.5f, 0.0f}; }
  DTPoint GetPosition() const { return position_; }
  // The cached bounds stay as they are.
  void SetPosition(DTPoint p) { position_ = p; }
  // Moves the glyph and its contours; false as soon as a contour fails.
  bool Translate(DTPoint by);
  void SetFill(const uint32_t* fill);
  void SetContourOpacity(float opacity);
  // The mapped bounds of every anchor and control point (rigid mapping
  // about the centre), cached until made stale.
  DTRect GetBounds();
  void MarkBoundsStale() { bounds_valid_ = 0; }

  uint16_t Code() const { return code_; }
  bool IsLineBreak() const { return code_ == kLineBreakCode; }
  CFont* Font() const { return font_; }
  void SetFont(CFont* font) { font_ = font; }
  uint32_t Fill() const { return fill_; }
  DTArray<DTShape*>& Contours() { return contours_; }
  const DTArray<DTShape*>& Contours() const { return contours_; }
  const int32_t* FirstMetric() const { return first_metric_; }
  const int32_t* Advance() const { return advance_; }
  CTextPlacement* Owner() const { return owner_; }

 private:
  uint16_t code_ = 0;
  DTArray<DTShape*> contours_;
  int32_t first_metric_[2] = {0, 0};  // 16.16
  int32_t advance_[2] = {0, 0};       // 16.16; x is the advance width
  CTextPlacement* owner_ = nullptr;
  CFont* font_ = nullptr;
  uint32_t fill_ = 0;
  DTPoint position_{0.0f, 0.0f};
  DTRect bounds_{1e38f, 1e38f, -1e38f, -1e38f};
  uint8_t bounds_valid_ = 0;
};
