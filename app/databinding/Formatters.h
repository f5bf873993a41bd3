// Value formatters: between the value of a data source and the text a label,
// combo box or masked edit field shows.
//
// Numeric user-interface values are mostly 16.16 fixed-point numbers held in
// a DataSource<int32_t> (the number is the stored integer / 65536); some
// formatters also serve a DataSource<float>; the text formatters serve
// DataSource<std::wstring> and DataSource<TVXStringUTF8>. A source of another
// type shows as 0 (numbers) or the empty text, and Parse, Increment and
// Decrement leave it alone. Storing a number into a 16.16 source keeps the
// integer part (toward zero) of x * 65536 + 0.5, saturated to 32 bits; every
// store notifies only on a change.
//
// Number text is written and read through wide string streams with an
// explicit locale: the float formatter's (decimal point ".", no grouping),
// the user's decimal point (pixel, resolution and exponential formatters), or
// the stream's default. Text that cannot be read is the number 0.
//
// Bounds: a numeric formatter clamps to its minimum and maximum once they
// have been set; a bound never set does not limit (both start at 0 and only
// count after SetMinimum / SetMaximum).
//
// The application publishes one shared instance of each common formatter
// through a named, not persistent DataSource<IDataFormatter*> (the seven
// "Default ... Formatter Source" names of SharedNames.h), registered during
// static initialisation.
//
// The services the formatters use of the application above this layer (unit
// texts from the string tables, display paths) come in through
// FormatterServices; the widgets that show paths implement
// IPathDataFormatterHost.
#pragma once

#include <cstdint>
#include <locale>
#include <string>

#include "app/databinding/DataListener.h"
#include "platform/os/seams.h"

namespace Quarn::Brushwerk::Framework {

using DataBinding::IDataSource;

// The widget a formatter formats for.
class IFormatHost {
 public:
  virtual ~IFormatHost() = default;
};

// A widget that shows a path and can say whether a text fits it.
class IPathDataFormatterHost : public IFormatHost {
 public:
  // True when `text` can be shown whole (the empty text always fits).
  virtual bool Fits(const std::wstring& text) = 0;
  // The widget's flag that paths are to be shortened to fit.
  virtual bool Shortens() = 0;
};

class IDataFormatter {
 public:
  virtual ~IDataFormatter() = default;
  // The text for the source's current value; `source` and `host` may be null.
  virtual std::wstring Format(IDataSource* source, IFormatHost* host) = 0;
  // Converts `text` and stores the result into `source`.
  virtual void Parse(const std::wstring& text, IDataSource* source) = 0;
};

class IMaskedEditDataFilter {
 public:
  virtual ~IMaskedEditDataFilter() = default;
  // Whether a masked edit may insert `c`.
  virtual bool AcceptsCharacter(wchar_t c) = 0;
};

class INumericalMaskDataFormatter : public IMaskedEditDataFilter, public IDataFormatter {
 public:
  virtual void SetMaximum(float maximum) = 0;
  virtual void SetMinimum(float minimum) = 0;
  virtual void SetStep(float step) = 0;
  virtual void SetPrecision(int16_t precision) = 0;
  virtual void Increment(IDataSource* source) = 0;
  virtual void Decrement(IDataSource* source) = 0;
};

class MaskedEditDataFormatter : public INumericalMaskDataFormatter {
 public:
  void SetMaximum(float maximum) override;
  void SetMinimum(float minimum) override;
  void SetStep(float step) override;
  // Digits after the decimal point; a negative count is taken as 0.
  void SetPrecision(int16_t precision) override;
  // One step up (at most the maximum) / down (at least the minimum); only a
  // 16.16 source changes.
  void Increment(IDataSource* source) override;
  void Decrement(IDataSource* source) override;

  float GetMaximum() const { return maximum_; }
  float GetMinimum() const { return minimum_; }
  float GetStep() const { return step_; }
  int16_t GetPrecision() const { return precision_; }

 protected:
  // The smaller of the maximum and x, then the larger of the minimum and
  // that; a bound that was never set is left out.
  float Clamp(float x) const;
  double ClampAbove(double x) const;
  double ClampBelow(double x) const;

  float maximum_ = 0.0f;
  float minimum_ = 0.0f;
  float step_ = 1.0f;
  int16_t precision_ = 1;
  bool maximumSet_ = false;
  bool minimumSet_ = false;
};

// Numbers shown divided by a scale.
class FloatDataFormatter : public MaskedEditDataFormatter {
 public:
  bool AcceptsCharacter(wchar_t c) override;  // "-1234567890.,"
  void Increment(IDataSource* source) override;
  void Decrement(IDataSource* source) override;
  // The locale numbers are read and written with: decimal point ".", no
  // digit grouping.
  virtual std::locale MakeLocale();
  virtual void SetScale(float scale);
  virtual float GetScale() const;
  std::wstring Format(IDataSource* source, IFormatHost* host) override;
  void Parse(const std::wstring& text, IDataSource* source) override;

 protected:
  float scale_ = 1.0f;
};

class UnsignedIntegerDataFormatter : public FloatDataFormatter {
 public:
  UnsignedIntegerDataFormatter() { precision_ = 0; }
  bool AcceptsCharacter(wchar_t c) override;  // digits only
};

// Pixels: the number with the user's decimal point, a space and the unit text.
class PixelDataFormatter : public UnsignedIntegerDataFormatter {
 public:
  std::wstring Format(IDataSource* source, IFormatHost* host) override;
};

// Resolutions, as pixels with the unit text "DPI".
class DPIDataFormatter : public UnsignedIntegerDataFormatter {
 public:
  std::wstring Format(IDataSource* source, IFormatHost* host) override;
};

// Shows e raised to the stored number; reads the logarithm back.
class ExpDataFormatter : public MaskedEditDataFormatter {
 public:
  bool AcceptsCharacter(wchar_t c) override;  // "-1234567890.,"
  std::wstring Format(IDataSource* source, IFormatHost* host) override;
  // Reads the text with "." and with "," as the decimal point and takes the
  // reading of larger magnitude. A reading of 0 or less has no logarithm:
  // it stores the minimum (the smallest value the field shows).
  void Parse(const std::wstring& text, IDataSource* source) override;
};

// Fractions shown as whole percents, rounded half away from zero.
class PercentDataFormatter : public MaskedEditDataFormatter {
 public:
  bool AcceptsCharacter(wchar_t c) override;  // "-1234567890%"
  std::wstring Format(IDataSource* source, IFormatHost* host) override;
  void Parse(const std::wstring& text, IDataSource* source) override;
};

// Radians shown as whole degrees.
class DegreeDataFormatter : public MaskedEditDataFormatter {
 public:
  bool AcceptsCharacter(wchar_t c) override;  // digits only
  std::wstring Format(IDataSource* source, IFormatHost* host) override;
  void Parse(const std::wstring& text, IDataSource* source) override;
};

class StringDataFormatter : public IDataFormatter {
 public:
  std::wstring Format(IDataSource* source, IFormatHost* host) override;
  void Parse(const std::wstring& text, IDataSource* source) override;
};

// Preset names: no quotes, slashes, wildcards, angle brackets, bars,
// parentheses or ampersands.
class PresetDataFormatter : public StringDataFormatter, public IMaskedEditDataFilter {
 public:
  bool AcceptsCharacter(wchar_t c) override;
};

// Paths: shows the display form of the path, shortened from the front when
// the host asks for it; Parse stores the full path it last showed.
class PathDataFormatter : public IMaskedEditDataFilter, public IDataFormatter {
 public:
  bool AcceptsCharacter(wchar_t c) override;
  std::wstring Format(IDataSource* source, IFormatHost* host) override;
  void Parse(const std::wstring& text, IDataSource* source) override;
  const std::wstring& KeptPath() const { return path_; }

 private:
  std::wstring path_;
};

// The numeric punctuation of the user's decimal point, no digit grouping.
template <typename CharT>
class LocalePunctuation : public std::numpunct<CharT> {
 public:
  explicit LocalePunctuation(CharT decimalPoint) : decimalPoint_(decimalPoint) {}

 protected:
  CharT do_decimal_point() const override { return decimalPoint_; }

 private:
  CharT decimalPoint_;
};

// Decimal point ".", no digit grouping.
template <typename CharT>
class ForcedNoThousandsPunctuation : public std::numpunct<CharT> {};

// --- Services of the application ----------------------------------------------------

// The string tables and the display form of paths, installed by the
// application services (owner: services) at start-up; each member may be
// null.
struct FormatterServices {
  // The text of the string tables under section and key; null: the tables'
  // answer for a missing entry, "~" key "~".
  std::wstring (*lookupString)(const std::wstring& section, const std::wstring& key) = nullptr;
  // The display form of a POSIX path; null: the path unchanged.
  std::wstring (*makeDisplayPath)(const std::wstring& path) = nullptr;
};
BW_SEAM_TABLE(FormatterServices, lookupString, makeDisplayPath)
inline const FormatterServices& formatter_services() {
  return bw::seams::current<FormatterServices>();
}

// Registers the seven shared formatter sources when they are not registered
// yet: the data binding's wiring does at start-up, and so may a program or
// test that resets the registry.
void RegisterDefaultFormatterSources();

}  // namespace Quarn::Brushwerk::Framework
