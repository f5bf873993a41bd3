// The modal dialog the colour-model effects share (Adjust Colors, Adjust
// Selected Colors, Color Select, Color Overlay): sliders bound to 16.16
// values, and as each effect needs a Using pop-up (the four sources, a
// separator, then the document's channel entries), a check box, a pair of
// radio buttons, a Reset button, and a preview box that shows the middle of
// the target through the effect as it stands after every change (dragging
// in it moves the area it shows).
//
// Item numbers and value bindings are the effect's; the dialog changes the
// bound values while it runs, and on Cancel puts back what they held when it
// opened. A click on the document while the dialog runs goes to the
// effect's event delegate when it gives one (the colour pickers).
// Main thread only; one such dialog at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/effects/classic/HlsShift.h"
#include "app/services/Status.h"

class IEventDelegate;

namespace bw::effectsclassic {

struct ColourDialogSlider {
  int16_t item = 0;
  int32_t* value = nullptr;
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t step = 256;
  // The title: an entry of string table 2, or `fallback`.
  int16_t label = 0;
  const char* fallback = "";
};

// A colour swatch: a framed square of the colour; a click on it asks the
// colour picker, with `prompt`, for another.
struct ColourDialogSwatch {
  int16_t item = 0;
  uint32_t* colour = nullptr;  // 0x00RRGGBB
  std::string prompt;
};

struct ColourDialogSpec {
  int16_t resource_id = 0;
  std::string title;
  std::span<const ColourDialogSlider> sliders;
  // The Using pop-up (0: none), bound to *using_value.
  int16_t using_item = 0;
  int16_t* using_value = nullptr;
  // The first source the pop-up lists (kUsingUniform, or kUsingPaperGrain
  // for the effects that have no uniform choice): its items are the sources
  // from it on, and *using_value counts them in the sources' own numbers.
  int16_t using_first = 1;
  // The menu naming the sources, and which of its items are the clone
  // source (enabled only when there is one) and the separator after which
  // the channel entries follow.
  int16_t using_menu = kUsingMenu;
  int16_t using_clone = kUsingCloneLuminance;
  int16_t using_separator = kUsingSeparator;
  // Swatches of colours the effect paints with; Cancel puts them back.
  std::span<const ColourDialogSwatch> swatches;
  // A check box (0: none), bound to *check_value (0 or 1).
  int16_t check_item = 0;
  int16_t* check_value = nullptr;
  const char* check_text = "";
  // Two radio buttons radio_item and radio_item + 1, bound to *radio_value
  // (0 the first, 1 the second).
  int16_t radio_item = 0;
  int16_t* radio_value = nullptr;
  const char* radio_texts[2] = {"", ""};
  // A Reset button (0: none) and what it does to the values.
  int16_t reset_item = 0;
  void (*reset)() = nullptr;
  // The preview box (0: none).
  int16_t preview_item = 0;
  // Told after every change of a value (slider, pop-up, check box, radio,
  // Reset, a pick on the document): rebuild the tables the preview reads.
  void (*changed)() = nullptr;
  // The effect on `count` preview pixels of target row y from column x
  // (the target's own coordinates), in place. The preview shows the result.
  void (*preview_row)(uint32_t* row, int32_t count, int16_t y, int16_t x) = nullptr;
  // Values the dialog saves for Cancel besides the bound ones (the chosen
  // colour): restored as they were.
  std::span<int32_t* const> also_saved;
  // Attached to the document's edit area while the dialog runs.
  IEventDelegate* delegate = nullptr;
};

// Runs the dialog: true on OK (the values as the user left them); false
// on Cancel, with every bound and saved value as it was. *status says why it
// could not run (no memory for a slider, alert 11).
bool run_colour_effect_dialog(const ColourDialogSpec& spec, Status* status);

// The open dialog's preview is stale: drawn again from the values (a pick
// on the document calls it). Nothing without an open dialog.
void colour_effect_dialog_changed();

// The Using pop-up's texts for the current document: the four sources, a
// separator, then one per channel entry; which of them can be chosen (the
// clone source only when there is one, never the separator).
// `first` is the first source listed, `menu` the menu whose items name the
// sources, `clone` the source that needs a clone source and `separator`
// the item after the last source (an effect with other sources passes its
// own).
void colour_effect_using_items(std::vector<std::string>* texts, std::vector<bool>* enabled,
                               int16_t first = kUsingUniform, int16_t menu = kUsingMenu,
                               int16_t clone = kUsingCloneLuminance,
                               int16_t separator = kUsingSeparator);

}  // namespace bw::effectsclassic
