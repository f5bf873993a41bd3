#include "app/shell/ShellDataSources.h"

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/SharedNames.h"
#include "app/services/StringTables.h"
#include "app/shell/LegacyPalettes.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/ViewZoom.h"
#include "app/views/WindowRegistry.h"
#include "foundation/TextEncoding.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace {

// The sources not owned by a handler, and the objects in creation order.
struct ShellSources {
  std::unique_ptr<db::DataSource<int32_t>> docked_width;
  std::unique_ptr<PaletteModeTabHandler> tab_handler;
  std::unique_ptr<PaletteModeVisibilityHandler> visibility_handler;
  std::unique_ptr<db::DataSource<std::wstring>> open_close_tooltip;
  std::unique_ptr<db::DataSource<bool>> show_hide;
  std::unique_ptr<db::DataSource<bool>> show_hide_toggle;
  std::unique_ptr<db::DataSource<TVXStringUTF8>> show_hide_text;
  std::unique_ptr<db::DataSource<TVXStringUTF8>> show_hide_tooltip;
  std::unique_ptr<Absolutely_Random_ClassName_2689> show_hide_listener;
  std::unique_ptr<Absolutely_Random_ClassName_2707> toggle_listener;
};

ShellSources& sources() {
  static ShellSources s;
  return s;
}

}  // namespace

PaletteModeTabHandler::PaletteModeTabHandler()
    : source_(std::make_unique<db::DataSource<int16_t>>(db::kSourceTabModeSource, 0, false)) {
  source_->AddListener(this, true);
}

PaletteModeTabHandler::~PaletteModeTabHandler() {
  source_->RemoveListener(this);
}

// The tab mode has no palette to act on until the legacy palettes exist.
void PaletteModeTabHandler::OnDataChanged(db::IDataSource*) {}

PaletteModeVisibilityHandler::PaletteModeVisibilityHandler()
    : source_(std::make_unique<db::DataSource<bool>>(db::kSourcePaletteModeVisible, true, false)) {
  source_->AddListener(this, true);
}

PaletteModeVisibilityHandler::~PaletteModeVisibilityHandler() {
  source_->RemoveListener(this);
}

void PaletteModeVisibilityHandler::OnDataChanged(db::IDataSource*) {
  db::FindOrCreateDataSource(db::GetDataSourceCollection(), db::kSourceDockedPalettesWidth);
}

bool edit_area_fitted(EditArea* area) {
  const BwrkEditArea* view = AsBwrkEditArea(area);
  return view != nullptr && view->scale_flag;
}

void Absolutely_Random_ClassName_2689::OnDataChanged(db::IDataSource* source) {
  auto* shown = dynamic_cast<db::TypedDataSource<bool>*>(source);
  ShellSources& s = sources();
  if (shown == nullptr || s.show_hide_text == nullptr || s.show_hide_tooltip == nullptr) return;
  layout_legacy_palettes();
  const char* key = shown->GetValue() ? "HidePanels" : "ShowPanels";
  s.show_hide_text->SetValue(TVXStringUTF8(key));
  // A view fitted to its window fits the room the panels leave it.
  if (edit_area_fitted(GetCurrentEditArea())) bw::views::zoom_current_view_to_fit(true, false);
  const std::wstring tip = GetStringTables().Lookup(L"PropertyBar", UTF8ToWString(key));
  s.show_hide_tooltip->SetValue(TVXStringUTF8(WStringToUTF8(tip).c_str()));
}

void Absolutely_Random_ClassName_2707::OnDataChanged(db::IDataSource* source) {
  auto* toggle = dynamic_cast<db::TypedDataSource<bool>*>(source);
  if (toggle != nullptr && sources().show_hide != nullptr)
    sources().show_hide->SetValue(!toggle->GetValue());
}

void create_shell_data_sources() {
  destroy_shell_data_sources();
  ShellSources& s = sources();
  s.docked_width =
      std::make_unique<db::DataSource<int32_t>>(db::kSourceDockedPalettesWidth, 216, false);
  s.tab_handler = std::make_unique<PaletteModeTabHandler>();
  s.visibility_handler = std::make_unique<PaletteModeVisibilityHandler>();
  s.open_close_tooltip = std::make_unique<db::DataSource<std::wstring>>(
      db::kSourcePalettesOpenCloseButtonTooltip, std::wstring(), false);
  s.show_hide = std::make_unique<db::DataSource<bool>>(db::kSourceShowHidePanels, true, false);
  s.show_hide_toggle =
      std::make_unique<db::DataSource<bool>>(db::kSourceShowHidePanelsToggle, false, true);
  s.show_hide_text = std::make_unique<db::DataSource<TVXStringUTF8>>(
      db::kSourceShowHidePanelsText, TVXStringUTF8("HidePanels"), false);
  s.show_hide_tooltip = std::make_unique<db::DataSource<TVXStringUTF8>>(
      db::kSourceShowHidePanelsTooltip, TVXStringUTF8("HidePanels"), false);
  s.show_hide_listener = std::make_unique<Absolutely_Random_ClassName_2689>();
  s.show_hide->AddSecondaryListener(s.show_hide_listener.get(), true);
  s.toggle_listener = std::make_unique<Absolutely_Random_ClassName_2707>();
  s.show_hide_toggle->AddListener(s.toggle_listener.get(), true);
}

void destroy_shell_data_sources() {
  ShellSources& s = sources();
  s.toggle_listener.reset();
  s.show_hide_listener.reset();
  s.show_hide_tooltip.reset();
  s.show_hide_text.reset();
  s.show_hide_toggle.reset();
  s.show_hide.reset();
  s.open_close_tooltip.reset();
  s.visibility_handler.reset();
  s.tab_handler.reset();
  s.docked_width.reset();
}
