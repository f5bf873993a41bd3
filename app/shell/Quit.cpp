#include "app/shell/Quit.h"
#include "app/autopaint/AutoPainting.h"
#include "app/autopaint/StartupAutopaint.h"

#include "app/colour/ColorSetFile.h"
#include "app/colour/CurrentColours.h"
#include "app/colour/MixerFiles.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/compositing/ThreadScratch.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/GridRecord.h"
#include "app/fileio/DocumentWindows.h"
#include "app/palettes/BrushSelectors.h"
#include "app/palettes/CustomPalettes.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/LookSelector.h"
#include "app/palettes/MaterialSelectorObjects.h"
#include "app/palettes/ScriptSelector.h"
#include "app/scripts/RecordingSessions.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/shapes/ShapePreferences.h"
#include "app/shell/EventLoop.h"
#include "app/shell/GeneralPreferences.h"
#include "app/shell/PaletteLayouts.h"
#include "app/shell/Startup.h"
#include "app/shell/WorkspaceInterface.h"
#include "app/sketchpad/SketchbookCommands.h"
#include "app/tools/SubstitutedTools.h"
#include "app/tools/ToolChoice.h"
#include "app/workspace/ContentsManager.h"
#include "app/workspace/platform/SoftwareUpdate.h"
#include "app/workspace/welcome/WelcomeDialog.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"

namespace {

constexpr int16_t kHandTool = 32;

bool put_quit_setting(TVXResourceMap* map, uint32_t type, int16_t id, const char* name,
                      const void* bytes, uint32_t size) {
  TVXString255 title;
  title = name;
  return put_resource_bytes(map, type, id, title, bytes, size);
}

}  // namespace

bool save_shell_settings_to(int16_t file) {
  // The file dialogs' saved state belongs to an area not in this build.
  TVXResourceMap* map = ResourceMapOf(file);
  if (map == nullptr) return false;
  bool ok = true;
  // Without legacy palettes there is no layout to keep.
  if (!legacy_palette_list().empty())
    ok &= save_palette_layout(kDefaultLayoutId, kDefaultLayoutName, kDefaultLayoutType);
  const uint8_t undo_max = uint8_t(undo_levels());
  ok &= put_quit_setting(map, kUndoLevelsResourceType, 0, "Undo Max Level", &undo_max, 1);
  ok &= map->Update() == kVXNoErr;
  ok &= save_general_preferences_to(file, kGeneralPreferencesType, general_preferences());
  ok &= save_current_grid_to(file);
  // The shape settings keep the defaults the property bar changed since.
  if (shape_preferences_loaded()) ok &= save_shape_preferences_to(file);
  const std::string& category = current_brush_category_name();
  uint8_t name[256];
  name[0] = uint8_t(std::min<size_t>(category.size(), 255));
  std::memcpy(name + 1, category.data(), name[0]);
  ok &= put_quit_setting(map, kBrushCategoryResourceType, 1, "MRUB", name, uint32_t(name[0]) + 1);
  ok &= map->Update() == kVXNoErr;
  return ok;
}

std::string saved_brush_category(int16_t file) {
  uint8_t name[256] = {};
  read_resource_by_id(file, sizeof name, name, kBrushCategoryResourceType, 1);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

bool save_shell_settings() {
  const int16_t file = GetContentsManager().GetPrimaryResourceFile().GetRefNum();
  return file > 0 && save_shell_settings_to(file);
}

bool save_state_for_quit() {
  // A changed colour set or mixer pad that cannot be saved keeps the
  // application open, so the user's colours are not lost. The custom palettes are written back
  // to the workspace they were read from; a file that cannot be written
  // keeps its last contents and does not hold up the quit.
  if (!SaveColorSetIfModified()) return false;
  if (feature_switch_on("ColorMixerPersistData") && !SaveMixerIfChanged()) return false;
  save_custom_palettes_at_quit();
  // The user's category comes back from the cloner before it is saved.
  Quarn::Brushwerk::Tools::restore_brush_category();
  save_current_variant();
  // The slots' colours as chosen, not the paint words printable colours
  // may have clipped.
  save_colors_to_settings();
  save_shell_settings();
  bw::autopaint::save_auto_painting_at_quit();
  return true;
}

bool request_quit() {
  LoopGlobals& g = loop_globals();
  // A quit chosen inside a nested loop (a long operation) waits, as does
  // one chosen while an auto-painting run plays.
  if (!g.loop_waiting || bw::autopaint::auto_painting_state_flag()) return false;
  if (g.quit_in_progress) {
    g.quit_flag = true;
    return true;
  }
  // Each document may ask to be saved; a cancel keeps the application (and
  // the documents not reached yet) as they are.
  if (feature_switch_on("Sketchbook")) {
    // The page shown is stored in its book, never asked about.
    Quarn::Brushwerk::Scriblo::SaveCurrentSketchPage(false);
    Quarn::Brushwerk::Scriblo::ShutdownSketchPad();
  } else if (!bw::views::close_all_documents(true, true)) {
    return false;
  }
  if (!save_state_for_quit()) return false;
  CloseWelcomeDialog();
  // Only once nothing can cancel the quit any more: an update's relaunch
  // after a cancelled quit would start a second instance.
  RelaunchAfterUpdate();
  shutdown_data_source_listeners();
  // The selectors' drop-downs hide their window when they go: they go now,
  // while the windows live, not after them among the exit's destructors.
  palettes::dispose_brush_selectors();
  palettes::dispose_script_selector();
  palettes::dispose_look_selector();
  palettes::dispose_material_selector_views();
  release_workspace_item_pictures();
  if (feature_switch_on("Scripting")) stop_script();
  // The current tool finishes its work as the hand tool takes over.
  Quarn::Brushwerk::Tools::choose_tool(kHandTool);
  free_thread_scratch();
  if (shell_globals().tablet != nullptr) close_tablet();
  g.quit_in_progress = true;
  g.quit_flag = true;
  return true;
}
