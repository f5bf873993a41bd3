// The composition grids' controls and commands: the numbered data sources
// 440-454 (golden grid) and 455-470 (layout grid) that show a grid's
// record, the commands that edit it, and the change guards around every
// edit.
//
// A command edits the record of the current document, or, while no
// document is current, an application-wide record that starts with the
// defaults. A guard copies the record when it is made and compares when it
// goes: a change marks the current document changed, and the preset guards
// also clear the preset pop-up's choice, so that a manual edit never shows
// a preset it no longer matches. Nothing is marked for an edit that leaves
// the record as it was.
//
// Slider values go out as 16.16 cells: percentages as p * 65536 / 100,
// angles as a * 205888 / pi, counts as n * 65536; the setters round with
// +0x8000 before the shift.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/tools/GridTools.h"

namespace Quarn::Brushwerk::Tools {

inline constexpr int16_t kGoldenPresetsPopup = 441;
inline constexpr int16_t kLayoutPresetsPopup = 455;
// The perspective grid's presets ('PGPS', 36 bytes) fill pop-up 386; the
// record's switches, spacing (16.16) and colours are published to these
// data sources.
inline constexpr int16_t kPerspectivePresetsPopup = 386;
inline constexpr size_t kPerspectivePresetBytes = 36;
inline constexpr int32_t kSourceShowVerticalGrid = 349;
inline constexpr int32_t kSourceShowHorizontalGrid = 350;
inline constexpr int32_t kSourcePerspectiveSpacing = 383;
inline constexpr int32_t kSourceGridVerticalColour = 384;
inline constexpr int32_t kSourceGridHorizontalColour = 385;
// Tells the perspective record's switches, spacing and colours to their
// data sources.
void publish_perspective_grid();

// The record commands edit: the current document's, or the application's.
GoldenGridParam current_golden_grid();
void set_current_golden_grid(const GoldenGridParam& p);
LayoutGridParam current_layout_grid();
void set_current_layout_grid(const LayoutGridParam& p);

bool same_golden_grid(const GoldenGridParam& a, const GoldenGridParam& b);
bool same_layout_grid(const LayoutGridParam& a, const LayoutGridParam& b);

// Keeps a copy of the record its accessor gives; when it goes and the
// record differs, the current document is marked changed.
template <typename Param>
class CSetDocumentDirty {
 public:
  using Accessor = Param (*)();
  explicit CSetDocumentDirty(Accessor accessor) : accessor_(accessor), before_(accessor()) {}
  CSetDocumentDirty(const CSetDocumentDirty&) = delete;
  CSetDocumentDirty& operator=(const CSetDocumentDirty&) = delete;
  virtual ~CSetDocumentDirty();

 protected:
  bool Changed() const;

 private:
  Accessor accessor_;
  Param before_;
};

class CGoldenGridDocumentDirty : public CSetDocumentDirty<GoldenGridParam> {
 public:
  CGoldenGridDocumentDirty() : CSetDocumentDirty(&current_golden_grid) {}
};
class CGoldenGridDocumentAndPresetDirty : public CGoldenGridDocumentDirty {
 public:
  ~CGoldenGridDocumentAndPresetDirty() override;
};
class CLayoutGridDocumentDirty : public CSetDocumentDirty<LayoutGridParam> {
 public:
  CLayoutGridDocumentDirty() : CSetDocumentDirty(&current_layout_grid) {}
};
class CLayoutGridDocumentAndPresetDirty : public CLayoutGridDocumentDirty {
 public:
  ~CLayoutGridDocumentAndPresetDirty() override;
};

// Publishes the record to its data sources and redraws the current view;
// with `reset_preset` the preset pop-up shows no choice.
void update_golden_grid_controls(bool reset_preset);
void update_layout_grid_controls(bool reset_preset);

// The slider values the controls last published (16.16), which the
// sliders read back.
struct GoldenGridSliders {
  int32_t size = 0, opacity = 0, levels = 0, angle = 0;
};
struct LayoutGridSliders {
  int32_t opacity = 0, vertical = 0, horizontal = 0, angle = 0, size_vertical = 0,
          size_horizontal = 0;
};
const GoldenGridSliders& golden_grid_sliders();
const LayoutGridSliders& layout_grid_sliders();

// Radians wrapped into 0..2pi.
double wrap_grid_angle(double angle);

// What a grid command is given: the 16.16 value of a slider, the value of
// a check box or pop-up, and a pop-up item's text.
struct GridCommandValue {
  int32_t fixed = 0;
  int16_t number = 0;
  bool flag = false;
  std::string text;
};
// The grids' commands by name and command id, for the menu command table.
struct GridMenuCommand {
  const char* name;
  int32_t id;
  void (*run)(const GridCommandValue& value);
};
const std::vector<GridMenuCommand>& grid_menu_commands();

// The factory presets' pop-ups are filled from the settings file.
void rebuild_grid_preset_menus();

void reset_grid_controls_for_tests();

}  // namespace Quarn::Brushwerk::Tools
