#include "app/document/selectionops/documentselectionops_wiring.h"

#include "app/document/selectionops/FreehandOutline.h"
#include "app/document/selectionops/FrisketWidening.h"
#include "app/document/selectionops/MagicWand.h"

void reset_documentselectionops_for_tests() {
  reset_freehand_outline_for_tests();
  reset_frisket_widening_for_tests();
  reset_magic_wand_for_tests();
}

namespace {

bool init_frisket_machinery() {
  return create_freehand_outline();
}

bool init_magic_wand() {
  reset_magic_wand_buffers();
  return true;
}

}  // namespace

const bw::startup::Phase kFrisketMachineryPhase{"frisket machinery", 7, &init_frisket_machinery};
const bw::startup::Phase kMagicWandDefaultsPhase{"magic wand defaults", 0, &init_magic_wand};
