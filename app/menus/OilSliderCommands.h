// The nine digital-oil settings of the current brush variant as palette
// controls and script commands: seven sliders (load, viscosity, blend,
// bristling, clumpiness, trail-off, wetness) and two switches (subtractive
// colour, dirty mode).
//
// A slider's value is a signed 16.16 number kept in the brush controls'
// cells (brush_control_state().oil, which start at the sliders' initial
// values and follow the variant as LoadOilControlsFromVariant loads it);
// the variant holds it as a float (value / 65536). A switch is the
// variant's byte alone. Every change goes to both the value and the
// variant; no operation limits a value.
//
// Each setting is reached four ways: the palette control's command through
// execute_command_by_name (the value is set and recorded), the legacy
// slider's live setter while it is dragged (nothing recorded), the script
// engine (a text line, a record printed, played and described), and the
// variant's load into the engine.
//
// Records: a slider's change is a parameter record of type 5 with the
// 32-bit value, a switch's of type 6 with a 16-bit value, the parameter
// index in the header's flags. A slider's text line carries the raw 16.16
// value as a whole number ("oil_load_slider 22938"), read and written on
// the same scale, so that an exported line replays as the value recorded.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "app/menus/CommandTable.h"

struct brush_variant;

namespace Quarn::Brushwerk::Menus {

enum class OilSlider : uint8_t {
  kLoad,
  kViscosity,
  kBlend,
  kBristling,
  kClumpiness,
  kTrailOff,
  kWetness
};
enum class OilSwitch : uint8_t { kSubtractiveColor, kDirtyMode };

struct OilSliderRow {
  OilSlider slider;
  const char* script_name;  // "oil_load_slider"
  const char* command;      // "Set Oil Load"
  int32_t command_id;
  int16_t parameter;  // the record's parameter index
  int32_t data_source;
  float brush_variant::*setting;
  int32_t initial;  // 16.16, before any variant is loaded
};
struct OilSwitchRow {
  OilSwitch toggle;
  const char* script_name;
  const char* command;
  int32_t command_id;
  int16_t parameter;
  int32_t data_source;
  uint8_t brush_variant::*setting;
};
std::span<const OilSliderRow> oil_slider_rows();
std::span<const OilSwitchRow> oil_switch_rows();
const OilSliderRow& oil_slider_row(OilSlider slider);
const OilSwitchRow& oil_switch_row(OilSwitch toggle);

// The slider's 16.16 value.
int32_t oil_slider_value(OilSlider slider);

// The slider's value was changed by its command: the variant takes it, the
// change is recorded and the data source told (not at once).
void CommitOilSlider(OilSlider slider);
// The live setter while the slider is dragged: the variant takes the value
// and the data source is told at once; nothing is recorded.
void PreviewOilSlider(OilSlider slider);
// A legacy slider attached to the setting is shown its value; the slider
// follows it afterwards through the setting's data source.
void BindOilSlider(OilSlider slider, palette_obj* control);
// Sets the value and the variant and tells the data source (not at once);
// records nothing.
void SetOilSliderValue(OilSlider slider, int32_t value);

// The switch was changed by its command: set, recorded, told.
void SetOilToggle(OilSwitch toggle, uint8_t state);
// Sets the variant's byte to the low 8 bits of `value` and tells the data
// source; records nothing.
void ApplyOilToggle(OilSwitch toggle, int16_t value);

// Registers the nine script commands, the sliders' live setters and
// binders with the legacy slider procedures, and the nine palette-control
// cases (the menus' install function calls it once).
void register_oil_control_commands();

}  // namespace Quarn::Brushwerk::Menus
