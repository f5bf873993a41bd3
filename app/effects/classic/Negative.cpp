#include "app/effects/classic/Negative.h"

#include "app/effects/classic/EffectFrame.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/InterfaceState.h"

namespace bw::effectsclassic {
namespace negative_detail {

void apply_row(void*, uint32_t* row, int32_t count, ChannelMode mode) {
  negative_row(row, count, mode == ChannelMode::kTransparency);
}

bool play_negative(const uint8_t* bytes, size_t size, const bw::scriptcore::ScriptPlayback&) {
  if (bytes == nullptr || size < 8) return false;
  const Status done = do_negative(true);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

constexpr bw::scriptcore::ScriptCommandDecl kCommand =
    bw::scriptcore::script_command(bw::scriptcore::kRecordNegative, {}, {.play = &play_negative});

}  // namespace negative_detail

void negative_row(uint32_t* row, int32_t count, bool transparency) {
  // A mask channel's samples ride in lane 0, so the colour form serves it.
  const uint32_t flip = transparency ? 0xFF000000u : 0x00FFFFFFu;
  for (int32_t i = 0; i < count; ++i) row[i] ^= flip;
}

Status do_negative(bool replaying) {
  EffectTarget target;
  Status status;
  if (!resolve_effect_target(!replaying, &target, &status)) return status;
  Status done = run_effect_kernel(bw::scriptcore::kRecordNegative, kNegativeProgressEntry,
                                  EffectRowRoutine{&negative_detail::apply_row, nullptr});
  if (done.cancelled()) clear_user_cancelled();
  if (done.ok()) write_effect_record(bw::scriptcore::kRecordNegative, nullptr, 0);
  return done;
}

void register_negative() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("negative_command", [](const menus::EffectArguments&) {
    const Status done = do_negative(false);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(negative_detail::kCommand);
}

}  // namespace bw::effectsclassic
