#include "app/palettes/PaletteSections.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/menus/CommandTable.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/PaletteCommands.h"
#include "app/palettes/CustomPalettes.h"
#include "app/palettes/PaletteWindows.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/tools/PaintStroke.h"
#include "app/views/DocWindow.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/surface.h"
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

// Drawers whose last card was dragged out, by palette id, waiting to be
// disposed of once the press that emptied them has returned.
std::vector<int16_t>& emptied_drawers() {
  static std::vector<int16_t> ids;
  return ids;
}

// Cards whose drawer was disposed of while they were in it, with where their
// frame last was on the screen (global), for the drawer that shows them next.
struct HeldCard {
  std::unique_ptr<score_card_object> card;
  QDRect frame_global{0, 0, 0, 0};
};
std::vector<HeldCard>& held_cards() {
  static std::vector<HeldCard> held;
  return held;
}

std::vector<HeldCard>::iterator find_held(const score_card_object* card) {
  std::vector<HeldCard>& held = held_cards();
  return std::find_if(held.begin(), held.end(),
                      [card](const HeldCard& h) { return h.card.get() == card; });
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

// --- Score cards: the title bar, opening, closing, hiding, the grid ---

namespace {

bool in_rect(const QDRect& r, int32_t h, int32_t v) {
  return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

QDRect rect16(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  return QDRect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

// Drawing in window coordinates into the target's buffer.
struct CardPen {
  PaletteDrawTarget& target;
  void fill(const QDRect& r, uint32_t rgb) const {
    pf::DialogCanvas canvas{target.buffer, {0, 0, target.buffer->width(), target.buffer->height()}};
    pf::FillDialogRect(
        canvas,
        {r.left - target.left, r.top - target.top, r.right - target.left, r.bottom - target.top},
        rgb);
  }
  void hline(int32_t left, int32_t right, int32_t y, uint32_t rgb) const {
    if (right >= left) fill(rect16(y, left, y + 1, right + 1), rgb);
  }
  void vline(int32_t x, int32_t top, int32_t bottom, uint32_t rgb) const {
    if (bottom >= top) fill(rect16(top, x, bottom + 1, x + 1), rgb);
  }
  void point(int32_t x, int32_t y, uint32_t rgb) const { fill(rect16(y, x, y + 1, x + 1), rgb); }
};

// A filled triangle drawn as one-pixel lines, each one pixel shorter at
// both ends than the last, from its base: pointing down from the top edge,
// or right from the left edge.
void draw_triangle(const CardPen& pen, const QDRect& r, bool down, uint32_t rgb) {
  if (down) {
    for (int32_t i = 0, y = r.top; r.left + i <= r.right - 1 - i && y < r.bottom; ++i, ++y)
      pen.hline(r.left + i, r.right - 1 - i, y, rgb);
  } else {
    for (int32_t i = 0, x = r.left; r.top + i <= r.bottom - 1 - i && x < r.right; ++i, ++x)
      pen.vline(x, r.top + i, r.bottom - 1 - i, rgb);
  }
}

void invalidate_card_palette(legacy_palette* palette) {
  if (palette != nullptr && palette->window != nullptr)
    pf::InvalWindowRegion(palette->window, pf::Region(palette->window->bounds));
}

// After a card changed: the palette takes its new layout and size, keeps
// `keep` in view, and its scroll bar follows (content that now ends above
// the window's bottom scrolls back down).
void card_changed_layout(score_card_object* card, const score_card_object* keep) {
  legacy_palette* palette = card->palette();
  if (palette == nullptr) return;
  relayout_palette_window(palette, true, keep);
  update_palette_scroll_bar(palette, true);
  invalidate_card_palette(palette);
}

void show_child(palette_obj_base* child, bool shown) {
  if (child->state_id == -1) return;
  child->state_id = shown ? 0 : 1;
  child->set_shown(shown);
}

}  // namespace

score_card_areas score_card_areas_of(const QDRect& b) {
  score_card_areas a;
  a.disclosure_open = rect16(b.top + 5, b.left + 3, b.bottom - 2, b.left + 13);
  a.disclosure_closed = rect16(b.top + 3, b.left + 5, b.bottom - 4, b.left + 15);
  a.disclosure_hit = rect16(b.top, b.left, b.bottom - 1, b.left + 15);
  a.title = rect16(b.top + 1, b.left + 15, b.bottom - 2, b.right - 34);
  a.close_drawn = rect16(b.top + 3, b.right - 29, b.bottom - 3, b.right - 18);
  const int32_t side = b.bottom - b.top - 2;
  a.close_hit = rect16(b.top + 1, b.right - 18 - side, b.bottom - 1, b.right - 18);
  a.alert = rect16(b.top, b.right - 33, b.bottom - 1, b.right - 20);
  a.menu_triangle = rect16(b.top + 4, b.right - 12, b.bottom - 5, b.right - 2);
  a.menu_hit = rect16(b.top + 1, b.right - 12, b.bottom - 1, b.right - 1);
  return a;
}

bool score_card_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (hidden || target.buffer == nullptr) return false;
  bool drew = false;
  const CardPen pen{target};
  if (phase == kPaletteDrawPhase) {
    const QDRect& b = bounds_;
    const score_card_areas a = score_card_areas_of(b);
    // The upper half of a bevel twice the bar's height: its light top
    // edge over the face, the dark edge only at the sides.
    pen.fill(b, kCardBarFace);
    pen.hline(b.left, b.right - 1, b.top, kCardBarLight);
    pen.hline(b.left, b.right - 1, b.bottom - 1, kCardBarLine);
    draw_triangle(pen, collapsed ? a.disclosure_closed : a.disclosure_open, !collapsed,
                  header_pressed ? kCardPressedTriangle : 0x000000);
    if (menu_id != -1) draw_triangle(pen, a.menu_triangle, false, 0x000000);
    const QDRect& c = a.close_drawn;
    pen.hline(c.left, c.right - 1, c.top, 0x000000);
    pen.hline(c.left, c.right - 1, c.bottom - 1, 0x000000);
    pen.vline(c.left, c.top, c.bottom - 1, 0x000000);
    pen.vline(c.right - 1, c.top, c.bottom - 1, 0x000000);
    for (int32_t i = 0; c.left + 2 + i <= c.right - 3 && c.top + 2 + i <= c.bottom - 3; ++i) {
      pen.point(c.left + 2 + i, c.top + 2 + i, 0x000000);
      pen.point(c.right - 3 - i, c.top + 2 + i, 0x000000);
    }
    const palettes::TextExtent drawn = palettes::draw_theme_text_centered(
        target.buffer, target.left, target.top, name, a.title, palettes::kThemeSystemFont,
        palettes::kJustifyLeft, uint32_t{0});
    title_width = drawn.width;
    drew = true;
  }
  if (!collapsed) {
    for (const auto& child : children)
      if (child->state_id == 0 || child->state_id == -1)
        drew = child->draw(target, area, phase) || drew;
    if (phase == kPaletteDrawPhase) pen.hline(frame.left, frame.right, frame.bottom - 1, 0x000000);
  }
  return drew;
}

palette_obj_base* score_card_object::object_at(int32_t h, int32_t v) {
  if (hidden) return nullptr;
  if (in_rect(bounds_, h, v)) return this;
  if (collapsed) return nullptr;
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (palette_obj_base* hit = (*it)->object_at(h, v)) return hit;
  return nullptr;
}

int16_t score_card_object::cursor_id(const pf::EventRecord& event) const {
  int32_t h = event.h, v = event.v;
  if (palette_ != nullptr && palette_->window != nullptr)
    pf::GlobalToLocal(palette_->window, &h, &v);
  if (in_rect(bounds_, h, v)) {
    const QDRect drag =
        rect16(bounds_.top, bounds_.left + title_width + 16, bounds_.bottom, bounds_.right - 30);
    return in_rect(drag, h, v) ? kCardDragCursor : kCardBarCursor;
  }
  // The first child answers for the whole body.
  return children.empty() ? int16_t(-1) : children.front()->cursor_id(event);
}

bool score_card_object::claims_option_click(const pf::EventRecord& event) const {
  if (collapsed) return false;
  int32_t h = event.h, v = event.v;
  if (palette_ != nullptr && palette_->window != nullptr)
    pf::GlobalToLocal(palette_->window, &h, &v);
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (((*it)->flags() & kObjectTakesClicks) != 0 && (*it)->hit_test(h, v))
      return (*it)->claims_option_click(event);
  return false;
}

void score_card_object::run_card_menu_choice(int32_t choice, uint16_t modifiers) {
  namespace menus = Quarn::Brushwerk::Menus;
  // A card's menu runs its choice even while a capture waits for one (the
  // menu bar's choices only go to the capture); the capture is told it too.
  const menus::CommandCapture capture = menus::command_capture();
  menus::set_command_capture(nullptr);
  menus::handle_menu_selection(choice, modifiers, this);
  // What ran may have set a capture of its own: that one stays.
  if (menus::command_capture() == nullptr) menus::set_command_capture(capture);
  if (capture != nullptr) capture(int16_t(uint32_t(choice) >> 16), int16_t(choice & 0xFFFF));
}

void score_card_object::attach_to_window(legacy_palette* palette) {
  palette_obj_base::attach(palette);
  window_id = palette != nullptr ? palette->id : int16_t(-1);
  for (const auto& child : children) child->attach(palette);
}

void score_card_object::palette_shown(bool shown) {
  if (hidden || collapsed) return;
  for (const auto& child : children) child->palette_shown(shown);
}

bool score_card_object::click(const pf::EventRecord& event, int32_t h, int32_t v) {
  if (hidden) return false;
  // While the custom-palette picker waits for a menu choice the palettes
  // are locked: the layer and channel cards and the toolbox's bars take the
  // click and do nothing with it.
  const bool locked = Quarn::Brushwerk::Menus::menu_flags().command_pick_mode;
  if (locked && (card_id == kLockedLayersCard || card_id == kLockedChannelsCard)) return true;
  if (!collapsed) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      palette_obj_base* child = it->get();
      if ((child->flags() & kObjectTakesClicks) != 0 && child->state_id != 1 &&
          child->hit_test(h, v) && child->click(event, h, v))
        return true;
    }
  }
  if (!in_rect(bounds_, h, v)) return false;
  for (const auto& child : children) child->end_text_editing(true);
  if (locked && palette_ != nullptr && palette_->id == kToolboxPaletteId) return true;
  const score_card_areas a = score_card_areas_of(bounds_);
  legacy_palette* palette = palette_;
  if (in_rect(a.disclosure_hit, h, v)) {
    header_pressed = true;
    redraw(true);
    bool inside = true;
    int32_t gh = event.h, gv = event.v;
    for (;;) {
      uint16_t modifiers = 0;
      const int16_t answer = pf::TrackMouseLocation(&gh, &gv, &modifiers);
      int32_t lh = gh, lv = gv;
      if (palette != nullptr && palette->window != nullptr)
        pf::GlobalToLocal(palette->window, &lh, &lv);
      inside = in_rect(a.disclosure_hit, lh, lv);
      if (inside != header_pressed) {
        header_pressed = inside;
        redraw(true);
      }
      if (answer == pf::kMouseTrackReleased) break;
    }
    header_pressed = false;
    redraw(true);
    if (!inside) return true;
    if ((event.modifiers & kCardShiftKey) != 0) {
      if (collapsed)
        open_all_cards(palette);
      else
        close_all_cards(palette);
    } else if (collapsed) {
      expand(true);
    } else {
      collapse(true);
    }
    return true;
  }
  const int16_t title_hit_width =
      int16_t(palettes::theme_text_width(name, palettes::kThemeSystemFont).width);
  if (in_rect(rect16(bounds_.top, bounds_.left + 15, bounds_.bottom - 1,
                     bounds_.left + 15 + title_hit_width),
              h, v)) {
    if (collapsed)
      open_only_card(palette, this);
    else
      collapse(true);
    return true;
  }
  // The Layers card's caution: why the current brush will not show on the
  // current layer as it is composited.
  if (card_id == kLockedLayersCard && in_rect(a.alert, h, v)) {
    const Quarn::Brushwerk::Tools::PaintStrokeState& stroke =
        Quarn::Brushwerk::Tools::paint_stroke_state();
    if (stroke.brush_caution) {
      run_note_alert(stroke.brush_caution_subtractive ? kAlertBrushWantsAbsorption
                                                      : kAlertBrushWantsNormal);
      return true;
    }
  }
  if (menu_id != -1 && in_rect(a.menu_hit, h, v)) {
    pf::MenuRef menu = pf::GetMenuHandle(menu_id);
    if (menu != nullptr) {
      int32_t left = bounds_.right - 13, top = bounds_.bottom;
      if (palette != nullptr && palette->window != nullptr)
        pf::LocalToGlobal(palette->window, &left, &top);
      const int32_t chosen = pf::PopUpMenuSelect(menu, int16_t(top), int16_t(left), 1);
      if (chosen != 0) run_card_menu_choice(chosen, event.modifiers);
    }
    return true;
  }
  if (in_rect(a.close_hit, h, v)) {
    hide_contents(true);
    return true;
  }
  // Elsewhere on the bar a press drags the card to another place or palette.
  drag_card(this, h, v);
  return true;
}

bool score_card_object::expand(bool now) {
  if (!collapsed) return false;
  collapsed = false;
  legacy_palette* palette = palette_;
  if (palette != nullptr && palette->content != nullptr) {
    bool after = false;
    for (const auto& object : palette->content->objects) {
      if (object.get() == this) {
        after = true;
      } else if (after && object->kind == kScoreCardKind) {
        object->offset(0, body_height);
      }
    }
  }
  label_rect = rect16(bounds_.bottom, bounds_.left, bounds_.bottom + body_height, bounds_.right);
  frame = rect16(bounds_.top, bounds_.left, bounds_.bottom + body_height, bounds_.right);
  for (const auto& child : children) show_child(child.get(), true);
  if (now) card_changed_layout(this, this);
  return true;
}

bool score_card_object::collapse(bool now) {
  if (collapsed) return false;
  collapsed = true;
  legacy_palette* palette = palette_;
  if (palette != nullptr && palette->content != nullptr) {
    bool after = false;
    for (const auto& object : palette->content->objects) {
      if (object.get() == this) {
        after = true;
      } else if (after && object->kind == kScoreCardKind) {
        object->offset(0, int16_t(-body_height));
      }
    }
  }
  label_rect = QDRect{0, 0, 0, 0};
  frame = bounds_;
  for (const auto& child : children) show_child(child.get(), false);
  if (now) card_changed_layout(this, nullptr);
  return true;
}

bool score_card_object::hide_contents(bool now) {
  if (hidden) return false;
  for (const auto& child : children) show_child(child.get(), false);
  hidden = true;
  state_id = 1;
  if (now) card_changed_layout(this, nullptr);
  update_palette_menu_check(card_id);
  return true;
}

bool score_card_object::show_contents(bool now) {
  if (!hidden) return false;
  for (const auto& child : children) show_child(child.get(), !collapsed);
  hidden = false;
  state_id = 0;
  if (now) card_changed_layout(this, nullptr);
  update_palette_menu_check(card_id);
  return true;
}

void score_card_object::arrange_grid() {
  // The body under the bar (the children keep window coordinates).
  const int32_t left = bounds_.left, top = bounds_.bottom, right = bounds_.right;
  int32_t x = left + kCardGridMargin, y = top + kCardGridMargin;
  for (const auto& child : children) {
    const int32_t w = child->bounds_.right - child->bounds_.left;
    const int32_t h = child->bounds_.bottom - child->bounds_.top;
    const int32_t columns = std::max<int32_t>(1, (w + kCardGridCell - 1) / kCardGridCell);
    const Quarn::Brushwerk::Commands::CCustomPalCommand* command = child->attached_command.get();
    int32_t cell_x = x, cell_y = y;
    if (command != nullptr && command->row >= 0 && command->column >= 0) {
      cell_x = left + kCardGridMargin + command->column * kCardGridCell;
      cell_y = top + kCardGridMargin + command->row * kCardGridCell;
    } else if (x + columns * kCardGridCell > right - kCardGridMargin &&
               x != left + kCardGridMargin) {
      x = left + kCardGridMargin;
      y += kCardGridCell;
      cell_x = x;
      cell_y = y;
    }
    const int32_t to_x = cell_x + (columns * kCardGridCell - w) / 2;
    const int32_t to_y = h < kCardGridCell ? cell_y + (kCardGridCell - h) / 2 : cell_y;
    child->offset(int16_t(to_x - child->bounds_.left), int16_t(to_y - child->bounds_.top));
    x = cell_x + columns * kCardGridCell;
    if (command == nullptr || command->row < 0) y = cell_y;
  }
}

std::vector<score_card_object*> palette_cards(legacy_palette* palette) {
  std::vector<score_card_object*> cards;
  object_list* objects = window_objects(palette);
  if (objects == nullptr) return cards;
  for (const auto& object : *objects)
    if (auto* card = dynamic_cast<score_card_object*>(object.get())) cards.push_back(card);
  return cards;
}

namespace {

void set_cards_open(legacy_palette* palette, score_card_object* only, bool open) {
  for (score_card_object* card : palette_cards(palette)) {
    const bool wanted = only != nullptr ? card == only : open;
    if (wanted)
      card->expand(false);
    else
      card->collapse(false);
  }
  if (palette == nullptr) return;
  relayout_palette_window(palette, true, only);
  update_palette_scroll_bar(palette, true);
  invalidate_card_palette(palette);
}

}  // namespace

void open_only_card(legacy_palette* palette, score_card_object* card) {
  set_cards_open(palette, card, true);
}

void open_all_cards(legacy_palette* palette) {
  set_cards_open(palette, nullptr, true);
}

void close_all_cards(legacy_palette* palette) {
  set_cards_open(palette, nullptr, false);
}

bool hide_card_in_shared_drawer(score_card_object* card) {
  if (card == nullptr || card->palette() == nullptr) return false;
  const std::vector<score_card_object*> cards = palette_cards(card->palette());
  if (std::none_of(cards.begin(), cards.end(),
                   [card](const score_card_object* c) { return c != card && !c->hidden; }))
    return false;
  card->hide_contents(true);
  return true;
}

void reveal_card(legacy_palette* drawer, score_card_object* card) {
  if (card == nullptr) return;
  if (card->hidden) card->show_contents(false);
  card->expand(false);
  if (drawer == nullptr) return;
  relayout_palette_window(drawer, true, card);
  update_palette_scroll_bar(drawer, true);
  invalidate_card_palette(drawer);
}

score_card_object* get_palette_object_by_id(int32_t id) {
  return dynamic_cast<score_card_object*>(legacy_palette_entry(id));
}

bool relayout_palette_window(legacy_palette* palette, bool fit, const palette_obj_base* keep) {
  object_list* objects = window_objects(palette);
  if (objects == nullptr) return false;
  bool any = false, shown = false, open = false;
  int16_t top = int16_t(-palette->scroll_position);
  for (const auto& object : *objects) {
    auto* card = dynamic_cast<score_card_object*>(object.get());
    if (card == nullptr) continue;
    any = true;
    card->state_id = card->hidden ? 1 : 0;
    if (card->hidden) continue;
    shown = true;
    open = open || !card->collapsed;
    card->offset(0, int16_t(top - card->bounds_.top));
    card->frame = card->bounds_;
    card->frame.bottom = int16_t(card->bounds_.top + card->stacked_height());
    card->label_rect = card->collapsed ? QDRect{0, 0, 0, 0}
                                       : QDRect{card->bounds_.bottom, card->bounds_.left,
                                                card->frame.bottom, card->bounds_.right};
    top = card->frame.bottom;
  }
  if (open)
    palette->flags |= kPaletteCardOpen;
  else
    palette->flags &= ~kPaletteCardOpen;
  if (!any) return false;
  // With every card hidden the window goes; its cards stay in it.
  if (!shown) {
    if (palette->window != nullptr && palette->visible)
      set_palette_record_visible(palette, false, true, false);
    return true;
  }
  if (fit) resize_palette_window(palette, keep);
  return true;
}

PaletteRoom palette_available_size(legacy_palette* palette) {
  PaletteRoom room;
  if (palette == nullptr || palette->window == nullptr) return room;
  const pf::RegionRect desk = pf::DesktopBounds();
  const pf::RegionRect s = window_structure_bounds(palette->window);
  room.above = std::max(0, s.top - (desk.top + pf::kMenuBarHeight));
  room.below_display = std::max(0, desk.bottom - s.bottom);
  room.below = room.below_display;
  for (legacy_palette* other : legacy_palette_list()) {
    if (other == palette || other->window == nullptr || !pf::IsWindowVisible(other->window))
      continue;
    const pf::RegionRect o = window_structure_bounds(other->window);
    if (o.left != s.left && o.right != s.right) continue;
    if (o.bottom <= s.top) room.above = std::min(room.above, s.top - o.bottom);
    if (o.top >= s.bottom) room.below = std::min(room.below, o.top - s.bottom);
  }
  return room;
}

void resize_palette_window(legacy_palette* palette, const palette_obj_base* keep) {
  if (window_objects(palette) == nullptr || palette->window == nullptr) return;
  pf::RegionRect& r = palette->window->bounds;
  // A window moved up for its content goes back first, then moves up again
  // only as far as the content now needs.
  if (palette->moved_up > 0) {
    r.top += palette->moved_up;
    r.bottom += palette->moved_up;
    palette->moved_up = 0;
  }
  // At least a strip of content stays.
  const int32_t wanted = std::max(kMinimumContentHeight, stacked_content_height(palette));
  const int32_t growth = wanted - (r.bottom - r.top);
  if (growth <= 0) {
    r.bottom += growth;
  } else {
    // Down into the room below, then up into the room above; what still
    // does not fit scrolls.
    const PaletteRoom room = palette_available_size(palette);
    const int32_t down = std::min(growth, room.below);
    const int32_t up = std::min(growth - down, room.above);
    r.bottom += down + up;
    if (up > 0) {
      r.top -= up;
      r.bottom -= up;
      palette->moved_up = int16_t(up);
    }
  }
  palette->expanded_height = int16_t(r.bottom - r.top);
  if (keep == nullptr) return;
  const PaletteContentMetrics m = palette_content_metrics(palette);
  if (m.total <= m.visible) return;
  // Down until the bottom shows, but never past the top.
  int32_t by = std::max(0, keep->frame.bottom - m.visible);
  by = std::min<int32_t>(by, keep->frame.top);
  if (by != 0) scroll_palette_to(palette, m.scroll + by);
}

PaletteContentMetrics palette_content_metrics(legacy_palette* palette) {
  PaletteContentMetrics m;
  object_list* objects = window_objects(palette);
  if (objects == nullptr) return m;
  for (const auto& object : *objects) {
    const auto* card = dynamic_cast<const score_card_object*>(object.get());
    if (card != nullptr && !card->hidden) m.total += card->stacked_height();
  }
  if ((palette->flags & kPaletteCardOpen) != 0 && m.total != 0) --m.total;
  m.scroll = palette->scroll_position;
  if (palette->window != nullptr) {
    m.top = palette->window->bounds.top;
    m.visible = palette->window->bounds.bottom - palette->window->bounds.top;
  }
  return m;
}

void set_palette_scroll(legacy_palette* palette, int32_t position) {
  object_list* objects = window_objects(palette);
  if (objects == nullptr) return;
  const auto moved = int16_t(palette->scroll_position - position);
  palette->scroll_position = int16_t(position);
  for (const auto& object : *objects)
    if (object->kind == kScoreCardKind) object->offset(0, moved);
  invalidate_whole(palette);
}

int32_t palette_scroll_limit(legacy_palette* palette) {
  const PaletteContentMetrics m = palette_content_metrics(palette);
  return std::max(0, m.total - m.visible);
}

bool scroll_palette_to(legacy_palette* palette, int32_t position) {
  if (window_objects(palette) == nullptr) return false;
  const int32_t clamped = std::clamp(position, 0, palette_scroll_limit(palette));
  if (clamped == palette->scroll_position) return false;
  set_palette_scroll(palette, clamped);
  return true;
}

void update_palette_scroll_bar(legacy_palette* palette, bool keep_in_range) {
  if (window_objects(palette) == nullptr) return;
  if (keep_in_range) {
    const PaletteContentMetrics m = palette_content_metrics(palette);
    if (m.total < m.visible + m.scroll)
      set_palette_scroll(palette, std::max(0, m.total - m.visible));
  }
  scroll_bar_object* bar = find_scroll_bar_object(palette);
  if (bar == nullptr || (palette->flags & kPaletteHasScrollBar) == 0 || palette->window == nullptr)
    return;
  const pf::RegionRect& w = palette->window->bounds;
  const QDRect place{0, int16_t(w.right - w.left - kPaletteScrollBarWidth),
                     int16_t(w.bottom - w.top), int16_t(w.right - w.left)};
  bar->bounds_ = place;
  bar->frame = place;
  // Growing by nothing moves and sizes the control onto the object.
  bar->grow(0, 0);
  bar->redraw(false);
}

scroll_bar_object* find_scroll_bar_object(legacy_palette* palette) {
  object_list* objects = window_objects(palette);
  if (objects == nullptr) return nullptr;
  for (const auto& object : *objects)
    if (object->kind == kScrollBarKind)
      if (auto* bar = dynamic_cast<scroll_bar_object*>(object.get())) return bar;
  return nullptr;
}

scroll_bar_object* add_palette_scroll_bar(legacy_palette* palette) {
  object_list* objects = window_objects(palette);
  if (objects == nullptr) return nullptr;
  palette->flags |= kPaletteHasScrollBar;
  if (scroll_bar_object* bar = find_scroll_bar_object(palette)) return bar;
  auto made = std::make_unique<scroll_bar_object>(QDRect{0, 0, 0, kPaletteScrollBarWidth},
                                                  "Palette Scroll");
  made->id = int16_t(objects->size());
  scroll_bar_object* bar = made.get();
  objects->push_back(std::move(made));
  bar->attach(palette);
  if (palette->window != nullptr && pf::IsWindowVisible(palette->window)) bar->set_shown(true);
  update_palette_scroll_bar(palette, false);
  return bar;
}

void palette_scroll_range(palette_obj* object, int32_t* minimum, int32_t* total, int32_t* value,
                          int32_t* visible) {
  auto* bar = dynamic_cast<scroll_bar_object*>(object);
  const PaletteContentMetrics m =
      palette_content_metrics(bar != nullptr ? bar->palette() : nullptr);
  *minimum = 0;
  *total = m.total;
  *value = m.scroll;
  *visible = m.visible;
}

bool track_palette_scroll_bar(palette_obj* object, const pf::EventRecord& event) {
  auto* bar = dynamic_cast<scroll_bar_object*>(object);
  legacy_palette* palette = bar != nullptr ? bar->palette() : nullptr;
  if (palette == nullptr || bar->control == nullptr) return false;
  const auto scroll_to = [palette](int32_t position) {
    if (!scroll_palette_to(palette, position) || palette->window == nullptr) return;
    // Drawn at once: the content follows the bar while the mouse is held.
    const pf::RegionRect& w = palette->window->bounds;
    palette_object_draw_now(palette,
                            QDRect{0, 0, int16_t(w.bottom - w.top), int16_t(w.right - w.left)});
  };
  int16_t pressed = pf::kControlNoPart;
  const int16_t part = bar->track(event, [&](scroll_bar_object& b, int16_t now) {
    if (pressed == pf::kControlNoPart) pressed = now;
    if (now != pressed || now == pf::kControlNoPart) return;
    const int32_t value = std::clamp(pf::GetControl32BitValue(b.control) + palette_scroll_step(now),
                                     0, pf::GetControl32BitMaximum(b.control));
    pf::SetControl32BitValue(b.control, value);
    scroll_to(value);
  });
  if (part == pf::kControlIndicatorPart) scroll_to(pf::GetControl32BitValue(bar->control));
  if (pressed == pf::kControlNoPart && part == pf::kControlNoPart) return false;
  bar->redraw(true);
  return true;
}

void register_palette_scroll_procedures() {
  Quarn::Brushwerk::Menus::scroll_click_table().bind("Palette Scroll", &track_palette_scroll_bar);
  Quarn::Brushwerk::Menus::scroll_range_table().bind("Palette Scroll", &palette_scroll_range);
}

int32_t palette_scroll_step(int16_t part) {
  switch (part) {
    case kPaletteScrollUpArrow:
      return -10;
    case kPaletteScrollDownArrow:
      return 10;
    case kPaletteScrollPageUp:
      return -20;
    case kPaletteScrollPageDown:
      return 20;
    default:
      return 0;
  }
}

bool grab_scroll_palette(legacy_palette* palette, const pf::EventRecord& event) {
  if (window_objects(palette) == nullptr) return false;
  SetCursorById(kCardDragCursor, false, nullptr);
  const int32_t start = palette->scroll_position;
  int32_t h = event.h, v = event.v;
  const int32_t start_v = v;
  bool moved = false;
  for (;;) {
    uint16_t modifiers = 0;
    const int16_t answer = pf::TrackMouseLocation(&h, &v, &modifiers);
    // Dragging down pulls the content down: toward its top.
    if (scroll_palette_to(palette, start - (v - start_v))) {
      moved = true;
      update_palette_scroll_bar(palette, false);
      if (palette->window != nullptr) {
        const pf::RegionRect& w = palette->window->bounds;
        palette_object_draw_now(palette,
                                QDRect{0, 0, int16_t(w.bottom - w.top), int16_t(w.right - w.left)});
      }
    }
    if (answer == pf::kMouseTrackReleased) break;
  }
  SetCursorById(kArrowCursorId, false, nullptr);
  return moved;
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

namespace {

// The first palette id from 6 that no palette has and no custom card
// would claim as its window's; 0 when there is none.
int16_t first_free_drawer_id() {
  for (int16_t id = 6; id < kCustomPaletteFirstId; ++id)
    if (get_palette_record(id) == nullptr) return id;
  return 0;
}

void lay_out_drawer(legacy_palette* palette) {
  if (!relayout_palette_window(palette, true)) {
    // The press that emptied it is still in its window's hands: the window
    // goes out of sight now and is disposed of at the next idle pass.
    if (palette->window != nullptr) set_palette_record_visible(palette, false, true, false);
    std::vector<int16_t>& emptied = emptied_drawers();
    if (std::find(emptied.begin(), emptied.end(), palette->id) == emptied.end())
      emptied.push_back(palette->id);
    return;
  }
  resize_palette_window(palette);
  update_palette_scroll_bar(palette, true);
  invalidate_whole(palette);
}

// The inverted bar along the top (before) or bottom of the target card.
struct DropMark {
  legacy_palette* palette = nullptr;
  QDRect bar{0, 0, 0, 0};
};

void invert_mark(const DropMark& mark) {
  if (mark.palette == nullptr || mark.palette->window == nullptr) return;
  pf::Surface* surface = mark.palette->window->surface;
  if (surface == nullptr) return;
  surface->InvertRect(mark.bar.left, mark.bar.top, mark.bar.right, mark.bar.bottom);
}

}  // namespace

score_card_object* card_drop_target(const score_card_object* dragged, bool* before, int32_t h,
                                    int32_t v) {
  *before = false;
  for (legacy_palette* palette : legacy_palette_list()) {
    if ((palette->flags & kPaletteHasPanels) == 0 || palette->window == nullptr ||
        !pf::IsWindowVisible(palette->window))
      continue;
    const pf::RegionRect& w = palette->window->bounds;
    if (h < w.left || h >= w.right || v < w.top || v >= w.bottom) continue;
    const int32_t local_v = v - w.top;
    score_card_object* last = nullptr;
    for (score_card_object* card : palette_cards(palette)) {
      if (card->hidden) continue;
      if ((card->frame.top + card->frame.bottom) / 2 > local_v) {
        *before = true;
        return card;
      }
      last = card;
    }
    if (last != nullptr || dragged == nullptr) return last;
  }
  return nullptr;
}

bool move_card_to(score_card_object* card, score_card_object* target, bool before,
                  const QDRect& frame_global) {
  legacy_palette* source = card != nullptr ? card->palette() : nullptr;
  object_list* from = window_objects(source);
  if (from == nullptr || target == card || find_in(*from, card) == from->end()) return false;
  legacy_palette* destination = target != nullptr ? target->palette() : nullptr;
  if (target == nullptr) {
    const int16_t id = first_free_drawer_id();
    if (id == 0) return false;
    destination = new_palette_record(frame_global, id);
    if (destination == nullptr) return false;
  }
  object_list* to = window_objects(destination);
  if (to == nullptr) return false;
  std::unique_ptr<palette_obj_base> held = unlink(*from, card);
  object_list::iterator at = to->begin();
  if (target != nullptr) {
    at = find_in(*to, target);
    // Before the first card is the front; before another, after the one
    // before it.
    if (before) {
      while (at != to->begin() && (*(at - 1))->kind != kScoreCardKind) --at;
    } else if (at != to->end()) {
      ++at;
    }
  }
  to->insert(at, std::move(held));
  if (destination != source) {
    card->attach_to_window(destination);
  }
  card->hidden = false;
  card->state_id = 0;
  lay_out_drawer(source);
  if (destination != source) lay_out_drawer(destination);
  if (destination->window != nullptr && !pf::IsWindowVisible(destination->window))
    set_palette_record_visible(destination, true, true, false);
  update_subpalette_menu_checks(source);
  if (destination != source) update_subpalette_menu_checks(destination);
  return true;
}

void rehome_palette_window(legacy_palette* palette, pf::WindowRef window, int16_t dh, int16_t dv) {
  if (palette == nullptr || window == nullptr) return;
  palette->window = window;
  const auto width = int16_t(window->bounds.right - window->bounds.left);
  const auto height = int16_t(window->bounds.bottom - window->bounds.top);
  palette->expanded_width = width;
  palette->expanded_height = height;
  if (palette->content == nullptr) return;
  compiled_palette& c = *palette->content;
  c.header.width = width;
  c.header.height = height;
  // Re-attaching points every port, pop-up and picture menu at the new
  // window: none may keep the one the palette left.
  auto attach_all = [palette](const object_list& objects) {
    for (const auto& o : objects) {
      o->attach(palette);
      if (auto* card = dynamic_cast<score_card_object*>(o.get()))
        for (const auto& child : card->children) child->attach(palette);
    }
  };
  attach_all(c.objects);
  for (const auto& state : c.states) {
    for (const auto& o : state->objects) o->offset(dh, dv);
    attach_all(state->objects);
  }
  BwrkDocWindow* shown = FindDocWindow(window);
  if (shown != nullptr && shown == GetCurrentDocWindow()) invalidate_whole(palette);
}

std::vector<std::unique_ptr<score_card_object>> take_palette_cards(legacy_palette* palette) {
  std::vector<std::unique_ptr<score_card_object>> taken;
  object_list* objects = window_objects(palette);
  if (objects == nullptr) return taken;
  for (auto it = objects->begin(); it != objects->end();) {
    auto* card = dynamic_cast<score_card_object*>(it->get());
    if (card == nullptr) {
      ++it;
      continue;
    }
    card->palette_shown(false);
    taken.emplace_back(static_cast<score_card_object*>(it->release()));
    it = objects->erase(it);
  }
  return taken;
}

void hold_palette_card(std::unique_ptr<score_card_object> card) {
  if (card == nullptr) return;
  HeldCard held;
  held.frame_global = card->frame;
  if (legacy_palette* p = card->palette(); p != nullptr && p->window != nullptr) {
    int32_t left = held.frame_global.left, top = held.frame_global.top;
    pf::LocalToGlobal(p->window, &left, &top);
    held.frame_global =
        QDRect{int16_t(top), int16_t(left), int16_t(top + card->frame.bottom - card->frame.top),
               int16_t(left + card->frame.right - card->frame.left)};
  }
  card->hidden = true;
  card->state_id = 1;
  // Nothing of it may keep the window that is going.
  card->attach_to_window(nullptr);
  held.card = std::move(card);
  held_cards().push_back(std::move(held));
}

bool palette_card_is_held(const score_card_object* card) {
  return card != nullptr && find_held(card) != held_cards().end();
}

legacy_palette* show_held_card(score_card_object* card) {
  const auto at = find_held(card);
  if (card == nullptr || at == held_cards().end()) return nullptr;
  const int16_t id = first_free_drawer_id();
  if (id == 0) return nullptr;
  QDRect frame = at->frame_global;
  if (frame.bottom <= frame.top || frame.right <= frame.left)
    frame = QDRect{100, 100, int16_t(100 + kSectionTitleHeight), 300};
  legacy_palette* drawer = new_palette_record(frame, id);
  if (drawer == nullptr) return nullptr;
  drawer->content->objects.insert(drawer->content->objects.begin(), std::move(at->card));
  held_cards().erase(at);
  card->attach_to_window(drawer);
  card->hidden = false;
  card->state_id = 0;
  card->collapsed = false;
  lay_out_drawer(drawer);
  if (drawer->window != nullptr && !pf::IsWindowVisible(drawer->window))
    set_palette_record_visible(drawer, true, true, false);
  update_subpalette_menu_checks(drawer);
  return drawer;
}

void dispose_emptied_drawers() {
  std::vector<int16_t> ids;
  ids.swap(emptied_drawers());
  for (const int16_t id : ids) {
    legacy_palette* palette = get_palette_record(id);
    // A card may have come back since (a drop, a restored layout).
    if (palette != nullptr && palette_cards(palette).empty()) dispose_palette_record(palette);
  }
}

bool drag_card(score_card_object* card, int32_t h, int32_t v) {
  legacy_palette* source = card != nullptr ? card->palette() : nullptr;
  if (source == nullptr || source->window == nullptr) return false;
  QDRect frame = card->frame;
  int32_t left = frame.left, top = frame.top;
  pf::LocalToGlobal(source->window, &left, &top);
  const QDRect global =
      rect16(top, left, top + (frame.bottom - frame.top), left + (frame.right - frame.left));
  int32_t press_h = h, press_v = v;
  pf::LocalToGlobal(source->window, &press_h, &press_v);
  pf::set_last_mouse_location(press_h, press_v);
  DropMark mark;
  score_card_object* target = nullptr;
  bool before = false;
  const auto feedback = [&](LongPoint offset) {
    target = card_drop_target(card, &before, press_h + offset.x, press_v + offset.y);
    DropMark now;
    if (target != nullptr && target != card) {
      const QDRect& f = target->frame;
      now.palette = target->palette();
      now.bar = before ? rect16(f.top, f.left, f.top + 2, f.right)
                       : rect16(f.bottom - 2, f.left, f.bottom, f.right);
    }
    if (now.palette == mark.palette && std::memcmp(&now.bar, &mark.bar, sizeof now.bar) == 0)
      return;
    invert_mark(mark);
    invert_mark(now);
    mark = now;
  };
  bool cancelled = false;
  const LongPoint offset = palettes::drag_outline_window(global, feedback, &cancelled);
  invert_mark(mark);
  if (cancelled || (offset.x == 0 && offset.y == 0)) return false;
  target = card_drop_target(card, &before, press_h + offset.x, press_v + offset.y);
  if (target == card) return false;
  const QDRect dropped = rect16(global.top + offset.y, global.left + offset.x,
                                global.bottom + offset.y, global.right + offset.x);
  return move_card_to(card, target, before, dropped);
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
  // The bar, open or closed: the body's objects lie under it (a closed
  // card keeps them there unseen), so opening it needs no move.
  const QDRect b = card->bounds();
  const auto dh = b.left;
  const auto dv = int16_t(b.bottom - source_height);
  for (auto& object : state->objects) {
    if (source->id >= 1) object->offset(dh, dv);
    object->state = nullptr;
    object->state_id = card->collapsed || card->hidden ? 1 : 0;
    object->attach(drawer);
    card->children.push_back(std::move(object));
  }
  state->objects.clear();
  card->body_height = int16_t(std::max(0, panel_content_size(*state).v - source_height));
}

// The inverse: the card's objects back into the state, where they were.
void return_card_contents(score_card_object* card, legacy_palette* source,
                          compiled_palette_state* state) {
  const int16_t source_height = source->content->header.height;
  const QDRect b = card->bounds();
  const auto dh = int16_t(-b.left);
  const auto dv = int16_t(source_height - b.bottom);
  for (auto& object : card->children) {
    if (source->id >= 1) object->offset(dh, dv);
    object->state = state;
    object->state_id = state->record.id;
    object->attach(source);
    state->objects.push_back(std::move(object));
  }
  card->children.clear();
}

bool make_card(legacy_palette* drawer, const card_description& d, int16_t& next_top) {
  score_card_object* card = get_palette_object_by_id(d.card_id);
  if (card != nullptr) {
    legacy_palette* from = card->palette();
    if (from == nullptr) {
      // Held since its drawer went: this drawer takes it.
      const auto at = find_held(card);
      if (at == held_cards().end()) return false;
      drawer->content->objects.push_back(std::move(at->card));
      held_cards().erase(at);
    } else {
      object_list* list = window_objects(from);
      if (list == nullptr || find_in(*list, card) == list->end()) return false;
      std::unique_ptr<palette_obj_base> held = unlink(*list, card);
      drawer->content->objects.push_back(std::move(held));
    }
    if (from != drawer) {
      card->attach_to_window(drawer);
      if (from != nullptr) relayout_palette_window(from, false);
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
    card->menu_id = d.menu_id;
    card->collapsed = !d.open;
    card->hidden = !d.shown;
    card->source_id = d.source_id;
    card->source_state = d.card_id;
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
  add_palette_scroll_bar(drawer);
  relayout_palette_window(drawer, true);
  update_palette_scroll_bar(drawer, true);
  return placed;
}

bool move_card_to_state(score_card_object* card, int16_t palette_id, int16_t state_id) {
  if (card == nullptr || card->palette() == nullptr) return false;
  legacy_palette* present_source = get_palette_record(card->source_id);
  compiled_palette_state* present = find_palette_state(present_source, card->source_state);
  legacy_palette* next_source = get_palette_record(palette_id);
  compiled_palette_state* next = find_palette_state(next_source, state_id);
  if (present == nullptr || next == nullptr) return false;
  legacy_palette* drawer = card->palette();
  return_card_contents(card, present_source, present);
  take_state_contents(next_source, next, drawer, card);
  card->source_id = palette_id;
  card->source_state = state_id;
  relayout_palette_window(drawer, true);
  resize_palette_window(drawer);
  update_palette_scroll_bar(drawer, true);
  invalidate_whole(drawer);
  return true;
}

std::vector<uint8_t> save_card_layout(const legacy_palette* drawer) {
  std::vector<uint8_t> out;
  auto put = [&out](const void* bytes, size_t n) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), b, b + n);
  };
  if (drawer != nullptr && drawer->content != nullptr) {
    for (const auto& object : drawer->content->objects) {
      const auto* card = dynamic_cast<const score_card_object*>(object.get());
      if (card == nullptr) continue;
      const int32_t id = card->card_id;
      put(&id, sizeof id);
      out.push_back(card->collapsed ? 0 : 1);
      out.push_back(card->hidden ? 0 : 1);
      put(&card->menu_id, sizeof card->menu_id);
      put(&card->body_height, sizeof card->body_height);
    }
  }
  const int32_t end = 0;
  put(&end, sizeof end);
  return out;
}

std::vector<card_description> read_card_layout(std::span<const uint8_t> entries,
                                               int16_t source_id) {
  std::vector<card_description> cards;
  for (size_t at = 0; at + kCardLayoutEntrySize <= entries.size(); at += kCardLayoutEntrySize) {
    int32_t id = 0;
    std::memcpy(&id, &entries[at], sizeof id);
    if (id == 0) break;
    card_description d;
    d.source_id = source_id;
    d.card_id = int16_t(id & 0xFFFF);
    d.open = entries[at + 4] != 0;
    d.shown = entries[at + 5] != 0;
    std::memcpy(&d.menu_id, &entries[at + 6], sizeof d.menu_id);
    std::memcpy(&d.body_height, &entries[at + 8], sizeof d.body_height);
    cards.push_back(d);
  }
  return cards;
}

int32_t restore_card_layout(legacy_palette* drawer, std::span<const uint8_t> entries,
                            int16_t source_id) {
  const std::vector<card_description> cards = read_card_layout(entries, source_id);
  return cards.empty() ? 0 : fill_drawer_palette(drawer, cards);
}

void clear_legacy_palette_entries() {
  held_cards().clear();
  section_entries().clear();
}

void reset_palette_sections_for_tests() {
  clear_legacy_palette_entries();
  emptied_drawers().clear();
}
