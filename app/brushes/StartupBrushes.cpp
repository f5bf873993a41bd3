#include "app/brushes/StartupBrushes.h"

#include "app/brushes/BrushLibraryListing.h"
#include "app/brushes/LookList.h"
#include "app/brushes/LooksLibrary.h"
#include "app/brushes/VariantLists.h"

namespace {

void close_look_library() {
  destroy_look_selectors();
  close_looks_library();
}

}  // namespace

const bw::startup::Teardown kLookLibraryTeardown{"look library and its formatter",
                                                 &close_look_library};
const bw::startup::Teardown kVariantSelectorTeardown{"variant selector", &dispose_variant_selector};
const bw::startup::Teardown kBrushLibraryManagerTeardown{"brush library manager",
                                                         &drop_category_list_cache};
