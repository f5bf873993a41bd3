#include "app/effects/classic/Posterize.h"

#include <algorithm>
#include <cstring>

#include "app/effects/classic/EffectFrame.h"
#include "app/effects/classic/ToneTables.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/InterfaceState.h"
#include "platform/os/endian.h"

namespace bw::effectsclassic {
namespace posterize_detail {

using namespace bw::scriptcore;

int16_t g_levels = kPosterizeStartLevels;

struct Table {
  uint8_t levels[256];
};

void apply_row(void* data, uint32_t* row, int32_t count, ChannelMode mode) {
  const uint8_t* t = static_cast<Table*>(data)->levels;
  if (mode == ChannelMode::kTransparency) {
    for (int32_t i = 0; i < count; ++i)
      row[i] = (row[i] & 0x00FFFFFFu) | uint32_t(t[row[i] >> 24]) << 24;
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = row[i];
    row[i] = (p & 0xFF000000u) | uint32_t(t[(p >> 16) & 0xFF]) << 16 |
             uint32_t(t[(p >> 8) & 0xFF]) << 8 | t[p & 0xFF];
  }
}

constexpr ScriptField kFields[] = {{.name = "levels",
                                    .type = ScriptFieldType::kInt16,
                                    .minimum = 1,
                                    .maximum = 255,
                                    .label = 450,
                                    .shown_minimum = kPosterizeDialogMin,
                                    .shown_maximum = kPosterizeDialogMax}};

bool play_posterize(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 10) return false;
  g_levels = int16_t(bw::platform::LoadBE16(bytes + 8));
  const Status done = do_posterize(true);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordPosterize, kFields, {.play = &play_posterize});

}  // namespace posterize_detail

namespace pd = posterize_detail;

int16_t& posterize_levels() {
  return pd::g_levels;
}

void build_posterize_table(uint8_t table[256], int16_t levels) {
  // One level has no table (its divisor would be 0): two is the fewest.
  const int32_t l = std::max<int32_t>(levels, 2);
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t q = l * i / 256;
    table[i] = uint8_t(q * 255 / (l - 1));
  }
}

void build_posterize_tone_tables() {
  build_posterize_table(tone_curve_table(), pd::g_levels);
  copy_tone_curve_to_display_tables();
}

Status do_posterize(bool replaying) {
  EffectTarget target;
  Status status;
  if (!resolve_effect_target(!replaying, &target, &status)) return status;
  if (!replaying && !run_posterize_dialog(&status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  pd::Table table;
  build_posterize_table(table.levels, pd::g_levels);
  const int16_t levels = pd::g_levels;
  Status done = run_effect_kernel(bw::scriptcore::kRecordPosterize, kPosterizeProgressEntry,
                                  EffectRowRoutine{&pd::apply_row, &table});
  if (done.cancelled()) clear_user_cancelled();
  if (done.ok()) {
    uint8_t payload[2];
    bw::platform::StoreBE16(payload, uint16_t(levels));
    write_effect_record(bw::scriptcore::kRecordPosterize, payload, 2);
  }
  return done;
}

void register_posterize() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("posterize_command", [](const menus::EffectArguments&) {
    const Status done = do_posterize(false);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(pd::kCommand);
}

void reset_posterize_for_tests() {
  pd::g_levels = kPosterizeStartLevels;
}

}  // namespace bw::effectsclassic
