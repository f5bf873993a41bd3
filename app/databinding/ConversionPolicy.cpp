#include "app/databinding/ConversionPolicy.h"

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <locale>
#include <sstream>

#include "app/databinding/NumberPunctuation.h"
#include "foundation/TextEncoding.h"

namespace QrnPref::Detail {

namespace {

std::locale FloatingLocale() {
  return Quarn::Brushwerk::DataBinding::MakeForcedDecimalPointLocale(L'.');
}

bool OnlyOf(const std::wstring& text, const wchar_t* allowed) {
  return text.find_first_not_of(allowed) == std::wstring::npos;
}

template <typename F>
F ParseFloatingAs(const std::wstring& text) {
  if (!IsFloatText(text)) throw BadConversion();
  std::wistringstream in(text);
  in.imbue(FloatingLocale());
  F value = 0;
  in >> value;
  if (in.fail()) value = 0;  // a failed extraction is ignored and leaves 0
  return value;
}

}  // namespace

bool IsNumberText(const std::wstring& text) {
  if (text.empty()) return false;
  if (text.size() == 1) return OnlyOf(text, L"0123456789");
  if (!OnlyOf(text, L"0123456789+-")) return false;
  const size_t lastSign = text.find_last_of(L"+-");
  return lastSign == std::wstring::npos || lastSign == 0;
}

bool IsFloatText(const std::wstring& text) {
  return !text.empty() && OnlyOf(text, L"0123456789+-dDeE.");
}

std::wstring FormatInteger(int32_t value) {
  wchar_t buffer[128];
  std::swprintf(buffer, 128, L"%d", static_cast<int>(value));
  return buffer;
}

int32_t ParseInteger(const std::wstring& text, int32_t minimum, int32_t maximum) {
  if (!IsNumberText(text)) throw BadConversion();
  errno = 0;
  const long long value = std::wcstoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) throw BadConversion();
  if (value < minimum || value > maximum) throw BadConversion();
  return static_cast<int32_t>(value);
}

uint32_t ParseUnsigned(const std::wstring& text) {
  if (!IsNumberText(text)) throw BadConversion();
  const bool negative = text[0] == L'-';
  const size_t digits = (text[0] == L'-' || text[0] == L'+') ? 1 : 0;
  errno = 0;
  const unsigned long long magnitude = std::wcstoull(text.c_str() + digits, nullptr, 10);
  if (errno == ERANGE || magnitude > UINT32_MAX) throw BadConversion();
  const uint32_t m = static_cast<uint32_t>(magnitude);
  return negative ? static_cast<uint32_t>(0u - m) : m;
}

std::wstring FormatFloating(double value) {
  std::wostringstream out;
  out.imbue(FloatingLocale());
  out << value;
  std::wstring text = out.str();
  const size_t space = text.find_first_of(L" \t\r\n\v\f");
  if (space != std::wstring::npos) text.resize(space);
  return text;
}

double ParseDouble(const std::wstring& text) {
  return ParseFloatingAs<double>(text);
}
float ParseFloat(const std::wstring& text) {
  return ParseFloatingAs<float>(text);
}

std::wstring ConversionPolicy<std::string>::Write(const std::string& value) {
  return SystemStringToWString(value);
}

std::string ConversionPolicy<std::string>::Read(const std::wstring& text) {
  return WStringToSystemString(text);
}

std::wstring StringTextForm<TVXDynamicString>::ToWide(const TVXDynamicString& s) {
  return TVXStringToWString(s);
}

bool ConversionPolicy<bool>::Read(const std::wstring& text) {
  if (text == L"1" || text == L"true") return true;
  if (text == L"0" || text == L"false") return false;
  throw BadConversion();
}

}  // namespace QrnPref::Detail
