#include "app/windows/windows_wiring.h"

#include <memory>

#include "app/brushes/BrushPreviewSeams.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/RecentBrushBarPeer.h"
#include "app/framework/widgets/PresetControl.h"
#include "app/windows/BackgroundWindow.h"
#include "app/windows/BrushPreviews.h"
#include "app/windows/Dialog.h"
#include "app/windows/Drawer.h"
#include "app/windows/WindowTypes.h"
#include "app/windows/mac/BackgroundWindowPeer.h"
#include "app/windows/mac/BrushCategoryTabsPeer.h"
#include "app/windows/mac/CustomWindowPeer.h"
#include "app/windows/mac/DialogPeer.h"
#include "app/windows/mac/DrawerPeer.h"
#include "app/windows/mac/StandardPalettePeer.h"
#include "app/windows/mac/TemporalPalettePeer.h"
#include "foundation/TextEncoding.h"
#include "platform/os/seams.h"

namespace {

namespace fw = Quarn::Brushwerk::Framework;

// The preset control's "Add Preset" and "Delete Preset" dialogs.
fw::PresetDialogAnswer RunPresetDialogLayout(const std::string& name) {
  switch (fw::RunDialogLayout(name)) {
    case fw::DialogLayoutResult::kUnavailable:
      return fw::PresetDialogAnswer::kUnavailable;
    case fw::DialogLayoutResult::kCancelled:
      return fw::PresetDialogAnswer::kCancelled;
    case fw::DialogLayoutResult::kAccepted:
      break;
  }
  return fw::PresetDialogAnswer::kAccepted;
}

}  // namespace

void install_windows_services() {
  // The layouts' dialogs are the toolbox surface's; each makes the push
  // buttons of its row itself.
  static fw::ObjectCreator<fw::Mac::Dialog> dialog_creator;
  fw::RegisterObjectCreator("dialog", &dialog_creator);
  // The window classes' element tags.
  static fw::ObjectCreator<fw::Mac::Background_Window> background_creator;
  fw::RegisterObjectCreator("background-window", &background_creator);
  static fw::ObjectCreator<fw::Mac::Tabs> tabs_creator;
  fw::RegisterObjectCreator("tabs", &tabs_creator);
  // The brush bar of the favourites drawer is a window element of these
  // layouts too.
  static fw::ObjectCreator<fw::Mac::Brush_MRU> brush_mru_creator;
  fw::RegisterObjectCreator("brush-mru", &brush_mru_creator);
  fw::SetPresetDialogRunner(&RunPresetDialogLayout);

  // Custom windows: the "custom" element makes the toolbox window, and its
  // "type" names one of the two palette looks.
  static fw::ObjectCreator<fw::Mac::CustomWindow> custom_window_creator;
  fw::RegisterObjectCreator("custom", &custom_window_creator);
  static fw::TypeCreator<fw::Mac::StandardPalette> standard_palette_creator("StandardPalette");
  static fw::TypeCreator<fw::Mac::TemporalPalette> temporal_palette_creator("TemporalPalette");
  // Registered again here: the creators register only when first made, and
  // a reset empties the registry.
  fw::RegisterTypeCreator("StandardPalette", &standard_palette_creator);
  fw::RegisterTypeCreator("TemporalPalette", &temporal_palette_creator);
  // The brush library publishes a variant's name only when the brush list
  // has a picture for it.
  BrushWindowServices previews;
  previews.brush_preview_exists = [](const std::string& key) {
    return Quarn::Brushwerk::Windows::BrushListPreviews::HasKey(UTF8ToWString(key));
  };
  bw::seams::install(previews);
  // The drawers: their element, the toggle button's tooltip source (there
  // before any layout loads) and the closed width the backdrop leaves for
  // them. (The Window menu's toggle is the brush drawer's data source, which
  // the views bind.)
  static fw::ObjectCreator<fw::Mac::Drawer> drawer_creator;
  fw::RegisterObjectCreator("drawer", &drawer_creator);
  fw::create_drawer_tooltip_source();
  fw::SetDrawerClosedWidthQuery(&fw::QueryDrawerClosedWidth);
}

void reset_windows_for_tests() {
  // The custom windows' type registry.
  fw::reset_window_types_for_tests();
  fw::reset_background_window_for_tests();
  Quarn::Brushwerk::Windows::reset_brush_previews_for_tests();
  fw::destroy_drawer_tooltip_source();
}
