#include "app/brushes/BrushScriptCommands.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushWetControls.h"
#include "app/brushes/CaptureDab.h"
#include "app/brushes/CloneState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"

using namespace bw::scriptcore;

namespace {

bool fail_line(ScriptLineContext* c, ScriptTextError e) {
  if (e == ScriptTextError::kNone) return true;
  c->error = static_cast<int16_t>(e);
  return false;
}

VariantScriptPlayback& variant_playback() {
  static VariantScriptPlayback state;
  return state;
}

// --- the brush size and shape controls ---

constexpr ScriptCommandDecl kBrushControlCommands[] = {
    parameter_command(25),  parameter_command(105), parameter_command(26),  parameter_command(106),
    parameter_command(27),  parameter_command(31),  parameter_command(28),  parameter_command(29),
    parameter_command(30),  parameter_command(60),  parameter_command(59),  parameter_command(61),
    parameter_command(62),  parameter_command(35),  parameter_command(36),  parameter_command(34),
    parameter_command(49),  parameter_command(16),  parameter_command(44),  parameter_command(13),
    parameter_command(12),  parameter_command(11),  parameter_command(43),  parameter_command(42),
    parameter_command(41),  parameter_command(15),  parameter_command(14),  parameter_command(8),
    parameter_command(10),  parameter_command(9),   parameter_command(2),   parameter_command(1),
    parameter_command(32),  parameter_command(33),  parameter_command(17),  parameter_command(37),
    parameter_command(18),  parameter_command(38),  parameter_command(39),  parameter_command(45),
    parameter_command(46),  parameter_command(19),  parameter_command(20),  parameter_command(21),
    parameter_command(22),  parameter_command(23),  parameter_command(24),  parameter_command(47),
    parameter_command(48),  parameter_command(52),  parameter_command(53),  parameter_command(54),
    parameter_command(57),  parameter_command(58),  parameter_command(108), parameter_command(107),
    parameter_command(166), parameter_command(84),  parameter_command(85),  parameter_command(86),
    parameter_command(88),  parameter_command(87),  parameter_command(89),  parameter_command(90),
    parameter_command(91),  parameter_command(92),  parameter_command(93),  parameter_command(94),
    parameter_command(82),  parameter_command(83),  parameter_command(95),  parameter_command(96),
    parameter_command(97),  parameter_command(98),  parameter_command(99),  parameter_command(100),
    parameter_command(101), parameter_command(102), parameter_command(103), parameter_command(104),
    parameter_command(109), parameter_command(110), parameter_command(152), parameter_command(153),
    parameter_command(154), parameter_command(155), parameter_command(156), parameter_command(157),
    parameter_command(158), parameter_command(159), parameter_command(160), parameter_command(161),
    parameter_command(162), parameter_command(163), parameter_command(164), parameter_command(111),
    parameter_command(112), parameter_command(113), parameter_command(114), parameter_command(115),
    parameter_command(116), parameter_command(117), parameter_command(118), parameter_command(119),
    parameter_command(120), parameter_command(121), parameter_command(122), parameter_command(123),
    parameter_command(130), parameter_command(131), parameter_command(132), parameter_command(133),
    parameter_command(134), parameter_command(135), parameter_command(136), parameter_command(137),
    parameter_command(138), parameter_command(139), parameter_command(140), parameter_command(141),
    parameter_command(142), parameter_command(143), parameter_command(144), parameter_command(145),
    parameter_command(146), parameter_command(147), parameter_command(148), parameter_command(149),
    parameter_command(150), parameter_command(167), parameter_command(175), parameter_command(178),
    parameter_command(179), parameter_command(180), parameter_command(181), parameter_command(182),
    parameter_command(183), parameter_command(184), parameter_command(185), parameter_command(186),
    parameter_command(187), parameter_command(188), parameter_command(189), parameter_command(190),
    parameter_command(191), parameter_command(192), parameter_command(193),
};

// Every control is its value field ("build"'s a value its line does not
// write); a parameter no control has keeps the controls' own entries,
// which refuse its lines and records.
struct BrushControlDecls {
  std::vector<ScriptField> fields;
  std::vector<ScriptCommandDecl> by_field;
  std::vector<ScriptCommandDecl> own_text;
};

const BrushControlDecls& brush_control_decls() {
  static const BrushControlDecls decls = [] {
    BrushControlDecls s;
    // Reserved first: each declaration points at its field.
    s.fields.reserve(std::size(kBrushControlCommands));
    s.by_field.reserve(std::size(kBrushControlCommands));
    s.own_text.reserve(std::size(kBrushControlCommands));
    // The first command of each index, as find_brush_control_command gives
    // it, found once instead of by a walk of the commands per declaration.
    const std::vector<BrushControlCommand>& commands = brush_control_commands();
    int16_t highest = 0;
    for (const BrushControlCommand& c : commands) highest = std::max(highest, c.index);
    std::vector<const BrushControlCommand*> by_index(size_t(highest) + 1, nullptr);
    for (const BrushControlCommand& c : commands)
      if (c.index >= 0 && by_index[size_t(c.index)] == nullptr) by_index[size_t(c.index)] = &c;
    for (ScriptCommandDecl decl : kBrushControlCommands) {
      const BrushControlCommand* c = decl.parameter >= 0 && size_t(decl.parameter) < by_index.size()
                                         ? by_index[size_t(decl.parameter)]
                                         : find_brush_control_command(decl.parameter);
      if (c == nullptr) {
        s.own_text.push_back(decl);
        continue;
      }
      s.fields.push_back(brush_control_field(*c));
      decl.fields = {&s.fields.back(), 1};
      s.by_field.push_back(decl);
    }
    return s;
  }();
  return decls;
}

bool parse_brush_control(ScriptLineContext* line, int16_t, std::vector<uint8_t>* record) {
  return fail_line(line, parse_brush_control_line(line->line, record));
}
bool print_brush_control(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  std::string text;
  if (!print_brush_control_record(bytes, size, &text)) return false;
  lines->push_back(text);
  return true;
}
// While the playback's coordinate mapping is on, its horizontal scale
// scales brush sizes, as it does for a played variant.
bool play_brush_control(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  BrushControlPlayback state;
  state.scale_sizes = playback.map_coordinates;
  state.scale = playback.scale_h;
  play_brush_control_record(bytes, size, state);
  return true;
}

// --- the wind direction: its field (wind_direction_field_commands()) ---

bool play_wind_direction(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  return play_wind_direction_record(bytes, size);
}

// --- the variant and method commands: their fields (variant_field_commands()) ---

// While the playback's coordinate mapping is on, its horizontal scale
// scales brush sizes.
bool play_variant(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  VariantScriptPlayback& state = variant_playback();
  state.version = playback.version;
  state.scale_sizes = playback.map_coordinates;
  state.scale_factor = playback.scale_h;
  state.aborted = false;
  return play_variant_script_record(bytes, size, &state) && !state.aborted;
}
void forget_variant_playback() {
  variant_playback() = VariantScriptPlayback{};
}

}  // namespace

const VariantScriptPlayback& variant_script_playback() {
  return variant_playback();
}

void register_brush_script_commands() {
  register_script_commands(brush_control_decls().by_field, {.play = &play_brush_control});
  register_script_commands(brush_control_decls().own_text, {.parse = &parse_brush_control,
                                                            .print = &print_brush_control,
                                                            .describe = &list_brush_control_record,
                                                            .play = &play_brush_control});
  register_script_commands(wind_direction_field_commands(), {.play = &play_wind_direction});
  register_script_commands(variant_field_commands(),
                           {.play = &play_variant, .reset = &forget_variant_playback});
  register_clone_script_commands();
  register_capture_dab();
}

void reset_brush_script_commands_for_tests() {
  forget_variant_playback();
}
