// The text object of a text layer: everything the layer shows (text, font,
// size, shape, spacing, alignment, the text set and the shadow set, the
// shadow offset and the baseline curve) and the placement that lays it out.
//
// Every change goes through a setter, which pushes the value into the
// placement at once; setters answer whether the value changed. The float
// values of the two paint sets ignore changes of at most kSetTolerance.
//
// The layer's position is the start point of the baseline (picture pixels);
// its pixel bounds follow from the layout (text_layer_update_bounds).
//
// The byte form of these attributes, the text layer record, is written and
// read by Write and Read (TextLayerRecord.cpp).
//
// Main thread only: the text engine is not reentrant.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/text/DTCurveTransformation.h"
#include "app/text/TextEditing.h"
#include "app/text/TextPlacement.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/memory.h"
#include "platform/toolbox/qd.h"
#include "rip/DTGeometry.h"

class CFont;
class canvas;
class cruiser_group;
class text_cruiser;

// Float set values closer than this to the stored one are no change.
inline constexpr float kSetTolerance = 0.005f;
// The size a new text gets until the text commands choose another (16.16
// points).
inline constexpr int32_t kDefaultNewTextSize = 24 << 16;
// The alert shown when the default font or a spacing cannot be applied.
inline constexpr int16_t kTextAlertCannotApply = 2;

struct TextAttributes : public TextPlacementOwner {
  // `view` is the view state of the window showing the picture (its zoom
  // sizes the handles; null: none).
  TextAttributes(text_cruiser* owner_layer, canvas* owner_picture, const void* owner_view);
  ~TextAttributes() override;
  TextAttributes(const TextAttributes&) = delete;
  TextAttributes& operator=(const TextAttributes&) = delete;

  // --- Text ---------------------------------------------------------------------------
  // False when `t` equals the text (case-sensitive).
  bool SetText(const TVXStringUTF8& t);
  // Brings the placement level with `text`; false when it already was.
  bool Relayout();
  void GetText(TVXStringUTF8* out) const { *out = laidOutText; }
  void GetFontName(TVXStringUTF8* out) const;
  uint32_t GetGlyphCount() const;
  // The layout is refreshed, laid out again and its caret blink restarted.
  void Refresh();

  // --- Font: -1 failure, 0 unchanged (SetFontByName: not found, the cache's
  // first font taken), 1 changed (found).
  int32_t SetFont(CFont* f);
  int32_t SetFontByName(const TVXStringUTF8& name);

  // --- Size and shape (each applies the shape; true) ------------------------------
  bool SetPointSize(float points);
  bool SetPixelSize(float units);
  bool SetAspect(float a);
  bool SetAngle(float radians);
  bool SetSlant(float s);
  // Points to layout units for the picture's resolution.
  float PointsToUnits() const;

  // --- Spacing and alignment ----------------------------------------------------------
  bool SetTracking(float t);
  bool SetLeading(float l);
  bool SetAlignment(uint8_t a);

  // --- Text set ---------------------------------------------------------------------------
  bool SetOpacity(float o);
  bool SetBlur(float b);
  bool SetBlurDirection(float d);
  bool SetDirectionalBlur(bool on);
  bool SetCompositeMethod(int16_t m);
  bool SetTextColor(uint32_t colour);

  // --- Shadow set -------------------------------------------------------------------------
  bool SetShadowState(uint8_t state);
  bool SetShadowOpacity(float o);
  bool SetShadowBlur(float b);
  bool SetShadowBlurDirection(float d);
  bool SetShadowDirectionalBlur(bool on);
  bool SetShadowCompositeMethod(int16_t m);
  bool SetShadowColor(uint32_t colour);
  bool SetShadowOffsetPixels(int16_t v, int16_t h);

  float GetOpacity() const { return opacity; }
  float GetBlur() const { return blur; }
  bool GetDirectionalBlur() const { return directionalBlur != 0; }
  float GetShadowOpacity() const { return shadowOpacity; }
  float GetShadowBlur() const { return shadowBlur; }
  bool GetShadowDirectionalBlur() const { return shadowDirectionalBlur != 0; }

  // --- Curve ------------------------------------------------------------------------------
  bool SetCurveStyle(uint8_t style);
  uint8_t GetCurveStyle() const override { return curveStyle; }
  float GetCurveCentering() const { return baseline.Alignment(); }
  bool SetCurveCentering(float c);
  size_t GetCurveDataSize() const { return baseline.StoredSize(); }
  // Writes GetCurveDataSize() bytes (the stored, big-endian form).
  void GetCurveData(uint8_t* out) const;
  // False, with the curve unchanged, when the bytes are refused.
  bool SetCurveData(const uint8_t* bytes, size_t size);
  // After the baseline changed (TextMouseEditing.cpp): the layout again, the
  // layer's bounds, and the old and new edit bounds redrawn.
  void UpdateAfterCurveEdit(const DTRect& old_bounds);

  // --- Position -----------------------------------------------------------------------------
  // Vertical, horizontal; each component rounded down.
  QDPoint GetPosition() const;
  void SetPosition(QDPoint p);
  bool MovePosition(int32_t dv, int32_t dh);
  bool CenterPositionOnLayer();
  DTPoint GetOrigin() const;
  void SetOrigin(DTPoint p);
  DTPoint GetShadowOffset() const;
  void SetShadowOffset(DTPoint p);
  void MoveShadowOffsetAndRound(DTPoint v);

  // --- Editing (TextAttributesEditing.cpp) ---------------------------------------------
  // The placement edits (TextEditing.cpp: each change with its undo and
  // script records when `record` is set, the clipboard operations always);
  // the layer then takes the placement's text and its name follows.
  // Positions are glyph indexes (UTF-16 units of the text). Each answers
  // whether the text changed.
  bool InsertChar(uint16_t code, bool record);
  bool InsertReturn(bool record);
  bool DeleteBackward(bool record);
  // The selection removed, without records.
  bool DeleteSelection();
  bool Cut();
  // The selection onto the clipboard as plain text; false when it is empty.
  bool Copy() const;
  bool Paste();
  bool PasteText(const TVXStringUTF8& t);
  bool Clear();
  void SelectAll();
  // 28 (left) and 29 (right) move the caret or collapse the selection and
  // answer 0; any other key is answered unchanged.
  uint16_t MoveCaret(uint16_t key);
  void SetSelection(uint32_t start, uint32_t end);
  void GetSelection(uint32_t* start, uint32_t* end) const;
  // Every 34 ticks the caret shows or hides; nothing while a selection is
  // shown.
  void BlinkCaret();
  // The glyph index nearest a picture point (the caret goes before it).
  uint32_t HitTest(DTPoint p) const;
  // The word around index i, between blanks and line breaks.
  void FindWord(uint32_t i, uint32_t* start, uint32_t* end) const;
  // A press at picture point p and its drag (TextMouseTracking.cpp): false
  // when p is not on the text.
  bool TrackClick(DTPoint p, const TextClickEvent& event);
  DTRect GetEditBounds() const;
  // The undo of typing: a range of the text removed, or text put back.
  void DeleteTextRange(uint32_t start, uint32_t end);
  void InsertTextAt(uint32_t position, const TVXStringUTF8& t);

  text_cruiser* GetLayer() const { return layer; }

  // --- Invalidation --------------------------------------------------------------------------
  // The layer redrawn over its old and its new bounds.
  void Invalidate();

  // --- Conversion to vector shapes (TextShapeConversion.cpp) ------------------------
  // One shape layer per glyph contour, named by its character, into `group`
  // of `picture`; with both the text and its shadow, into two new groups at
  // the head of `group`, each insertion recorded in the undo entry the
  // caller prepared. False when nothing is visible or memory runs out.
  bool ConvertToShapes(canvas* target_picture, cruiser_group* group);

  // --- The text layer record (TextLayerRecord.cpp) -----------------------------------
  // A new block holding a version-4 record; null when memory runs out.
  bw::platform::Handle Write() const;
  // Applies the record in `h` (null: true, nothing applied).
  bool Read(bw::platform::Handle h, bool nativeCurveFloats);
  // The same over `size` bytes: nothing is read past them.
  bool ReadBytes(const uint8_t* bytes, size_t size, bool nativeCurveFloats);

  // --- TextPlacementOwner ----------------------------------------------------------------------
  const DTMatrix* GetDisplayTransform() const override { return nullptr; }
  float GetDisplayScale() const override { return 1.0f; }
  int32_t GetViewZoom() const override { return 0; }
  void InvalidateRect(const DTRect& r) override;
  // Edits name the layer in their undo records.
  text_cruiser* GetUndoKey() const override { return layer; }
  // A pasted character typed into the layer's text.
  int32_t TypePastedCharacter(CTextPlacement* typed, uint16_t code) override;

  // --- Fields (names as the record and the palette know them) ----------------------------
  TVXStringUTF8 text;
  TVXStringUTF8 laidOutText;
  uint8_t fontFlag = 0;
  CFont* font = nullptr;
  float pointSize = 0.0f;
  float pixelSize = 0.0f;
  float aspect = 0.5f;
  float angle = 0.0f;
  float slant = 0.0f;
  float tracking = 0.0f;
  float leading = 1.0f;
  uint8_t alignment = 0;
  float opacity = 1.0f;
  float blur = 0.0f;
  float blurDirection = 0.0f;
  uint8_t directionalBlur = 0;
  uint8_t textVariant = 0;
  uint8_t curveStyle = 0;
  int16_t compositeMethod = 0;
  uint8_t shadowState = 0;
  float shadowOpacity = 1.0f;
  float shadowBlur = 0.0f;
  float shadowBlurDirection = 0.0f;
  uint8_t shadowDirectionalBlur = 0;
  uint8_t shadowVariant = 0;
  int16_t shadowCompositeMethod = 0;
  int16_t shadowOffset[2] = {4, 4};  // vertical, horizontal
  CTextPlacement* placement = nullptr;
  uint32_t textColor = 0;
  uint32_t shadowColor = 0;
  text_cruiser* layer = nullptr;
  DTCurveTransformation baseline;
  uint8_t auxFlag = 1;
  uint8_t editShadowSet = 0;
  canvas* picture = nullptr;
  const void* view = nullptr;
  uint8_t failed = 0;

 private:
  void ApplyShape();
  void ApplyTextBlur();
  void ApplyShadowBlur();
  // Typing's common end: the placement's text fetched, the layer redrawn.
  void TextEdited();
  // After an edit of the placement: its text is the layer's, the name follows.
  void TakeTextFromPlacement();
  // Units [start, end) of the text replaced by `insert`, the caret after it.
  bool ReplaceRange(uint32_t start, uint32_t end, const TVXStringUTF8& insert);
};

// The painting colour new text layers take (0x00RRGGBB).
uint32_t current_text_colour();
// The last position a text layer was read at (the text tool's point).
QDPoint last_text_position();
void set_last_text_position(QDPoint p);
void reset_text_attributes_for_tests();
