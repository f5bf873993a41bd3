#include "app/materials/SnapshotRecords.h"

#include <string>

#include "app/materials/GradientLibrary.h"
#include "app/materials/LibraryScriptCommands.h"
#include "app/materials/LibraryScriptRecords.h"
#include "app/materials/PaperLibraryFiles.h"
#include "app/materials/PatternCommands.h"
#include "app/materials/PatternItems.h"
#include "app/materials/PatternLibraries.h"
#include "app/materials/Patterns.h"
#include "app/materials/WeaveCommands.h"
#include "app/materials/WeaveLibrary.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/materials/paper/PaperLibrary.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "platform/os/paths.h"

namespace {

// The paper adjustments' parameter numbers, as the parameter records
// carry them.
constexpr int16_t kGrainInvertedParameter = 4;
constexpr int16_t kDirectionalGrainParameter = 151;
constexpr int16_t kPaperScaleParameter = 7;
constexpr int16_t kPaperBrightnessParameter = 125;
constexpr int16_t kPaperContrastParameter = 124;

void write_paper_records(record_stream* stream) {
  const current_paper_state& paper = current_paper();
  // The adjustments belong to the paper they are played onto: without a
  // paper there is nothing for them to adjust.
  if (paper.name.empty()) return;
  // The paper of no library file (the one built in) cannot be found again
  // by name: a "texture" naming it would stop the playback.
  if (const std::string library = get_paper_library_path(); !library.empty())
    write_texture_record(stream, library, paper.name);
  stream_command_int16(stream, kGrainInvertedParameter, int16_t(paper.inverted));
  stream_command_int16(stream, kDirectionalGrainParameter, int16_t(paper.directional));
  stream_command_int32(stream, kPaperScaleParameter, paper.scale);
  stream_command_int32(stream, kPaperBrightnessParameter, paper.brightness);
  stream_command_int32(stream, kPaperContrastParameter, paper.contrast);
}

}  // namespace

void write_material_snapshot_records(record_stream* stream) {
  if (stream == nullptr) return;
  write_paper_records(stream);
  if (const std::string& portfolio = get_image_portfolio_path(); !portfolio.empty())
    write_portfolio_change_record(stream, bw::platform::NameOfPath(portfolio));
  write_gradient_choice_record(stream);
  if (const std::string& weave = current_weave_name(); !weave.empty())
    material_scripts::write_choice_record(
        stream, bw::scriptcore::kRecordWeaving,
        canonical_weave_library_name(bw::platform::NameOfPath(get_weave_library_path())), weave);
  if (get_current_pattern_picture() != nullptr && !get_current_pattern_name().empty())
    write_pattern_change_record(stream, get_pattern_library_path(), get_current_pattern_name());
}

void write_material_options_snapshot_records(record_stream* stream) {
  if (stream == nullptr) return;
  write_gradient_options_record(stream);
  record_pattern_options_to_session(stream);
}
