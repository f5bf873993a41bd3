#include "app/plugins/host/wiring.h"

void install_pluginhost_services() {
  // The registry of plug-in brush methods belongs to the brush library and
  // the question before a dynamic layer is committed to the document. The
  // document's plug-in layer tables come with the plug-in host, which marks
  // itself wired when it provides them.
}
