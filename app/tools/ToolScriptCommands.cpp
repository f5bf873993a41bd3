#include "app/tools/ToolScriptCommands.h"

#include <climits>
#include <string>
#include <vector>

#include "app/brushes/BrushScriptCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/tools/MagicWandClick.h"
#include "app/tools/PaintBucket.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/StrokePlayback.h"
#include "app/tools/StrokeScriptRecords.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/TransformScript.h"

using namespace bw::scriptcore;

namespace tools = Quarn::Brushwerk::Tools;

namespace {

bool fail_line(ScriptLineContext* c, ScriptTextError e) {
  if (e == ScriptTextError::kNone) return true;
  c->error = static_cast<int16_t>(e);
  return false;
}

// A script's strokes are played one at a time.
struct StrokeScriptState {
  tools::StrokePlaybackContext playback;
};
StrokeScriptState& stroke_state() {
  static StrokeScriptState state;
  return state;
}

bool play_stroke(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  return tools::play_stroke_record(bytes, size, &stroke_state().playback);
}
void forget_stroke_state() {
  stroke_state() = StrokeScriptState{};
}

// --- the tool choice ---

// The version is the one the last variant record played under; a script
// that has not given its version is played as a current one.
bool play_tool_choice(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  const int32_t version = variant_script_playback().version;
  return tools::play_tool_choice_record(bytes, size, version > 0 ? version : INT32_MAX);
}

// --- the paint bucket ---

// The seed fill, the mask threshold and the nameless canvas fill keep their
// own lines (an optional word, a parameter record, no text); the options,
// the limit and the clicks are their fields (paint_bucket_field_commands()).
constexpr ScriptCommandDecl kPaintBucketCommands[] = {
    script_command(kRecordSeedFillData),
    script_command(kRecordCanvasFill),
    parameter_command(50),
};

bool parse_paint_bucket(ScriptLineContext* line, int16_t, std::vector<uint8_t>* record) {
  return fail_line(line, tools::parse_paint_bucket_line(line->line, record));
}
// The nameless record that fills a canvas rectangle has no text.
bool print_paint_bucket(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  std::string text;
  if (!tools::print_paint_bucket_record(bytes, size, &text)) return false;
  if (!text.empty()) lines->push_back(text);
  return true;
}
bool play_paint_bucket(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  return tools::play_paint_bucket_record(bytes, size);
}

}  // namespace

void register_tool_script_commands() {
  tools::register_magic_wand_script_commands();
  register_script_commands(tools::stroke_record_field_commands(),
                           {.play = &play_stroke, .reset = &forget_stroke_state});
  register_script_commands(tools::stroke_mode_field_commands(), {.play = &play_stroke});
  register_script_commands(tools::tool_choice_field_commands(), {.play = &play_tool_choice});
  register_script_commands(kPaintBucketCommands, {.parse = &parse_paint_bucket,
                                                  .print = &print_paint_bucket,
                                                  .describe = &tools::describe_paint_bucket_record,
                                                  .play = &play_paint_bucket});
  register_script_commands(tools::paint_bucket_field_commands(), {.play = &play_paint_bucket});
  register_transform_script_command();
}

void end_open_script_stroke() {
  tools::end_open_stroke(&stroke_state().playback);
}

void reset_tool_script_commands_for_tests() {
  forget_stroke_state();
}
