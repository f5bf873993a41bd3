#include "app/effects/classic/EnforcePrintables.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/printing/SeparationTables.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/InterfaceState.h"

namespace bw::effectsclassic {
namespace enforce_printables_detail {

using namespace bw::scriptcore;

constexpr int16_t kNoMemoryAlert = 11;

struct Scratch {
  std::vector<uint32_t> inks;
};

void apply_row(void* data, uint32_t* row, int32_t count, ChannelMode) {
  std::vector<uint32_t>& inks = static_cast<Scratch*>(data)->inks;
  const auto step = int32_t(inks.size());
  for (int32_t done = 0; done < count && step > 0; done += step)
    enforce_printables_row(row + done, inks.data(), std::min(step, count - done));
}

// Releases the tables on every way out when this run loaded them.
struct TablesHeld {
  bool loaded_here = false;
  ~TablesHeld() { release_separation_tables(loaded_here); }
};

bool play_enforce_printables(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 8) return false;
  const Status done = do_enforce_printables();
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

// Whatever follows the name is passed over.
constexpr ScriptField kFields[] = {
    {.type = ScriptFieldType::kUnreadRest, .shown = ScriptFieldShown::kHidden}};

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordEnforcePrintables, kFields, {.play = &play_enforce_printables});

}  // namespace enforce_printables_detail

namespace epd = enforce_printables_detail;

void enforce_printables_row(uint32_t* row, uint32_t* scratch, int32_t count) {
  rgb_to_cmyk_row(row, scratch, count);
  cmyk_to_rgb_row(scratch, scratch, count);
  for (int32_t i = 0; i < count; ++i) row[i] = (row[i] & 0xFF000000u) | (scratch[i] & 0x00FFFFFFu);
}

Status do_enforce_printables() {
  if (get_current_picture() == nullptr) return Status::success();
  // The tables before the target: a layer converted for a run that cannot
  // convert colours would be a change for nothing.
  epd::TablesHeld tables;
  if (!ensure_separation_tables(standard_separation_set_name(), &tables.loaded_here)) {
    tables.loaded_here = false;
    const int16_t alert = separation_tables_alert();
    return Status::alert(alert != 0 ? alert : epd::kNoMemoryAlert, kVXErrGeneral);
  }
  EffectTarget target;
  Status status;
  if (!resolve_effect_target(false, &target, &status)) return status;
  epd::Scratch scratch;
  try {
    scratch.inks.resize(size_t(std::max(1, target.rect.right - target.rect.left)));
  } catch (const std::bad_alloc&) {
    return Status::alert(epd::kNoMemoryAlert, kVXErrNoMemory);
  }
  EffectRowRoutine routine{&epd::apply_row, &scratch};
  routine.colour_only = true;
  Status done = run_effect_kernel(bw::scriptcore::kRecordEnforcePrintables,
                                  kEnforcePrintablesProgressEntry, routine);
  if (done.cancelled()) clear_user_cancelled();
  if (done.ok()) record_enforce_printables();
  return done;
}

void record_enforce_printables() {
  write_effect_record(bw::scriptcore::kRecordEnforcePrintables, nullptr, 0);
}

void register_enforce_printables() {
  bw::scriptcore::register_script_command_decl(epd::kCommand);
}

}  // namespace bw::effectsclassic
