#include "app/effects/image/VideoLegalColors.h"

#include <algorithm>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/ColourEffectDialog.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/dialogs/VideoLegal.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"

namespace fximage {
namespace video_legal_detail {

using namespace bw::scriptcore;
namespace vl = bw::effectsdialogs;

constexpr int16_t kUndoVideoLegal = 66;  // the record type, as the undo kind
constexpr int16_t kProgressEntry = 192;
constexpr int16_t kDialogId = 105;
constexpr int16_t kPreviewItem = 3;
constexpr int16_t kSystemItem = 4;  // and 5: the two systems

struct State {
  int16_t system = vl::kVideoLegalNtsc;
  int16_t choice = 0;  // the dialog's radio buttons: 0 NTSC, 1 PAL
};
State& state() {
  static State s;
  return s;
}

// In place: the limiter keeps each pixel's top byte.
void apply_row(void*, uint32_t* row, int32_t count, bw::effectsclassic::ChannelMode) {
  // The limiter takes at most 32767 pixels a call.
  for (int32_t at = 0; at < count; at += 32767)
    vl::limit_video_legal_row(row + at, row + at, int16_t(std::min(count - at, 32767)));
}

void choice_changed() {
  state().system = state().choice == 1 ? vl::kVideoLegalPal : vl::kVideoLegalNtsc;
  vl::build_video_legal_tables(state().system);
}

void preview_row(uint32_t* row, int32_t count, int16_t, int16_t) {
  apply_row(nullptr, row, count, bw::effectsclassic::ChannelMode::kColour);
}

// False on Cancel, the system as it was.
bool run_dialog(Status* status) {
  State& s = state();
  const int16_t kept = s.system;
  s.choice = s.system == vl::kVideoLegalPal ? 1 : 0;
  bw::effectsclassic::ColourDialogSpec spec;
  spec.resource_id = kDialogId;
  spec.title = localized_string_or(400, 10, "Video Legal Colors").ToStdString();
  spec.radio_item = kSystemItem;
  spec.radio_value = &s.choice;
  spec.radio_texts[0] = "NTSC";
  spec.radio_texts[1] = "PAL";
  spec.preview_item = kPreviewItem;
  spec.changed = &choice_changed;
  spec.preview_row = &preview_row;
  if (!bw::effectsclassic::run_colour_effect_dialog(spec, status)) {
    s.system = kept;
    return false;
  }
  choice_changed();
  return true;
}

void record_video_legal() {
  uint8_t payload[2];
  bw::platform::StoreBE16(payload, uint16_t(state().system));
  bw::effectsclassic::write_effect_record(kRecordEnforceVideoLegal, payload, sizeof payload);
}

bool play_video_legal(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 10) return false;
  const auto system = int16_t(bw::platform::LoadBE16(bytes + 8));
  state().system = system == vl::kVideoLegalPal ? vl::kVideoLegalPal : vl::kVideoLegalNtsc;
  return played_ok(run_video_legal(true));
}

constexpr ScriptField kFields[] = {
    {.name = "system", .type = ScriptFieldType::kInt16, .minimum = 1, .maximum = 2, .label = 431}};

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordEnforceVideoLegal, kFields, {.play = &play_video_legal});

}  // namespace video_legal_detail

namespace vld = video_legal_detail;

int16_t& video_legal_system() {
  return vld::state().system;
}

Status run_video_legal(bool replay) {
  namespace fx = bw::effectsclassic;
  fx::EffectTarget t;
  Status status;
  if (!fx::resolve_effect_target(!replay, &t, &status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  if (!vld::vl::alloc_video_legal_tables()) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  vld::vl::build_video_legal_tables(vld::state().system);
  if (!replay) {
    Status dialog_status;
    if (!vld::run_dialog(&dialog_status)) {
      vld::vl::free_video_legal_tables();
      return dialog_status.ok() ? Status::from_code(kVXErrUserCancelled) : dialog_status;
    }
  }
  clear_user_cancelled();
  const fx::EffectRowRoutine routine{.apply = &vld::apply_row, .colour_only = true};
  Status done = fx::run_effect_kernel(vld::kUndoVideoLegal, vld::kProgressEntry, routine);
  vld::vl::free_video_legal_tables();
  if (done.cancelled()) clear_user_cancelled();
  if (!done.ok()) return done;
  vld::record_video_legal();
  MarkDocumentChanged(t.document, true);
  Quarn::Brushwerk::Menus::update_menus();
  return done;
}

void register_video_legal() {
  using Quarn::Brushwerk::Menus::EffectArguments;
  using Quarn::Brushwerk::Menus::EntryOutcome;
  bw::scriptcore::register_script_command_decl(vld::kCommand);
  Quarn::Brushwerk::Menus::register_effect_entry_point(
      "video_legal_colors_command", [](const EffectArguments& a) {
        const bool replay = a.count > 0 && a.values[0] != 0;
        const Status done = run_video_legal(replay);
        if (done.cancelled()) return EntryOutcome::kCancelled;
        if (!done.ok()) show_status(done);
        return EntryOutcome::kDone;
      });
}

void reset_video_legal_colors_for_tests() {
  vld::state() = {};
  bw::effectsdialogs::free_video_legal_tables();
}

}  // namespace fximage
