#include "app/tools/GridPresets.h"

#include <cstring>
#include <map>
#include <new>

#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/tools/StrokeLibrary.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"

namespace Quarn::Brushwerk::Tools {

namespace {

std::map<int16_t, PresetMenu>& Menus() {
  static std::map<int16_t, PresetMenu> menus;
  return menus;
}

struct PresetTypeState {
  CReverseLookup lookup;
  int16_t header = 0;
};
std::map<uint32_t, PresetTypeState>& Types() {
  static std::map<uint32_t, PresetTypeState> types;
  return types;
}

// The text a stored name shows: a factory preset's reference resolves to
// its localised text, recorded so that the text leads back to the name.
std::string DisplayName(uint32_t type, const std::string& stored) {
  std::string shown;
  CStringSubstitution* subst = GetStringSubstitution();
  if (subst != nullptr && subst->ResolveAndRemember(stored, shown, preset_name_lookup(type)))
    return shown;
  return stored;
}

std::string StoredName(uint32_t type, const std::string& shown) {
  return preset_name_lookup(type).Lookup(shown);
}

TVXResource* FindPreset(TVXResourceMap* map, uint32_t type, const std::string& name, bool load) {
  TVXResource* r = nullptr;
  if (map->GetByName(type, stored_resource_name(name), &r, load) != kVXNoErr) return nullptr;
  return r;
}

// The block goes to disk in stored order; false when it could not be added
// and written.
bool AddPreset(TVXResourceMap* map, uint32_t type, std::vector<uint8_t> data,
               const std::string& name) {
  const int16_t id = map->UniqueId(type);
  RunResourceFlipper(type, id, data.data(), static_cast<uint32_t>(data.size()), true);
  return put_resource_bytes(map, type, id, stored_resource_name(name), data.data(),
                            static_cast<uint32_t>(data.size())) &&
         map->Update() == kVXNoErr;
}

void Publish(int16_t popup_id, int16_t value) {
  set_data_source_value(popup_id, value, false);
}

}  // namespace

const PresetMenu& preset_menu(int16_t popup_id) {
  return Menus()[popup_id];
}

void rebuild_preset_menu(int16_t popup_id, uint32_t type, const std::string* select) {
  PresetMenu& menu = Menus()[popup_id];
  menu.type = type;
  menu.items.clear();
  menu.selection = -1;
  const int16_t header = Types()[type].header;
  if (header == 1 || header == 2)
    menu.items.push_back(localized_system_string(kPresetHeaderTable, int16_t(header + 3)));
  if (TVXResourceMap* map = stroke_settings_map()) {
    const int32_t n = map->CountOf(type);
    for (int32_t i = 1; i <= n; ++i) {
      TVXResource* r = nullptr;
      if (map->GetByIndex(type, i, &r, false) != kVXNoErr || r == nullptr) continue;
      const std::string stored = TVXStringUTF8(r->Name()).UTF8CString();
      menu.items.push_back(DisplayName(type, stored));
      r->Release();
      // A save names the preset by its stored name, the user by its text.
      if (select != nullptr && menu.selection < 0 &&
          (menu.items.back() == *select || stored == *select))
        menu.selection = static_cast<int16_t>(menu.items.size() - 1);
    }
  }
  if (palette_obj_ref* control = find_bound_popup_control(popup_id))
    control->SetMenuItems(menu.items);
  Publish(popup_id, menu.selection < 0 ? 0 : menu.selection);
}

CReverseLookup& preset_name_lookup(uint32_t type) {
  return Types()[type].lookup;
}

void set_preset_menu_header(uint32_t type, int16_t kind) {
  Types()[type].header = kind;
}

void choose_preset_item(int16_t popup_id, int16_t index) {
  PresetMenu& menu = Menus()[popup_id];
  menu.selection = index >= 0 && size_t(index) < menu.items.size() ? index : -1;
  Publish(popup_id, index);
}

int16_t selected_preset_index(int16_t popup_id) {
  const auto it = Menus().find(popup_id);
  return it == Menus().end() ? -1 : it->second.selection;
}

void clear_preset_choice(int16_t popup_id) {
  Menus()[popup_id].selection = -1;
  Publish(popup_id, -1);
}

bool save_named_preset(int16_t popup_id, uint32_t type, size_t size, PresetFill fill,
                       std::string* out_name) {
  TVXResourceMap* map = stroke_settings_map();
  if (map == nullptr || fill == nullptr || size == 0) return false;
  std::string name = localized_system_string(kPresetNameTable, kPresetNameEntry);
  if (!ask_preset_name(kPresetNameDialog, &name)) return false;
  // The shown text of a factory preset addresses that preset's stored name.
  preset_name_lookup(type).LookupInPlace(&name);
  TVXResource* old = FindPreset(map, type, name, false);
  if (old != nullptr && run_caution_alert(kAlertReplacePreset) == 2) {
    old->Release();
    return false;
  }
  std::vector<uint8_t> data(size, 0);
  fill(data.data(), size);
  // The old preset goes only once the new one is written: a failed write
  // keeps it.
  if (!AddPreset(map, type, std::move(data), name)) {
    if (old != nullptr) old->Release();
    return false;
  }
  if (old != nullptr) {
    map->Remove(old);
    old->Release();
    map->Update();
  }
  rebuild_preset_menu(popup_id, type, &name);
  if (out_name != nullptr) *out_name = name;
  return true;
}

bool delete_named_preset(int16_t popup_id, uint32_t type) {
  TVXResourceMap* map = stroke_settings_map();
  const auto it = Menus().find(popup_id);
  if (map == nullptr || it == Menus().end()) return false;
  const PresetMenu& menu = it->second;
  if (menu.selection < 0 || size_t(menu.selection) >= menu.items.size()) return false;
  TVXResource* r =
      FindPreset(map, type, StoredName(type, menu.items[size_t(menu.selection)]), false);
  if (r == nullptr) return false;
  const bool removed = map->Remove(r) == kVXNoErr && map->Update() == kVXNoErr;
  r->Release();
  if (removed) rebuild_preset_menu(popup_id, type, nullptr);
  return removed;
}

bool load_named_preset(uint32_t type, const std::string& name, size_t size, PresetApply apply) {
  TVXResourceMap* map = stroke_settings_map();
  if (map == nullptr || apply == nullptr) return false;
  TVXResource* r = FindPreset(map, type, StoredName(type, name), true);
  if (r == nullptr) return false;
  const auto* stored = static_cast<const uint8_t*>(r->Data());
  std::vector<uint8_t> data(stored, stored + (stored != nullptr ? r->Size() : 0));
  const int16_t id = r->Id();
  r->Release();
  // A preset of another size is not this record's: the record is left alone.
  if (data.size() != size) return false;
  RunResourceFlipper(type, id, data.data(), static_cast<uint32_t>(data.size()), false);
  apply(data.data(), data.size());
  return true;
}

void reset_grid_presets_for_tests() {
  Menus().clear();
  Types().clear();
}

}  // namespace Quarn::Brushwerk::Tools
