#include "app/autopaint/autopaint_wiring.h"

#include "app/autopaint/AutoPainting.h"
#include "app/autopaint/AutoPaintingControls.h"
#include "app/autopaint/DocumentSettings.h"
#include "app/autopaint/MatchPalette.h"
#include "app/autopaint/PalettePopups.h"
#include "app/autopaint/Presets.h"
#include "app/autopaint/StyleFiles.h"
#include "app/autopaint/StyleSelection.h"
#include "app/autopaint/Underpainting.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/seams/AutoPaintSeams.h"
#include "app/document/undo/UndoStack.h"
#include "app/fileio/DocumentWindows.h"
#include "platform/os/seams.h"

void install_autopaint_services() {
  using namespace bw::autopaint;
  bw::seams::install(DocumentAutoPaintServices{
      &new_document_settings,
      &delete_document_settings,
      &encode_document_settings,
      &decode_document_settings,
      &underpainting_flattened_copy_rebuilt,
      &apply_style_to_source_image,
  });
  (void)auto_painting_sources();
  register_auto_painting_commands();
  bw::views::front_document_changed.connect(&front_document_settings_changed);
  register_underpainting_commands();
  register_style_selection_commands();
  register_palette_popups();
  register_match_palette();
  undo_entry_closing.connect(&commit_underpainting);
  undo_starting.connect(&underpainting_undo_hook);
  undo_or_redo_done.connect(&refresh_after_undo);
  autopaint_availability_changed.connect(&update_underpainting_availability);
}

void reset_autopaint_for_tests() {
  using namespace bw::autopaint;
  reset_auto_painting_for_tests();
  reset_document_settings_for_tests();
  reset_style_files_for_tests();
  reset_style_selection_for_tests();
  reset_auto_painting_sources_for_tests();
  reset_underpainting_for_tests();
  reset_match_palette_for_tests();
  release_preset_responder();
}
