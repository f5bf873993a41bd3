#include "app/materials/LibraryFileHelpers.h"

#include <algorithm>

#include "app/services/StringTables.h"
#include "platform/os/text.h"

bool library_names_equal(const std::string& a, const std::string& b) {
  bw::platform::PlatformString ua, ub;
  if (!bw::platform::UTF8ToUnicode(a.data(), a.size(), ua) ||
      !bw::platform::UTF8ToUnicode(b.data(), b.size(), ub))
    return a == b;
  return bw::platform::CanonicallyEqualIgnoringCase(ua, ub);
}

std::vector<uint8_t> padded_library_name(const std::string& name) {
  const std::string cut = name.substr(0, 255);
  const size_t length = 1 + cut.size();
  std::vector<uint8_t> out(length + (length & 1), 0);
  out[0] = uint8_t(cut.size());
  std::copy(cut.begin(), cut.end(), out.begin() + 1);
  return out;
}

bool read_padded_library_name(const uint8_t* bytes, size_t size, size_t* at, std::string* out) {
  if (bytes == nullptr || *at >= size || *at + 1 + bytes[*at] > size) return false;
  out->assign(reinterpret_cast<const char*>(bytes + *at + 1), bytes[*at]);
  const size_t length = 1 + size_t(bytes[*at]);
  *at += length + (length & 1);
  return true;
}

std::string library_table_string(int16_t table, int16_t index) {
  TVXStringUTF8 text;
  if (!localized_string(table, index, &text)) return {};
  return text.UTF8CString();
}
