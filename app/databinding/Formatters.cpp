#include "app/databinding/Formatters.h"
#include "app/databinding/FeatureSwitches.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <numbers>
#include <sstream>

#include "app/databinding/DataSource.h"
#include "app/databinding/NumberPunctuation.h"
#include "app/databinding/SharedNames.h"
#include "foundation/Saturate.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/locale.h"

namespace Quarn::Brushwerk::Framework {

using DataBinding::DataSource;

namespace {

constexpr float kFixedUnit = 0.0000152587890625f;  // 2^-16

const FormatterServices& Services() {
  return formatter_services();
}

std::wstring LookupString(const std::wstring& section, const std::wstring& key) {
  if (Services().lookupString != nullptr) return Services().lookupString(section, key);
  return L"~" + key + L"~";
}

std::wstring MakeDisplayPath(const std::wstring& path) {
  if (Services().makeDisplayPath != nullptr) return Services().makeDisplayPath(path);
  return path;
}

bool IsFeatureEnabled(const char* name) {
  return feature_switch_on(name);
}

DataSource<int32_t>* FixedSource(IDataSource* source) {
  return dynamic_cast<DataSource<int32_t>*>(source);
}

DataSource<float>* FloatSource(IDataSource* source) {
  return dynamic_cast<DataSource<float>*>(source);
}

// The current number: a 16.16 source's integer in single precision x 2^-16;
// with `floats`, a float source's value; otherwise 0.
float CurrentNumber(IDataSource* source, bool floats) {
  if (auto* fixed = FixedSource(source)) return static_cast<float>(fixed->GetValue()) * kFixedUnit;
  if (floats) {
    if (auto* f = FloatSource(source)) return f->GetValue();
  }
  return 0.0f;
}

// The integer part of x * 65536 + 0.5, saturated; an undefined x gives 0.
int32_t ToFixed(double x) {
  return truncate_saturated_to_int32(std::trunc(x * 65536.0 + 0.5));
}

// Stores x into a 16.16 source, or (with `floats`) into a float source.
void StoreNumber(IDataSource* source, double x, bool floats) {
  if (auto* fixed = FixedSource(source)) {
    fixed->SetValue(ToFixed(x));
  } else if (floats) {
    if (auto* f = FloatSource(source)) f->SetValue(static_cast<float>(x));
  }
}

std::locale WithPunctuation(std::numpunct<wchar_t>* facet) {
  return std::locale(std::locale(), facet);
}

std::locale UserDecimalLocale() {
  const wchar_t point =
      static_cast<wchar_t>(static_cast<unsigned char>(bw::platform::UserDecimalPoint()));
  return WithPunctuation(new LocalePunctuation<wchar_t>(point));
}

// Fixed notation with `precision` digits.
template <typename Number>
std::wstring NumberText(Number value, int16_t precision, const std::locale* locale) {
  std::wostringstream out;
  if (locale != nullptr) out.imbue(*locale);
  out << std::fixed << std::setprecision(std::max<int16_t>(precision, 0)) << value;
  return out.str();
}

// One float read from the text; 0 when none can be read.
float ReadNumber(const std::wstring& text, const std::locale* locale) {
  std::wistringstream in(text);
  if (locale != nullptr) in.imbue(*locale);
  float value = 0.0f;
  if (!(in >> value)) return 0.0f;
  return value;
}

float DegreesToRadians(float degrees) {
  return static_cast<float>(static_cast<double>(degrees) * std::numbers::pi / 180.0);
}

float RadiansToDegrees(float radians) {
  return static_cast<float>(static_cast<double>(radians) * 180.0 / std::numbers::pi);
}

bool IsOneOf(wchar_t c, const wchar_t* set) {
  for (const wchar_t* p = set; *p != 0; ++p)
    if (*p == c) return true;
  return false;
}

// The text of a wide or Unicode string source; empty for any other.
std::wstring StringValue(IDataSource* source) {
  if (auto* w = dynamic_cast<DataSource<std::wstring>*>(source)) return w->GetValue();
  if (auto* u = dynamic_cast<DataSource<TVXStringUTF8>*>(source)) return u->GetValue().ToWString();
  return {};
}

void StoreString(IDataSource* source, const std::wstring& text) {
  if (auto* w = dynamic_cast<DataSource<std::wstring>*>(source)) {
    w->SetValue(text);
  } else if (auto* u = dynamic_cast<DataSource<TVXStringUTF8>*>(source)) {
    u->SetValue(TVXStringUTF8(text));
  }
}

float ReadWithDecimalPoint(std::wstring text, wchar_t point, wchar_t dropped) {
  if (text.find(point) != std::wstring::npos)
    text.erase(std::remove(text.begin(), text.end(), dropped), text.end());
  const std::locale locale =
      WithPunctuation(new DataBinding::ForcedDecimalPointPunctuation<wchar_t>(point));
  return ReadNumber(text, &locale);
}

}  // namespace

// --- MaskedEditDataFormatter ------------------------------------------------------

void MaskedEditDataFormatter::SetMaximum(float maximum) {
  maximum_ = maximum;
  maximumSet_ = true;
}

void MaskedEditDataFormatter::SetMinimum(float minimum) {
  minimum_ = minimum;
  minimumSet_ = true;
}

void MaskedEditDataFormatter::SetStep(float step) {
  step_ = step;
}

void MaskedEditDataFormatter::SetPrecision(int16_t precision) {
  precision_ = std::max<int16_t>(precision, 0);
}

float MaskedEditDataFormatter::Clamp(float x) const {
  float r = x;
  if (maximumSet_) r = std::min(maximum_, r);
  if (minimumSet_) r = std::max(minimum_, r);
  return r;
}

double MaskedEditDataFormatter::ClampAbove(double x) const {
  return maximumSet_ ? std::min(static_cast<double>(maximum_), x) : x;
}

double MaskedEditDataFormatter::ClampBelow(double x) const {
  return minimumSet_ ? std::max(static_cast<double>(minimum_), x) : x;
}

void MaskedEditDataFormatter::Increment(IDataSource* source) {
  auto* fixed = FixedSource(source);
  if (fixed == nullptr) return;
  const double n = static_cast<double>(static_cast<float>(fixed->GetValue())) * kFixedUnit;
  fixed->SetValue(ToFixed(ClampAbove(n + step_)));
}

void MaskedEditDataFormatter::Decrement(IDataSource* source) {
  auto* fixed = FixedSource(source);
  if (fixed == nullptr) return;
  const double n = static_cast<double>(static_cast<float>(fixed->GetValue())) * kFixedUnit;
  fixed->SetValue(ToFixed(ClampBelow(n - step_)));
}

// --- FloatDataFormatter and its kinds ---------------------------------------------

bool FloatDataFormatter::AcceptsCharacter(wchar_t c) {
  return IsOneOf(c, L"-1234567890.,");
}

std::locale FloatDataFormatter::MakeLocale() {
  return WithPunctuation(new ForcedNoThousandsPunctuation<wchar_t>);
}

void FloatDataFormatter::SetScale(float scale) {
  scale_ = scale;
}

float FloatDataFormatter::GetScale() const {
  return scale_;
}

std::wstring FloatDataFormatter::Format(IDataSource* source, IFormatHost*) {
  const std::locale locale = MakeLocale();
  return NumberText(CurrentNumber(source, true) / scale_, precision_, &locale);
}

void FloatDataFormatter::Parse(const std::wstring& text, IDataSource* source) {
  const std::locale locale = MakeLocale();
  const float number = Clamp(ReadNumber(text, &locale));
  StoreNumber(source, number * scale_, true);
}

namespace {

// Increment and decrement of the float formatter: step in shown units, then
// back through the scale in single precision.
template <typename Limit>
void StepScaled(IDataSource* source, float scale, double delta, Limit limit) {
  auto* fixed = FixedSource(source);
  if (fixed == nullptr) return;
  const double d = static_cast<double>(static_cast<float>(fixed->GetValue())) * kFixedUnit / scale;
  const double moved = limit(d + delta);
  const double k = std::trunc(moved * 65536.0 + 0.5);
  fixed->SetValue(truncate_saturated_to_int32(std::trunc(static_cast<float>(scale * k))));
}

}  // namespace

void FloatDataFormatter::Increment(IDataSource* source) {
  StepScaled(source, scale_, step_, [this](double x) { return ClampAbove(x); });
}

void FloatDataFormatter::Decrement(IDataSource* source) {
  StepScaled(source, scale_, -static_cast<double>(step_),
             [this](double x) { return ClampBelow(x); });
}

bool UnsignedIntegerDataFormatter::AcceptsCharacter(wchar_t c) {
  return IsOneOf(c, L"1234567890");
}

namespace {

std::wstring UnitNumber(IDataSource* source, float scale, int16_t precision, const wchar_t* unit) {
  float number = 0.0f;
  if (auto* fixed = FixedSource(source))
    number = static_cast<float>(fixed->GetValue()) / 65536.0f / scale;
  const std::locale locale = UserDecimalLocale();
  return NumberText(number, precision, &locale) + L" " + LookupString(L"General", unit);
}

}  // namespace

std::wstring PixelDataFormatter::Format(IDataSource* source, IFormatHost*) {
  return UnitNumber(source, scale_, precision_, L"Pixels");
}

std::wstring DPIDataFormatter::Format(IDataSource* source, IFormatHost*) {
  return UnitNumber(source, scale_, precision_, L"DPI");
}

// --- Exponential, percent and degree formatters --------------------------------------

bool ExpDataFormatter::AcceptsCharacter(wchar_t c) {
  return IsOneOf(c, L"-1234567890.,");
}

std::wstring ExpDataFormatter::Format(IDataSource* source, IFormatHost*) {
  const double shown = std::exp(static_cast<double>(CurrentNumber(source, false)));
  const std::locale locale = UserDecimalLocale();
  return NumberText(shown, precision_, &locale);
}

void ExpDataFormatter::Parse(const std::wstring& text, IDataSource* source) {
  const float withPoint = ReadWithDecimalPoint(text, L'.', L',');
  const float withComma = ReadWithDecimalPoint(text, L',', L'.');
  const float reading = std::fabs(withComma) > std::fabs(withPoint) ? withComma : withPoint;
  // The logarithm of 0 or of a negative number does not exist; such a
  // reading stands for the smallest value the field can show.
  const float logarithm =
      reading > 0.0f ? std::log(reading) : -std::numeric_limits<float>::infinity();
  float number = Clamp(logarithm);
  if (std::isinf(number)) number = minimumSet_ ? minimum_ : 0.0f;
  StoreNumber(source, number, false);
}

bool PercentDataFormatter::AcceptsCharacter(wchar_t c) {
  return IsOneOf(c, L"-1234567890%");
}

std::wstring PercentDataFormatter::Format(IDataSource* source, IFormatHost*) {
  const float hundredths = CurrentNumber(source, false) * 100.0f;
  const float rounded = std::trunc(hundredths + std::copysign(0.5f, hundredths));
  std::wostringstream out;
  out << truncate_saturated_to_int32(rounded);
  return out.str() + LookupString(L"NTS_General", L"Percent");
}

void PercentDataFormatter::Parse(const std::wstring& text, IDataSource* source) {
  const float number = ReadNumber(text, nullptr);
  StoreNumber(source, Clamp(number / 100.0f), false);
}

bool DegreeDataFormatter::AcceptsCharacter(wchar_t c) {
  return IsOneOf(c, L"1234567890");
}

std::wstring DegreeDataFormatter::Format(IDataSource* source, IFormatHost*) {
  const float degrees = RadiansToDegrees(CurrentNumber(source, false));
  return NumberText(degrees, 0, nullptr) + LookupString(L"General", L"Degrees");
}

void DegreeDataFormatter::Parse(const std::wstring& text, IDataSource* source) {
  const float radians = DegreesToRadians(ReadNumber(text, nullptr));
  StoreNumber(source, Clamp(radians), false);
}

// --- Text formatters -----------------------------------------------------------------

std::wstring StringDataFormatter::Format(IDataSource* source, IFormatHost*) {
  return StringValue(source);
}

void StringDataFormatter::Parse(const std::wstring& text, IDataSource* source) {
  StoreString(source, text);
}

bool PresetDataFormatter::AcceptsCharacter(wchar_t c) {
  return !IsOneOf(c, L"'\"\\/*?<>|()&");
}

bool PathDataFormatter::AcceptsCharacter(wchar_t c) {
  if (IsOneOf(c, L"'\"\\/*?<>|")) return false;
  if (IsFeatureEnabled("Chromeless-Mode") && path_.size() > 150) return false;
  return true;
}

std::wstring PathDataFormatter::Format(IDataSource* source, IFormatHost* host) {
  if (auto* w = dynamic_cast<DataSource<std::wstring>*>(source)) {
    path_ = w->GetValue();
  } else if (auto* u = dynamic_cast<DataSource<TVXStringUTF8>*>(source)) {
    path_ = u->GetValue().ToWString();
  }
  std::wstring text = MakeDisplayPath(path_);

  auto* pathHost = dynamic_cast<IPathDataFormatterHost*>(host);
  if (pathHost == nullptr || !pathHost->Shortens() || pathHost->Fits(text)) return text;
  // Keep the end of the path: drop characters from the front until the rest
  // fits (the empty text ends the walk even if the host never says so).
  while (!text.empty()) {
    text.erase(0, 1);
    if (pathHost->Fits(text)) break;
  }
  if (text.size() >= 4) text.replace(0, 3, L"...");
  return text;
}

void PathDataFormatter::Parse(const std::wstring&, IDataSource* source) {
  StoreString(source, path_);
}

// --- Services and shared instances ---------------------------------------------------

namespace {

struct DefaultFormatters {
  FloatDataFormatter floatFormatter;
  PathDataFormatter pathFormatter;
  StringDataFormatter stringFormatter;
  ExpDataFormatter expFormatter;
  PercentDataFormatter percentFormatter;
  DegreeDataFormatter degreeFormatter;
  PresetDataFormatter presetFormatter;

  DataSource<IDataFormatter*> floatSource{DataBinding::kDefaultFloatFormatterSource,
                                          &floatFormatter, false};
  DataSource<IDataFormatter*> pathSource{DataBinding::kDefaultPathFormatterSource, &pathFormatter,
                                         false};
  DataSource<IDataFormatter*> stringSource{DataBinding::kDefaultStringFormatterSource,
                                           &stringFormatter, false};
  DataSource<IDataFormatter*> expSource{DataBinding::kDefaultExpFormatterSource, &expFormatter,
                                        false};
  DataSource<IDataFormatter*> percentSource{DataBinding::kDefaultPercentFormatterSource,
                                            &percentFormatter, false};
  DataSource<IDataFormatter*> degreeSource{DataBinding::kDefaultDegreeFormatterSource,
                                           &degreeFormatter, false};
  DataSource<IDataFormatter*> presetSource{DataBinding::kDefaultPresetFormatterSource,
                                           &presetFormatter, false};
};

DefaultFormatters& Defaults() {
  static DefaultFormatters defaults;
  return defaults;
}

}  // namespace

void RegisterDefaultFormatterSources() {
  DefaultFormatters& d = Defaults();
  DataBinding::DataSourceRegistry* registry = DataBinding::GetDataSourceCollection();
  for (DataSource<IDataFormatter*>* s :
       {&d.floatSource, &d.pathSource, &d.stringSource, &d.expSource, &d.percentSource,
        &d.degreeSource, &d.presetSource}) {
    if (registry->Find(s->GetName()) != s) registry->Add(s);
  }
}

}  // namespace Quarn::Brushwerk::Framework
