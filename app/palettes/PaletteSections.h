// The table of the older palettes' sections by palette id: one pointer per
// id, null where none was set, grown on demand. The palette code reads it
// by id; the section swap keeps it in step. And the layout class of a
// palette id, which the palette window layout reads (class 4 lays out
// differently from the other three).
//
// Sections are score cards (palette objects of kind 28): collapsible cards
// stacked in a palette window, each known by its palette id, the place it
// fills. Two sections can trade places (swap_palette_sections): the
// colour palette shows the standard colour section at place 1 and keeps
// the small one hidden and collapsed at place 7, or the other way round.
// Which way round is the colour-section state, bits 0x20 and 0x40 of
// option byte 1 of the general preferences (either set: swapped).
//
// The table does not own the sections; a section lives in its window's
// object list (legacy_palette::content) and owns its children. Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/menus/PaletteProcedures.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteObject.h"
#include "app/palettes/ScrollBarObject.h"

class palette_object;

// The height of a section's title strip; an open section adds its body.
inline constexpr int16_t kSectionTitleHeight = 17;
inline constexpr uint8_t kColoursSwapped = 0x20;
inline constexpr uint8_t kColoursSwappedToo = 0x40;
inline constexpr int16_t kStandardColoursPlace = 1;
inline constexpr int16_t kSmallColoursPlace = 7;

// The parts of a card's title bar, from its `bounds` (the bar).
struct score_card_areas {
  QDRect disclosure_open, disclosure_closed, disclosure_hit;
  QDRect title, close_drawn, close_hit, alert, menu_triangle, menu_hit;
};
score_card_areas score_card_areas_of(const QDRect& bar);
// The grid cell of a custom palette's body, and its margin.
inline constexpr int16_t kCardGridCell = 44;
inline constexpr int16_t kCardGridMargin = 10;
// The title bar's colours: the bevel's face and edge, and the line under
// it (the theme's brush 40, one grey here).
inline constexpr uint32_t kCardBarFace = 0xDCDCDC;
inline constexpr uint32_t kCardBarLight = 0xF4F4F4;
inline constexpr uint32_t kCardBarLine = 0x8C8C8C;
inline constexpr uint32_t kCardPressedTriangle = 0x00FF00;
// Cursors over the bar: the grab hand between the title and the close
// box (a drag moves the card), 140 elsewhere on it.
inline constexpr int16_t kCardDragCursor = 205;
inline constexpr int16_t kCardBarCursor = 140;
inline constexpr uint16_t kCardShiftKey = 0x0200;
// The cards that swallow every click while the custom-palette picker waits
// for a menu choice (the palettes' lock, menu_flags().command_pick_mode).
inline constexpr int16_t kLockedLayersCard = 30;
inline constexpr int16_t kLockedChannelsCard = 31;
// A click on the Layers card's alert area while the brush caution is on
// explains it: the brush paints subtractively and wants the layer's
// composite method 1, or it covers and wants method 0.
inline constexpr int16_t kAlertBrushWantsAbsorption = 225;
inline constexpr int16_t kAlertBrushWantsNormal = 226;

// A card's children keep window coordinates under its bar whether it is
// open or closed: moving the card moves them, and a closed card neither
// draws them nor lets them take hits. `hidden` is the card's shown state
// (its state_id 1); a child whose state_id is -1 keeps it through opening,
// closing, hiding and showing.
class score_card_object : public palette_obj_base {
 public:
  score_card_object();
  // Moves the card and its children.
  void offset(int16_t dh, int16_t dv) override;
  // Phase 3: the title bar; every phase: the open body's shown children.
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  // An open body's children first (last drawn first), then the bar's
  // parts: the disclosure triangle (tracked; with Shift every card of the
  // palette), the title (opens this card alone, or closes it), the menu
  // triangle and the close box. Nothing while hidden. While the palettes
  // are locked the locked cards take every click and ignore it, and so do
  // the bars of the toolbox's cards.
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;
  bool label_hits() const override { return true; }
  // The card over its bar; an open body's child under the point; none
  // elsewhere (nothing of a closed body).
  palette_obj_base* object_at(int32_t h, int32_t v) override;
  int16_t cursor_id(const bw::platform::EventRecord& event) const override;
  bool claims_option_click(const bw::platform::EventRecord& event) const override;
  void palette_shown(bool shown) override;
  // Open and close the body: the cards after this one in its palette move
  // by the body's height; with `redraw` the palette is laid out again and
  // invalidated. False when already so.
  bool expand(bool redraw);
  bool collapse(bool redraw);
  // Take the card and its children out of view and back.
  bool hide_contents(bool redraw);
  bool show_contents(bool redraw);
  // A custom palette's body: its children on the 44-pixel grid, placed by
  // the row and column their command holds, else filling the rows.
  void arrange_grid();
  // Follows the palette's change of size: the card stays where it is, its
  // right and bottom edges and its body take the change, and so do its
  // children.
  void grow(int16_t dh, int16_t dv) override;
  // A resize asks the children: each narrows the limits and adjusts the
  // proposed size in turn.
  void size_limits(int16_t* min_width, int16_t* min_height, int16_t* max_width,
                   int16_t* max_height) const override;
  void constrain_size(const QDPoint& proposed, QDPoint* result) const override;
  // The height the card takes in its window as it stands.
  int16_t stacked_height() const;
  // A choice (menu id high, item low) of the card's menu goes to the menu
  // dispatch with the card; a command capture waiting is given it as well.
  void run_card_menu_choice(int32_t choice, uint16_t modifiers);
  // The card and its bodies move to the palette's window (null: to none,
  // window id -1): their ports, pop-ups and menus follow.
  void attach_to_window(legacy_palette* palette);

  // The palette id of the window that holds the card.
  int16_t window_id = 0;
  // Its own palette id: the place it fills.
  int16_t card_id = 0;
  bool hidden = false;
  bool collapsed = false;
  int16_t body_height = 0;
  // A custom palette's name, up to 32 characters; the header's name field
  // holds 31, enough for the title strip but not for the file.
  std::string title;
  std::vector<std::unique_ptr<palette_obj_base>> children;
  // -1: no menu triangle.
  int16_t menu_id = -1;
  bool header_pressed = false;
  // The width of the title as last drawn.
  int16_t title_width = 0;
  // A wanted body height is applied only above this (64 for custom cards).
  int16_t min_body_height = 16;
  // Where the body's objects came from and go back to: the state of that
  // id of that palette (the card's own id when it was made).
  int16_t source_id = 0;
  int16_t source_state = 0;
};

// Hands the palette to another window: its content takes the window's
// size, every object of its states moves by (dh, dv), and every object
// (the palette's, its states' and its cards' bodies) draws into and pops
// up over the new window. The current document's window is drawn again
// whole. Nothing for a null palette or window.
void rehome_palette_window(legacy_palette* palette, bw::platform::WindowRef window, int16_t dh,
                           int16_t dv);

// The drawer palette's cards, in list order.
std::vector<score_card_object*> palette_cards(legacy_palette* palette);
// Open `card` and close every other card of its palette; open or close
// them all. Each lays the palette out again and invalidates it.
void open_only_card(legacy_palette* palette, score_card_object* card);
void open_all_cards(legacy_palette* palette);
void close_all_cards(legacy_palette* palette);

// The menu's show and hide of one card. Hides `card` alone while another
// card of its drawer stays shown (true); false, and nothing done, when it
// is the drawer's last shown card, whose window goes instead.
bool hide_card_in_shared_drawer(score_card_object* card);
// Shows `card` of `drawer` again open with its contents (the close box hid
// them with it), the drawer laid out keeping it in view; the window's own
// visibility is the caller's.
void reveal_card(legacy_palette* drawer, score_card_object* card);

// The section at a place; null when the table holds none (or an object
// that is not a section).
score_card_object* get_palette_object_by_id(int32_t id);

// Stacks the window's shown sections from its top in list order; with
// `fit` the window then takes the content's height (resize_palette_window).
// False when the window holds no section.
bool relayout_palette_window(legacy_palette* palette, bool fit,
                             const palette_obj_base* keep = nullptr);
// Sizes the window's content to its stacked sections (at least
// kMinimumContentHeight) within its room (palette_available_size): it
// grows down as far as the room below allows, then moves up as far as the
// room above allows (remembered in moved_up) and goes back down once its
// content no longer needs it; content that still does not fit scrolls.
// With `keep` (the card just opened), overflowing content scrolls so that
// the object's frame lies in view, its top first when it is taller than
// the window.
void resize_palette_window(legacy_palette* palette, const palette_obj_base* keep = nullptr);
// How far a palette window may grow, in global pixels: its structure's top
// may rise to just under the menu bar of the desktop and its bottom fall to
// the desktop's bottom (`below_display`), and a visible palette window in
// the same column (its structure's left or right edge the same) above or
// below stops it at that window's structure.
struct PaletteRoom {
  int32_t above = 0;
  int32_t below = 0;
  int32_t below_display = 0;
};
PaletteRoom palette_available_size(legacy_palette* palette);
inline constexpr int32_t kMinimumContentHeight = 15;

// A drawer palette's content: the window's top (global), the height of its
// shown cards (one less with kPaletteCardOpen), the scroll position and
// the window's content height.
struct PaletteContentMetrics {
  int32_t top = 0;
  int32_t total = 0;
  int32_t scroll = 0;
  int32_t visible = 0;
};
PaletteContentMetrics palette_content_metrics(legacy_palette* palette);
// Stores the position and moves the cards by the change (no clamping).
void set_palette_scroll(legacy_palette* palette, int32_t position);
// total - visible, never below 0.
int32_t palette_scroll_limit(legacy_palette* palette);
// The position clamped to 0 ... the limit; true when the content moved.
bool scroll_palette_to(legacy_palette* palette, int32_t position);
// With `keep_in_range`, content that ends above the window's bottom
// scrolls back down (to max(0, total - visible)). A palette with its scroll
// bar (kPaletteHasScrollBar) then has the bar placed along the content's
// right edge, kPaletteScrollBarWidth wide, and its range brought up to date.
void update_palette_scroll_bar(legacy_palette* palette, bool keep_in_range);
inline constexpr int16_t kPaletteScrollBarWidth = 15;
// The palette's first scroll bar object; null for none.
scroll_bar_object* find_scroll_bar_object(legacy_palette* palette);
// Gives a drawer palette its scroll bar bound to "Palette Scroll" at the
// right edge (once) and kPaletteHasScrollBar.
scroll_bar_object* add_palette_scroll_bar(legacy_palette* palette);
// "Palette Scroll"'s procedures: the range is 0 ... the cards' height with
// the scroll position and the window's height in view; a press on the bar
// moves the content by the step of the part pressed (palette_scroll_step)
// while the mouse stays on it, or with the thumb, always within 0 ... the
// limit. False for a press on no part of the bar.
void palette_scroll_range(palette_obj* bar, int32_t* minimum, int32_t* total, int32_t* value,
                          int32_t* visible);
bool track_palette_scroll_bar(palette_obj* bar, const bw::platform::EventRecord& event);
void register_palette_scroll_procedures();
// The scroll bar's parts and the step each moves the content by: arrows
// 10 pixels, the page areas 20, the thumb 0.
inline constexpr int16_t kPaletteScrollUpArrow = 20;
inline constexpr int16_t kPaletteScrollDownArrow = 21;
inline constexpr int16_t kPaletteScrollPageUp = 22;
inline constexpr int16_t kPaletteScrollPageDown = 23;
int32_t palette_scroll_step(int16_t part);
// Follows the pressed mouse (the press in global coordinates), the content
// moving with its vertical motion within 0 ... the limit and drawn at each
// change, the scroll bar following, under the grab hand; true when it
// moved. The palette window's click runs it on a drawer for a press that
// no object takes and an option-press that no object claims.
bool grab_scroll_palette(legacy_palette* palette, const bw::platform::EventRecord& event);

// Moves the section of place `a` into place `b`'s window and place, and
// that of `b` into `a`'s (the one from `b` right after the one from `a`,
// the one from `a` at the front of `b`'s window); the one now at `a` is
// shown and opened, the one now at `b` hidden and collapsed, both windows
// laid out again and invalidated. The first window always takes its new
// height; the second only with `fit`. False, and nothing changed, when a
// place has no section in a window.
bool swap_palette_sections(int16_t a, int16_t b, bool fit);

// Dragging a card by its title bar. The drop target is the card of a
// shown drawer palette (kPaletteHasPanels) under the global point: the
// first card whose vertical middle lies below the point (`before` set), or
// the last card the point is below (`before` clear); null over no drawer
// or a drawer without a shown card.
score_card_object* card_drop_target(const score_card_object* dragged, bool* before, int32_t h,
                                    int32_t v);
// Moves `card` out of its drawer to follow `target` (null: into a new
// drawer at `frame_global`, the card's frame where it was dropped): after
// the target, or after the card before it when the drop goes before the
// first card. Both drawers are laid out, sized, scrolled into range and
// drawn again; a drawer left without a card hides at once and is disposed
// of by dispose_emptied_drawers (the press that emptied it may still be in
// its window's hands), which frees its palette id for the next new drawer.
// False, and nothing changed, for a drop on the card itself or when no new
// drawer can be made.
bool move_card_to(score_card_object* card, score_card_object* target, bool before,
                  const QDRect& frame_global);
// The drag: an outline of the card follows the mouse, a 2-pixel inverted
// bar marks where it would go, and the release moves it (move_card_to). A
// release off the desktop changes nothing. The press is at (h, v) in the
// card's window. True when the card moved.
bool drag_card(score_card_object* card, int32_t h, int32_t v);
// The idle step's: disposes of the drawers move_card_to left without a
// card and that are still without one.
void dispose_emptied_drawers();
bool swap_small_colors_section(bool fit);
// The two colour commands: false when the palette already shows that
// section or the swap fails; the colour-section state follows a swap.
bool show_standard_colors();
bool show_small_colors();
bool colour_sections_swapped();
// The colour commands' records in the command table.
void register_section_commands();

// Stores `section` at index `n`, growing the table with null entries as
// far as needed; the entry that stood there before (null for a new one).
palette_object* set_legacy_palette_entry(uint32_t n, palette_object* section);
// The entry of an id; null past the table's end or for a negative id.
palette_object* legacy_palette_entry(int32_t id);
const std::vector<palette_object*>& legacy_palette_entries();

// 1 for the custom palettes (47 and above), 3 for ids 1, 2 and 8, 2 for
// 9, 30-34 and 37, 4 for every other id, negative ones included.
int16_t palette_layout_class(int32_t id);
bool palette_id_has_layout_class(int32_t id);

// What a drawer palette's card is made from: the state (panel) `card_id`
// of palette `source_id` becomes the card's body, or the card of that id
// that exists already moves in.
struct card_description {
  int16_t source_id = 0;
  int16_t card_id = 0;
  int16_t init_value = -1;
  int16_t menu_id = -1;
  bool open = false;
  bool shown = false;
  // The body height wanted; 0 keeps the state's.
  int16_t body_height = 0;
};

// Fills a palette (its window made by the caller) with one card per
// description, stacked from its top in order, and lays it out; the
// palette then has panels. A description whose card neither exists nor
// has a source state makes nothing. The number of cards placed.
// Whether a card of the description exists or its source state does.
bool card_can_be_made(const card_description& card);
int32_t fill_drawer_palette(legacy_palette* drawer, const std::vector<card_description>& cards);

// Gives the card the objects of the state `state_id` of palette
// `palette_id`: its present objects go back to the state they came from,
// the new ones come in under its bar, and its drawer is laid out, sized
// and scrolled into range again. False, and nothing changed, when either
// state cannot be found.
bool move_card_to_state(score_card_object* card, int16_t palette_id, int16_t state_id);

// A drawer's card layout: one 10-byte entry per card in list order, in
// memory order (a palette layout's flipper turns them to the stored
// order): int32 card id, open byte, shown byte, int16 menu id (-1 none),
// int16 body height; an int32 0 after the last.
inline constexpr size_t kCardLayoutEntrySize = 10;
std::vector<uint8_t> save_card_layout(const legacy_palette* drawer);
// The cards the entries name, up to the first card id 0 or the end of the
// bytes; a card that does not exist yet is made from the state of its id
// of palette `source_id`.
std::vector<card_description> read_card_layout(std::span<const uint8_t> entries, int16_t source_id);
// Fills the drawer from the entries (fill_drawer_palette): the cards that
// exist move in, in the entries' order, opened, closed, shown and hidden
// as they say. The number of cards placed.
int32_t restore_card_layout(legacy_palette* drawer, std::span<const uint8_t> entries,
                            int16_t source_id);

// A drawer disposed of while it still holds cards does not take them along:
// they outlive it, held with their bodies and still found by id, until a
// drawer takes them again (a layout's card descriptions) or the Window menu
// shows one in a new drawer of its own. take_palette_cards takes every card
// out of the palette in list order (the palette keeps its other objects);
// they are still attached to it until held (hold_palette_card detaches them
// and keeps where they were on the screen).
std::vector<std::unique_ptr<score_card_object>> take_palette_cards(legacy_palette* palette);
void hold_palette_card(std::unique_ptr<score_card_object> card);
bool palette_card_is_held(const score_card_object* card);
// The held card shown and open in a new drawer where its last one was; null
// when it is not held or no drawer can be had (it stays held).
legacy_palette* show_held_card(score_card_object* card);

// Empties the table and drops the held cards; the other sections go with
// their windows' palettes (dispose_legacy_palettes).
void clear_legacy_palette_entries();

// Tests: an empty table.
void reset_palette_sections_for_tests();
