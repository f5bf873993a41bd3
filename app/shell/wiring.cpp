#include "app/shell/wiring.h"

#include "BrushEngine/wiring.h"
#include "app/databinding/wiring.h"
#include "app/document/wiring.h"
#include "app/effects/image/wiring.h"
#include "app/services/wiring.h"
#include "app/shell/ContentsManager.h"
#include "app/text/wiring.h"
#include "app/wetmedia/wiring.h"
#include "foundation/wiring.h"
#include "platform/wiring.h"
#include "rip/wiring.h"

void wire_application() {
  install_platform_services();
  install_foundation_services();
  install_databinding_services();
  install_rip_services();
  install_document_services();
  install_brushengine_services();
  install_wetmedia_services();
  install_application_services();
  install_text_services();
  install_fximage_services();
}

void reset_shell_for_tests() {
  reset_contents_manager_for_tests();
}
