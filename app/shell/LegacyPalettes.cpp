#include "app/shell/LegacyPalettes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/CurrentFloater.h"
#include "app/framework/Object.h"
#include "app/framework/ObjectFactory.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/palettes/ActiveField.h"
#include "app/palettes/PaletteSections.h"
#include "app/palettes/WindowList.h"
#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/shell/LegacyWindowDrawing.h"
#include "app/shell/PaletteLayouts.h"
#include "app/shell/PaletteResize.h"
#include "app/shell/PaletteTooltips.h"
#include "app/shell/PaletteVisibility.h"
#include "app/shell/Startup.h"
#include "app/text/FontMenu.h"
#include "app/tools/ToolChoice.h"
#include "foundation/TVXResourceMap.h"
#include "platform/toolbox/display.h"

namespace pf = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

namespace {

// Event modifiers: Shift and Option held.
constexpr uint16_t kShiftModifier = 0x200;
constexpr uint16_t kOptionModifier = 0x800;
// Palette 4 starts collapsed and hidden.
constexpr int16_t kHiddenAtStartPaletteId = 4;
// Conditions 59, 60 and 61 answer for palettes 1, 2 and 3.
constexpr int16_t kFirstPaletteCondition = 59;
// The tool the toolbox starts with.
constexpr int16_t kBrushToolId = 1;

struct CompiledPalettes {
  std::vector<std::unique_ptr<window_object>> objects;
  DeskMargins margins;
  bool brush_busy = false;
};

CompiledPalettes& compiled() {
  static CompiledPalettes c;
  return c;
}

const WindowFrameWidths& frame() {
  return floating_window_frame();
}

bool attached(const pf::RegionRect& a, const pf::RegionRect& b) {
  const int32_t stack = frame().top + frame().bottom;
  const int32_t side = frame().left + frame().right;
  const bool same_side = a.left == b.left || a.right == b.right;
  const bool same_row = a.top == b.top || a.bottom == b.bottom;
  return (same_side && (b.top == a.bottom + stack || a.top == b.bottom + stack)) ||
         (same_row && (b.left == a.right + side || a.left == b.right + side));
}

int32_t height_of_window(pf::WindowRef w) {
  return w->bounds.bottom - w->bounds.top;
}

void size_window(pf::WindowRef w, int32_t width, int32_t height) {
  w->bounds.right = w->bounds.left + width;
  w->bounds.bottom = w->bounds.top + height;
}

void refresh_palette_condition(int16_t id) {
  const int16_t condition =
      (id >= kToolboxPaletteId && id <= kPropertyBarPaletteId)
          ? static_cast<int16_t>(kFirstPaletteCondition + id - kToolboxPaletteId)
          : int16_t{0};
  menus::UpdateCommandControls(condition, menus::IsCommandAvailable(condition));
}

// ---- The slots of wk_compiled_palette ---------------------------------------

// Draws what the update asks for: an object that changed invalidates its
// own rectangle, and a layer thumbnail or a button's redraw during a stroke
// must not draw every other object of the palette again (their text and
// pictures were a good part of a played script's time on the main thread).
// An update without a region (the window shown or moved) draws it all.
void compiled_palette_update(window_object* self, const EventRecord&) {
  pf::BeginUpdate(self->window);
  if (legacy_palette* p = compiled_palette_of(self)) {
    const pf::RegionRect structure = window_structure_bounds(self->window);
    pf::RegionRect update = structure;
    if (!self->window->update_region.empty()) {
      const pf::RegionRect asked = self->window->update_region.bounds();
      update = {std::max(asked.left, structure.left), std::max(asked.top, structure.top),
                std::min(asked.right, structure.right), std::min(asked.bottom, structure.bottom)};
      if (update.right <= update.left || update.bottom <= update.top) update = structure;
    }
    draw_legacy_window(p, update);
  }
  pf::EndUpdate(self->window);
}

// Last object first: the topmost takes the click. While the brush is busy
// only the toolbox's panels (kind 20) take one.
bool click_objects(std::vector<std::unique_ptr<palette_obj_base>>& objects, bool panels_only,
                   const EventRecord& event, int32_t h, int32_t v) {
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    palette_obj_base& o = **it;
    if ((o.flags() & kObjectTakesClicks) == 0 || (panels_only && o.kind != kPanelHostKind))
      continue;
    if (o.hit_test(h, v) && o.click(event, h, v)) return true;
  }
  return false;
}

void compiled_palette_click(window_object* self, const EventRecord& event) {
  bring_palette_forward(self->window);
  legacy_palette* p = compiled_palette_of(self);
  if (p == nullptr || p->content == nullptr) return;
  // The event loop hands the press over in the window's own coordinates,
  // as it does to every window object.
  const int32_t h = event.h, v = event.v;
  feed_palette_tooltip_tracker(p, h, v, true);
  // The toolbox's panels alone take clicks while the brush is busy and
  // while the custom-palette picker waits for a menu choice.
  const bool panels_only =
      p->id == kToolboxPaletteId &&
      (compiled().brush_busy || Quarn::Brushwerk::Menus::menu_flags().command_pick_mode);
  palette_obj_base* field = active_legacy_text_field();
  const bool option_to_field = (event.modifiers & kOptionModifier) != 0 &&
                               (p->flags & kPaletteHasPanels) != 0 && field != nullptr &&
                               field->claims_option_click(event);
  if (option_to_field) {
    commit_active_edit_field();
    return;
  }
  // A click elsewhere ends the field's editing before it acts; a click on
  // the field goes on editing it, and a field the click makes active keeps
  // the keyboard for the keys that follow.
  if (field != nullptr && (field->palette() != p || !field->hit_test(h, v)))
    commit_active_edit_field();
  compiled_palette& c = *p->content;
  // A drawer scrolls by dragging its content for an option-press that no
  // object claims and for a press that no object takes.
  const bool drawer = (p->flags & kPaletteHasPanels) != 0 && !panels_only;
  EventRecord global = event;
  pf::LocalToGlobal(self->window, &global.h, &global.v);
  if (drawer && (event.modifiers & kOptionModifier) != 0 &&
      std::none_of(c.objects.begin(), c.objects.end(),
                   [&](const auto& o) { return o->claims_option_click(global); })) {
    grab_scroll_palette(p, global);
    return;
  }
  if (click_objects(c.objects, panels_only, event, h, v)) return;
  if (c.current_state != nullptr &&
      click_objects(c.current_state->objects, panels_only, event, h, v))
    return;
  if (drawer) grab_scroll_palette(p, global);
}

void compiled_palette_adjust_cursor(window_object* self, const EventRecord& event) {
  legacy_palette* p = compiled_palette_of(self);
  if (p != nullptr && p->id == kToolboxPaletteId && compiled().brush_busy) {
    SetCursorById(kBusyCursorId, false, nullptr);
    return;
  }
  if (p != nullptr && p->content != nullptr) {
    const int32_t h = event.h, v = event.v;
    feed_palette_tooltip_tracker(p, h, v, false);
    compiled_palette& c = *p->content;
    auto& objects = c.current_state != nullptr ? c.current_state->objects : c.objects;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
      palette_obj_base* o = (*it)->object_at(h, v);
      const int16_t id = o != nullptr ? o->cursor_id(event) : int16_t{-1};
      if (id != -1) {
        SetCursorById(id, false, nullptr);
        return;
      }
    }
  }
  set_arrow_cursor();
}

void compiled_palette_close(window_object* self) {
  set_arrow_cursor();
  pf::HideWindow(self->window);
  self->open = false;
  self->shown = false;
  if (legacy_palette* p = compiled_palette_of(self)) {
    p->visible = false;
    update_subpalette_menu_checks(p);
    refresh_palette_condition(p->id);
  }
}

void compiled_palette_drag(window_object* self, const EventRecord& event) {
  legacy_palette* p = compiled_palette_of(self);
  const std::vector<legacy_palette*> group =
      p != nullptr ? attached_palette_group(p) : std::vector<legacy_palette*>{};
  set_arrow_cursor();
  const pf::RegionRect before = self->window->bounds;
  const IntRect& l = shell_globals().drag_limit_rect;
  pf::DragWindow(self->window, QDPoint{pf::clamp_to_int16(event.v), pf::clamp_to_int16(event.h)},
                 {l.left, l.top, l.right, l.bottom});
  if (p != nullptr) p->flags &= ~kPaletteAtBuiltPlace;
  bring_palette_forward(self->window);
  const int32_t dh = self->window->bounds.left - before.left;
  const int32_t dv = self->window->bounds.top - before.top;
  if ((event.modifiers & kShiftModifier) != 0 && group.size() > 1 && (dh != 0 || dv != 0)) {
    for (legacy_palette* member : group)
      if (member != p) offset_window(member->window, dh, dv);
  }
  if (p != nullptr && (p->kind == kSideBarPaletteId || p->kind == kPropertyBarPaletteId))
    layout_legacy_palettes();
}

void compiled_palette_zoom(window_object* self, bool) {
  legacy_palette* p = compiled_palette_of(self);
  if (p == nullptr) return;
  compiled_palette_state* panel = (p->flags & kPaletteHasPanels) != 0 && p->content != nullptr
                                      ? p->content->current_state
                                      : nullptr;
  if (panel != nullptr) {
    if (!panel_has_collapsed_size(*panel)) {
      pf::InvalWindowRegion(self->window, pf::Region(self->window->bounds));
      return;
    }
    set_panel_collapsed(*panel, !panel_collapsed(*panel));
    const QDPoint size = panel_content_size(*panel);
    size_window(self->window, size.h, size.v);
    bring_palette_forward(self->window);
    return;
  }
  if ((p->flags & kPaletteHasCollapsedSize) == 0) {
    pf::InvalWindowRegion(self->window, pf::Region(self->window->bounds));
    return;
  }
  p->collapsed = !p->collapsed;
  if (p->collapsed)
    size_window(self->window, p->collapsed_width, p->collapsed_height);
  else
    size_window(self->window, p->expanded_width, p->expanded_height);
  bring_palette_forward(self->window);
}

void layout_docked_bars() {
  legacy_palette* bar = get_palette_record(kPropertyBarPaletteId);
  legacy_palette* side = get_palette_record(kSideBarPaletteId);
  if (bar == nullptr || side == nullptr || bar->window == nullptr || side->window == nullptr)
    return;
  const pf::RegionRect d = main_display_rect();
  const pf::RegionRect s3 = window_structure_bounds(bar->window);
  const pf::RegionRect s2 = window_structure_bounds(side->window);
  const bool bar_docked = pf::IsWindowVisible(bar->window) && std::abs(s3.top - d.top) <= 5 &&
                          std::abs(s3.left - d.left) <= 2;
  // The side bar counts as docked while it reaches at most 15 pixels past
  // the display's right: flush against it once laid out.
  const bool side_docked = bar_docked && std::abs(s2.top - d.top) <= 5 &&
                           std::abs(s2.left - s3.right) <= 2 && s2.right <= d.right + 15;
  const int32_t display_width = d.right - d.left;
  const int32_t width = side_docked  ? display_width - (s2.right - s2.left)
                        : bar_docked ? display_width
                                     : kUndockedBarWidth;
  const pf::RegionRect& c3 = bar->window->bounds;
  if (c3.right - c3.left != width || c3.bottom - c3.top != kDockedBarHeight) {
    bar->expanded_width = static_cast<int16_t>(width);
    bar->expanded_height = static_cast<int16_t>(kDockedBarHeight);
    size_window(bar->window, width, kDockedBarHeight);
  }
  if (bar_docked) move_window_structure(bar->window, d.left, d.top);
  if (side_docked) move_window_structure(side->window, bar->window->bounds.right, d.top);
}

void layout_desk_margins() {
  DeskMargins m;
  namespace fw = Quarn::Brushwerk::Framework;
  for (fw::IFrameworkObject* top : fw::ObjectFactory().TopObjects()) {
    auto* o = dynamic_cast<fw::Object*>(top);
    if (o == nullptr || !o->IsVisible()) continue;
    const Quarn::Brushwerk::Utility::Rect b = o->GetBounds();
    const uint8_t dock = o->GetDock();
    if ((dock & fw::Object::kDockTop) != 0) m.top = std::max(m.top, b.height);
    if ((dock & fw::Object::kDockLeft) != 0) m.left = std::max(m.left, b.width);
    if ((dock & fw::Object::kDockRight) != 0) m.right = std::max(m.right, b.width);
    if ((dock & fw::Object::kDockBottom) != 0) m.bottom = std::max(m.bottom, b.height);
  }
  compiled().margins = m;
}

// The state a palette was saved in, from the kept layout's record of its
// id; nothing for an id the layout does not hold.
void take_saved_palette_state(legacy_palette* p) {
  PaletteLayoutRecord record{};
  if (!default_layout_palette_record(p->id, &record)) return;
  int16_t collapsed = 0;
  std::memcpy(&collapsed, record.data() + layout_record::kCollapsed, sizeof collapsed);
  p->saved_collapsed = collapsed != 0;
  p->saved_visible = record[layout_record::kVisible] != 0;
  p->saved_open = record[layout_record::kOpen] != 0;
}

}  // namespace

std::vector<legacy_palette*> attached_palette_group(legacy_palette* palette) {
  std::vector<legacy_palette*> group;
  if (palette == nullptr || palette->window == nullptr) return group;
  group.push_back(palette);
  bool grew = true;
  while (grew && group.size() < kMaxPaletteGroup) {
    grew = false;
    for (legacy_palette* p : legacy_palette_list()) {
      if (group.size() >= kMaxPaletteGroup) break;
      if (p->window == nullptr || std::find(group.begin(), group.end(), p) != group.end()) continue;
      for (const legacy_palette* member : group) {
        if (attached(member->window->bounds, p->window->bounds)) {
          group.push_back(p);
          grew = true;
          break;
        }
      }
    }
  }
  return group;
}

void layout_legacy_palettes() {
  if (feature_switch_on("CompiledInterfaces"))
    layout_docked_bars();
  else if (feature_switch_on("Adjust-DeskWnd-To-Docked-Framework"))
    layout_desk_margins();
}

const DeskMargins& desk_margins() {
  return compiled().margins;
}

void apply_desk_margins(pf::RegionRect& rect) {
  const DeskMargins& m = compiled().margins;
  rect.top += m.top;
  rect.left += m.left;
  rect.bottom -= m.bottom;
  rect.right -= m.right;
}

legacy_palette* new_compiled_palette(int16_t id, const pf::RegionRect& content, bool side_title) {
  if (id <= 0 || get_palette_record(id) != nullptr) return nullptr;
  pf::WindowRef window = new_palette_window(content, false, side_title);
  if (window == nullptr) return nullptr;
  auto record = std::make_unique<legacy_palette>();
  record->id = id;
  record->kind = id;
  record->window = window;
  record->flags |= kPaletteAtBuiltPlace;
  record->expanded_width = static_cast<int16_t>(content.right - content.left);
  record->expanded_height = static_cast<int16_t>(content.bottom - content.top);
  legacy_palette* p = add_legacy_palette(std::move(record));
  give_palette_window_object(p);
  return p;
}

void give_palette_window_object(legacy_palette* p) {
  if (p == nullptr || p->window == nullptr || get_window_object(p->window) != nullptr) return;
  pf::WindowRef window = p->window;
  auto object = std::make_unique<window_object>();
  init_window_kind(object.get(), wk_compiled_palette);
  object->attach(object.get(), window);
  object->update = &compiled_palette_update;
  object->click = &compiled_palette_click;
  object->adjust_cursor = &compiled_palette_adjust_cursor;
  object->close = &compiled_palette_close;
  object->drag = &compiled_palette_drag;
  object->grow = &compiled_palette_grow;
  object->zoom = &compiled_palette_zoom;
  object->palette = p;
  object->menu_item = 0;
  object->menu = nullptr;
  // What the window shows already (a custom palette is made shown).
  object->shown = object->open = pf::IsWindowVisible(window);
  compiled().objects.push_back(std::move(object));
}

legacy_palette* compiled_palette_of(const window_object* object) {
  if (!window_has_flags(object, wk_compiled_palette)) return nullptr;
  return static_cast<legacy_palette*>(object->palette);
}

legacy_palette* add_compiled_palette(std::unique_ptr<compiled_palette> content) {
  if (content == nullptr) return nullptr;
  const int16_t id = content->header.id;
  const pf::RegionRect d = main_display_rect();
  const int32_t left = d.left + frame().left;
  const int32_t top = d.top + pf::kMenuBarHeight + frame().top;
  const pf::RegionRect rect{left, top, left + content->header.width, top + content->header.height};
  legacy_palette* p =
      new_compiled_palette(id, rect, id == kSideBarPaletteId || id == kPropertyBarPaletteId);
  if (p == nullptr) return nullptr;
  // The title bar names the palette, so that palettes of one look can be
  // told apart.
  p->window->title = counted_text(content->header.name, sizeof content->header.name);
  if (!content->states.empty()) p->flags |= kPaletteHasPanels;
  p->content = std::move(content);
  attach_compiled_palette(*p->content, p);
  take_saved_palette_state(p);
  const bool fixed_role = id >= kToolboxPaletteId && id <= kPropertyBarPaletteId;
  if (id == kHiddenAtStartPaletteId) {
    p->saved_collapsed = true;
    p->saved_visible = false;
    p->saved_open = false;
  }
  // The toolbox and the bars come back collapsed as they were saved; the
  // others keep the state they were built with.
  if (fixed_role || id == kHiddenAtStartPaletteId) p->collapsed = p->saved_collapsed;
  if (window_object* o = get_window_object(p->window)) {
    o->shown = p->saved_visible;
    o->open = p->saved_open;
  }
  // The window shows what its object says.
  if (p->saved_visible) set_palette_record_visible(p, true, false, false);
  if (fixed_role) refresh_palette_condition(id);
  if (id == kPropertyBarPaletteId) Quarn::Brushwerk::Tools::choose_tool(kBrushToolId);
  redraw_legacy_window(p, true);
  return p;
}

void redraw_legacy_window(legacy_palette* p, bool resize) {
  if (p == nullptr || p->window == nullptr) return;
  redraw_palette_objects(p);
  if (!resize) return;
  const bool collapsed = p->collapsed && (p->flags & kPaletteHasCollapsedSize) != 0 &&
                         p->collapsed_width > 0 && p->collapsed_height > 0;
  if (collapsed)
    size_window(p->window, p->collapsed_width, p->collapsed_height);
  else if (p->expanded_width > 0 && p->expanded_height > 0)
    size_window(p->window, p->expanded_width, p->expanded_height);
}

namespace {

// Palettes shown only while a feature is on.
struct FeaturePalette {
  int16_t id;
  const char* feature;
};
constexpr FeaturePalette kFeaturePalettes[] = {{33, "SelectionPortfolio"}, {34, "ImagePortfolio"}};

bool compiled_palette_feature_on(int16_t id) {
  for (const FeaturePalette& p : kFeaturePalettes)
    if (p.id == id) return feature_switch_on(p.feature);
  return true;
}

}  // namespace

bool load_compiled_palettes(ResFileRefNum file) {
  if (!feature_switch_on("CompiledInterfaces")) return true;
  // Palettes are read from the application's own palette file only: a
  // palette file of the user's could name commands and sizes nobody vetted.
  const ShellGlobals& g = shell_globals();
  if (file != -1 && file != g.interface_res_file && file != g.app_res_file) {
    show_message_text("Custom palettes are dead");
    return true;
  }
  TVXResourceMap* map = file != -1 ? ResourceMapOf(file) : nullptr;
  if (map == nullptr || !map->HasMap()) return true;
  const int32_t count = map->CountOf(kCompiledPaletteType);
  for (int32_t index = 1; index <= count; ++index) {
    TVXResource* r = nullptr;
    if (map->GetByIndex(kCompiledPaletteType, index, &r, true) != kVXNoErr || r == nullptr)
      continue;
    Result<std::unique_ptr<compiled_palette>> read = read_compiled_palette(
        {static_cast<const uint8_t*>(r->Data()), static_cast<size_t>(r->Size())});
    r->Release();
    // A palette that cannot be read is left out; the others still come.
    if (!read.ok()) {
      report_failure(read.status());
      continue;
    }
    const int16_t id = read.value()->header.id;
    // The portfolios come only with their features.
    if (!compiled_palette_feature_on(id)) continue;
    if (add_compiled_palette(std::move(read.value())) == nullptr)
      report_failure(Status::from_code(
          kVXErrBadPosition, "compiled palette " + std::to_string(id) +
                                 ": its id is not a palette's, or another palette has it"));
  }
  if (count > 0) {
    // Whatever the palettes' objects chose while they were made, the
    // toolbox starts with the brush. The objects just read follow the tool
    // (the Info palette's icons) even when the brush was current already.
    if (get_current_tool_id() == kBrushToolId)
      Quarn::Brushwerk::Tools::tool_chosen();
    else
      Quarn::Brushwerk::Tools::choose_tool(kBrushToolId);
    const std::vector<uint8_t>& kept = default_palette_layout();
    if (kept.size() > layout_header::kPalettesHidden)
      Quarn::Brushwerk::Menus::menu_flags().palettes_hidden =
          kept[layout_header::kPalettesHidden] != 0;
  }
  // The panels' states are in the palettes just read; the palettes with
  // panels of the kept layout take them now.
  build_panelled_palettes();
  return true;
}

void relayout_compiled_palettes() {
  if (!feature_switch_on("CompiledInterfaces")) return;
  for (legacy_palette* p : make_missing_panelled_palettes()) {
    // A drawer made now takes the drawer's width: its cards and their
    // scroll bar.
    size_window(p->window, kDrawerWidth + kDrawerScrollBarWidth, height_of_window(p->window));
    relayout_palette_window(p, true);
    // Shown in the layout, it comes with the palettes being shown.
    take_saved_palette_state(p);
    if (window_object* o = get_window_object(p->window)) o->open = p->saved_visible;
  }
}

void forget_compiled_palette_window(legacy_palette* palette) {
  if (palette == nullptr) return;
  CompiledPalettes& c = compiled();
  forget_active_field_of(palette);
  for (auto it = c.objects.begin(); it != c.objects.end();) {
    window_object* o = it->get();
    if (o->palette != palette) {
      ++it;
      continue;
    }
    // A release still to come must not reach a window object that is gone.
    if (current_click_object() == o) current_click_object() = nullptr;
    o->detach(o);
    it = c.objects.erase(it);
  }
}

void note_brush_click_busy(bool busy) {
  compiled().brush_busy = busy;
}

void draw_palette_rect_now(legacy_palette* palette, QDRect rect) {
  if (palette == nullptr || palette->window == nullptr) return;
  int32_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
  pf::LocalToGlobal(palette->window, &left, &top);
  pf::LocalToGlobal(palette->window, &right, &bottom);
  draw_legacy_window(palette, {left, top, right, bottom});
}

void reset_legacy_palettes_for_tests() {
  compiled().objects.clear();
  compiled().brush_busy = false;
  reset_active_field_for_tests();
  compiled().margins = DeskMargins{};
}
