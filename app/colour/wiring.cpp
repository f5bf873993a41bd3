#include "app/colour/colour_wiring.h"

#include "BrushEngine/EngineHost.h"
#include "app/colour/ColorSet.h"
#include "app/colour/ColorSetCommands.h"
#include "app/colour/ColorSetEngineCallbacks.h"
#include "app/colour/ColorSetFromPicture.h"
#include "app/colour/ColorSetPalette.h"
#include "app/colour/ColourHelpers.h"
#include "app/colour/ColourManagementSettings.h"
#include "app/colour/ColourPaletteMenuCommands.h"
#include "app/colour/ColourPicker.h"
#include "app/colour/ColourScriptCommands.h"
#include "app/colour/CurrentColours.h"
#include "app/colour/MixerColourSets.h"
#include "app/colour/MixerControlServices.h"
#include "app/colour/MixerPad.h"
#include "app/colour/MixerPalette.h"
#include "app/colour/PaperColour.h"
#include "app/colour/TonebridgeCommands.h"
#include "app/colour/TonebridgePreview.h"
#include "app/document/seams/ColourSeams.h"
#include "app/menus/CanvasColourSeams.h"
#include "app/shapes/ShapePropertyBar.h"
#include "app/tools/BrushToolSeams.h"
#include "app/views/DocWindowSeams.h"
#include "app/views/EditAreaMouse.h"
#include "platform/os/seams.h"

namespace {

bool pick_colour(const TVXStringUTF8& prompt, uint32_t* colour) {
  const char* text = prompt.UTF8CString();
  return run_system_color_picker(*colour, colour, text != nullptr ? text : "");
}

}  // namespace

void install_colour_services() {
  register_colour_script_commands();
  // "current-color", "current-color-rgb" and "current-color-click".
  install_current_colour_sources();
  register_colour_palette_menu_commands();
  // The colour picker palette's swatches, ring, triangle, bar and sliders.
  register_colour_picker_procedures();
  // Colour sets.
  register_color_set_script_commands();
  register_color_set_menu_commands();
  register_color_set_from_picture_commands();
  // The engine's row-compositing entries and its forget-the-mixer entry.
  register_color_set_engine_callbacks();
  // The mixer pad: its sources and tool listener, the engine's callbacks
  // into it, its menu entry points and its script command.
  install_mixer_data_sources();
  install_mixer_engine_callbacks();
  register_mixer_commands();
  // Paper colour, printable colours and Tonebridge.
  install_paper_colour();
  register_tonebridge_commands();
  register_mixer_color_set_commands();
  // The framework's mixer control and its peer reach the pad through these.
  install_mixer_control_operations();
  // Preferences > Colour Management opens the settings dialog.
  register_colour_management_settings();
  bw::seams::register_table<ColourManagementServiceTable>("ColourManagementServiceTable",
                                                          "colourmanagement");
  DocumentColourServices document;
  document.select_layer_kernel = &SelectLayerCompositeKernel;
  document.pick_colour = &pick_colour;
  bw::seams::install(document);
  // The tools' dropper clicks sample through the picker's dropper.
  BrushToolColourServices tools;
  tools.sample_colour_at_event = &sample_colour_at_event;
  bw::seams::install(tools);
  // Set Paper Color takes the current colour.
  bw::seams::install(CanvasColourServices{[](uint32_t* rgb) {
    uint32_t main = 0, background = 0;
    current_colours(&main, &background);
    *rgb = main & 0x00FFFFFFu;
    return true;
  }});
  // A dropper that is still sampling samples along the edit area's drags
  // and button-up moves and ends at the release.
  bw::seams::install(DropperSamplingServices{
      [] { return dropper_active(); },
      [](const DocEventContext& event) { dropper_track_sample(event, false); },
      [](const DocEventContext& event) { dropper_finish(event, false); },
  });
  // New shapes' default colours reset to the picker's: the current colour
  // strokes, the background colour fills. The shape attributes dialog points
  // the picker at its two colours the same way.
  set_shape_colour_slots(
      {[] { return current_colour_slot().rgb; }, [] { return background_colour_slot().rgb; },
       [](uint32_t stroke, uint32_t fill) { show_colours_in_picker(stroke, fill); },
       [] { return colour_slot_edited() && !current_slot_edited(); },
       [](bool fill) { edit_slot_in_picker(fill); }});
}

void reset_colour_for_tests() {
  reset_current_colours_for_tests();
  reset_colour_palette_menu_commands_for_tests();
  reset_colour_picker_for_tests();
  // Colour sets.
  reset_color_set_for_tests();
  reset_color_set_palette_for_tests();
  reset_mixer_palette_for_tests();
  reset_mixer_pad_for_tests();
  // Paper colour, printable colours and Tonebridge.
  reset_paper_colour_for_tests();
  reset_tonebridge_commands_for_tests();
  reset_tonebridge_preview_for_tests();
  reset_colour_management_settings_for_tests();
}
