// The colour selectors: small swatch buttons of the palettes and tool
// options that drop down the colours of the current colour set in the
// shared drop-down window (DropDownList.h), as a grid of 17 x 17 swatches
// (10 columns, 8 rows) or a list of named swatches (170 x 21, 6 rows). A
// selector is both a drop-down list control and a palette panel, so a
// drawn rectangle of an older palette hosts it: the panel's click opens the
// drop-down at once, its drawing is the closed control.
//
// Each selector shows and sets one colour through its target (0x00RRGGBB).
// The items are not cells: their count is the colour set's, re-read at every
// load and opening, and each cell reads its colour-set record directly: the
// colour at offset 4 and the name's offset in the block at 12. A record that
// lies outside the block, or whose name starts outside it, draws nothing
// and choosing it leaves the colour unchanged; a name is read up to its
// zero or the block's end, whichever comes first.
//
// Choosing a colour writes it through the target, then the subclass
// applies it to what it stands for and tells its data source (false: at
// the next update). All selectors share the 'DDSS' state record 11.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/document/palettes/PaletteRectHooks.h"
#include "app/palettes/DropDownList.h"

// One colour-set record as a selector reads it from the set's block.
struct ColourSwatchRecord {
  uint32_t colour = 0;
  std::string name;
};
std::optional<ColourSwatchRecord> colour_swatch_record(const std::vector<uint8_t>& block,
                                                       int32_t index);

class CBaseColorSelector : public palettes::CDropDownListControl, public CPalettedBuddy {
 public:
  static constexpr int16_t kStateResource = 11;
  static constexpr uint32_t kSwatchFrame = 0x999999;

  explicit CBaseColorSelector(uint32_t* target);
  ~CBaseColorSelector() override = default;
  CBaseColorSelector(const CBaseColorSelector&) = delete;
  CBaseColorSelector& operator=(const CBaseColorSelector&) = delete;

  // --- the list side ---
  // No hover tooltips over swatches.
  void Idle(const bw::platform::EventRecord& /*event*/) override {}
  void DrawIn(const bw::platform::WindowRef* palette, const QDRect& rect) override;
  void DrawClosed() override;
  // Writes the selected record's colour through the target (a record
  // outside the block leaves it), then OnColorChosen with the target's.
  void OnItemChosen() override;
  void DrawCell(bool selected, const QDRect& rect, QDPoint cell) override;
  void LoadItems() override;
  void SetDefaultMetrics() override;
  void ResetLayout() override;
  // Opens the drop-down under `bounds` (local to `window`) at once, without
  // the drag-out test.
  virtual void OpenFromPanel(bw::platform::WindowRef* window, const QDRect& bounds, LongPoint where,
                             uint32_t when, uint16_t modifiers);
  virtual bool ReturnsTrue(int32_t /*a*/, int32_t /*b*/) { return true; }
  virtual void SetColor(uint32_t rgb) {
    if (target_ != nullptr) *target_ = rgb;
  }
  void SetColorTarget(uint32_t* target) { target_ = target; }
  uint32_t TargetColor() const { return target_ != nullptr ? *target_ : 0; }

  // --- the panel side ---
  int32_t Click(void* window, const QDRect& rect, LongPoint where, uint32_t when,
                uint16_t modifiers) override;
  void Draw(void* window, const QDRect& rect) override;
  // Help is the host's: the text is left as it is.
  bool GetHelpText(LongPoint /*where*/, std::string* /*text*/) override { return true; }
  using palettes::CDropDownListControl::Click;
  using palettes::CDropDownListControl::Draw;

 protected:
  // Reads the shown colour again before a draw; the base shows its target.
  virtual void RefreshShownColor() {}
  // What a choice does beyond storing the colour.
  virtual void OnColorChosen(uint32_t /*rgb*/) {}

 private:
  uint32_t* target_ = nullptr;
};

// A selector holding its own colour (black when made): the bucket tool's,
// and the base of those that stand for a colour elsewhere.
class CColorSelector : public CBaseColorSelector {
 public:
  CColorSelector() : CBaseColorSelector(&color_) {}
  // The colour the selector shows, read again before every draw.
  virtual uint32_t RefreshedColor() { return color_; }
  // A colour chosen in the selector: stored, then applied.
  void ChooseColor(uint32_t rgb) {
    SetColor(rgb);
    OnColorChosen(rgb);
  }
  uint32_t color() const { return color_; }

 protected:
  void RefreshShownColor() override { color_ = RefreshedColor(); }

 private:
  uint32_t color_ = 0;
};

// The main (current) colour; one shared instance (main_color_selector).
class CMainColorSelector : public CColorSelector {
 public:
  uint32_t RefreshedColor() override;

 protected:
  void OnColorChosen(uint32_t rgb) override;
};
CMainColorSelector& main_color_selector();

// The text colour: the main colour, which new and selected text layers
// take; a choice changes the main colour and tells "PB Text Color
// Selector" (380).
class CTextColorSelector : public CColorSelector {
 public:
  uint32_t RefreshedColor() override;

 protected:
  void OnColorChosen(uint32_t rgb) override;
};
// The shape selectors of the property bar: the selected shapes' fill and
// stroke and the defaults for new shapes; a choice is applied and the
// selector's data source (370, 369, 374, 373) told.
class CShapeFillColorSelector : public CColorSelector {
 public:
  uint32_t RefreshedColor() override;

 protected:
  void OnColorChosen(uint32_t rgb) override;
};
class CShapeStrokeColorSelector : public CColorSelector {
 public:
  uint32_t RefreshedColor() override;

 protected:
  void OnColorChosen(uint32_t rgb) override;
};
class CShapeDefaultFillColorSelector : public CColorSelector {
 public:
  uint32_t RefreshedColor() override;

 protected:
  void OnColorChosen(uint32_t rgb) override;
};
class CShapeDefaultStrokeColorSelector : public CColorSelector {
 public:
  uint32_t RefreshedColor() override;

 protected:
  void OnColorChosen(uint32_t rgb) override;
};
// The grid's line colours ("Grid Vertical Color" 384, "Grid Horizontal
// Color" 385).
class CGridVerticalColorSelector : public CColorSelector {
 public:
  uint32_t RefreshedColor() override;

 protected:
  void OnColorChosen(uint32_t rgb) override;
};
class CGridHorizontalColorSelector : public CColorSelector {
 public:
  uint32_t RefreshedColor() override;

 protected:
  void OnColorChosen(uint32_t rgb) override;
};

// A composition grid's colour, owned by the grid: its tool points the
// selector at it (SetColorTarget) before each use. A choice tells the
// selector's data source and redraws the current edit area.
class CGridColorSelector : public CBaseColorSelector {
 public:
  CGridColorSelector(uint32_t* target, int16_t data_source)
      : CBaseColorSelector(target), data_source_(data_source) {}
  int16_t data_source() const { return data_source_; }

 protected:
  void OnColorChosen(uint32_t rgb) override;

 private:
  int16_t data_source_;
};
