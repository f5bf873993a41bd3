// What the document windows need of the areas above the views: the shell's
// docked palettes, tooltip window and palette text fields, the colour
// area's dropper, and the colour-management core's state of a document.
// Each table is filled by its owner's install function; a member left null
// means the owner is not in this process, and each caller says what it
// does then. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/seams.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"

class canvas;
struct DocEventContext;
struct legacy_palette;

// Owner: shell.
struct DocWindowShellServices {
  // A rectangle less the margins the docked palettes take. Null: no margins.
  void (*apply_desk_margins)(bw::platform::RegionRect& rect) = nullptr;
  // The help-tag window: shown with a text at a point local to a window
  // and registered as the one tooltip, the one shown (null: none), and
  // disposed. Null: no help tags.
  bw::platform::WindowRef (*show_tooltip)(const std::wstring& text, bw::platform::WindowRef window,
                                          int32_t h, int32_t v) = nullptr;
  bw::platform::WindowRef (*tooltip_window)() = nullptr;
  void (*dispose_tooltip)() = nullptr;
  // The shown window of an older palette by its id (1 the toolbox, 3 the
  // property bar), whose room the zoom box's standard state leaves; null
  // when it is hidden or not there.
  bw::platform::WindowRef (*palette_window)(int16_t id) = nullptr;
  // One more than the highest id of the older palettes' table (0: none).
  int16_t (*palette_count)() = nullptr;
  // Ends the editing of the palette text field that has the keyboard. Null:
  // no field is ever being edited.
  void (*commit_palette_field)() = nullptr;
  // Opens or closes an older palette as the Window menu does (its window
  // object and, for the bars, their layout follow). Null: the palette's
  // record alone is shown or hidden.
  void (*toggle_legacy_palette)(legacy_palette* palette) = nullptr;
  // The older palettes' layout kept as the Brush Creator's ('BLSE', id) in
  // the primary resource file: written from the palettes as they stand
  // (false when nothing could be written), or applied (false when there is
  // no usable one). Null: no layouts are kept.
  bool (*save_brush_creator_layout)(int16_t id) = nullptr;
  bool (*apply_brush_creator_layout)(int16_t id) = nullptr;
};
BW_SEAM_TABLE(DocWindowShellServices, apply_desk_margins, show_tooltip, tooltip_window,
              dispose_tooltip, palette_window, palette_count, commit_palette_field,
              toggle_legacy_palette, save_brush_creator_layout, apply_brush_creator_layout)
inline const DocWindowShellServices& doc_window_shell_services() {
  return bw::seams::current<DocWindowShellServices>();
}

// Owner: colour. The dropper's tracked sampling, from a press that begins it
// to the release. Null: nothing is ever sampling.
struct DropperSamplingServices {
  bool (*active)() = nullptr;
  void (*track_sample)(const DocEventContext& context) = nullptr;
  void (*finish)(const DocEventContext& context) = nullptr;
};
BW_SEAM_TABLE(DropperSamplingServices, active, track_sample, finish)
inline const DropperSamplingServices& dropper_sampling_services() {
  return bw::seams::current<DropperSamplingServices>();
}

// Owner: colourmanagement. Null: no document is colour-managed, the button
// cannot switch it and names no profile.
struct DocWindowColourManagementServices {
  bool (*is_managed)(canvas* document) = nullptr;
  void (*set_managed)(canvas* document, bool on) = nullptr;
  // The display name of the profile the document uses: the default RGB
  // profile's when it uses the default one, else its own.
  std::wstring (*profile_name)(canvas* document) = nullptr;
  // False when the document is not colour-managed; else true with the index
  // (ScreenGeometry.h) of the display its display transform was made for.
  bool (*managed_display)(canvas* document, int32_t* display) = nullptr;
};
BW_SEAM_TABLE(DocWindowColourManagementServices, is_managed, set_managed, profile_name,
              managed_display)
inline const DocWindowColourManagementServices& doc_window_colour_management_services() {
  return bw::seams::current<DocWindowColourManagementServices>();
}
