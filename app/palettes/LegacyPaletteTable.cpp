#include "app/palettes/LegacyPaletteTable.h"

#include <algorithm>

#include "app/palettes/CompiledPalette.h"
#include "app/palettes/CustomPalettes.h"
#include "app/palettes/PaletteSections.h"

namespace pf = bw::platform;

namespace {

struct PaletteTable {
  std::vector<std::unique_ptr<legacy_palette>> by_id;
  std::vector<legacy_palette*> in_order;
};

// Never destroyed at exit: the records' objects give back toolbox
// controls and listener slots, whose tables may be gone by then. Quitting
// disposes of the palettes first where it wants them gone.
PaletteTable& table() {
  static PaletteTable* t = new PaletteTable;
  return *t;
}

}  // namespace

legacy_palette* add_legacy_palette(std::unique_ptr<legacy_palette> palette) {
  if (palette == nullptr || palette->id <= 0) return nullptr;
  const int16_t id = palette->id;
  if (get_palette_record(id) != nullptr) return nullptr;
  set_palette_record(id, std::move(palette));
  return get_palette_record(id);
}

std::unique_ptr<legacy_palette> set_palette_record(int16_t id,
                                                   std::unique_ptr<legacy_palette> record) {
  if (id <= 0) return record;
  PaletteTable& t = table();
  const auto index = static_cast<size_t>(id);
  if (index >= t.by_id.size()) t.by_id.resize(index + 1);
  std::unique_ptr<legacy_palette> previous = std::move(t.by_id[index]);
  if (previous != nullptr)
    t.in_order.erase(std::remove(t.in_order.begin(), t.in_order.end(), previous.get()),
                     t.in_order.end());
  if (record != nullptr) {
    record->id = id;
    t.in_order.push_back(record.get());
  }
  t.by_id[index] = std::move(record);
  return previous;
}

void remove_legacy_palette(int16_t id) {
  PaletteTable& t = table();
  if (id <= 0 || static_cast<size_t>(id) >= t.by_id.size() || t.by_id[size_t(id)] == nullptr)
    return;
  legacy_palette* record = t.by_id[size_t(id)].get();
  palette_record_disposing(record);
  if (pf::WindowRef own = palette_is_hosted(record) ? record->home_window : record->window)
    pf::DisposeWindow(own);
  t.in_order.erase(std::remove(t.in_order.begin(), t.in_order.end(), record), t.in_order.end());
  t.by_id[size_t(id)].reset();
}

legacy_palette* get_palette_record(int16_t id) {
  const PaletteTable& t = table();
  if (id <= 0 || static_cast<size_t>(id) >= t.by_id.size()) return nullptr;
  return t.by_id[static_cast<size_t>(id)].get();
}

void redraw_palette_objects(legacy_palette* p) {
  if (p == nullptr || p->window == nullptr) return;
  if (p->content != nullptr) {
    compiled_palette& c = *p->content;
    auto& objects = (p->flags & kPaletteHasPanels) != 0 && c.current_state != nullptr
                        ? c.current_state->objects
                        : c.objects;
    for (const auto& o : objects) o->redraw(false);
  }
  bw::platform::InvalWindowRegion(p->window, bw::platform::Region(p->window->bounds));
}

int16_t legacy_palette_table_size() {
  return static_cast<int16_t>(table().by_id.size());
}

const std::vector<legacy_palette*>& legacy_palette_list() {
  return table().in_order;
}

legacy_palette* palette_holding_object(int16_t object_id) {
  if (const score_card_object* card = get_palette_object_by_id(object_id);
      card != nullptr && card->palette() != nullptr)
    return card->palette();
  // A palette read from one record is the root object of its own id.
  if (legacy_palette* own = get_palette_record(object_id); own != nullptr) return own;
  for (legacy_palette* p : table().in_order) {
    if (std::find(p->object_ids.begin(), p->object_ids.end(), object_id) != p->object_ids.end())
      return p;
  }
  return nullptr;
}

void set_palette_record_visible(legacy_palette* palette, bool show, bool update_window_object,
                                bool force) {
  if (palette == nullptr || palette->window == nullptr) return;
  if (!force && pf::IsWindowVisible(palette->window) == show) return;
  pf::ShowHide(palette->window, show);
  palette->visible = show;
  // Objects with a window of their own (the browser's view) follow.
  if (palette->content != nullptr) {
    for (const auto& o : palette->content->objects) o->palette_shown(show);
    if (palette->content->current_state != nullptr)
      for (const auto& o : palette->content->current_state->objects) o->palette_shown(show);
  }
  if (update_window_object) palette_record_shown(palette, show);
}

void update_palette_menu_check(int16_t id) {
  // The custom palettes are items of their own menu, by card.
  if (id >= kCustomPaletteFirstId) update_custom_palette_menu_check(id);
  const legacy_palette* p = get_palette_record(id);
  if (p == nullptr || p->menu == nullptr || p->menu_item == 0 || p->window == nullptr) return;
  pf::CheckMenuItem(p->menu, p->menu_item, pf::IsWindowVisible(p->window));
}

void update_subpalette_menu_checks(legacy_palette* palette) {
  if (palette == nullptr) return;
  update_palette_menu_check(palette->id);
  for (const score_card_object* card : palette_cards(palette))
    if (card->card_id != palette->id) update_palette_menu_check(card->card_id);
}

void update_all_palette_menu_checks() {
  for (const legacy_palette* p : table().in_order) update_palette_menu_check(p->id);
  for (const score_card_object* card : custom_palettes())
    update_custom_palette_menu_check(card->card_id);
}

void dispose_legacy_palettes() {
  PaletteTable& t = table();
  for (legacy_palette* p : t.in_order) {
    palette_record_disposing(p);
    if (pf::WindowRef own = palette_is_hosted(p) ? p->home_window : p->window)
      pf::DisposeWindow(own);
  }
  t.in_order.clear();
  t.by_id.clear();
  clear_legacy_palette_entries();
}
