#include "app/scriptcore/scriptcore_wiring.h"

#include "app/scriptcore/FieldDescriptions.h"
#include "app/scriptcore/PlaybackLoop.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptTextReaders.h"

void install_scriptcore_services() {
  bw::seams::register_table<ScriptPlayerServices>("ScriptPlayerServices", "scripts");
}

void reset_scriptcore_for_tests() {
  bw::scriptcore::reset_script_command_specs_for_tests();
  bw::scriptcore::reset_field_descriptions_for_tests();
  bw::scriptcore::reset_script_text_readers_for_tests();
}
