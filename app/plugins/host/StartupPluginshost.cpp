#include "app/plugins/host/StartupPluginshost.h"

namespace {

bool start_plugins_at_start() {
  return true;
}

}  // namespace

const bw::startup::Phase kPluginsPhase{"plug-ins and the Effects menu (no plug-ins are loaded)", 0,
                                       &start_plugins_at_start};
