#include "foundation/foundation_wiring.h"

#include "foundation/NumberText.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXBundle.h"
#include "foundation/VXFileKinds.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXFolders.h"
#include "foundation/VXFontList.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/VXTablet.h"
#include "foundation/VXToolbox.h"
#include "foundation/VXVolume.h"
#include "platform/os/seams.h"

void install_foundation_services() {
  bw::seams::register_table<LocalizationServices>("LocalizationServices", "services");
  bw::seams::register_table<GlyphOutlineServices>("GlyphOutlineServices", "text");
  InstallResourceFlippers();
  InstallGrowZone();
  if (GetFileKindRegistry() == nullptr) InstallFileKindRegistry(new TVXFileKindList);
}

void reset_foundation_for_tests() {
  reset_font_list_for_tests();
  reset_resource_files_for_tests();
  reset_folders_for_tests();
  ReleaseFileKindRegistry();
  set_volume_table_for_tests(nullptr);
  reset_tablet_for_tests();
  reset_beep_count_for_tests();
  reset_process_signatures_for_tests();
  reset_text_encoding_for_tests();
  reset_number_text_for_tests();
  VXMemMgr::reset_for_tests();
}
