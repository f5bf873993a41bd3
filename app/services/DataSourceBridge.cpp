#include "app/services/DataSourceBridge.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "app/services/DataSourceIds.h"
#include "app/services/PaletteDrawDeferral.h"
#include "app/services/ServiceSeams.h"
#include "platform/os/text.h"

uint8_t palette_command_refresh_suspended = 0;

namespace {

struct ListenerSlots {
  int16_t capacity = 0;
  std::unique_ptr<palette_obj_ref*[]> slots;
};

struct BridgeState {
  ListenerSlots table[kDataSourceTableSize];
  std::set<int16_t> muted;
  int32_t deferred = 0;
  InfoRect info;
  QDPoint info_position{0, 0};
  std::vector<palette_obj_ref*> palettes;
};

BridgeState& bridge() {
  static BridgeState s;
  return s;
}

// The older palettes' objects that show a source's text: the kind the
// first palettes called text (8) and the text object itself (11).
bool takes_source_text(int16_t kind) {
  return kind == kPaletteObjectText || kind == kPaletteObjectTextLine;
}

bool valid_id(int32_t id) {
  return id >= 0 && id < kDataSourceTableSize;
}

// Calls `visit` for each listener of the id in slot order. The capacity is
// read once; the array is read again for every slot, because a listener may
// register for the same id and grow (replace) it while it is being called.
template <typename Visit>
void for_each_listener(int32_t id, Visit visit) {
  if (!valid_id(id)) return;
  ListenerSlots& entry = bridge().table[id];
  const int16_t capacity = entry.capacity;
  for (int16_t i = 0; i < capacity && i < entry.capacity; ++i) {
    palette_obj_ref* object = entry.slots[i];
    if (object != nullptr) visit(object);
  }
}

palette_obj_ref* first_of_kind(int32_t id, int16_t kind) {
  palette_obj_ref* found = nullptr;
  for_each_listener(id, [&](palette_obj_ref* object) {
    if (found == nullptr && object->ObjectKind() == kind) found = object;
  });
  return found;
}

void enable_ids(std::initializer_list<int16_t> ids, bool enable, bool now) {
  for (int16_t id : ids) enable_data_source(enable, id, now);
}

}  // namespace

// ---- Registration ----

void init_data_source_listeners() {
  for (ListenerSlots& entry : bridge().table) {
    entry.capacity = 0;
    entry.slots.reset();
  }
}

void shutdown_data_source_listeners() {}

void register_data_source_listener(bool add, int16_t id, palette_obj_ref* object) {
  if (id == -1) return;
  if (add)
    add_listener_slot(id, object);
  else
    remove_listener_slot(id, object);
}

void register_listener_by_name(bool add, const unsigned char* name, palette_obj_ref* object) {
  if (name == nullptr) return;
  char text[256];
  std::memcpy(text, name + 1, name[0]);
  text[name[0]] = 0;
  register_data_source_listener(add, ds_name_to_id(text), object);
}

bool add_listener_slot(int16_t id, palette_obj_ref* object) {
  if (!valid_id(id)) return false;
  ListenerSlots& entry = bridge().table[id];
  if (entry.capacity == 0) {
    entry.slots.reset(new (std::nothrow) palette_obj_ref*[1]());
    if (entry.slots == nullptr) return false;
    entry.capacity = 1;
    entry.slots[0] = object;
    return true;
  }
  for (int16_t i = 0; i < entry.capacity; ++i) {
    if (entry.slots[i] == nullptr) {
      entry.slots[i] = object;
      return true;
    }
  }
  // Full: double. An array that cannot grow (no memory, or a count past
  // the 16-bit capacity) keeps what it holds and the object is not stored.
  const int32_t grown = int32_t(entry.capacity) * 2;
  if (grown > INT16_MAX) return false;
  std::unique_ptr<palette_obj_ref*[]> slots(new (std::nothrow) palette_obj_ref*[grown]());
  if (slots == nullptr) return false;
  for (int16_t i = 0; i < entry.capacity; ++i) slots[i] = entry.slots[i];
  slots[entry.capacity] = object;
  entry.slots = std::move(slots);
  entry.capacity = int16_t(grown);
  return true;
}

void remove_listener_slot(int16_t id, palette_obj_ref* object) {
  if (!valid_id(id)) return;
  ListenerSlots& entry = bridge().table[id];
  for (int16_t i = 0; i < entry.capacity; ++i) {
    if (entry.slots[i] == object) {
      entry.slots[i] = nullptr;
      return;
    }
  }
}

int16_t data_source_listener_capacity(int16_t id) {
  return valid_id(id) ? bridge().table[id].capacity : 0;
}

// ---- Publishing ----

namespace {

bool at_once(bool now) {
  return now && bridge().deferred == 0;
}

}  // namespace

PaletteDrawsDeferred::PaletteDrawsDeferred() {
  ++bridge().deferred;
}

PaletteDrawsDeferred::~PaletteDrawsDeferred() {
  --bridge().deferred;
}

bool palette_draws_deferred() {
  return bridge().deferred != 0;
}

void set_data_source_value(int32_t id, int16_t value, bool now) {
  if (!bridge().muted.empty() && id >= INT16_MIN && id <= INT16_MAX &&
      bridge().muted.count(int16_t(id)) != 0)
    return;
  refresh_custom_palette_commands();
  for_each_listener(id, [&](palette_obj_ref* o) { o->SetShortValue(value, at_once(now)); });
}

void notify_data_source(int32_t id, int32_t value, bool now) {
  refresh_custom_palette_commands();
  for_each_listener(id, [&](palette_obj_ref* o) { o->SetFixedValue(value, at_once(now)); });
}

void notify_data_source_number(int16_t id, int32_t value, bool now) {
  refresh_custom_palette_commands();
  for_each_listener(id, [&](palette_obj_ref* o) { o->SetNumberValue(value, at_once(now)); });
}

void notify_data_source_object(int16_t id, const unsigned char* text, bool now) {
  refresh_custom_palette_commands();
  for_each_listener(id, [&](palette_obj_ref* o) { o->SetStringValue(text, at_once(now)); });
}

void notify_data_source_state(int32_t id, bool state, bool now) {
  if (id != kDataSourceToggleAlignToPath) refresh_custom_palette_commands();
  for_each_listener(id, [&](palette_obj_ref* o) { o->SetBoolValue(state, at_once(now)); });
}

void notify_data_source_flag(int32_t id, bool now) {
  if (id != kDataSourceInfoXY) refresh_custom_palette_commands();
  for_each_listener(id, [&](palette_obj_ref* o) { o->Refresh(at_once(now)); });
}

void enable_data_source(bool enable, int32_t id, bool now) {
  for_each_listener(id, [&](palette_obj_ref* o) { o->SetEnabled(enable, at_once(now)); });
}

void enable_palette_object(bool enable, palette_obj_ref* object, bool now) {
  if (object != nullptr) object->SetEnabled(enable, at_once(now));
}

void show_data_source_objects(bool show, int16_t id, bool now) {
  for_each_listener(id, [&](palette_obj_ref* o) {
    const int16_t left = o->LeftEdge();
    if (!show && left < kHiddenObjectOffset) {
      // Invalidate the visible place first, then draw (or invalidate) the
      // place far to the right, where nothing shows.
      o->Refresh(false);
      o->Offset(kHiddenObjectOffset, 0);
      o->Refresh(at_once(now));
    } else if (show && left > kHiddenObjectOffset) {
      o->Offset(-kHiddenObjectOffset, 0);
      o->Refresh(at_once(now));
    }
  });
}

void set_data_source_text(int16_t id, const unsigned char* text) {
  for_each_listener(id, [&](palette_obj_ref* o) {
    if (takes_source_text(o->ObjectKind())) o->SetObjectText(text);
  });
}

void set_data_source_strings(int16_t id, const unsigned char* text) {
  for_each_listener(id, [&](palette_obj_ref* o) {
    if (takes_source_text(o->ObjectKind())) o->StoreObjectText(text);
  });
}

void publish_data_source_text(int32_t id, const std::string& text) {
  if (id < 0 || id > INT16_MAX) return;
  // The palettes show texts in the system encoding, length-prefixed.
  bw::platform::PlatformString unicode;
  std::string bytes;
  if (!bw::platform::UTF8ToUnicode(text.data(), text.size(), unicode) ||
      !bw::platform::UnicodeToSystem(unicode, bytes))
    return;
  unsigned char pascal[256];
  pascal[0] = uint8_t(std::min<size_t>(bytes.size(), 255));
  std::memcpy(pascal + 1, bytes.data(), pascal[0]);
  set_data_source_text(int16_t(id), pascal);
}

void mute_data_source_value(int16_t id) {
  bridge().muted.insert(id);
}

void unmute_data_source_value(int16_t id) {
  bridge().muted.erase(id);
}

// ---- Finding listeners ----

palette_obj_ref* find_bound_popup_control(int16_t id) {
  return first_of_kind(id, kPaletteObjectPopup);
}
palette_obj_ref* find_bound_text_object(int16_t id) {
  palette_obj_ref* found = first_of_kind(id, kPaletteObjectText);
  return found != nullptr ? found : first_of_kind(id, kPaletteObjectTextLine);
}
palette_obj_ref* find_bound_object_kind20(int16_t id) {
  return first_of_kind(id, kPaletteObjectListBuddy);
}
palette_obj_ref* find_bound_object_kind23(int16_t id) {
  return first_of_kind(id, kPaletteObjectKind23);
}

palette_obj_ref* next_data_source_listener(palette_obj_ref* after, int16_t id) {
  if (!valid_id(id)) return nullptr;
  const ListenerSlots& entry = bridge().table[id];
  int16_t i = 0;
  if (after != nullptr) {
    while (i < entry.capacity && entry.slots[i] != after) ++i;
    if (i == entry.capacity) return nullptr;
    ++i;
  }
  for (; i < entry.capacity; ++i)
    if (entry.slots[i] != nullptr) return entry.slots[i];
  return nullptr;
}

// ---- Palette registry helpers ----

void set_legacy_palette_roots(std::vector<palette_obj_ref*> roots) {
  bridge().palettes = std::move(roots);
}

int32_t legacy_palette_count() {
  return int32_t(bridge().palettes.size());
}

palette_obj_ref* legacy_palette_root(int32_t index) {
  const std::vector<palette_obj_ref*>& p = bridge().palettes;
  return index >= 0 && size_t(index) < p.size() ? p[size_t(index)] : nullptr;
}

bool palette_on_first_page(palette_obj_ref* object) {
  return object != nullptr && object->PageNumber() == 0;
}

void refresh_custom_palette_commands() {
  if (palette_command_refresh_suspended != 0) return;
  auto enabled = services_menu_services().is_command_key_enabled;
  if (enabled == nullptr) return;
  const int32_t count = legacy_palette_count();
  for (int32_t i = kFirstCustomPaletteIndex; i < count; ++i) {
    palette_obj_ref* root = legacy_palette_root(i);
    if (root == nullptr || !palette_on_first_page(root)) continue;
    if (root->PaletteCollapsed()) continue;
    for (palette_obj_ref* child = root->NextChild(nullptr); child != nullptr;
         child = root->NextChild(child)) {
      if (child->ObjectKind() != kPaletteObjectCommandButton) continue;
      const unsigned char* key = child->CommandKey();
      child->SetEnabled(key != nullptr && enabled(key), false);
    }
  }
}

// ---- Radio groups ----

namespace {

palette_obj_ref* next_in_palette(palette_obj_ref* member, palette_obj_ref* after) {
  return member->NextInPalette(after);
}

// The first object of the palette holding `member` that `match` accepts.
template <typename Match>
palette_obj_ref* find_in_palette(palette_obj_ref* member, Match match) {
  for (palette_obj_ref* o = next_in_palette(member, nullptr); o != nullptr;
       o = next_in_palette(member, o))
    if (match(o)) return o;
  return nullptr;
}

palette_obj_ref* find_in_children(palette_obj_ref* parent, palette_obj_ref* wanted) {
  for (palette_obj_ref* c = parent->NextChild(nullptr); c != nullptr; c = parent->NextChild(c))
    if (c == wanted) return c;
  return nullptr;
}

// The icon radio button of item `item` for a group whose buttons are found
// by their item number inside embedded palettes (flag bit 13).
palette_obj_ref* find_embedded_icon_button(palette_obj_ref* previous, int16_t item) {
  if ((previous->PaletteFlags() & kPaletteFlagEmbeds) == 0)
    return find_in_palette(previous, [&](palette_obj_ref* o) {
      return o->ObjectKind() == kPaletteObjectIconRadio && o->ItemId() == item;
    });
  palette_obj_ref* embedded = find_in_palette(previous, [&](palette_obj_ref* o) {
    return o->ObjectKind() == kPaletteObjectEmbedded && find_in_children(o, previous) != nullptr;
  });
  if (embedded == nullptr) return nullptr;
  for (palette_obj_ref* c = embedded->NextChild(nullptr); c != nullptr; c = embedded->NextChild(c))
    if (c->ObjectKind() == kPaletteObjectIconRadio && c->ItemId() == item) return c;
  return nullptr;
}

}  // namespace

void palette_obj_select_item(radio_group* group, int16_t item, bool now) {
  if (group == nullptr || item == group->current_item) return;
  palette_obj_ref* previous = group->selected;
  if (previous == nullptr) return;
  palette_obj_ref* found = nullptr;
  if ((group->flags & kRadioGroupButtons) != 0) {
    if (next_in_palette(previous, nullptr) == nullptr) return;  // in no palette
    previous->SetSelected(false);
    previous->Refresh(now);
    const int32_t id = int32_t(group->first_item_id) + item;
    found = find_in_palette(previous, [&](palette_obj_ref* o) {
      return o->ObjectKind() == kPaletteObjectRadio && o->ItemId() == id;
    });
  } else {
    previous->SetSelected(false);
    previous->Refresh(now);
    if ((group->flags & kRadioGroupEmbedded) == 0) {
      const int32_t id = int32_t(group->first_item_id) + item;
      const bool icons_only = (previous->PaletteFlags() & kPaletteFlagEmbeds) != 0;
      found = find_in_palette(previous, [&](palette_obj_ref* o) {
        const int16_t kind = o->ObjectKind();
        return o->ItemId() == id &&
               (kind == kPaletteObjectIconRadio || (!icons_only && kind == kPaletteObjectKind30));
      });
    } else {
      found = find_embedded_icon_button(previous, item);
    }
  }
  // No button for the item: the group keeps its old item, drawn unselected.
  if (found == nullptr) return;
  found->SetSelected(true);
  found->Refresh(now);
  group->selected = found;
  if ((group->flags & kRadioGroupButtons) == 0) {
    radio_group* second = found->SecondRadioGroup();
    if (second != nullptr && second->selected != found) {
      second->selected = found;
      second->current_item = found->ItemId();
    }
  }
  group->current_item = item;
}

void set_radio_group_enabled(bool enable, radio_group* group, bool now) {
  if (group == nullptr || group->selected == nullptr) return;
  const int16_t kind =
      (group->flags & kRadioGroupButtons) != 0 ? kPaletteObjectRadio : kPaletteObjectIconRadio;
  palette_obj_ref* member = group->selected;
  for (palette_obj_ref* o = next_in_palette(member, nullptr); o != nullptr;
       o = next_in_palette(member, o)) {
    if (o->ObjectKind() != kind || o->RadioGroup() != group) continue;
    if (o->IsDisabled() == !enable) continue;
    o->SetDisabled(!enable);
    o->Refresh(now);
  }
}

// ---- Info read-outs ----

// The ids 357-360 ("Info XY", "Info WH", "Info TL", "Info BR").
void publish_info_rectangle(InfoRect rect, bool now) {
  bridge().info = rect;
  for (int16_t id = kDataSourceInfoXY; id <= kDataSourceInfoXY + 3; ++id)
    notify_data_source_flag(id, now);
}

// ---- Control groups ----

void enable_rake_controls(bool enable, bool now) {
  enable_ids({280, 281, 282, 283, 284}, enable, now);
}

void enable_watercolor_controls(bool enable, bool now) {
  enable_ids({90, 76, 45, 46, 28, 20, 51, 346, 347, 27, 25, 26}, enable, now);
}

void enable_bristle_controls(bool enable, bool now) {
  enable_ids({5, 6, 8, 9}, enable, now);
}

void enable_layer_controls(bool enable, bool now) {
  enable_ids({3, 183, 185, 186, 193, 197, 195, 189, 279, 274}, enable, now);
}

InfoRect info_rectangle() {
  return bridge().info;
}

void set_info_cursor_position(QDPoint position) {
  bridge().info_position = position;
  // The pane draws the stored position: it is told to redraw, not given a
  // value (which it would ignore).
  notify_data_source_flag(kDataSourceInfoXY, false);
}

QDPoint info_cursor_position() {
  return bridge().info_position;
}

void reset_data_source_bridge_for_tests() {
  init_data_source_listeners();
  bridge().muted.clear();
  bridge().deferred = 0;
  bridge().info = InfoRect{};
  bridge().info_position = QDPoint{0, 0};
  bridge().palettes.clear();
  palette_command_refresh_suspended = 0;
}
