#include "app/plugins/host/pluginshost_wiring.h"

void install_pluginshost_services() {
  // The plug-in host is not built: the registry of plug-in brush methods
  // belongs to the brush library and the question before a dynamic layer is
  // committed to the document. The plug-in layers' kind and the document's
  // table of the dynamic layers come with the host, which marks itself
  // wired when it provides them.
}
