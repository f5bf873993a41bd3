#include "app/menus/OilSliderCommands.h"

#include <string>
#include <vector>

#include "app/brushes/BrushControls.h"
#include "app/brushes/CurrentBrush.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/menus/PaletteProcedures.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/scripts/ScriptText.h"
#include "app/services/DataSourceBridge.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

namespace Quarn::Brushwerk::Menus {

namespace oil_slider_commands_detail {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

constexpr OilSliderRow kSliders[] = {
    {OilSlider::kLoad, "oil_load_slider", "Set Oil Load", 436, 168, 66, &brush_variant::oil_load,
     0x599A},
    {OilSlider::kViscosity, "oil_viscosity_slider", "Set Oil Viscosity", 437, 169, 67,
     &brush_variant::oil_viscosity, 0x3333},
    {OilSlider::kBlend, "oil_blend_slider", "Set Oil Blend", 438, 170, 68,
     &brush_variant::oil_blend, 0x4000},
    {OilSlider::kBristling, "oil_bristling_slider", "Set Oil Bristling", 439, 171, 69,
     &brush_variant::oil_bristling, 0x10000},
    {OilSlider::kClumpiness, "oil_clumpiness_slider", "Set Oil Clumpiness", 440, 172, 70,
     &brush_variant::oil_clumpiness, 0x4000},
    {OilSlider::kTrailOff, "oil_trailoff_slider", "Set Oil Trail-off", 441, 173, 71,
     &brush_variant::oil_trailoff, 0x8000},
    {OilSlider::kWetness, "oil_wetness_slider", "Set Oil Wetness", 442, 174, 72,
     &brush_variant::oil_wetness, 0x8000},
};
constexpr OilSwitchRow kSwitches[] = {
    {OilSwitch::kSubtractiveColor, "subtractive_color", "Toggle Subtractive Color", 595, 176, 73,
     &brush_variant::oil_subtractive},
    {OilSwitch::kDirtyMode, "dirty_mode", "Toggle Oil Dirty Mode", 570, 177, 74,
     &brush_variant::oil_dirty_mode},
};

// The script list's caption of every oil control: entry 494 of table 24.
constexpr int16_t kCaption = 494;
constexpr uint32_t kSliderRecordBytes = 12;
constexpr uint32_t kSwitchRecordBytes = 10;
constexpr int16_t kSliderRecordType = 5;
constexpr int16_t kSwitchRecordType = 6;

// The script editor offers a slider from 0 to 1000.0 (a value of any size
// is stored as it is given).
constexpr ScriptField kSliderField{
    .type = ScriptFieldType::kParameterReal, .minimum = 0.0, .maximum = 1000.0, .label = kCaption};
constexpr ScriptField kSwitchField{.type = ScriptFieldType::kCheck, .label = kCaption};

int32_t& slider_cell(OilSlider slider) {
  return brush_control_state().oil[static_cast<int>(slider)];
}

const OilSliderRow* slider_named(const std::string& name) {
  for (const OilSliderRow& row : kSliders)
    if (name == row.script_name) return &row;
  return nullptr;
}
const OilSwitchRow* switch_named(const std::string& name) {
  for (const OilSwitchRow& row : kSwitches)
    if (name == row.script_name) return &row;
  return nullptr;
}
const OilSliderRow* slider_of_parameter(int16_t parameter) {
  for (const OilSliderRow& row : kSliders)
    if (row.parameter == parameter) return &row;
  return nullptr;
}
const OilSwitchRow* switch_of_parameter(int16_t parameter) {
  for (const OilSwitchRow& row : kSwitches)
    if (row.parameter == parameter) return &row;
  return nullptr;
}

void set_variant_from_cell(const OilSliderRow& row, int32_t value) {
  current_brush_variant().*row.setting = field_from_cell(value);
}

// --- The script entries ---

// The name the line begins with, the text after it (with the line end the
// readers stop at) and the reader's error on failure.
std::string command_word(const ScriptLineContext& line) {
  return line.line.substr(0, line.cursor);
}
bool refuse(ScriptLineContext* line) {
  line->error = script_parse_state().error;
  return false;
}

void header(std::vector<uint8_t>* out, int16_t type, int16_t parameter, uint32_t size) {
  out->assign(size, 0);
  StoreBE16(out->data(), static_cast<uint16_t>(type));
  StoreBE16(out->data() + 2, static_cast<uint16_t>(parameter));
  StoreBE32(out->data() + 4, size);
}

// A slider line: one whole number (decimal, 0x hexadecimal or 0 octal,
// "-" in front allowed), the raw 16.16 value.
bool parse_slider_line(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const OilSliderRow* row = slider_named(command_word(*line));
  if (row == nullptr) return fail_script_line(line, ScriptTextError::kUnknownCommand);
  const std::string text = line->line + '\r';
  const char* p = text.c_str() + line->cursor;
  int32_t value = 0;
  if (!read_int32_arg(&p, nullptr, &value, 0, -1) || !expect_end_of_line(&p)) return refuse(line);
  header(records, kSliderRecordType, row->parameter, kSliderRecordBytes);
  StoreBE32(records->data() + 8, static_cast<uint32_t>(value));
  return true;
}

// A switch line: "checked" or "unchecked", exact case.
bool parse_switch_line(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const OilSwitchRow* row = switch_named(command_word(*line));
  if (row == nullptr) return fail_script_line(line, ScriptTextError::kUnknownCommand);
  const std::string text = line->line + '\r';
  const char* p = text.c_str() + line->cursor;
  int16_t value = 0;
  if (!read_check_word(&p, &value) || !expect_end_of_line(&p)) return refuse(line);
  header(records, kSwitchRecordType, row->parameter, kSwitchRecordBytes);
  StoreBE16(records->data() + 8, static_cast<uint16_t>(value));
  return true;
}

// The stored record of a slider (its row and value); false for one of
// another size, type or index.
bool read_slider_record(const uint8_t* bytes, size_t size, const OilSliderRow** row,
                        int32_t* value) {
  if (size != kSliderRecordBytes || LoadBE16(bytes) != kSliderRecordType ||
      LoadBE32(bytes + 4) != kSliderRecordBytes)
    return false;
  *row = slider_of_parameter(static_cast<int16_t>(LoadBE16(bytes + 2) & 0xFF));
  *value = static_cast<int32_t>(LoadBE32(bytes + 8));
  return *row != nullptr;
}
bool read_switch_record(const uint8_t* bytes, size_t size, const OilSwitchRow** row,
                        int16_t* value) {
  if (size != kSwitchRecordBytes || LoadBE16(bytes) != kSwitchRecordType ||
      LoadBE32(bytes + 4) != kSwitchRecordBytes)
    return false;
  *row = switch_of_parameter(static_cast<int16_t>(LoadBE16(bytes + 2) & 0xFF));
  *value = static_cast<int16_t>(LoadBE16(bytes + 8));
  return *row != nullptr;
}

bool print_slider_record(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  const OilSliderRow* row = nullptr;
  int32_t value = 0;
  if (!read_slider_record(bytes, size, &row, &value)) return false;
  lines->push_back(std::string(row->script_name) + ' ' + std::to_string(value));
  return true;
}
bool print_switch_record(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  const OilSwitchRow* row = nullptr;
  int16_t value = 0;
  if (!read_switch_record(bytes, size, &row, &value)) return false;
  lines->push_back(std::string(row->script_name) + (value != 0 ? " checked" : " unchecked"));
  return true;
}

// Playing a record while a recording runs copies the change into it.
bool play_slider_record(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  const OilSliderRow* row = nullptr;
  int32_t value = 0;
  if (!read_slider_record(bytes, size, &row, &value)) return false;
  SetOilSliderValue(row->slider, value);
  record_brush_parameter32(row->parameter, value);
  return true;
}
bool play_switch_record(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  const OilSwitchRow* row = nullptr;
  int16_t value = 0;
  if (!read_switch_record(bytes, size, &row, &value)) return false;
  ApplyOilToggle(row->toggle, value);
  record_command_int16(row->parameter, value);
  return true;
}

// --- The legacy slider's procedures, one per slider ---

template <OilSlider S>
void live_set(palette_obj*, int32_t value) {
  slider_cell(S) = value;
  PreviewOilSlider(S);
}
template <OilSlider S>
void attach(palette_obj* control) {
  BindOilSlider(S, control);
}
struct SliderProcs {
  SliderChangeProc change;
  SliderAttachProc attach;
};
constexpr SliderProcs kProcs[] = {
    {&live_set<OilSlider::kLoad>, &attach<OilSlider::kLoad>},
    {&live_set<OilSlider::kViscosity>, &attach<OilSlider::kViscosity>},
    {&live_set<OilSlider::kBlend>, &attach<OilSlider::kBlend>},
    {&live_set<OilSlider::kBristling>, &attach<OilSlider::kBristling>},
    {&live_set<OilSlider::kClumpiness>, &attach<OilSlider::kClumpiness>},
    {&live_set<OilSlider::kTrailOff>, &attach<OilSlider::kTrailOff>},
    {&live_set<OilSlider::kWetness>, &attach<OilSlider::kWetness>},
};

}  // namespace oil_slider_commands_detail

namespace oscd = oil_slider_commands_detail;

std::span<const OilSliderRow> oil_slider_rows() {
  return oscd::kSliders;
}
std::span<const OilSwitchRow> oil_switch_rows() {
  return oscd::kSwitches;
}
const OilSliderRow& oil_slider_row(OilSlider slider) {
  return oscd::kSliders[static_cast<size_t>(slider)];
}
const OilSwitchRow& oil_switch_row(OilSwitch toggle) {
  return oscd::kSwitches[static_cast<size_t>(toggle)];
}

int32_t oil_slider_value(OilSlider slider) {
  return oscd::slider_cell(slider);
}

void CommitOilSlider(OilSlider slider) {
  const OilSliderRow& row = oil_slider_row(slider);
  const int32_t value = oscd::slider_cell(slider);
  oscd::set_variant_from_cell(row, value);
  record_brush_parameter32(row.parameter, value);
  notify_data_source(row.data_source, value, false);
}

void PreviewOilSlider(OilSlider slider) {
  const OilSliderRow& row = oil_slider_row(slider);
  const int32_t value = oscd::slider_cell(slider);
  oscd::set_variant_from_cell(row, value);
  notify_data_source(row.data_source, value, true);
}

void BindOilSlider(OilSlider slider, palette_obj* control) {
  if (control != nullptr) control->SetFixedValue(oscd::slider_cell(slider), 0);
}

void SetOilSliderValue(OilSlider slider, int32_t value) {
  const OilSliderRow& row = oil_slider_row(slider);
  oscd::set_variant_from_cell(row, value);
  oscd::slider_cell(slider) = value;
  notify_data_source(row.data_source, value, false);
}

void SetOilToggle(OilSwitch toggle, uint8_t state) {
  const OilSwitchRow& row = oil_switch_row(toggle);
  uint8_t& setting = current_brush_variant().*row.setting;
  setting = state;
  record_command_int16(row.parameter, static_cast<int16_t>(state));
  notify_data_source_state(row.data_source, setting != 0, false);
}

void ApplyOilToggle(OilSwitch toggle, int16_t value) {
  const OilSwitchRow& row = oil_switch_row(toggle);
  uint8_t& setting = current_brush_variant().*row.setting;
  setting = static_cast<uint8_t>(value & 0xFF);
  notify_data_source_state(row.data_source, setting != 0, false);
}

void register_oil_control_commands() {
  for (size_t i = 0; i < std::size(oscd::kSliders); ++i) {
    const OilSliderRow& row = oscd::kSliders[i];
    register_script_command_decl(parameter_command(row.parameter, {&oscd::kSliderField, 1},
                                                   {.parse = &oscd::parse_slider_line,
                                                    .print = &oscd::print_slider_record,
                                                    .play = &oscd::play_slider_record}));
    slider_change_table().bind(row.command, oscd::kProcs[i].change);
    slider_attach_table().bind(row.command, oscd::kProcs[i].attach);
    // The control's bound 16.16 value, whole: a 16-bit number would cut
    // every value of 0.5 and above.
    register_palette_control_case(row.command, [slider = row.slider](const PaletteControlValue& v) {
      SetOilSliderValue(slider, v.number);
      CommitOilSlider(slider);
    });
  }
  for (size_t i = 0; i < std::size(oscd::kSwitches); ++i) {
    const OilSwitchRow& row = oscd::kSwitches[i];
    register_script_command_decl(parameter_command(row.parameter, {&oscd::kSwitchField, 1},
                                                   {.parse = &oscd::parse_switch_line,
                                                    .print = &oscd::print_switch_record,
                                                    .play = &oscd::play_switch_record}));
    register_palette_control_case(row.command, [toggle = row.toggle](const PaletteControlValue& v) {
      SetOilToggle(toggle, v.state ? 1 : 0);
    });
  }
}

}  // namespace Quarn::Brushwerk::Menus
