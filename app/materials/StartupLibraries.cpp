#include "app/materials/StartupLibraries.h"

#include "app/materials/PatternCommands.h"
#include "app/materials/PatternItems.h"
#include "app/materials/PatternLibraries.h"
#include "app/materials/PatternSelectors.h"

namespace {

// The image portfolio, a record file of the same kind of content, goes
// with the pattern libraries.
void close_pattern_libraries() {
  close_image_portfolio();
  delete_pattern_selectors();
  set_current_pattern_picture(nullptr);
  portfolio_pair(PortfolioKind::kPatterns).Clear();
}

void close_nozzle_libraries() {
  delete_nozzle_selectors();
  free_library_nozzle();
  portfolio_pair(PortfolioKind::kNozzles).Clear();
}

}  // namespace

void open_material_libraries_at_start() {
  open_pattern_and_nozzle_libraries_at_start();
  open_image_portfolio_at_start();
}

const bw::startup::Teardown kPatternLibraryTeardown{"pattern library selector",
                                                    &close_pattern_libraries};
const bw::startup::Teardown kNozzleLibraryTeardown{"nozzle library selector",
                                                   &close_nozzle_libraries};
