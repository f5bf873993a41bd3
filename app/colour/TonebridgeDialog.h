// The Tonebridge dialog (dialog 185): five palettes of tokens, a one-line
// formula area the tokens are dropped into and rearranged in, syntax hints
// and compile errors under the formula, the preview, Apply, and the preset
// buttons.
//
// TonebridgeEditor is the dialog's model, free of any window: the palettes,
// the formula with its selection, where a dropped token goes, the hints and
// the double click that opens a token's help. The dialog itself runs as a
// toolbox modal dialog with the same item numbers: the palettes are panes
// of rows with their scroll bars and captions (a row pressed is dragged,
// and a copy of its token goes into the formula where it is released over
// it; with Option it is appended at once; a double click opens its help);
// the formula area draws the tokens and, under them, the hint at the token
// it is about, and a formula token pressed there is dragged to where it is
// released (moved, or with Option copied; released outside the area it
// stays); a compile error is drawn there too, at the token it stopped at
// (item 23 keeps its text, not shown), and the buttons act through the
// dialog's item hits.
//
// Token names are measured at a fixed advance per character: the dialog
// font's metrics are not known to this layer.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/colour/TonebridgeCompiler.h"

inline constexpr int kTonebridgePalettes = 5;
inline constexpr int16_t kTonebridgeDialog = 185;
inline constexpr int16_t kTonebridgeHelpDialog = 186;
inline constexpr int16_t kTonebridgeFormulaItem = 7;
inline constexpr int16_t kTonebridgeMessageItem = 23;
inline constexpr int16_t kTonebridgePaletteItems[kTonebridgePalettes] = {8, 11, 14, 17, 20};
inline constexpr int kTonebridgeCharAdvance = 6;
inline constexpr int kTonebridgeRowHeight = 12;

// The token's display name: entry `text` of numbered table 13, else the
// built-in name.
std::string tonebridge_token_name(int16_t code, int16_t value);
// Palette `index` in order, names filled in.
TonebridgeFormula tonebridge_build_palette(int index);
int tonebridge_token_width(const std::string& name);
// The help number of a token (0 for variables, numbers and codes no palette
// offers).
int16_t tonebridge_help_number(const TonebridgeToken& token);

struct TonebridgeHint {
  int16_t number = 0;
  int x = 0;
};

class TonebridgeEditor {
 public:
  // `area_left` is the formula area's left edge.
  explicit TonebridgeEditor(int area_left = 0);

  TonebridgeFormula formula;
  std::array<TonebridgeFormula, kTonebridgePalettes> palettes;
  std::array<int, kTonebridgePalettes> top_row{};

  // Where a token dropped at mouse x goes: the caret's x and the index it
  // is inserted before (formula size: at the end).
  struct Insertion {
    int caret_x = 0;
    size_t index = 0;
  };
  Insertion insert_position(int mouse_x) const;
  // A copy linked in before `index`, the only selected formula token.
  void insert_token(const TonebridgeToken& token, size_t index);

  // A click on row `row` of the pane (relative to the palette's top row)
  // at time `ticks` and point (h, v). Answers true when it is a double
  // click on the same row, which opens the token's help. With `option` the
  // token is appended to the formula at once.
  bool palette_click(int palette, int row, uint32_t ticks, int h, int v, bool option,
                     uint32_t double_click_ticks);
  // The selected palette token, or null.
  const TonebridgeToken* current_palette_token() const;
  // Drops formula token `from` at insertion index `to` (as insert_position
  // answers): its own place (before or right after it) moves nothing, but
  // with `option` a copy goes there; elsewhere it moves, or with `option` a
  // copy is inserted.
  void formula_drop(size_t from, size_t to, bool option);
  // The formula token whose box holds x (formula area coordinates), or -1.
  int formula_hit(int x) const;
  void toggle_selection(size_t index);
  // Removes the selected formula tokens; true when any was.
  bool delete_selected();
  // The one hint the formula shows, if any.
  std::optional<TonebridgeHint> check_hints() const;
  // The x of token `index` in the formula area.
  int token_x(size_t index) const;

  // A pane of `pane_height` pixels shows (height - 1) / 12 rows; the
  // palette's scroll bar then runs from 0 to the rows that do not fit
  // (disabled when all fit) and the top row is pulled back so that no rows
  // are left empty at the bottom of a palette longer than the pane.
  void set_pane_height(int palette, int pane_height);
  int visible_rows(int palette) const { return visible_rows_[size_t(palette)]; }
  int scroll_maximum(int palette) const;
  bool scroll_enabled(int palette) const { return scroll_maximum(palette) > 0; }
  // Moves the top row by `rows` (arrows 1, page areas 2), held to the range.
  void scroll_palette(int palette, int rows);

 private:
  int area_left_;
  int selected_palette_ = -1;
  int selected_row_ = -1;
  uint32_t last_ticks_ = 0;
  int last_h_ = -100, last_v_ = -100, last_row_ = -1, last_palette_ = -1;
  bool clicked_before_ = false;
  std::array<int, kTonebridgePalettes> visible_rows_{};
};

// Runs dialog 185; true on OK with the formula terminated, ready to compile.
// A preview or apply the user cancelled ends it as cancelled.
bool tonebridge_run_dialog(TonebridgeFormula* formula);
// Whether the dialog is up (errors are drawn in it then).
bool tonebridge_dialog_open();
// The help dialog (186) from help number n: items 2, 3, 4 show the name and
// the two help texts; items 5 and 6 step n down (not below 1) and up (not
// above 103).
void tonebridge_token_help_dialog(int16_t n);
