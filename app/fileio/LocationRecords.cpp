#include "app/fileio/LocationRecords.h"

namespace bw::fileio {

namespace location_records_detail {

void append_counted(std::wstring& out, const std::wstring& text) {
  out += L'<';
  out += std::to_wstring(text.size());
  out += L'>';
  out += text;
}

// Takes "<count>" and then count characters from `text` at `at`.
std::wstring take_counted(const std::wstring& text, size_t& at) {
  using QrnPref::Detail::BadConversion;
  if (at >= text.size() || text[at] != L'<') throw BadConversion();
  const size_t close = text.find(L'>', at + 1);
  if (close == std::wstring::npos || close == at + 1) throw BadConversion();
  size_t count = 0;
  for (size_t i = at + 1; i < close; ++i) {
    const wchar_t c = text[i];
    if (c < L'0' || c > L'9') throw BadConversion();
    // A count longer than any text cannot be honest; stop before it wraps.
    if (count > text.size()) throw BadConversion();
    count = count * 10 + size_t(c - L'0');
  }
  const size_t start = close + 1;
  if (count > text.size() - start) throw BadConversion();
  at = start + count;
  return text.substr(start, count);
}

}  // namespace location_records_detail

std::wstring LocationRecordToText(const LocationRecord& record) {
  std::wstring out;
  for (const auto& [key, value] : record) {
    location_records_detail::append_counted(out, key.ToWString());
    location_records_detail::append_counted(out, value.ToWString());
  }
  return out;
}

LocationRecord LocationRecordFromText(const std::wstring& text) {
  LocationRecord record;
  size_t at = 0;
  while (at < text.size()) {
    const std::wstring key = location_records_detail::take_counted(text, at);
    const std::wstring value = location_records_detail::take_counted(text, at);
    record[TVXStringUTF8(key)] = TVXStringUTF8(value);
  }
  return record;
}

}  // namespace bw::fileio
