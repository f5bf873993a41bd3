#include "app/shell/FunctionKeys.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/menus/CommandTable.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/workspace/ContentsManager.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXMemMgr.h"
#include "platform/toolbox/tablet.h"

namespace {

constexpr int16_t kCommandString = 2;
constexpr int16_t kShiftedCommandString = 3;

FunctionKeyTable& function_key_table() {
  static FunctionKeyTable t{};
  return t;
}

bool valid_key(int16_t n, int16_t s) {
  return n >= 1 && n <= kFunctionKeyCount && s >= 0 && s < 4;
}

// The records have no multi-byte fields: what is in memory is what is
// stored.
bool write_function_key_record(TVXResourceMap* map, int16_t id, const FunctionKeyRecord& record) {
  return put_resource_bytes(map, kFunctionKeyType, id, TVXString255(), record.data(),
                            uint32_t(kFunctionKeyRecordSize));
}

}  // namespace

const FunctionKeyTable& function_keys() {
  return function_key_table();
}

std::string function_key_string(int16_t n, int16_t s) {
  if (!valid_key(n, s)) return {};
  const uint8_t* p =
      function_key_table()[size_t(n - 1)].data() + kFunctionKeyStringSize * size_t(s);
  return std::string(reinterpret_cast<const char*>(p + 1),
                     std::min<size_t>(p[0], kFunctionKeyStringSize - 1));
}

void set_function_key_string(FunctionKeyTable& t, int16_t n, int16_t s, const std::string& text) {
  if (!valid_key(n, s)) return;
  uint8_t* p = t[size_t(n - 1)].data() + kFunctionKeyStringSize * size_t(s);
  std::memset(p, 0, kFunctionKeyStringSize);
  const size_t length = std::min(text.size(), kFunctionKeyStringSize - 1);
  p[0] = uint8_t(length);
  std::memcpy(p + 1, text.data(), length);
}

bool save_function_keys_to(ResFileRefNum file, const FunctionKeyTable& t) {
  function_key_table() = t;
  TVXResourceMap* map = ResourceMapOf(file);
  if (map == nullptr) return false;
  bool ok = true;
  for (int16_t n = 1; n <= kFunctionKeyCount; ++n)
    ok &= write_function_key_record(map, n, t[size_t(n - 1)]);
  ok &= map->Update() == kVXNoErr;
  return ok;
}

void load_function_keys_from(ResFileRefNum file) {
  TVXResourceMap* map = ResourceMapOf(file);
  if (map == nullptr) return;
  for (int16_t n = 1; n <= kFunctionKeyCount; ++n) {
    TVXResource* r = nullptr;
    if (map->Get(kFunctionKeyType, n, &r, true) != kVXNoErr || r == nullptr) continue;
    if (r->Size() >= kFunctionKeyRecordSize && r->Data() != nullptr)
      std::memcpy(function_key_table()[size_t(n - 1)].data(), r->Data(), kFunctionKeyRecordSize);
    r->Release();
  }
}

void load_function_keys() {
  load_function_keys_from(GetContentsManager().GetPrimaryResourceFile().GetRefNum());
}

void clear_function_keys() {
  function_key_table() = FunctionKeyTable{};
}

void export_function_keys(uint8_t out[(kFunctionKeyCount + 1) * kFunctionKeyRecordSize]) {
  for (size_t n = 0; n < size_t(kFunctionKeyCount); ++n)
    std::memcpy(out + n * kFunctionKeyRecordSize, function_key_table()[n].data(),
                kFunctionKeyRecordSize);
  out[size_t(kFunctionKeyCount) * kFunctionKeyRecordSize] = 1;
}

bool run_function_key(int16_t n, bool shifted) {
  namespace m = Quarn::Brushwerk::Menus;
  const std::string name = function_key_string(n, shifted ? kShiftedCommandString : kCommandString);
  if (name.empty() || m::find_command_record(name) == nullptr || !m::IsCommandKeyEnabled(name))
    return false;
  return m::execute_command_by_name(name, nullptr, 0, 0);
}

namespace {

constexpr uint8_t kFunctionKeyCharacter = 0x10;
// The key codes of F1 to F12, in order.
constexpr uint8_t kFunctionKeyCodes[kFunctionKeyCount] = {0x7A, 0x78, 0x63, 0x76, 0x60, 0x61,
                                                          0x62, 0x64, 0x65, 0x6D, 0x67, 0x6F};

}  // namespace

int16_t function_key_number(uint32_t message) {
  if ((message & 0xFF) != kFunctionKeyCharacter) return 0;
  const auto code = uint8_t((message >> 8) & 0xFF);
  for (int16_t n = 0; n < kFunctionKeyCount; ++n)
    if (kFunctionKeyCodes[n] == code) return int16_t(n + 1);
  return 0;
}

bool run_function_key_event(const bw::platform::EventRecord& event) {
  if (event.what != bw::platform::kKeyDownEvent) return false;
  const int16_t n = function_key_number(uint32_t(event.message));
  return n != 0 && run_function_key(n, (event.modifiers & bw::platform::kModifierShift) != 0);
}

void reset_function_keys_for_tests() {
  clear_function_keys();
}
