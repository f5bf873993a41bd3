#include "app/menus/MenuLabels.h"

#include "app/document/model/Floater.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/Picture.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CanvasCommands.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandTable.h"
#include "app/menus/SelectMenuCommands.h"
#include "app/scripts/RecordingSessions.h"
#include "app/services/StringTables.h"

namespace Quarn::Brushwerk::Menus {
namespace {

void choose(std::wstring& label, bool condition, const wchar_t* when, const wchar_t* otherwise) {
  label = general_label(condition ? when : otherwise);
}

cruiser* current_layer() {
  canvas* document = get_current_picture();
  return document != nullptr ? document->current_floater : nullptr;
}

}  // namespace

std::wstring general_label(const std::wstring& key) {
  return GetStringTables().Lookup(L"General", key);
}

void impasto_menu_label(std::wstring& label) {
  const canvas* document = get_current_picture();
  if (document == nullptr) return;
  choose(label, document->impasto_shown != 0, L"Hide Impasto", L"Show Impasto");
}

void tracing_paper_menu_label(std::wstring& label) {
  choose(label, tracing_paper_shown() && clone_source_usable_now(), L"Hide Tracing Paper",
         L"Show Tracing Paper");
}

void lock_menu_label(std::wstring& label) {
  const cruiser* layer = current_layer();
  if (layer == nullptr) return;
  choose(label, (layer->flags & kFloaterLocked) != 0, L"Unlock", L"Lock");
}

void shape_attributes_menu_label(std::wstring& label) {
  // Text layers count neither way; any pixel-kind or plug-in layer among
  // the selected ones makes the item set the default shape's attributes.
  LayerStatistics stats;
  const bool shapes = get_current_picture() != nullptr && get_layer_statistics(&stats) &&
                      stats.has_shape && !stats.has_pixel && !stats.has_plugin;
  choose(label, shapes, L"Set Shape Attributes...", L"Set Default Shape Attributes...");
}

void record_script_menu_label(std::wstring& label) {
  choose(label, recording_state().recording_script, L"Stop Recording Script...", L"Record Script");
}

void palettes_menu_label(std::wstring& label) {
  choose(label, menu_flags().palettes_hidden, L"Show Palettes", L"Hide Palettes");
}

void grid_menu_label(std::wstring& label) {
  const GridSettings& grid = grid_settings();
  choose(label, grid.shown != 0 && grid.perspective == 0, L"Hide Grid", L"Show Grid");
}

void perspective_grid_menu_label(std::wstring& label) {
  const GridSettings& grid = grid_settings();
  choose(label, grid.shown != 0 && grid.perspective != 0, L"Hide Grid", L"Show Grid");
}

void layer_mask_menu_label(std::wstring& label, cruiser* layer) {
  label.clear();
  if (layer == nullptr) layer = current_layer();
  if (layer == nullptr) return;
  choose(label, layer->mask_entry != nullptr && layer->mask_enabled == 0, L"Enable Layer Mask",
         L"Disable Layer Mask");
}

bool state_label(int16_t condition, std::wstring& label) {
  switch (condition) {
    case kConditionImpastoShown:
      impasto_menu_label(label);
      return true;
    case kConditionTracingPaper:
      tracing_paper_menu_label(label);
      return true;
    case kConditionLayerLockLabel:
      lock_menu_label(label);
      return true;
    case kConditionOnlyShapesSelected:
      shape_attributes_menu_label(label);
      return true;
    case kConditionScriptRecordingLabel:
      record_script_menu_label(label);
      return true;
    case kConditionPalettesShown:
      palettes_menu_label(label);
      return true;
    case kConditionGridLabel:
      grid_menu_label(label);
      return true;
    case kConditionPerspectiveGridLabel:
      perspective_grid_menu_label(label);
      return true;
    case kConditionLayerHasMask:
      layer_mask_menu_label(label, nullptr);
      return true;
    case kConditionMarqueeShown:
      marquee_menu_label(label);
      return true;
    default:
      return false;
  }
}

}  // namespace Quarn::Brushwerk::Menus
