#include "app/scripts/StartupScripts.h"

#include "app/scriptcore/ScriptRegistry.h"
#include "app/scriptcore/ScriptTextReaders.h"

using namespace bw::scriptcore;

namespace {

// The engine's tables were made while the scripts area was wired; here
// start-up makes sure of them.
bool start_script_engine() {
  (void)script_char_classes();
  return script_engine_ready() || InitScriptEngine();
}

}  // namespace

const bw::startup::Phase kScriptEnginePhase{"script scanner character classes", 9,
                                            &start_script_engine};
