// The placed text of a text layer.
//
// CObjectPlacement is the base of placed outline objects: the transform
// that takes the layout space (36 units to the em, x right, y down, the text
// origin at (0, 0)) into the picture, the optional baseline curve that bends
// it, the two paint sets (the text and its shadow) with their cached
// coverage pictures, and the object's bounds. Its render passes are virtual;
// CTextPlacement, the only kind, implements them over its glyphs.
//
// CTextPlacement holds one CPlacedGlyph per character, line breaks included,
// lays them out (tracking, kerning, leading, line alignment), keeps the caret
// and the selection, and draws and bounds the editing decorations.
//
// Mapping a layout point p: the placement transform is applied to p and to a
// reference point, the curve places mapped p relative to mapped reference,
// and a shift is added (rip/DTPlacementMap.h). The whole-text mapping takes
// the origin as reference; the rigid glyph mapping takes the glyph's centre.
//
// Main thread only: the text engine is not reentrant.
#pragma once

#include <cstdint>

#include "app/text/PlacedGlyph.h"
#include "platform/toolbox/qd.h"
#include "rip/DTArray.h"
#include "rip/DTCurvePolyline.h"
#include "rip/DTGeometry.h"
#include "rip/DTPlacementMap.h"
#include "rip/DTShape.h"
#include "rip/GeometryTypes.h"
#include "rip/PixelView.h"

class CFont;
class CTextPlacement;
class DTCurveTransformation;
class TVXStringUTF8;
class text_cruiser;
struct TextClickEvent;

// What a placement asks of the text object that owns it. The text layer's
// attributes implement it; tests give their own. Bounds are picture pixels.
class TextPlacementOwner {
 public:
  virtual ~TextPlacementOwner() = default;
  // 0 none, 1 skew, 2 rigid, 3 bend.
  virtual uint8_t GetCurveStyle() const = 0;
  // Picture to screen while the layer is edited in a view; null otherwise.
  virtual const DTMatrix* GetDisplayTransform() const = 0;
  // The display transform's scale factor; 1 without one.
  virtual float GetDisplayScale() const = 0;
  // The view's zoom in 16.16 (0x10000 is 100 %); 0 without a view.
  virtual int32_t GetViewZoom() const = 0;
  // The area must be redrawn.
  virtual void InvalidateRect(const DTRect& r) = 0;

  // --- Editing (app/text/TextEditing.h) ---------------------------------------------------
  // The layer the typing undo records name; null (the default): the edits
  // keep no undo.
  virtual text_cruiser* GetUndoKey() const { return nullptr; }
  // Pasting types each character through the owner, so that the owner's
  // copy of the text follows: the text object runs its own typing (the
  // placement's InsertChar without records, then GetText). The default
  // types into the placement alone. 1 typed, -1 failed.
  virtual int32_t TypePastedCharacter(CTextPlacement* placement, uint16_t code);
};

// Where a conversion to vector shapes puts its shapes. The shape layers sit
// above the text layers, so the conversion reaches them through this.
class TextShapeTarget {
 public:
  virtual ~TextShapeTarget() = default;
  // Converts one contour through the map and links the result at the end
  // of the target's shapes, named by `code`. False when no shape resulted.
  virtual bool AddContour(const DTShape* contour, const DTPlacementMap* map, uint16_t code) = 0;
};

// Colours of the editing decorations (0xTTRRGGBB).
inline constexpr uint32_t kTextDecorationColour = 0x008080FFu;
inline constexpr uint32_t kTextSelectionColour = 0x00FFC000u;
inline constexpr int16_t kTextSelectionKernel = 11;
// Line alignments.
enum : uint8_t { kTextAlignLeft = 0, kTextAlignCentre = 1, kTextAlignRight = 2 };
// Layout units per em.
inline constexpr float kLayoutEm = 36.0f;

// The base of placed outline objects. The bending interface of the outline
// rasterisers (DTPointPlacement) is its base too, so a placement can stand
// in a DTPlacementMap directly.
class CObjectPlacement : public DTPointPlacement {
 public:
  // The text fill is the value `fill` points to.
  CObjectPlacement(TextPlacementOwner* owner, const uint32_t* fill, DTCurveTransformation* curve);
  ~CObjectPlacement() override;
  CObjectPlacement(const CObjectPlacement&) = delete;
  CObjectPlacement& operator=(const CObjectPlacement&) = delete;

  // --- The render passes (the one kind implements them) --------------------------
  // `transform` maps picture pixels into the buffer's; `clip` is in buffer
  // pixels. The coverage passes add the glyphs' coverage to an 8-bit bitmap.
  virtual bool RenderCoverage(DTPoint shift, const RasterBitmap& coverage, const IntRect& clip,
                              const DTMatrix& transform) = 0;
  // In the shadow fill, opacity and method; with to_mask the coverage goes
  // into the pixels' top bytes as transparency instead.
  virtual bool RenderShadow(const RasterBitmap& destination, const IntRect& clip,
                            const DTMatrix& transform, bool to_mask) = 0;
  virtual bool RenderShadowCoverage(const RasterBitmap& coverage, const IntRect& clip,
                                    const DTMatrix& transform) = 0;
  // With the shadow-with-text flag set and force_separate clear, the inner
  // shadow is drawn in the same pass from the shadow picture.
  virtual bool RenderText(const RasterBitmap& destination, const IntRect& clip,
                          const DTMatrix& transform, bool to_mask, bool force_separate) = 0;
  virtual bool RenderCoverageAtOrigin(const RasterBitmap& coverage, const IntRect& clip,
                                      const DTMatrix& transform) = 0;
  // One layout unit at the origin, in picture pixels, inverted: the size of
  // a picture pixel in layout units along x and y.
  virtual void GetInverseScale(float* sx, float* sy) const = 0;

  // --- Mapping ------------------------------------------------------------------------
  // The placement transform applied to p and to the reference, then the
  // curve (DTPointPlacement).
  DTPoint MapPoint(DTPoint p, DTPoint reference) const override;

  // --- Effect parameters and passes -------------------------------------------------------
  // Blur amounts are stored as the user value / 36.
  void SetTextBlur(float v);
  void SetTextDirectionalBlur(float v);
  void SetTextBlurDirection(float d);
  void SetTextCompositeMethod(int16_t m);
  void SetShadowBlur(float v);
  void SetShadowDirectionalBlur(float v);
  void SetShadowBlurDirection(float d);
  void SetShadowOpacity(float o);
  void SetShadowCompositeMethod(int16_t m);
  void SetShadowFill(uint32_t fill);
  // Shadow drawn = shadow on; shadow with text = shadow on and not shadow only.
  void UpdateShadowFlags();

  bool RenderEffects(const RasterBitmap& destination, const IntRect& clip,
                     const DTMatrix& transform, bool to_mask);
  bool RenderEffectCoverage(const RasterBitmap& text_view, const RasterBitmap& shadow_view,
                            const IntRect& rect, const DTMatrix& transform, bool* out_separate);
  bool RenderTextLayerPass(const RasterBitmap& destination, const IntRect& clip,
                           const DTMatrix& transform);
  bool RenderShadowLayerPass(const RasterBitmap& destination, const IntRect& clip,
                             const DTMatrix& transform);
  // Grows r by the blur margin of the text set (the shadow set with
  // `shadow`, then moved by the shadow offset).
  void GrowByEffectMargin(DTRect* r, bool shadow) const;
  // The bounds from the glyphs.
  void RefreshBounds();

  bool BlurPass(RasterBitmap** slot, IntRect* area, const DTMatrix& transform, uint8_t* state,
                DTPoint offset, float amount, const IntRect* extra);
  bool DirectionalBlurPass(RasterBitmap** slot, IntRect* area, const DTMatrix& transform,
                           uint8_t* state, DTPoint offset, float length, float direction,
                           const IntRect* extra);
  void KnockOutShadow(const RasterBitmap* text, const IntRect& text_area, RasterBitmap* shadow,
                      const IntRect& shadow_area);
  void CopyCoverage(const RasterBitmap* picture, const IntRect& area, const RasterBitmap& view,
                    const IntRect& rect);
  void CompositeCoverage(const RasterBitmap* picture, const IntRect& area,
                         const RasterBitmap& destination, const IntRect& rect, uint32_t fill,
                         float opacity, int16_t method);
  bool CompositeWithShadow(const RasterBitmap* text, const IntRect& text_area,
                           const RasterBitmap& destination, const IntRect& rect, uint32_t text_fill,
                           float text_opacity, const RasterBitmap* shadow,
                           const IntRect& shadow_area, uint32_t shadow_fill, float shadow_opacity);
  void CoverageToTransparency(const RasterBitmap* picture, const IntRect& area,
                              const RasterBitmap& view, const IntRect& rect);

  // --- Position, shadow offset and point mapping ---------------------------------------
  void MoveTo(DTPoint p);
  void MoveBy(DTPoint v);
  void SetShadowOffset(DTPoint p);
  void MoveShadowBy(DTPoint v);
  DTPoint GetShadowOffset() const;
  // The start of the baseline curve.
  void SetOrigin(DTPoint p);
  void SetOriginFromPoint(QDPoint p);
  DTPoint GetOrigin() const;
  // Each component truncated toward zero.
  QDPoint GetOriginPoint() const;
  void MapPoint(DTPoint p, DTPoint* out, DTPoint reference) const;
  void MapSegmentPoints(const DTCurveSegment& segment, DTCurveSegment* out,
                        DTPoint reference) const;
  void MapRectBounds(const DTRect& r, DTRect* out, DTPoint reference) const;
  void GetMarkerUnit(float* x, float* y) const;
  void GetMarkerBounds(DTRect* r) const;
  void Changed();

  // --- Fields ---------------------------------------------------------------------------
  TextPlacementOwner* Owner() const { return owner_; }
  DTCurveTransformation* Curve() const { return curve_; }
  const DTTransformParams& TransformParams() const { return params_; }
  const DTMatrix& Transform() const { return transform_; }
  // Rebuilds the transform from the parameters; the glyph bounds are then
  // stale (the caller marks them).
  void SetTransformParams(const DTTransformParams& p);
  const DTRect& Bounds() const { return bounds_; }
  uint8_t ShadowOn() const { return shadow_on_; }
  void SetShadowOn(uint8_t on) { shadow_on_ = on; }
  uint8_t ShadowOnly() const { return shadow_only_; }
  void SetShadowOnly(uint8_t only) { shadow_only_ = only; }
  uint8_t ShadowWithText() const { return shadow_with_text_; }
  uint8_t ShadowDrawn() const { return shadow_drawn_; }
  float TextOpacity() const { return text_opacity_; }
  float TextBlur() const { return text_blur_; }
  float TextDirectionalBlur() const { return text_directional_blur_; }
  int16_t TextCompositeMethod() const { return text_composite_method_; }
  float ShadowOpacity() const { return shadow_opacity_; }
  float ShadowBlur() const { return shadow_blur_; }
  float ShadowDirectionalBlur() const { return shadow_directional_blur_; }
  int16_t ShadowCompositeMethod() const { return shadow_composite_method_; }
  uint32_t TextFill() const { return text_fill_; }
  uint32_t ShadowFill() const { return shadow_fill_; }
  const RasterBitmap* TextPicture() const { return text_picture_; }
  const RasterBitmap* ShadowPicture() const { return shadow_picture_; }
  const IntRect& TextPictureArea() const { return text_picture_area_; }
  const IntRect& ShadowPictureArea() const { return shadow_picture_area_; }
  const IntRect& DrawClip() const { return draw_clip_; }

 protected:
  // Deletes a cached picture and clears its pointer.
  static void FreePicture(RasterBitmap** picture);

  uint8_t shadow_on_ = 0;
  uint8_t shadow_only_ = 0;
  DTTransformParams params_{};
  DTMatrix transform_{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  uint8_t text_picture_state_ = 0;
  uint8_t shadow_picture_state_ = 0;
  uint8_t shadow_with_text_ = 0;
  uint8_t shadow_drawn_ = 0;
  TextPlacementOwner* owner_;
  RasterBitmap* text_picture_ = nullptr;
  RasterBitmap* shadow_picture_ = nullptr;
  IntRect text_picture_area_{0, 0, 0, 0};
  IntRect shadow_picture_area_{0, 0, 0, 0};
  IntRect draw_clip_{0, 0, 0, 0};
  DTPoint shadow_offset_{4.0f, 4.0f};
  float text_opacity_ = 1.0f;
  float text_blur_ = 0.0f;
  float text_directional_blur_ = 0.0f;
  float text_blur_direction_ = 0.0f;
  int16_t text_composite_method_ = 0;
  float shadow_opacity_ = 1.0f;
  float shadow_blur_ = 0.0f;
  float shadow_directional_blur_ = 0.0f;
  float shadow_blur_direction_ = 0.0f;
  int16_t shadow_composite_method_ = 0;
  uint32_t text_fill_;
  uint32_t shadow_fill_ = 0;
  DTRect bounds_{1e38f, 1e38f, -1e38f, -1e38f};
  DTCurveTransformation* curve_;
};

class CTextPlacement : public CObjectPlacement {
 public:
  CTextPlacement(TextPlacementOwner* owner, CFont* font, const uint32_t* fill,
                 DTCurveTransformation* curve);
  ~CTextPlacement() override;

  // Deletes every glyph and its contours.
  void DeleteGlyphs();

  // --- Render passes ------------------------------------------------------------------
  bool RenderCoverage(DTPoint shift, const RasterBitmap& coverage, const IntRect& clip,
                      const DTMatrix& transform) override;
  bool RenderShadow(const RasterBitmap& destination, const IntRect& clip, const DTMatrix& transform,
                    bool to_mask) override;
  bool RenderShadowCoverage(const RasterBitmap& coverage, const IntRect& clip,
                            const DTMatrix& transform) override;
  bool RenderText(const RasterBitmap& destination, const IntRect& clip, const DTMatrix& transform,
                  bool to_mask, bool force_separate) override;
  bool RenderCoverageAtOrigin(const RasterBitmap& coverage, const IntRect& clip,
                              const DTMatrix& transform) override;
  void GetInverseScale(float* sx, float* sy) const override;

  // --- Conversion to vector shapes: one shape per contour, named by its
  // character. Both answer 0; contours that do not convert are skipped.
  int32_t ConvertToShapes(TextShapeTarget* target);
  int32_t ConvertShadowToShapes(TextShapeTarget* target);

  // --- Mapping contexts ---------------------------------------------------------------
  // Reference the origin, no shift.
  DTPlacementMap WholeTextMap() const;
  // Reference the glyph's centre, shifted by `shift`.
  DTPlacementMap RigidGlyphMap(const CPlacedGlyph& glyph, DTPoint shift) const;
  // Reference `reference`, no shift.
  DTPlacementMap MapAbout(DTPoint reference) const;

  // --- Setters --------------------------------------------------------------------------
  bool SetFont(CFont* font);
  bool SetTracking(float t);
  bool SetLeading(float l);
  int32_t SetOpacity(float o);
  void SetFill(const uint32_t* fill);
  // 0 left, 1 centre, 2 right.
  bool SetAlignment(uint8_t a);
  bool SetMarkerMode(uint8_t m);
  // Puts the layout origin at picture point p (the transform's translation)
  // and collapses the selection at the end. This hides the base class's
  // SetOrigin, which moves the curve's start instead.
  void SetOrigin(DTPoint p);
  bool IsEmpty() const { return glyphs_.count() == 0; }

  // --- Layout ---------------------------------------------------------------------------
  bool Layout();
  // `changed` receives the union of the old and new bounds of moved lines.
  bool AlignLines(DTRect* changed);
  void UpdateCaretPosition();
  void ComputeBounds(DTRect* out);
  void ResetGlyphBounds();
  // Appends a glyph for `code` without laying it out (the caller lays out);
  // false when memory runs out.
  bool AppendGlyphCode(uint16_t code);
  // The glyphs for a text (UTF-16 units, 13 for a line break), laid out.
  bool SetGlyphCodes(const uint16_t* codes, uint32_t count);

  // --- Caret and selection --------------------------------------------------------------
  void RestartBlink();
  void SetCaret(uint32_t index);
  void SetSelection(uint32_t start, uint32_t end);
  void GetSelection(uint32_t* start, uint32_t* end) const;
  void SetCaretShown(uint8_t shown) { caret_shown_ = shown; }

  // --- Editing (app/text/TextEditing.h) ---------------------------------------------------
  // Indexes are caret places: i is before glyph i, the count after the
  // last. An operation with a `record` flag writes its undo and script
  // records only with the flag set; the others always record. Every change
  // of what is shown is invalidated through the owner.
  // Types `code` (13: a line break) over the selection. `rect` (may be
  // null) comes in with what the caller redraws anyway and goes out with
  // all that was invalidated. 1; -1 when no glyph could be made (nothing
  // changed) or the layout failed (the glyph stays).
  int32_t InsertChar(uint16_t code, DTRect* rect, bool record);
  bool InsertReturn(bool record);
  bool DeleteBackward(bool record);
  // Deletes the selected glyphs, no records; false when the layout fails.
  bool DeleteSelection();
  bool Cut();
  void Copy();
  bool Paste();
  bool PasteText(const TVXStringUTF8& text);
  bool Clear();
  void SelectAll();
  // 28 left, 29 right: answers 0. Any other key is answered unchanged.
  int16_t MoveCaret(int16_t key);
  // The caret place nearest a picture point.
  uint32_t HitTest(DTPoint p) const;
  // The word around caret place i, bounded by spaces and line breaks.
  void FindWord(uint32_t i, uint32_t* start, uint32_t* end) const;
  // A press at picture point p: places the caret, selects a word on a
  // double click or extends the selection with shift, then follows the
  // pointer until the release. False when p is not on the text.
  bool TrackClick(DTPoint p, const TextClickEvent& event);
  void BlinkCaret();
  // The glyphs' codes, line breaks as 13.
  void GetText(TVXStringUTF8* text) const;

  // --- Editing display ------------------------------------------------------------------
  // `buffer` is the 32-bit view buffer whose pixel (0, 0) is the clip's
  // top-left corner; `clip` is in view pixels; `view` maps picture to view.
  bool DrawEditDecorations(const RasterBitmap& buffer, const IntRect& clip, const DTMatrix& view);
  bool DrawSelection(const RasterBitmap& buffer, const IntRect& clip, const DTMatrix& view);
  bool DrawOriginMarker(const RasterBitmap& buffer, const IntRect& clip, const DTMatrix& view);
  bool DrawTextFrame(const RasterBitmap& buffer, const IntRect& clip, const DTMatrix& view);
  void DrawCurvedSegment(const RasterBitmap& buffer, const IntRect& clip, const DTMatrix& view,
                         DTPoint a, DTPoint b, float opacity, uint32_t colour, int32_t depth);

  // --- Editing geometry -----------------------------------------------------------------
  // Layout space.
  DTRect GetLayoutBox() const;
  // Picture space from here on.
  DTRect GetRangeBounds(uint32_t from, uint32_t to) const;
  DTRect GetCaretBounds() const;
  DTRect GetOriginMarkerBounds() const;
  DTRect GetFrameBounds(const DTMatrix* display) const;
  // With the effect margins of the text set and the shadow set.
  DTRect GetTextBounds() const {
    DTRect r = bounds_;
    GrowByEffectMargin(&r, false);
    return r;
  }
  // The shadow set's margin moves the rectangle by the shadow offset too.
  DTRect GetShadowBounds() const {
    DTRect r = bounds_;
    GrowByEffectMargin(&r, true);
    return r;
  }
  DTRect GetEditBounds() const {
    DTRect r = GetTextBounds();
    if (shadow_on_ != 0) union_float_rect(&r, GetShadowBounds());
    union_float_rect(&r, GetCaretBounds());
    union_float_rect(&r, GetOriginMarkerBounds());
    AddDisplayBounds(&r);
    return r;
  }
  // Glyph i's bounds with the text set's margin, and with the shadow's when
  // the shadow is on: what typing it redraws.
  DTRect GlyphBoundsWithEffects(uint32_t i) const {
    const DTRect b = glyphs_[i]->GetBounds();
    DTRect r = b;
    GrowByEffectMargin(&r, false);
    if (shadow_on_ != 0) {
      DTRect s = b;
      GrowByEffectMargin(&s, true);
      union_float_rect(&r, s);
    }
    return r;
  }
  // Picture point p falls on the text.
  bool ContainsPoint(DTPoint p) const;

  // --- Layout-space helpers of the display ------------------------------------------------
  // One screen pixel in layout units.
  void ScreenUnit(float* sx, float* sy) const;
  // Glyph i's cell; false for a line break.
  bool GlyphCell(uint32_t i, DTRect* cell) const;
  // The caret segment's two ends.
  void CaretEnds(DTPoint* top, DTPoint* bottom) const;

  // --- Fields ---------------------------------------------------------------------------
  uint32_t GlyphCount() const { return glyphs_.count(); }
  CPlacedGlyph* Glyph(uint32_t i) const { return glyphs_[i]; }
  uint8_t CaretShown() const { return caret_shown_; }
  uint8_t Alignment() const { return alignment_; }
  uint8_t MarkerSetting() const { return marker_setting_; }
  float Tracking() const { return tracking_; }
  float Leading() const { return leading_; }
  CFont* Font() const { return font_; }
  DTPoint Origin() const { return origin_; }
  DTPoint LineStart() const { return line_start_; }
  DTPoint Pen() const { return pen_; }
  DTPoint CaretPoint() const { return caret_point_; }
  uint32_t NextBlink() const { return next_blink_; }
  DTPoint LastClickPoint() const { return last_click_point_; }
  uint32_t LastClickTicks() const { return last_click_ticks_; }

 private:
  // The frame and curve bounds at the owner's display transform.
  void AddDisplayBounds(DTRect* r) const;
  uint8_t CurveStyle() const;

  // Editing helpers (app/text/TextEditing.cpp).
  // The selection in index order.
  void OrderedSelection(uint32_t* from, uint32_t* to) const;
  // What the caret or the selection covers on the screen.
  DTRect CaretOrSelectionBounds() const;
  void InvalidateEdit(const DTRect& r) const;
  // A new glyph with room for it in the list, or null (nothing changed).
  CPlacedGlyph* NewGlyphWithRoom();
  // Deletes glyphs [from, to) and their contours; no layout.
  void RemoveGlyphs(uint32_t from, uint32_t to);
  // Where a glyph appended now would stand before kerning.
  DTPoint EndPen() const;
  // The codes of [from, to).
  void GetRangeText(uint32_t from, uint32_t to, TVXStringUTF8* text) const;
  // Types one glyph that is not a line break at the caret `at`.
  int32_t InsertGlyph(CPlacedGlyph* glyph, uint16_t code, uint32_t at, DTRect* rect);
  // The drag of a click: follows the pointer until the release.
  void TrackSelection(const TextClickEvent& event, uint32_t anchor, uint32_t last, bool by_words,
                      uint32_t word_start, uint32_t word_end);

  DTArray<CPlacedGlyph*> glyphs_;
  uint8_t caret_shown_ = 0;
  uint8_t alignment_ = 0;
  uint8_t marker_setting_ = 2;
  float tracking_ = 0.0f;
  float leading_ = 1.0f;
  CFont* font_;
  DTPoint origin_{0.0f, 0.0f};
  DTPoint line_start_{0.0f, 0.0f};
  DTPoint pen_{0.0f, 0.0f};
  DTPoint caret_point_{0.0f, 0.0f};
  uint32_t selection_start_ = 0;
  uint32_t selection_end_ = 0;
  uint32_t next_blink_ = 0;
  DTPoint last_click_point_{0.0f, 0.0f};
  uint32_t last_click_ticks_ = 0;
};

// A placement made as the text object makes it: origin (0, 0), marker
// setting 2, centred, the caret shown. Null when memory runs out or a setup
// step fails.
CTextPlacement* create_text_placement(TextPlacementOwner* owner, CFont* font, const uint32_t* fill,
                                      DTCurveTransformation* curve);

// The one-time alert for characters the font cannot outline: armed at start
// and by every font change, disarmed once shown.
bool outline_alert_armed();
void arm_outline_alert();
void disarm_outline_alert();
