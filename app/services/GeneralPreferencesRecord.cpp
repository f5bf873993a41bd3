#include "app/services/GeneralPreferencesRecord.h"

namespace {

GeneralPreferences& record() {
  static GeneralPreferences r;
  return r;
}

}  // namespace

GeneralPreferences& general_preferences() {
  return record();
}

int16_t general_unit_preference() {
  const GeneralPreferences& r = record();
  return r.u8(gp::kVersion) != 0 ? r.i16(gp::kUnit) : int16_t(1);
}

bool tooltips_enabled() {
  return record().u8(gp::kTooltips) != 0;
}

bool keep_mask_byte_flag() {
  return record().u8(gp::kKeepMaskByte) != 0;
}

void reset_general_preferences_record_for_tests() {
  record() = GeneralPreferences();
}
