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

void create_views_module_sources() {
  if (module_sources()) return;
  auto s = std::make_unique<ModuleSources>();
  s->background_window = std::make_unique<db::DataSource<int16_t>>(
      db::kSourceBackgroundWindowSource, int16_t(1), false);
  s->orientation_format = std::make_unique<db::DataSource<fw::IDataFormatter*>>(
      kFileNewOrientationFormatSource, &s->orientation_formatter, false);
  s->resolution_format = std::make_unique<db::DataSource<fw::IDataFormatter*>>(
      kFileNewResolutionFormatSource, &s->resolution_formatter, false);
  module_sources() = std::move(s);
}

void destroy_views_module_sources() {
  std::unique_ptr<ModuleSources> s = std::move(module_sources());
  if (!s) return;
  s->resolution_format.reset();
  s->orientation_format.reset();
  s->background_window.reset();
}

}  // namespace bw::views
