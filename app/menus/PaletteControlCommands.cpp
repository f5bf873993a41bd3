#include "app/menus/PaletteControlCommands.h"

#include <array>
#include <iterator>
#include <map>

#include "app/brushes/BrushControls.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandIds.h"
#include "app/menus/MenuBuilder.h"

namespace Quarn::Brushwerk::Menus {

namespace palette_control_commands_detail {

using F = PaletteControlFamily;

struct NamedFamily {
  std::string_view name;
  PaletteControlFamily family;
};

// Every name whose id has a case of its own, by the value its control
// gives; the "no operation" names only refresh the menus.
constexpr NamedFamily kFamilies[] = {
    // number
    {"AP Speed", F::kNumber},
    {"AutoPaint Direction", F::kNumber},
    {"AutoPaint Length", F::kNumber},
    {"AutoPaint Pressure", F::kNumber},
    {"AutoPaint Randomness", F::kNumber},
    {"AutoPaint Size", F::kNumber},
    {"Set Blue", F::kNumber},
    {"Set Boost", F::kNumber},
    {"Set Bristle Clumpiness", F::kNumber},
    {"Set Bristle Hair Scale", F::kNumber},
    {"Set Bristle Number", F::kNumber},
    {"Set Bristle Scale Size", F::kNumber},
    {"Set Bristle Thickness", F::kNumber},
    {"Set Brush Angle", F::kNumber},
    {"Set Brush Angle Range", F::kNumber},
    {"Set Brush Angle Squeeze", F::kNumber},
    {"Set Brush Angle Step", F::kNumber},
    {"Set Brush Bleed", F::kNumber},
    {"Set Brush Bristle Fraction", F::kNumber},
    {"Set Brush Bristle Random Size", F::kNumber},
    {"Set Brush Bristle Random Volume", F::kNumber},
    {"Set Brush Capillary Factor", F::kNumber},
    {"Set Brush Diffuse Direction Amount", F::kNumber},
    {"Set Brush Diffusion Amount", F::kNumber},
    {"Set Brush DM Fanness", F::kNumber},
    {"Set Brush DM Friction", F::kNumber},
    {"Set Brush DM Height Min", F::kNumber},
    {"Set Brush DM Length", F::kNumber},
    {"Set Brush DM Profile", F::kNumber},
    {"Set Brush DM Rigidity", F::kNumber},
    {"Set Brush DM Roundness", F::kNumber},
    {"Set Brush Dry Rate", F::kNumber},
    {"Set Brush Dryout", F::kNumber},
    {"Set Brush Evaporation Threshold", F::kNumber},
    {"Set Brush Grain", F::kNumber},
    {"Set Brush Grain Soak In", F::kNumber},
    {"Set Brush Min Feature Size", F::kNumber},
    {"Set Brush Min Volume", F::kNumber},
    {"Set Brush Opacity", F::kNumber},
    {"Set Brush Pickup", F::kNumber},
    {"Set Brush Random Size", F::kNumber},
    {"Set Brush Random Volume", F::kNumber},
    {"Set Brush Resaturation", F::kNumber},
    {"Set Brush Size", F::kNumber},
    {"Set Brush Size Plus Minus", F::kNumber},
    {"Set Brush Size Step", F::kNumber},
    {"Set Brush Smoothness", F::kNumber},
    {"Set Brush Volume", F::kNumber},
    {"Set Brush Wetness", F::kNumber},
    {"Set Bucket Color Feather", F::kNumber},
    {"Set Bucket Tolerance", F::kNumber},
    {"Set Clone Location Randomness", F::kNumber},
    {"Set Clone Time Randomness", F::kNumber},
    {"Set Color Variability Hue", F::kNumber},
    {"Set Color Variability Saturation", F::kNumber},
    {"Set Color Variability Value", F::kNumber},
    {"Set Crop Ratio Height", F::kNumber},
    {"Set Crop Ratio Width", F::kNumber},
    {"Set Dab Min Spacing", F::kNumber},
    {"Set Dab Placement Randomness", F::kNumber},
    {"Set Dab Spacing Size", F::kNumber},
    {"Set Damping", F::kNumber},
    {"Set Direction Angle", F::kNumber},
    {"Set Direction Bleed", F::kNumber},
    {"Set Direction Color", F::kNumber},
    {"Set Direction Depth", F::kNumber},
    {"Set Direction Feature", F::kNumber},
    {"Set Direction Flow", F::kNumber},
    {"Set Direction Grain", F::kNumber},
    {"Set Direction Jitter", F::kNumber},
    {"Set Direction Opacity", F::kNumber},
    {"Set Direction Rank", F::kNumber},
    {"Set Direction Resaturation", F::kNumber},
    {"Set Direction Size", F::kNumber},
    {"Set Direction Volume", F::kNumber},
    {"Set Edge Amount", F::kNumber},
    {"Set Feature Size", F::kNumber},
    {"Set Floater Feather", F::kNumber},
    {"Set Floater Opacity", F::kNumber},
    {"Set Flow", F::kNumber},
    {"Set Golden Angle", F::kNumber},
    {"Set Golden Levels", F::kNumber},
    {"Set Golden Opacity", F::kNumber},
    {"Set Golden Size", F::kNumber},
    {"Set Green", F::kNumber},
    {"Set HMax Squeeze", F::kNumber},
    {"Set HMin Squeeze", F::kNumber},
    {"Set HMSqueeze Step", F::kNumber},
    {"Set Impasto Depth", F::kNumber},
    {"Set Impasto Plow", F::kNumber},
    {"Set Impasto Smoothing", F::kNumber},
    {"Set Layout Grid Angle", F::kNumber},
    {"Set Layout Grid Horizontal", F::kNumber},
    {"Set Layout Grid Opacity", F::kNumber},
    {"Set Layout Grid Size Horizontal", F::kNumber},
    {"Set Layout Grid Size Vertical", F::kNumber},
    {"Set Layout Grid Vertical", F::kNumber},
    {"Set Min Flow", F::kNumber},
    {"Set Min Spread", F::kNumber},
    {"Set Mixer Brush Size", F::kNumber},
    {"Set Mouse Bearing", F::kNumber},
    {"Set Mouse Pressure", F::kNumber},
    {"Set Mouse Tilt", F::kNumber},
    {"Set Mouse Wheel", F::kNumber},
    {"Set Oil Blend", F::kNumber},
    {"Set Oil Bristling", F::kNumber},
    {"Set Oil Clumpiness", F::kNumber},
    {"Set Oil Load", F::kNumber},
    {"Set Oil Trail-off", F::kNumber},
    {"Set Oil Viscosity", F::kNumber},
    {"Set Oil Wetness", F::kNumber},
    {"Set Paper Brightness", F::kNumber},
    {"Set Paper Contrast", F::kNumber},
    {"Set Paper Scale", F::kNumber},
    {"Set Pattern Offset", F::kNumber},
    {"Set Pattern Scale", F::kNumber},
    {"Set Plugin Floater Opacity", F::kNumber},
    {"Set Rake Brush Scale", F::kNumber},
    {"Set Rake Contact Angle", F::kNumber},
    {"Set Rake Turn Amount", F::kNumber},
    {"Set Red", F::kNumber},
    {"Set Rotation Angle", F::kNumber},
    {"Set Shape Stroke Width", F::kNumber},
    {"Set Smart Blur", F::kNumber},
    {"Set Spread", F::kNumber},
    {"Set Text Blur", F::kNumber},
    {"Set Text Blur Direction", F::kNumber},
    {"Set Text Curve Centering", F::kNumber},
    {"Set Text Leading", F::kNumber},
    {"Set Text Opacity", F::kNumber},
    {"Set Text Point Size", F::kNumber},
    {"Set Text Tracking", F::kNumber},
    {"Set Transition Finish", F::kNumber},
    {"Set Transition Start", F::kNumber},
    {"Set VMax Squeeze", F::kNumber},
    {"Set VMin Squeeze", F::kNumber},
    {"Set Wand Color Feather", F::kNumber},
    {"Set Wand Tolerance", F::kNumber},
    {"Set Weave H Scale", F::kNumber},
    {"Set Weave H Thickness", F::kNumber},
    {"Set Weave V Scale", F::kNumber},
    {"Set Weave V Thickness", F::kNumber},
    {"Set Wet Brush Diffusion", F::kNumber},
    {"Set Wet Brush Fringe", F::kNumber},
    {"UP Set Brightness", F::kNumber},
    {"UP Set Contrast", F::kNumber},
    {"UP Set Hue", F::kNumber},
    {"UP Set Saturation", F::kNumber},
    {"UP Set Value", F::kNumber},
    // index
    {"AutoPaint Stroke", F::kIndex},
    {"CS Tracing Paper Opacity", F::kIndex},
    {"Edge Effect Type", F::kIndex},
    {"Golden Axis", F::kIndex},
    {"Golden Grid", F::kIndex},
    {"Golden Orientation", F::kIndex},
    {"Golden Spiral", F::kIndex},
    {"Invoke AI Plugin Floater", F::kIndex},
    {"Set Artists' Oils Brush Tip", F::kIndex},
    {"Set Brush Draw Style", F::kIndex},
    {"Set Brush Liquid Ink Type", F::kIndex},
    {"Set Brush Look", F::kIndex},
    {"Set Brush Method", F::kIndex},
    {"Set Brush Source", F::kIndex},
    {"Set Brush Submethod", F::kIndex},
    {"Set Brush Tip", F::kIndex},
    {"Set Clone Tool", F::kIndex},
    {"Set Clone Type", F::kIndex},
    {"Set Color Set Sort Type", F::kIndex},
    {"Set Color Variability Type", F::kIndex},
    {"Set Dab Type", F::kIndex},
    {"Set Eraser Mode", F::kIndex},
    {"Set Expression Angle", F::kIndex},
    {"Set Expression Bleed", F::kIndex},
    {"Set Expression Color", F::kIndex},
    {"Set Expression Depth", F::kIndex},
    {"Set Expression Feature Size", F::kIndex},
    {"Set Expression Flow", F::kIndex},
    {"Set Expression Grain", F::kIndex},
    {"Set Expression Jitter", F::kIndex},
    {"Set Expression Opacity", F::kIndex},
    {"Set Expression Resaturation", F::kIndex},
    {"Set Expression Size", F::kIndex},
    {"Set Expression Volume", F::kIndex},
    {"Set Fill With", F::kIndex},
    {"Set Floater Composite Depth", F::kIndex},
    {"Set Floater Composite Method", F::kIndex},
    {"Set Floater Mask View Mode", F::kIndex},
    {"Set Grad", F::kIndex},
    {"Set Grad Order", F::kIndex},
    {"Set Grad Type", F::kIndex},
    {"Set Impasto Depth Method", F::kIndex},
    {"Set Impasto Draw To", F::kIndex},
    {"Set Mask Mode", F::kIndex},
    {"Set Mixer Tool", F::kIndex},
    {"Set Nozzle", F::kIndex},
    {"Set Nozzle Rank 1", F::kIndex},
    {"Set Nozzle Rank 2", F::kIndex},
    {"Set Nozzle Rank 3", F::kIndex},
    {"Set Paper", F::kIndex},
    {"Set Pattern", F::kIndex},
    {"Set Pattern Type", F::kIndex},
    {"Set Plugin Floater Composite Method", F::kIndex},
    {"Set Rubber Stamp Mode", F::kIndex},
    {"Set Selection Mode", F::kIndex},
    {"Set Selection Style", F::kIndex},
    {"Set Selection Tool", F::kIndex},
    {"Set Shape Design Tool", F::kIndex},
    {"Set Shape Edit Tool", F::kIndex},
    {"Set Stroke Type", F::kIndex},
    {"Set Text Align", F::kIndex},
    {"Set Text Composite Method", F::kIndex},
    {"Set Text Curve Style", F::kIndex},
    {"Set Text Font", F::kIndex},
    {"Set Text Settings For", F::kIndex},
    {"Set Text Shadow State", F::kIndex},
    {"Set Transformation State", F::kIndex},
    {"Set Wand Selection Mode", F::kIndex},
    {"Set Weave", F::kIndex},
    {"Set What To Fill", F::kIndex},
    {"Set Zoom Factor", F::kIndex},
    {"Toggle Weaving Fiber Type", F::kIndex},
    {"UP Color Scheme", F::kIndex},
    // state
    {"AP Enable Smart Settings", F::kState},
    {"AP Enable Smart Stroke", F::kState},
    {"AP Random Strokes", F::kState},
    {"AutoPaint Direction Rnd", F::kState},
    {"AutoPaint Length Rnd", F::kState},
    {"AutoPaint Pres Rnd", F::kState},
    {"Enable Golden Axis", F::kState},
    {"Enable Golden Grid", F::kState},
    {"Enable Golden Section", F::kState},
    {"Enable Golden Spiral", F::kState},
    {"Enable Layout Grid", F::kState},
    {"Enable Layout Grid Horizontal", F::kState},
    {"Enable Layout Grid Vertical", F::kState},
    {"Layout Grid Size Sync", F::kState},
    {"Layout Grid Sync", F::kState},
    {"Pause Script", F::kState},
    {"Play Script", F::kState},
    {"Single Step Script", F::kState},
    {"Stop Script", F::kState},
    {"Toggle 4-Point Tiling", F::kState},
    {"Toggle Auto Select Layer", F::kState},
    {"Toggle Bucket Antialias", F::kState},
    {"Toggle Continuous Time Deposition", F::kState},
    {"Toggle Copy Source Selection", F::kState},
    {"Toggle Crop Aspect Ratio", F::kState},
    {"Toggle deformable brush", F::kState},
    {"Toggle Delayed Diffuse", F::kState},
    {"Toggle Diffuse Accurate", F::kState},
    {"Toggle Display Color Set Grid", F::kState},
    {"Toggle Display Color Set Text", F::kState},
    {"Toggle Expression Angle Invert", F::kState},
    {"Toggle Expression Bleed Invert", F::kState},
    {"Toggle Expression Color Invert", F::kState},
    {"Toggle Expression Depth Invert", F::kState},
    {"Toggle Expression Feature Size Invert", F::kState},
    {"Toggle Expression Flow Invert", F::kState},
    {"Toggle Expression Grain Invert", F::kState},
    {"Toggle Expression Jitter Invert", F::kState},
    {"Toggle Expression Opacity Invert", F::kState},
    {"Toggle Expression Resaturation Invert", F::kState},
    {"Toggle Expression Size Invert", F::kState},
    {"Toggle Expression Volume Invert", F::kState},
    {"Toggle Impasto Invert", F::kState},
    {"Toggle Impasto Negative Depth", F::kState},
    {"Toggle Mask Antialias", F::kState},
    {"Toggle Nozzle Rank 1 Invert", F::kState},
    {"Toggle Nozzle Rank 2 Invert", F::kState},
    {"Toggle Nozzle Rank 3 Invert", F::kState},
    {"Toggle Nozzle Use Brush Grid", F::kState},
    {"Toggle Obey Source Selection", F::kState},
    {"Toggle Oil Dirty Mode", F::kState},
    {"Toggle PB Default Shape Fill", F::kState},
    {"Toggle PB Default Shape Stroke", F::kState},
    {"Toggle PB Shape Fill", F::kState},
    {"Toggle PB Shape Stroke", F::kState},
    {"Toggle Pick Up Underlying Color", F::kState},
    {"Toggle Preserve Transparency", F::kState},
    {"Toggle Printable Colors Only", F::kState},
    {"Toggle Random Brush Stroke Grain", F::kState},
    {"Toggle Random Clone Source", F::kState},
    {"Toggle Shape Fill", F::kState},
    {"Toggle Shape Stroke", F::kState},
    {"Toggle Soften Rake Bristle Edge", F::kState},
    {"Toggle Spread Bristles", F::kState},
    {"Toggle Subtractive Color", F::kState},
    {"Toggle Text Directional Blur", F::kState},
    {"Toggle Two-Dimensional Well", F::kState},
    {"Toggle Wand Antialias", F::kState},
    {"Toggle Wand Contiguous", F::kState},
    // text, else index
    {"Auto Painting Color", F::kTextElseIndex},
    {"Auto Painting Style", F::kTextElseIndex},
    {"Golden Presets Popup", F::kTextElseIndex},
    {"Layout Grid Presets Popup", F::kTextElseIndex},
    {"Set BL Tool", F::kTextElseIndex},
    {"Set Tool", F::kTextElseIndex},
    {"Underpainting Style", F::kTextElseIndex},
    // text
    {"Grid Presets Popup", F::kText},
    // action
    {"AP Play Script", F::kAction},
    {"AP Stop Script", F::kAction},
    {"Center Image", F::kAction},
    {"Clear Path", F::kAction},
    {"Close Selection", F::kAction},
    {"Copy To Floater Mask", F::kAction},
    {"Custom Strokes", F::kAction},
    {"Decrement Color Set Cols By One", F::kAction},
    {"Decrement Color Set Rows By One", F::kAction},
    {"Decrement Color Square Height By One", F::kAction},
    {"Decrement Color Square Width By One", F::kAction},
    {"Delete Color From Color Set", F::kAction},
    {"Double Color Set Cols", F::kAction},
    {"Double Color Set Rows", F::kAction},
    {"Double Color Square Height", F::kAction},
    {"Double Color Square Width", F::kAction},
    {"Drop Floaters", F::kAction},
    {"Edit Rectangular Selection", F::kAction},
    {"Expand Floater", F::kAction},
    {"Golden Add Preset", F::kAction},
    {"Golden Delete Preset", F::kAction},
    {"Grid Add Preset", F::kAction},
    {"Grid Delete Preset", F::kAction},
    {"Halve Color Set Cols", F::kAction},
    {"Halve Color Set Rows", F::kAction},
    {"Halve Color Square Height", F::kAction},
    {"Halve Color Square Width", F::kAction},
    {"Increment Color Set Cols By One", F::kAction},
    {"Increment Color Set Rows By One", F::kAction},
    {"Increment Color Square Height By One", F::kAction},
    {"Increment Color Square Width By One", F::kAction},
    {"Invoke Acquire Plugin", F::kAction},
    {"Invoke AI Filter Plugin", F::kAction},
    {"Invoke Export Plugin", F::kAction},
    {"Invoke Filter Plugin", F::kAction},
    {"Launch Color Set", F::kAction},
    {"Layout Grid Add Preset", F::kAction},
    {"Layout Grid Delete Preset", F::kAction},
    {"Make Selection", F::kAction},
    {"Mixer Palette Zoom In", F::kAction},
    {"Mixer Palette Zoom Out", F::kAction},
    {"Move Plugin Floater Back One Layer", F::kAction},
    {"Move Plugin Floater Forwards One Layer", F::kAction},
    {"Move Plugin Floater To Back", F::kAction},
    {"Move Plugin Floater To Front", F::kAction},
    {"Plugin Brush Options", F::kAction},
    {"Printable Colors", F::kAction},
    {"Reset Burn", F::kAction},
    {"Reset Crop", F::kAction},
    {"Reset Dodge", F::kAction},
    {"Reset Eraser", F::kAction},
    {"Reset Golden", F::kAction},
    {"Reset Grabber", F::kAction},
    {"Reset Grid Position", F::kAction},
    {"Reset Layer Adjuster", F::kAction},
    {"Reset Magic Wand", F::kAction},
    {"Reset Paint Bucket", F::kAction},
    {"Reset Perspective Grid", F::kAction},
    {"Reset Proportional Grid", F::kAction},
    {"Reset Rotate", F::kAction},
    {"Reset Rubber Stamp", F::kAction},
    {"Reset Selection Tool", F::kAction},
    {"Reset Shape Tool", F::kAction},
    {"Reset Text Tool", F::kAction},
    {"Reset Transform Tool", F::kAction},
    {"Reset Zoom", F::kAction},
    {"Set BrushLab Background Image", F::kAction},
    {"Set Clone Source", F::kAction},
    {"Set Cur Shape Attributes", F::kAction},
    {"Set Def Shape Attributes", F::kAction},
    {"Set N Cubic Intermediates", F::kAction},
    {"Set Palette Layout", F::kAction},
    {"Toggle Align to Path", F::kAction},
    {"Toggle Color Set Lock", F::kAction},
    {"Toggle Color Set Palette", F::kAction},
    {"Toggle Directional Paper Grain", F::kAction},
    {"Toggle Display Floater Marquee", F::kAction},
    {"Toggle Drop Floater With Mask", F::kAction},
    {"Toggle Palette Closed State", F::kAction},
    {"Toggle Script Recording", F::kAction},
    {"Toggle Show Horizontal Grid", F::kAction},
    {"Toggle Show Vertical Grid", F::kAction},
    {"Trim Floater", F::kAction},
    {"Unlock Floater", F::kAction},
    {"UP Add Preset", F::kAction},
    {"UP Delete Preset", F::kAction},
    {"Use Command", F::kAction},
    {"Zoom Actual Pixels", F::kAction},
    // no operation
    {"Grid Perspective Options", F::kNoOperation},
    {"Interface Prefs", F::kNoOperation},
    {"Layout Grid Horizontal Color", F::kNoOperation},
    {"Layout Grid Vertical Color", F::kNoOperation},
    {"Perspective Grid Options", F::kNoOperation},
    {"Set Brush Variant", F::kNoOperation},
    {"Set Plugin Floater", F::kNoOperation},
};

// The ids with a case run 59 to 844; the others take their record.
constexpr int32_t kFirstCaseId = 59;
constexpr int32_t kLastCaseId = 844;

struct CaseTables {
  // By id from kFirstCaseId; kNoCase (zero) where no name gives the id a
  // family. Of two names of one id the first gives it.
  std::array<PaletteControlFamily, kLastCaseId - kFirstCaseId + 1> families{};
  std::vector<std::string_view> names;
  CaseTables() {
    names.reserve(std::size(kFamilies));
    for (const NamedFamily& f : kFamilies) {
      const int32_t id = command_name_to_id(f.name);
      if (id < kFirstCaseId || id > kLastCaseId) continue;
      PaletteControlFamily& family = families[size_t(id - kFirstCaseId)];
      if (family == F::kNoCase) family = f.family;
      if (f.family != F::kNoOperation) names.emplace_back(f.name);
    }
  }
};
const CaseTables& case_tables() {
  static const CaseTables tables;
  return tables;
}

std::map<int32_t, PaletteControlCase>& bound_cases() {
  static std::map<int32_t, PaletteControlCase> cases;
  return cases;
}

// The value of the family from the control; false when the control has
// none of that kind (or there is no control and the family needs one).
bool read_control_value(PaletteControlFamily family, palette_obj* c, PaletteControlValue* v) {
  auto read_text = [&] {
    unsigned char text[256] = {0};
    c->GetStringValue(text);
    v->text.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    v->has_text = true;
  };
  switch (family) {
    case F::kAction:
      return true;
    case F::kNumber:
      if (c == nullptr || !c->HasFixedValue()) return false;
      v->number = c->GetFixedValue();
      return true;
    case F::kIndex:
      if (c == nullptr || !c->HasShortValue()) return false;
      v->index = c->GetShortValue();
      return true;
    case F::kState:
      if (c == nullptr || !c->HasBoolValue()) return false;
      v->state = c->GetBoolValue();
      return true;
    case F::kTextElseIndex:
      if (c != nullptr && c->HasStringValue()) {
        read_text();
        return true;
      }
      if (c == nullptr || !c->HasShortValue()) return false;
      v->index = c->GetShortValue();
      return true;
    case F::kText:
      if (c == nullptr || !c->HasStringValue()) return false;
      read_text();
      return true;
    case F::kNoCase:
    case F::kNoOperation:
      return false;
  }
  return false;
}

// The brush controls' setters take a value of their command's family as a
// 32-bit number; they answer false for a name that is not theirs.
int32_t brush_value(PaletteControlFamily family, const PaletteControlValue& v) {
  switch (family) {
    case F::kNumber:
      return v.number;
    case F::kState:
      return v.state ? 1 : 0;
    default:
      return v.index;
  }
}

bool run_command_of_id(std::string_view name, int32_t command, palette_obj* object,
                       int32_t menu_selection, int16_t modifiers) {
  const PaletteControlFamily family = palette_control_family(command);
  if (family == F::kNoOperation) return false;
  PaletteControlValue value;
  value.name = name;
  value.command = command;
  value.control = object;
  value.menu_selection = menu_selection;
  value.modifiers = modifiers;
  if (family != F::kNoCase) {
    const auto bound = bound_cases().find(command);
    if (bound != bound_cases().end()) {
      if (!read_control_value(family, object, &value)) return false;
      bound->second(value);
      return true;
    }
  }
  const CommandRecord* record = find_command_record_by_id(command);
  const bool value_case = family == F::kNumber || family == F::kIndex || family == F::kState;
  if (value_case && (record == nullptr || !record->available)) {
    if (!read_control_value(family, object, &value)) return false;
    if (run_brush_size_control_command(std::string(name), brush_value(family, value), modifiers))
      return true;
  }
  return run_command_record_for_name(name, command, object, menu_selection, modifiers);
}

}  // namespace palette_control_commands_detail

namespace pccd = palette_control_commands_detail;

PaletteControlFamily palette_control_family(int32_t command) {
  if (command < pccd::kFirstCaseId || command > pccd::kLastCaseId)
    return PaletteControlFamily::kNoCase;
  return pccd::case_tables().families[size_t(command - pccd::kFirstCaseId)];
}

const std::vector<std::string_view>& palette_control_case_names() {
  return pccd::case_tables().names;
}

bool register_palette_control_case(std::string_view name, PaletteControlCase run) {
  const int32_t command = command_name_to_id(name);
  const PaletteControlFamily family = palette_control_family(command);
  if (family == PaletteControlFamily::kNoCase || family == PaletteControlFamily::kNoOperation ||
      !run)
    return false;
  pccd::bound_cases()[command] = std::move(run);
  return true;
}

bool palette_control_case_bound(int32_t command) {
  return pccd::bound_cases().count(command) != 0;
}

int16_t dynamic_plugin_menu_id() {
  if (!IsFeatureEnabled("Plugins")) return -1;
  const MenuEntry* entry = find_menu_for_key("MenuLayers|Dynamic_Plugins");
  return entry != nullptr && entry->id != 0 ? entry->id : int16_t(-1);
}

// The entry keeps the name its many callers know it by.
bool execute_command_by_name(std::string_view name, palette_obj* object, int32_t menu_selection,
                             int16_t value) {
  if (name.data() == nullptr) return false;
  const auto menu = static_cast<int16_t>(static_cast<uint32_t>(menu_selection) >> 16);
  const int16_t plugin_menu = dynamic_plugin_menu_id();
  const int32_t command =
      menu != 0 && menu == plugin_menu ? kInvokePluginFloaterCommand : command_name_to_id(name);
  // A menu key: its enabling test decides, and the menus stay as they are.
  if (command == kNoCommand) return ExecuteCommandByKey(name, menu_selection, value, object);
  const bool ran = pccd::run_command_of_id(name, command, object, menu_selection, value);
  update_menus();
  return ran;
}

void reset_palette_control_commands_for_tests() {
  pccd::bound_cases().clear();
}

}  // namespace Quarn::Brushwerk::Menus
