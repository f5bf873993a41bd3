// The procedures of the older palettes' objects, by the name an object is
// bound to. A palette object knows how to be a slider, a swatch, a list or a
// scroll bar, but not what it shows or does: for each hook (draw, click,
// double click, refresh, scroll ...) the table of that hook says which names
// have a procedure, and the area of the named feature (colour, art
// materials, brushes, layers, scripts, the grids, the Info read-outs) binds
// its procedure to the name from its wiring.
//
// A name is turned into its id first: data-source names through
// ds_name_to_id, command names through command_name_to_id. So two names of
// one id ("Current Color 2" and "HSV Square") share their procedure, and a
// name the id table does not know has none. A look-up answers null for a
// name its table does not hold, and for one whose feature has not bound its
// procedure yet; the object then behaves in its default way.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "app/menus/CommandTable.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/qd.h"

namespace Quarn::Brushwerk::Menus {

// Which id table a hook's names are looked up in.
enum class ProcedureNames : uint8_t { kDataSource, kCommand, kRadioGroup };

// Procedure types, by hook.
using RectDrawProc = void (*)(palette_obj* object, const QDRect& rect, int16_t mode,
                              bool* highlight);
using RectClickProc = bool (*)(palette_obj* object, const bw::platform::EventRecord& event);
using RectDoubleClickProc = void (*)();
using RectResizeProc = void (*)(int16_t dh, int16_t dv);
using RefreshProc = void (*)(palette_obj* object);
// A scroll bar's click (the list's owner tracks the bar and scrolls; true
// when it took the click) and its range: the first value, the list's
// total, the position and the amount that shows, all in the list's units.
using ScrollClickProc = bool (*)(palette_obj* scroll_bar, const bw::platform::EventRecord& event);
using ScrollRangeProc = void (*)(palette_obj* scroll_bar, int32_t* minimum, int32_t* total,
                                 int32_t* value, int32_t* visible);
using SliderChangeProc = void (*)(palette_obj* slider, int32_t value);
using SliderAttachProc = void (*)(palette_obj* slider);
using MenuFillProc = void (*)(bw::platform::MenuRef menu);
using ToolGroupDoubleClickProc = void (*)(int16_t item);
// A 16.16 value as the text a slider shows (a counted string).
using SliderFormatProc = void (*)(int32_t value, unsigned char out[256]);

// One hook's table: the names it holds and the procedures bound to them.
template <typename Proc>
class ProcedureTable {
 public:
  ProcedureTable(ProcedureNames column, std::vector<std::string_view> names);

  // Binds the procedure of a name (and of every name of its id); false for
  // a name the table does not hold.
  bool bind(std::string_view name, Proc proc);
  // Null for a name the table does not hold or nothing has bound.
  Proc lookup(std::string_view name) const;
  bool holds(std::string_view name) const;
  void clear() { bound_.clear(); }

 private:
  int32_t id_of(std::string_view name) const;

  ProcedureNames column_;
  std::vector<std::string_view> names_;
  // The id of each name, in the order of `names_`: the id tables are
  // constant, and a binding asks about every name the table holds.
  std::vector<int32_t> ids_;
  std::map<int32_t, Proc> bound_;
};

// Program rectangles: draw by data-source name, click and double click by
// the object's second name, a command.
ProcedureTable<RectDrawProc>& rect_program_draw_table();
ProcedureTable<RectClickProc>& rect_program_click_table();
ProcedureTable<RectDoubleClickProc>& rect_program_double_click_table();
// Drawn rectangles without a palette buddy, by data-source name.
ProcedureTable<RectDrawProc>& quickdraw_rect_draw_table();
ProcedureTable<RectClickProc>& quickdraw_rect_click_table();
ProcedureTable<RectResizeProc>& quickdraw_rect_resize_table();
// Masked 24-bit images: click and draw by data-source name, refresh by the
// object's refresh name.
ProcedureTable<RectClickProc>& masked_24_bit_click_table();
ProcedureTable<RectDrawProc>& masked_24_bit_draw_table();
ProcedureTable<RefreshProc>& masked_24_bit_refresh_table();
// Scroll bars, by the name of the list they scroll.
ProcedureTable<ScrollClickProc>& scroll_click_table();
ProcedureTable<ScrollRangeProc>& scroll_range_table();
// Sliders and edit-text fields, by command name.
ProcedureTable<SliderChangeProc>& slider_change_table();
ProcedureTable<SliderAttachProc>& slider_attach_table();
// Pop-up menus, by data-source name.
ProcedureTable<MenuFillProc>& menu_fill_table();
// Icon radio buttons, by the name of their radio group.
ProcedureTable<ToolGroupDoubleClickProc>& tool_group_double_click_table();

// The look-ups the palette objects make, by the name they read.
RectDrawProc rect_program_draw_proc(std::string_view data_source);
RectClickProc rect_program_click_proc(std::string_view command);
RectDoubleClickProc rect_program_double_click_proc(std::string_view command);
RectDrawProc quickdraw_rect_draw_proc(std::string_view data_source);
RectClickProc quickdraw_rect_click_proc(std::string_view data_source);
RectResizeProc quickdraw_rect_resize_proc(std::string_view data_source);
RectClickProc masked_24_bit_click_proc(std::string_view data_source);
RectDrawProc masked_24_bit_draw_proc(std::string_view data_source);
RefreshProc masked_24_bit_refresh_proc(std::string_view refresh_name);
bool masked_24_bit_is_mixer_click(std::string_view data_source);
ScrollClickProc find_scroll_click_proc(std::string_view list);
ScrollRangeProc find_scroll_range_proc(std::string_view list);
SliderChangeProc slider_change_proc(std::string_view command);
SliderAttachProc slider_attach_proc(std::string_view command);
MenuFillProc menu_fill_proc(std::string_view data_source);
ToolGroupDoubleClickProc tool_group_double_click_proc(std::string_view group);

// The formatter of a slider's format code (1..11); null for any other code.
// Codes 3, 4, 5, 7 and 11 are the number formatters of the services; the
// brush controls bind 1, 2, 6, 8, 9 and 10 (bind_slider_format, false for a
// code outside 1..11).
SliderFormatProc slider_format_proc(int16_t code);
bool bind_slider_format(int16_t code, SliderFormatProc proc);

// A click on a program rectangle is a double click when it comes at most
// 15 ticks after the previous one and less than 3 pixels from it in each
// direction; every click is remembered for the next.
inline constexpr uint32_t kDoubleClickTicks = 15;
inline constexpr int32_t kDoubleClickSlop = 3;
bool program_rect_double_click(uint32_t when, int32_t h, int32_t v);

// Tests: nothing bound, no click remembered.
void reset_palette_procedures_for_tests();

}  // namespace Quarn::Brushwerk::Menus
