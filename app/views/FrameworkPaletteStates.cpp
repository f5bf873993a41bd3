#include "app/views/FrameworkPaletteStates.h"

#include <string>

#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"

namespace Quarn::Brushwerk::Views {
namespace framework_palette_states_detail {

struct RegisteredPalette {
  int16_t id;
  const char* source;
};

constexpr RegisteredPalette kPalettes[] = {
    {0, "standard-visible"},
    {126, "color-visible"},
    {130, "media-controls-visible"},
    {131, "tools-visible"},
    {132, "brushes-visible"},
    {133, "layers-palette-visible"},
    {134, "sketch-pad-palette-visible"},
};

std::unique_ptr<FrameworkPaletteStates>& registry() {
  static std::unique_ptr<FrameworkPaletteStates> states;
  return states;
}

// The Window menu's "Show Palettes" / "Hide Palettes" follows the memory.
void note_hidden(bool hidden) {
  Quarn::Brushwerk::Menus::menu_flags().palettes_hidden = hidden;
}

}  // namespace framework_palette_states_detail

namespace fps = framework_palette_states_detail;

FrameworkPaletteStates::FrameworkPaletteStates() {
  for (const fps::RegisteredPalette& p : fps::kPalettes)
    palettes_[p.id] = std::make_unique<DataBinding::DataSource<bool>>(p.source, true, true);
}

FrameworkPaletteStates::~FrameworkPaletteStates() {
  RestoreRemembered();
}

DataBinding::DataSource<bool>* FrameworkPaletteStates::Source(int16_t id) const {
  auto it = palettes_.find(id);
  return it != palettes_.end() ? it->second.get() : nullptr;
}

bool FrameworkPaletteStates::IsVisible(int16_t id) const {
  const DataBinding::DataSource<bool>* source = Source(id);
  return source != nullptr && source->GetValue();
}

void FrameworkPaletteStates::SetVisible(int16_t id, bool show) {
  DataBinding::DataSource<bool>* source = Source(id);
  if (source == nullptr) return;
  if (show && !remembered_.empty()) {
    remembered_.clear();
    fps::note_hidden(false);
  }
  source->SetValue(show);
}

bool FrameworkPaletteStates::IsAnyVisible() const {
  for (const auto& [id, source] : palettes_)
    if (source->GetValue()) return true;
  return false;
}

void FrameworkPaletteStates::HideAll() {
  if (!remembered_.empty()) return;
  // Remember every state before the first change: a palette's listener may
  // open or close another palette as it reacts.
  for (const auto& [id, source] : palettes_) remembered_[id] = source->GetValue();
  fps::note_hidden(true);
  for (const auto& [id, source] : palettes_) source->SetValue(false);
}

void FrameworkPaletteStates::Restore() {
  if (remembered_.empty() && IsAnyVisible()) return;
  // The memory is taken first so that the palettes reacting to their
  // sources see the normal state.
  const std::map<int16_t, bool> remembered = std::move(remembered_);
  remembered_.clear();
  fps::note_hidden(false);
  for (const auto& [id, source] : palettes_) {
    auto it = remembered.find(id);
    source->SetValue(it != remembered.end() ? it->second : true);
  }
}

void FrameworkPaletteStates::RestoreRemembered() {
  for (const auto& [id, visible] : remembered_) {
    DataBinding::DataSource<bool>* source = Source(id);
    if (source == nullptr) continue;
    source->DetachAllListeners();
    source->SetValue(visible);
  }
  remembered_.clear();
}

FrameworkPaletteStates& GetFrameworkPaletteStates() {
  std::unique_ptr<FrameworkPaletteStates>& states = fps::registry();
  if (!states) states = std::make_unique<FrameworkPaletteStates>();
  return *states;
}

bool IsFrameworkPaletteVisible(int16_t id) {
  return GetFrameworkPaletteStates().IsVisible(id);
}

void SetFrameworkPaletteVisible(int16_t id, bool show) {
  GetFrameworkPaletteStates().SetVisible(id, show);
}

void ShowFrameworkPalette(int16_t id) {
  SetFrameworkPaletteVisible(id, true);
}

void HideFrameworkPalette(int16_t id) {
  SetFrameworkPaletteVisible(id, false);
}

void ToggleFrameworkPalette(int16_t id) {
  SetFrameworkPaletteVisible(id, !IsFrameworkPaletteVisible(id));
}

bool IsAnyFrameworkPaletteVisible() {
  return GetFrameworkPaletteStates().IsAnyVisible();
}

void HideAllFrameworkPalettes() {
  GetFrameworkPaletteStates().HideAll();
}

void RestoreFrameworkPalettes() {
  GetFrameworkPaletteStates().Restore();
}

void RestoreRememberedPaletteStates() {
  if (fps::registry()) fps::registry()->RestoreRemembered();
}

void register_framework_palette_entry_points() {
  namespace menus = Quarn::Brushwerk::Menus;
  // Identifiers come as 32-bit numbers; one outside 16 bits names no
  // palette rather than a truncated one.
  const auto palette_id = [](const menus::EntryArguments& arguments, int16_t& id) {
    const int32_t n = arguments.number(0, -1);
    if (n < INT16_MIN || n > INT16_MAX) return false;
    id = int16_t(n);
    return true;
  };
  menus::register_named_entry_point(
      "framework_palette_visible", [palette_id](const menus::EntryArguments& arguments) {
        int16_t id = 0;
        return palette_id(arguments, id) && IsFrameworkPaletteVisible(id) ? 1 : 0;
      });
  menus::register_named_entry_point("toggle_framework_palette",
                                    [palette_id](const menus::EntryArguments& arguments) {
                                      int16_t id = 0;
                                      if (palette_id(arguments, id)) ToggleFrameworkPalette(id);
                                      return 0;
                                    });
  menus::register_named_entry_point(
      "any_framework_palette_visible",
      [](const menus::EntryArguments&) { return IsAnyFrameworkPaletteVisible() ? 1 : 0; });
}

void reset_framework_palette_states_for_tests() {
  fps::registry().reset();
}

}  // namespace Quarn::Brushwerk::Views
