#include "app/menus/ShortcutSets.h"

#include <cstring>

#include "app/menus/MenuModel.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"

namespace Quarn::Brushwerk::Menus {
namespace {

constexpr int16_t kFirstSetId = 1;
constexpr int16_t kSetNameTable = 298;
constexpr int16_t kFactorySetNameIndex = 42;

// The resource in host byte order (its flipper has run); false when the
// file holds none.
bool read_resource_bytes(int16_t file, uint32_t type, int16_t id, std::vector<uint8_t>* out) {
  if (file < 0) return false;
  const ResFileRefNum before = CurResFile();
  UseResFile(file);
  bw::platform::Handle h = CurResFile() == file ? Get1Resource(type, id) : nullptr;
  UseResFile(before);
  if (h == nullptr) return false;
  const auto size = size_t(bw::platform::GetHandleSize(h));
  out->assign(size, 0);
  if (size > 0) std::memcpy(out->data(), *h, size);
  ReleaseResource(h);
  return true;
}

bool resource_exists(int16_t file, uint32_t type, int16_t id) {
  std::vector<uint8_t> bytes;
  return read_resource_bytes(file, type, id, &bytes);
}

std::string resource_name(int16_t file, uint32_t type, int16_t id) {
  std::string name;
  char unused = 0;
  read_resource_by_id(file, 0, &unused, type, id, &name);
  return name;
}

void load_entries(const std::vector<uint8_t>& bytes) {
  MenuModel& model = GetMenuModel();
  if (model.current_table == nullptr) return;
  model.current_table->clear();
  for (size_t at = 0; at + kShortcutEntrySize <= bytes.size(); at += kShortcutEntrySize) {
    // The key field is 64 bytes with its NUL: a key without one is cut to
    // the 63 bytes a save keeps, so what is loaded is saved as it was.
    const auto* key = reinterpret_cast<const char*>(bytes.data() + at);
    const std::string text(key, strnlen(key, kShortcutKeyBytes));
    uint32_t code = 0;
    std::memcpy(&code, bytes.data() + at + 64, sizeof code);
    register_shortcut(code, text.c_str());
  }
}

// Writes a block of host-order entries; the type's flipper (for 'SCKT')
// puts the codes in disk order.
bool write_entries(int16_t file, uint32_t type, int16_t* id, const std::string& name,
                   std::vector<uint8_t> block) {
  if (block.empty()) return false;
  RunResourceFlipper(type, *id, block.data(), uint32_t(block.size()), true);
  return write_resource_bytes(file, uint32_t(block.size()), block.data(), type, id, name, true);
}

}  // namespace

std::vector<uint8_t> build_shortcut_set_block() {
  std::vector<uint8_t> block;
  const ShortcutTable* table = GetMenuModel().current_table;
  if (table == nullptr) return block;
  block.assign(table->size() * kShortcutEntrySize, 0);
  size_t at = 0;
  for (const auto& [code, key] : *table) {
    std::memcpy(block.data() + at, key.data(), std::min(key.size(), kShortcutKeyBytes));
    std::memcpy(block.data() + at + 64, &code, sizeof code);
    at += kShortcutEntrySize;
  }
  return block;
}

bool load_shortcut_set(int16_t file, int16_t id) {
  std::vector<uint8_t> bytes;
  if (!read_resource_bytes(file, kShortcutSetType, id, &bytes)) return false;
  load_entries(bytes);
  return true;
}

bool load_current_shortcut_set(int16_t file) {
  std::vector<uint8_t> bytes;
  if (!read_resource_bytes(file, kCurrentShortcutSetType, 1, &bytes) || bytes.size() < 2)
    return false;
  int16_t id = 0;
  std::memcpy(&id, bytes.data(), sizeof id);
  return load_shortcut_set(file, id);
}

bool load_factory_shortcuts(int16_t file) {
  std::vector<uint8_t> bytes;
  if (!read_resource_bytes(file, kFactoryShortcutsType, 1, &bytes)) return false;
  load_entries(bytes);
  return true;
}

bool save_shortcut_set(int16_t file, int16_t id) {
  std::vector<uint8_t> block = build_shortcut_set_block();
  if (block.empty()) return false;
  return write_entries(file, kShortcutSetType, &id, resource_name(file, kShortcutSetType, id),
                       std::move(block));
}

bool save_current_shortcut_set_id(int16_t file, int16_t id) {
  int16_t word = id;
  RunResourceFlipper(kCurrentShortcutSetType, 1, &word, sizeof word, true);
  int16_t resource_id = 1;
  return write_resource_bytes(file, sizeof word, &word, kCurrentShortcutSetType, &resource_id,
                              "Current Set", true);
}

bool save_factory_shortcuts(int16_t file) {
  std::vector<uint8_t> block = build_shortcut_set_block();
  if (block.empty()) return false;
  int16_t factory_id = 1;
  // 'SCKD' has no flipper: its codes stay in host order.
  if (!write_entries(file, kFactoryShortcutsType, &factory_id, "Factory", block)) return false;
  if (resource_exists(file, kShortcutSetType, kFirstSetId)) return true;
  std::string name = localized_system_string(kSetNameTable, kFactorySetNameIndex);
  int16_t first = kFirstSetId;
  return write_entries(file, kShortcutSetType, &first, name, std::move(block));
}

void remove_all_shortcut_sets(int16_t file) {
  remove_resources_of_type(file, kShortcutSetType);
}

int16_t import_shortcut_set(int16_t file, const std::string& path, const std::string& name) {
  if (path.empty() || name.empty()) return -1;
  if (!import_shortcut_text(path)) return -1;
  int16_t id = -1;
  if (!write_entries(file, kShortcutSetType, &id, name, build_shortcut_set_block())) return -1;
  return id;
}

}  // namespace Quarn::Brushwerk::Menus
