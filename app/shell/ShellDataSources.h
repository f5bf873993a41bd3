// The named data sources the shell declares for the interface layouts, and
// the listeners that turn their changes into panel actions.
//
// They are made by create_shell_data_sources as part of start-up phase 0
// (never by static initialisation, so nothing depends on the order in which
// the process initialises its globals) and destroyed in the reverse order by
// destroy_shell_data_sources before the data-source collection goes at quit.
// Each listener is attached with notify-now, so its reaction runs once with
// the initial value while it is attached; at that time no palette or
// document exists and the reactions only set texts.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/databinding/DataListener.h"
#include "app/databinding/DataSource.h"
#include "foundation/TVXStringUTF8.h"

// Owns "tab-mode-source" and listens to it.
class PaletteModeTabHandler : public Quarn::Brushwerk::DataBinding::IDataListener {
 public:
  PaletteModeTabHandler();
  ~PaletteModeTabHandler() override;
  void OnDataChanged(Quarn::Brushwerk::DataBinding::IDataSource* source) override;

 private:
  std::unique_ptr<Quarn::Brushwerk::DataBinding::DataSource<int16_t>> source_;
};

// Owns "palette-mode-visible" and listens to it; makes sure
// "docked-palettes-width" exists.
class PaletteModeVisibilityHandler : public Quarn::Brushwerk::DataBinding::IDataListener {
 public:
  PaletteModeVisibilityHandler();
  ~PaletteModeVisibilityHandler() override;
  void OnDataChanged(Quarn::Brushwerk::DataBinding::IDataSource* source) override;

 private:
  std::unique_ptr<Quarn::Brushwerk::DataBinding::DataSource<bool>> source_;
};

// On "show-hide-panels": the docked palettes laid out again
// (layout_legacy_palettes), the button's text ("HidePanels" / "ShowPanels"),
// a current view fitted to its window fitted again (enlarging allowed, the
// fitted flag cleared), and the button's tooltip, the string-table text of
// section "PropertyBar" under that key.
class Absolutely_Random_ClassName_2689 : public Quarn::Brushwerk::DataBinding::IDataListener {
 public:
  void OnDataChanged(Quarn::Brushwerk::DataBinding::IDataSource* source) override;
};

// On "show-hide-panels-toggle": "show-hide-panels" takes the opposite.
class Absolutely_Random_ClassName_2707 : public Quarn::Brushwerk::DataBinding::IDataListener {
 public:
  void OnDataChanged(Quarn::Brushwerk::DataBinding::IDataSource* source) override;
};

// The current view's fitted-to-window flag, which zooming to fit sets.
struct EditArea;
bool edit_area_fitted(EditArea* area);

// Makes the eight sources and four listeners (after destroying an earlier
// set, so start-up can run twice in one process).
void create_shell_data_sources();
// Destroys them in the reverse order of creation; nothing when none.
void destroy_shell_data_sources();
