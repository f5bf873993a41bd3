// Whether each palette of the newer interface is shown: one persistent
// boolean data source per palette, which the palette itself listens to, and
// the memory of which palettes were open when all of them were hidden.
//
// Hiding all palettes remembers every palette's visibility once; showing any
// one palette forgets that memory; restoring brings the remembered states
// back, or shows every palette when none is remembered and none is shown.
// At shutdown the remembered states are written to the sources with their
// listeners detached, so the next run opens the palettes that were open
// before they were hidden, and no palette reacts while the program ends.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "app/databinding/DataSource.h"

namespace Quarn::Brushwerk::Views {

class FrameworkPaletteStates {
 public:
  FrameworkPaletteStates();
  // Puts the remembered states back (RestoreRememberedPaletteStates).
  ~FrameworkPaletteStates();
  FrameworkPaletteStates(const FrameworkPaletteStates&) = delete;
  FrameworkPaletteStates& operator=(const FrameworkPaletteStates&) = delete;

  // The visibility source of a registered palette; null otherwise.
  DataBinding::DataSource<bool>* Source(int16_t id) const;
  bool HasRemembered() const { return !remembered_.empty(); }

  bool IsVisible(int16_t id) const;
  void SetVisible(int16_t id, bool show);
  bool IsAnyVisible() const;
  void HideAll();
  void Restore();
  void RestoreRemembered();

 private:
  std::map<int16_t, std::unique_ptr<DataBinding::DataSource<bool>>> palettes_;
  std::map<int16_t, bool> remembered_;
};

// The registry, built on first use.
FrameworkPaletteStates& GetFrameworkPaletteStates();
// False for an identifier that is not registered.
bool IsFrameworkPaletteVisible(int16_t id);
// Nothing for an identifier that is not registered; showing forgets the
// remembered states.
void SetFrameworkPaletteVisible(int16_t id, bool show);
void ShowFrameworkPalette(int16_t id);
void HideFrameworkPalette(int16_t id);
void ToggleFrameworkPalette(int16_t id);
bool IsAnyFrameworkPaletteVisible();
void HideAllFrameworkPalettes();
void RestoreFrameworkPalettes();
// For shutdown; nothing when the registry was never built.
void RestoreRememberedPaletteStates();

// Binds the Window menu's entry points "framework_palette_visible",
// "toggle_framework_palette" (both with a palette identifier) and
// "any_framework_palette_visible".
void register_framework_palette_entry_points();

// Drops the registry (tests only).
void reset_framework_palette_states_for_tests();

}  // namespace Quarn::Brushwerk::Views
