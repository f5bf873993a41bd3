#include "app/views/ModuleSources.h"

#include <cmath>
#include <vector>

#include "app/databinding/SharedNames.h"
#include "app/services/StringTables.h"

namespace bw::views {

namespace module_sources_detail {

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;

std::wstring table_text(const wchar_t* key) {
  return Quarn::Brushwerk::Utility::GetTableStringWide(GetStringTables(), key, L'|');
}

struct Palette {
  int16_t id;
  const char* name;
};
constexpr Palette kPalettes[] = {
    {130, "media-controls-visible"},
    {0, "standard-visible"},
    {126, "color-visible"},
    {131, "tools-visible"},
    {132, "brushes-visible"},
    {133, "layers-palette-visible"},
    {134, "sketch-pad-palette-visible"},
};

struct Resolution {
  float ppi;
  const wchar_t* key;
};
constexpr Resolution kResolutions[] = {
    {96.0f, L"FileNewPreset|Screen"},
    {150.0f, L"FileNewPreset|Print"},
    {300.0f, L"FileNewPreset|HighQuality"},
};

// Everything made, in the order made; destroyed the other way round.
struct ModuleSources {
  std::unique_ptr<db::DataSource<int16_t>> background_window;
  OrientationDataFormatter orientation_formatter;
  ResolutionDataFormatter resolution_formatter;
  std::unique_ptr<db::DataSource<fw::IDataFormatter*>> orientation_format;
  std::unique_ptr<db::DataSource<fw::IDataFormatter*>> resolution_format;
  std::unique_ptr<FrameworkPaletteStates> palettes;
  std::vector<std::unique_ptr<db::DataSource<bool>>> drawer;
  std::unique_ptr<db::DataSource<int16_t>> category;
};
std::unique_ptr<ModuleSources>& module_sources() {
  static std::unique_ptr<ModuleSources> sources;
  return sources;
}

}  // namespace module_sources_detail

using namespace module_sources_detail;

std::wstring OrientationDataFormatter::Format(db::IDataSource* source, fw::IFormatHost*) {
  auto* typed = dynamic_cast<db::TypedDataSource<bool>*>(source);
  if (typed == nullptr) return {};
  return table_text(typed->GetValue() ? L"FileNewPreset|Landscape" : L"FileNewPreset|Portrait");
}

void OrientationDataFormatter::Parse(const std::wstring& text, db::IDataSource* source) {
  auto* typed = dynamic_cast<db::TypedDataSource<bool>*>(source);
  if (typed == nullptr) return;
  typed->SetValue(text == table_text(L"FileNewPreset|Landscape"));
}

std::wstring ResolutionDataFormatter::Format(db::IDataSource* source, fw::IFormatHost*) {
  auto* typed = dynamic_cast<db::TypedDataSource<float>*>(source);
  if (typed == nullptr) return {};
  const float value = typed->GetValue();
  for (const Resolution& r : kResolutions) {
    const float difference = std::fabs(value - r.ppi);
    if (double(difference) < 0.1) return table_text(r.key);
  }
  return {};
}

void ResolutionDataFormatter::Parse(const std::wstring& text, db::IDataSource* source) {
  auto* typed = dynamic_cast<db::TypedDataSource<float>*>(source);
  if (typed == nullptr) return;
  for (const Resolution& r : kResolutions) {
    if (text == table_text(r.key)) {
      typed->SetValue(r.ppi);
      return;
    }
  }
}

FrameworkPaletteStates::FrameworkPaletteStates() {
  for (const Palette& p : kPalettes)
    sources_[p.id] = std::make_unique<db::DataSource<bool>>(p.name, true, true);
}

FrameworkPaletteStates::~FrameworkPaletteStates() {
  for (const auto& [id, flag] : saved_) {
    db::DataSource<bool>* source = Source(id);
    if (source == nullptr) continue;
    source->DetachAllListeners();
    source->SetValue(flag);  // nobody listens any more
  }
}

db::DataSource<bool>* FrameworkPaletteStates::Source(int16_t palette) {
  const auto found = sources_.find(palette);
  return found != sources_.end() ? found->second.get() : nullptr;
}

FrameworkPaletteStates* GetFrameworkPaletteStates() {
  return module_sources() ? module_sources()->palettes.get() : nullptr;
}

void create_views_module_sources() {
  if (module_sources()) return;
  auto s = std::make_unique<ModuleSources>();
  s->background_window = std::make_unique<db::DataSource<int16_t>>(
      db::kSourceBackgroundWindowSource, int16_t(1), false);
  s->orientation_format = std::make_unique<db::DataSource<fw::IDataFormatter*>>(
      kFileNewOrientationFormatSource, &s->orientation_formatter, false);
  s->resolution_format = std::make_unique<db::DataSource<fw::IDataFormatter*>>(
      kFileNewResolutionFormatSource, &s->resolution_formatter, false);
  s->palettes = std::make_unique<FrameworkPaletteStates>();
  s->category = std::make_unique<db::DataSource<int16_t>>("category", int16_t(0), false);
  for (const char* name :
       {"drawer-state", "drawer-open-button-visible", "drawer-close-button-visible"})
    s->drawer.push_back(std::make_unique<db::DataSource<bool>>(name, false, false));
  s->drawer.push_back(
      std::make_unique<db::DataSource<bool>>("drawer-active-button-visible", true, false));
  module_sources() = std::move(s);
}

void destroy_views_module_sources() {
  std::unique_ptr<ModuleSources> s = std::move(module_sources());
  if (!s) return;
  s->drawer.clear();
  s->category.reset();
  s->palettes.reset();
  s->resolution_format.reset();
  s->orientation_format.reset();
  s->background_window.reset();
}

}  // namespace bw::views
