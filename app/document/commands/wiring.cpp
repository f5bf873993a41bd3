#include "app/document/commands/documentcommands_wiring.h"

#include "app/document/commands/TransformHandles.h"

void reset_documentcommands_for_tests() {
  reset_transform_handles_for_tests();
}
