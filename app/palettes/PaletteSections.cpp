#include "app/palettes/PaletteSections.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/menus/CommandTable.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"

namespace pf = bw::platform;

namespace {

using object_list = std::vector<std::unique_ptr<palette_obj_base>>;

constexpr int32_t kFirstCustomPaletteId = 47;
// The toolbox, the side bar and palette 8.
constexpr int32_t kClassThreeIds[] = {1, 2, 8};
constexpr int32_t kClassTwoIds[] = {9, 30, 31, 32, 33, 34, 37};

std::vector<palette_object*>& section_entries() {
  static std::vector<palette_object*> table;
  return table;
}

}  // namespace

palette_object* set_legacy_palette_entry(uint32_t n, palette_object* section) {
  std::vector<palette_object*>& table = section_entries();
  if (n >= table.size()) table.resize(size_t(n) + 1, nullptr);
  palette_object* previous = table[n];
  table[n] = section;
  return previous;
}

palette_object* legacy_palette_entry(int32_t id) {
  const std::vector<palette_object*>& table = section_entries();
  return id >= 0 && size_t(id) < table.size() ? table[size_t(id)] : nullptr;
}

const std::vector<palette_object*>& legacy_palette_entries() {
  return section_entries();
}

int16_t palette_layout_class(int32_t id) {
  if (id >= kFirstCustomPaletteId) return 1;
  for (int32_t fixed : kClassThreeIds)
    if (id == fixed) return 3;
  for (int32_t fixed : kClassTwoIds)
    if (id == fixed) return 2;
  return 4;
}

bool palette_id_has_layout_class(int32_t id) {
  return palette_layout_class(id) != 4;
}

namespace {

object_list* window_objects(legacy_palette* palette) {
  return palette != nullptr && palette->content != nullptr ? &palette->content->objects : nullptr;
}

object_list::iterator find_in(object_list& list, const palette_obj_base* object) {
  return std::find_if(list.begin(), list.end(),
                      [object](const auto& held) { return held.get() == object; });
}

std::unique_ptr<palette_obj_base> unlink(object_list& list, const palette_obj_base* object) {
  const auto at = find_in(list, object);
  std::unique_ptr<palette_obj_base> held = std::move(*at);
  list.erase(at);
  return held;
}

void invalidate_whole(legacy_palette* palette) {
  if (palette->window != nullptr)
    pf::InvalWindowRegion(palette->window, pf::Region(palette->window->bounds));
}

int32_t stacked_content_height(legacy_palette* palette) {
  int32_t height = 0;
  for (const auto& object : *window_objects(palette)) {
    const auto* card = dynamic_cast<const score_card_object*>(object.get());
    if (card != nullptr && !card->hidden) height += card->stacked_height();
  }
  return height;
}

uint8_t colour_section_state() {
  return general_preferences().u8(gp::kOptions) & (kColoursSwapped | kColoursSwappedToo);
}

void set_colour_section_state(uint8_t bits) {
  GeneralPreferences& prefs = general_preferences();
  const auto others = uint8_t(prefs.u8(gp::kOptions) & ~(kColoursSwapped | kColoursSwappedToo));
  prefs.set_u8(gp::kOptions, uint8_t(others | bits));
}

}  // namespace

score_card_object::score_card_object() {
  kind = kScoreCardKind;
  flags_ = kObjectTakesClicks;
}

void score_card_object::offset(int16_t dh, int16_t dv) {
  palette_obj_base::offset(dh, dv);
  for (const auto& child : children) child->offset(dh, dv);
}

void score_card_object::grow(int16_t dh, int16_t dv) {
  // The card keeps its place; its body takes the palette's change of size.
  for (QDRect* r : {&bounds_, &frame}) {
    r->right = int16_t(r->right + dh);
    r->bottom = int16_t(r->bottom + dv);
  }
  label_rect.right = int16_t(label_rect.right + dh);
  label_rect.bottom = int16_t(label_rect.bottom + dv);
  body_height = int16_t(std::max(0, body_height + dv));
  for (const auto& child : children) child->grow(dh, dv);
}

void score_card_object::size_limits(int16_t* min_width, int16_t* min_height, int16_t* max_width,
                                    int16_t* max_height) const {
  for (const auto& child : children)
    child->size_limits(min_width, min_height, max_width, max_height);
}

void score_card_object::constrain_size(const QDPoint& proposed, QDPoint* result) const {
  *result = proposed;
  for (const auto& child : children) {
    const QDPoint so_far = *result;
    child->constrain_size(so_far, result);
  }
}

int16_t score_card_object::stacked_height() const {
  return int16_t(kSectionTitleHeight + (collapsed ? 0 : body_height));
}

score_card_object* get_palette_object_by_id(int32_t id) {
  return dynamic_cast<score_card_object*>(legacy_palette_entry(id));
}

bool relayout_palette_window(legacy_palette* palette, bool fit) {
  object_list* objects = window_objects(palette);
  if (objects == nullptr) return false;
  bool any = false;
  int16_t top = 0;
  for (const auto& object : *objects) {
    auto* card = dynamic_cast<score_card_object*>(object.get());
    if (card == nullptr) continue;
    any = true;
    if (card->hidden) continue;
    card->offset(0, int16_t(top - card->frame.top));
    card->frame.bottom = int16_t(card->frame.top + card->stacked_height());
    top = card->frame.bottom;
  }
  if (any && fit) resize_palette_window(palette);
  return any;
}

void resize_palette_window(legacy_palette* palette) {
  if (window_objects(palette) == nullptr || palette->window == nullptr) return;
  pf::RegionRect& r = palette->window->bounds;
  const pf::RegionRect desk = pf::DesktopBounds();
  const int32_t height = stacked_content_height(palette);
  r.bottom = r.top + height;
  // A window grown past the desktop's bottom moves up rather than losing
  // its last sections off screen.
  if (r.bottom > desk.bottom) {
    const int32_t over = std::min(r.bottom - desk.bottom, r.top - desk.top);
    if (over > 0) {
      r.top -= over;
      r.bottom -= over;
    }
  }
  palette->expanded_height = int16_t(r.bottom - r.top);
}

bool swap_palette_sections(int16_t a, int16_t b, bool fit) {
  score_card_object* section_a = get_palette_object_by_id(a);
  score_card_object* section_b = get_palette_object_by_id(b);
  if (section_a == nullptr || section_b == nullptr || section_a == section_b) return false;
  legacy_palette* window_a = section_a->palette();
  legacy_palette* window_b = section_b->palette();
  object_list* list_a = window_objects(window_a);
  object_list* list_b = window_objects(window_b);
  if (list_a == nullptr || list_b == nullptr || find_in(*list_a, section_a) == list_a->end() ||
      find_in(*list_b, section_b) == list_b->end())
    return false;

  std::unique_ptr<palette_obj_base> moving_b = unlink(*list_b, section_b);
  list_a->insert(find_in(*list_a, section_a) + 1, std::move(moving_b));
  std::unique_ptr<palette_obj_base> moving_a = unlink(*list_a, section_a);
  list_b->insert(list_b->begin(), std::move(moving_a));

  section_a->palette_obj_base::attach(window_b);
  section_a->window_id = window_b->id;
  section_a->card_id = b;
  section_b->card_id = a;
  set_legacy_palette_entry(uint32_t(a), section_b);
  set_legacy_palette_entry(uint32_t(b), section_a);
  section_b->palette_obj_base::attach(window_a);
  section_b->window_id = window_a->id;

  if (window_a != window_b) {
    for (const auto& child : section_b->children) child->attach(window_a);
    for (const auto& child : section_a->children) child->attach(window_b);
    section_b->hidden = false;
    section_b->collapsed = false;
    relayout_palette_window(window_a, fit);
    resize_palette_window(window_a);
    invalidate_whole(window_a);
  }
  section_a->hidden = true;
  section_a->collapsed = true;
  relayout_palette_window(window_b, fit);
  if (fit) resize_palette_window(window_b);
  invalidate_whole(window_b);
  return true;
}

bool swap_small_colors_section(bool fit) {
  return swap_palette_sections(kStandardColoursPlace, kSmallColoursPlace, fit);
}

bool colour_sections_swapped() {
  return colour_section_state() != 0;
}

bool show_standard_colors() {
  if (!colour_sections_swapped() || !swap_small_colors_section(true)) return false;
  set_colour_section_state(0);
  return true;
}

bool show_small_colors() {
  if (colour_sections_swapped() || !swap_small_colors_section(true)) return false;
  set_colour_section_state(kColoursSwapped);
  return true;
}

void register_section_commands() {
  namespace m = Quarn::Brushwerk::Menus;
  m::register_command_record({"MenuColorsPal|Standard_Colors",
                              511,
                              [](const m::CommandCall&) { show_standard_colors(); },
                              {}});
  m::register_command_record(
      {"MenuColorsPal|Small_Colors", 72, [](const m::CommandCall&) { show_small_colors(); }, {}});
}

namespace {

compiled_palette_state* find_palette_state(legacy_palette* palette, int16_t state_id) {
  if (palette == nullptr || palette->content == nullptr) return nullptr;
  for (const auto& state : palette->content->states)
    if (state->record.id == state_id) return state.get();
  return nullptr;
}

// Moves the state's objects into the card, placed under its title strip.
void take_state_contents(legacy_palette* source, compiled_palette_state* state,
                         legacy_palette* drawer, score_card_object* card) {
  const int16_t source_height = source->content->header.height;
  const QDRect b = card->frame;
  const auto dh = b.left;
  const auto dv = int16_t(card->collapsed ? -source_height : b.bottom - source_height);
  for (auto& object : state->objects) {
    if (source->id >= 1) object->offset(dh, dv);
    object->state = nullptr;
    object->state_id = card->collapsed ? 1 : 0;
    object->attach(drawer);
    card->children.push_back(std::move(object));
  }
  state->objects.clear();
  card->body_height = int16_t(std::max(0, panel_content_size(*state).v - source_height));
}

bool make_card(legacy_palette* drawer, const card_description& d, int16_t& next_top) {
  score_card_object* card = get_palette_object_by_id(d.card_id);
  if (card != nullptr) {
    legacy_palette* from = card->palette();
    object_list* list = window_objects(from);
    if (list == nullptr || find_in(*list, card) == list->end()) return false;
    std::unique_ptr<palette_obj_base> held = unlink(*list, card);
    drawer->content->objects.push_back(std::move(held));
    if (from != drawer) {
      card->palette_obj_base::attach(drawer);
      card->window_id = drawer->id;
      for (const auto& child : card->children) child->attach(drawer);
      relayout_palette_window(from, false);
    }
  } else {
    legacy_palette* source = get_palette_record(d.source_id);
    compiled_palette_state* state = find_palette_state(source, d.card_id);
    if (state == nullptr) return false;
    auto made = std::make_unique<score_card_object>();
    card = made.get();
    card->id = int16_t(drawer->content->objects.size());
    card->frame = card->bounds_ = QDRect{next_top, 0, int16_t(next_top + kSectionTitleHeight), 200};
    std::memcpy(card->name, state->record.block_38, sizeof card->name);
    card->name[0] = std::min<uint8_t>(card->name[0], sizeof card->name - 1);
    card->card_id = d.card_id;
    card->window_id = drawer->id;
    card->user_word = d.init_value;
    card->collapsed = !d.open;
    card->hidden = !d.shown;
    card->palette_obj_base::attach(drawer);
    drawer->content->objects.push_back(std::move(made));
    take_state_contents(source, state, drawer, card);
  }
  card->collapsed = !d.open;
  card->hidden = !d.shown;
  if (d.body_height > 0) card->body_height = d.body_height;
  next_top = int16_t(next_top + card->stacked_height());
  set_legacy_palette_entry(uint32_t(d.card_id), card);
  return true;
}

}  // namespace

bool card_can_be_made(const card_description& d) {
  return get_palette_object_by_id(d.card_id) != nullptr ||
         find_palette_state(get_palette_record(d.source_id), d.card_id) != nullptr;
}

int32_t fill_drawer_palette(legacy_palette* drawer, const std::vector<card_description>& cards) {
  if (drawer == nullptr) return 0;
  if (drawer->content == nullptr) {
    drawer->content = std::make_unique<compiled_palette>();
    drawer->content->header.id = drawer->id;
  }
  drawer->flags |= kPaletteHasPanels;
  int32_t placed = 0;
  int16_t next_top = 0;
  for (const card_description& d : cards)
    if (make_card(drawer, d, next_top)) ++placed;
  relayout_palette_window(drawer, true);
  return placed;
}

void clear_legacy_palette_entries() {
  section_entries().clear();
}

void reset_palette_sections_for_tests() {
  section_entries().clear();
}
