#include "app/windows/CustomWindowMetrics.h"

#include <iterator>
#include <sstream>

#include "app/databinding/DataSource.h"
#include "app/framework/AppServices.h"
#include "app/framework/DisplayRects.h"

namespace Quarn::Brushwerk::Framework {

namespace custom_window_metrics_detail {

namespace db = DataBinding;
namespace ut = Utility;

// The number and suffix of `value` in the unit; a display or resolution of
// 0 would give no number to read back, so such a value stays in pixels.
float Converted(float value, int32_t code, const wchar_t*& suffix) {
  IAppServices* services = GetAppServices();
  ut::Rect display;
  ut::GetMainDisplayRect(display);
  const float resolution = services->GetScreenResolution(0);
  const float menuBar = services->GetMenuBarHeight();
  suffix = L"";
  switch (code) {
    case ut::kUnitMillimetres:
      if (resolution <= 0) return value;
      suffix = L"mm";
      return value / (resolution * 0.0393700787f);
    case ut::kUnitCentimetres:
      if (resolution <= 0) return value;
      suffix = L"cm";
      return value / (resolution * 0.393700787f);
    case ut::kUnitInches:
      if (resolution <= 0) return value;
      suffix = L"in";
      return value / resolution;
    case ut::kUnitWidthPercent:
      if (display.width <= 0) return value;
      suffix = L"%w";
      return static_cast<float>(static_cast<double>(value) * 100.0 / display.width);
    case ut::kUnitHeightPercent:
      if (display.height <= 0) return value;
      suffix = L"%h";
      return static_cast<float>(static_cast<double>(value) * 100.0 / display.height);
    case ut::kUnitMenuBarHeights:
      if (menuBar <= 0) return value;
      suffix = L"u";
      return value / menuBar;
    default:
      return value;
  }
}

struct MetricsValue {
  const char* suffix;
  int32_t saveCode;
};
constexpr MetricsValue kValues[] = {
    {kMetricsCoordXSuffix, ut::kUnitWidthPercent},
    {kMetricsCoordYSuffix, ut::kUnitHeightPercent},
    {kMetricsWidthSuffix, ut::kUnitHeightPercent},
    {kMetricsHeightSuffix, ut::kUnitHeightPercent},
};

// The stored text of `name`, or `initial` when none is stored; the source
// writes the text back as it goes, so a first value is stored as given.
std::wstring RestoredText(const std::string& name, const std::wstring& initial) {
  db::DataSource<std::wstring> source(name, initial, true);
  // Made before the preferences were loaded, the source would write its
  // initial text over the stored one: it reads the stored one itself.
  if (!db::GetDataSourceCollection()->IsLoaded()) source.LoadPreference();
  return source.GetValue();
}

void StoreText(const std::string& name, const std::wstring& text) {
  db::DataSource<std::wstring> source(name, text, true);
  source.SetValue(text);
}

}  // namespace custom_window_metrics_detail

std::wstring FormatLengthWithUnit(float value, int32_t code) {
  const wchar_t* suffix = L"";
  const float number = custom_window_metrics_detail::Converted(value, code, suffix);
  std::wostringstream out;
  out.imbue(GetAppServices()->GetNumberLocale(L'.'));
  out << number;
  std::wistringstream in(out.str());
  std::wstring word;
  in >> word;
  return word + suffix;
}

CustomWindowProperties::CustomWindowProperties(const std::string& guid, Object::Length& x,
                                               Object::Length& y, int32_t& width, int32_t& height)
    : x_(x), y_(y), width_(width), height_(height), guid_(guid) {
  using custom_window_metrics_detail::kValues;
  using custom_window_metrics_detail::RestoredText;
  const int32_t current[] = {x_.Resolve(), y_.Resolve(), width_, height_};
  Object::Length* const lengths[] = {&x_, &y_, nullptr, nullptr};
  int32_t* const sizes[] = {nullptr, nullptr, &width_, &height_};
  for (size_t i = 0; i < std::size(kValues); ++i) {
    const std::wstring text =
        RestoredText(guid_ + kValues[i].suffix,
                     FormatLengthWithUnit(static_cast<float>(current[i]), Utility::kUnitPixels));
    const int32_t pixels = Utility::ParseLength(text);
    // A text that is no length (a damaged preferences file) would make the
    // window unset-sized: the value from the layout stays instead.
    if (pixels == Utility::kUnsetLength) continue;
    if (lengths[i] != nullptr)
      *lengths[i] = Object::Length(pixels);  // absolute, whatever the layout gave
    else
      *sizes[i] = pixels;
  }
}

CustomWindowProperties::~CustomWindowProperties() {
  using custom_window_metrics_detail::kValues;
  const int32_t current[] = {x_.Resolve(), y_.Resolve(), width_, height_};
  for (size_t i = 0; i < std::size(kValues); ++i)
    custom_window_metrics_detail::StoreText(
        guid_ + kValues[i].suffix,
        FormatLengthWithUnit(static_cast<float>(current[i]), kValues[i].saveCode));
}

}  // namespace Quarn::Brushwerk::Framework
